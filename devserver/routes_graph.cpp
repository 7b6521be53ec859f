#include "dev_server.h"
#include "routes.h"

void registerGraphRoutes(DevServer& server) {
    Q_UNUSED(server);
}

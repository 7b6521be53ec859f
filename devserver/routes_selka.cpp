#include "dev_server.h"
#include "routes.h"

void registerSelkaRoutes(DevServer& server) {
    Q_UNUSED(server);
}

#include "dev_server.h"
#include "routes.h"

void registerAuthRoutes(DevServer& server) {
    Q_UNUSED(server);
}

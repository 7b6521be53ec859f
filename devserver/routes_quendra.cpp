#include "dev_server.h"
#include "routes.h"

void registerQuendraRoutes(DevServer& server) {
    Q_UNUSED(server);
}

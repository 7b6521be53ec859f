#include "dev_server.h"
#include "routes.h"

void registerAdminRoutes(DevServer& server) {
    Q_UNUSED(server);
}

#include "dev_server.h"
#include "routes.h"

void registerIdentityRoutes(DevServer& server) {
    Q_UNUSED(server);
}

#pragma once

class DevServer;

// One registration function per route family; the DevServer constructor calls
// each of them in turn.
void registerCoreRoutes(DevServer& server);  // routes_core.cpp: version

#pragma once

#include <QStringList>

#include "features/agent_chat/agent_screen.h"

#include <functional>

class Router;
class Services;

// The main window's process mode: single-instance rule, configuration,
// window, tray and the application root, in that order.
void startMainMode(const QStringList& arguments);

// What a chat screen stands on, from the container; `back` leaves the screen.
AgentScreenDeps agentScreenDeps(Services& services, std::function<void()> back);
// Plugs the chat screen into "/agent/:id" for every assistant without a
// screen of its own, over the container's services.
void installAgentScreen(Router& router, Services& services);

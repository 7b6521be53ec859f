#pragma once

#include <QSize>
#include <QStringList>

#include "features/agent_chat/screen/agent_screen.h"
#include "features/quendra/screen/quendra_screen.h"
#include "features/hub/screen/hub_screen.h"
#include "features/machines/screen/machines_screen.h"
#include "features/suggestions/views/suggestion_dialog.h"
#include "features/avisos/screen/avisos_screen.h"
#include "features/suggestions/screen/approvers_config_screen.h"
#include "features/admin/screen/permissions_screen.h"
#include "features/folder_access/screen/folder_access_screen.h"
#include "features/people/screen/people_screen.h"

#include <functional>

class Router;
class Services;
class TessuroApp;

// The main window's process mode: single-instance rule, configuration,
// window, tray and the application root, in that order.
void startMainMode(const QStringList& arguments);

// Plugs the sign-in screen into "/login"; the first one built reports the
// window's first frame.
void installLoginScreen(Router& router, Services& services);
// Plugs every feature screen past the sign-in and the home screen into its
// route, over the container's services.
void installFeatureScreens(Router& router, Services& services);

// What a chat screen stands on, from the container; `back` leaves the screen.
AgentScreenDeps agentScreenDeps(Services& services, std::function<void()> back);
// Plugs the chat screen into "/agent/:id" for every assistant without a
// screen of its own, over the container's services.
void installAgentScreen(Router& router, Services& services);

// What the document assistant's screen stands on, from the container.
QuendraScreenDeps quendraScreenDeps(Services& services, std::function<void()> back);
// Plugs the document assistant's own screen into "/agent/quendra".
void installQuendraScreen(Router& router, Services& services);
// The main window's smallest size: wide enough that the home screen keeps its sidebar.
inline constexpr QSize kMainWindowMinimumSize{960, 640};
// What the home screen stands on, from the container.
HubScreenDeps hubScreenDeps(Services& services);
// The home screen over the container's services, not yet wired to a router.
HubScreen* newHubScreen(Services& services);
// Plugs the home screen into "/hub": its locations go to `router`.
void installHubScreen(Router& router, Services& services);

// What the machines screen stands on, from the container; `back` leaves the screen.
MachinesScreenDeps machinesScreenDeps(Services& services, std::function<void()> back);
// Plugs the machines screen into "/machines".
void installMachinesScreen(Router& router, Services& services);
// What the EF dialog opened from the home screen reads; the thanks go to `resultSnack`.
SuggestionDialogDeps suggestionDialogDeps(Services& services, SnackBar* resultSnack);
// "/suggestions" and "/approvals": their pages, each reloading the EF list when it opens.
void installSuggestionPages(Router& router, Services& services);
// Plugs the usage dashboard into "/dashboard": its locations go to `router`.
void installDashboardScreen(Router& router, Services& services);
// "/equipe": the manager's team view.
void installEquipeScreen(Router& router, Services& services);
// Hands the root view the announcement delivery and the mural's opener.
void installAnnouncementDelivery(TessuroApp& root, Services& services);
// What the announcement management screen stands on; its locations go to `navigate`.
avisos_admin::AvisosScreenDeps avisosScreenDeps(Services& services, std::function<void(const QString&)> navigate);
// Plugs the announcement management screen into "/avisos".
void installAvisosScreen(Router& router, Services& services);

// The approvers page's services; `back` leaves it for "/hub".
ApproversConfigScreenDeps approversConfigScreenDeps(Services& services, std::function<void()> back);
// Plugs the approvers page into "/approvers-config".
void installApproversConfigScreen(Router& router, Services& services);

// The permissions screen's services; `back` leaves it for "/hub".
PermissionsScreenDeps permissionsScreenDeps(Services& services, std::function<void()> back);
// Plugs the permissions screen into "/permissions".
void installPermissionsScreen(Router& router, Services& services);

// The folder-access screen's services; `back` leaves it for "/hub".
FolderAccessScreenDeps folderAccessScreenDeps(Services& services, std::function<void()> back);
// Plugs the folder-access screen into "/acesso-pastas" (no right needed,
// nothing links to it); tests shorten its follow-up period.
void installFolderAccessScreen(Router& router, Services& services,
                               std::chrono::milliseconds followUpPeriod = std::chrono::seconds(8));
// The HR account actions' screen's services; `back` leaves it for "/hub".
PeopleScreenDeps peopleScreenDeps(Services& services, std::function<void()> back);
// Plugs the HR account actions' screen into "/gente-gestao".
void installPeopleScreen(Router& router, Services& services);

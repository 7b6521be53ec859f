#pragma once

class DevServer;

// One registration function per route family; the DevServer constructor calls
// each of them in turn.
void registerCoreRoutes(DevServer& server);      // routes_core.cpp: version
void registerAuthRoutes(DevServer& server);      // routes_auth.cpp: the back end's /api/auth
void registerAdminRoutes(DevServer& server);     // routes_admin.cpp: rights and department rules
void registerGraphRoutes(DevServer& server);     // routes_graph.cpp: Microsoft Graph /v1.0
void registerIdentityRoutes(DevServer& server);  // routes_identity.cpp: Microsoft sign-in
void registerSelkaRoutes(DevServer& server);     // routes_selka.cpp: regulatory assistant
void registerQuendraRoutes(DevServer& server);   // routes_quendra.cpp: document assistant
void registerQuendraChatRoutes(DevServer& server);  // routes_quendra_chat.cpp: its conversations
void registerQuendraDocsRoutes(DevServer& server);  // routes_quendra_docs.cpp: its document generator
void registerUpdateRoutes(DevServer& server);    // routes_update.cpp: installer download
void registerAgentsRoutes(DevServer& server);    // routes_agents.cpp: custom bots and assistant photos
void registerChatRoutes(DevServer& server);      // routes_chat.cpp: IT assistant chat, assistants' webhooks
void registerAgentAuditRoutes(DevServer& server);  // routes_agent_audit.cpp: tool-run records
void registerVoiceRoutes(DevServer& server);     // routes_voice.cpp: speech synthesis and dictation
void registerMachinesRoutes(DevServer& server);  // routes_machines.cpp: inventory reports, list, remote commands
void registerAnnouncementsRoutes(DevServer& server);  // routes_announcements.cpp: the mural's list, views
void registerAtendimentoRoutes(DevServer& server);  // routes_atendimento.cpp: the service desk's chat and tickets
void registerSuggestionsRoutes(DevServer& server);  // routes_suggestions.cpp: EFs, their votes, approvers
void registerDashboardRoutes(DevServer& server);  // routes_dashboard.cpp: usage totals, daily series, tool log
void registerAnnouncementAttachmentRoutes(DevServer& server);  // routes_announcement_attachments.cpp: attachment files
void registerEquipeRoutes(DevServer& server);  // routes_equipe.cpp: the team view and its assistant
void registerFolderAccessRoutes(DevServer& server);  // routes_folder_access.cpp: folder requests and the worker
void registerOffboardingRoutes(DevServer& server);  // routes_offboarding.cpp: HR account actions, their worker, the people search
// Today's digest, an urgent and an ordinary pop-up pending for every user (--avisos-demo).
void seedAnnouncementDemo(DevServer& server);

# Deployment settings. Whoever builds the program for the company supplies the
# production values; the "dev" preset points everything at the local stand-in.

set(TESSURO_CORPORATE_DOMAIN "grupodornell.com.br" CACHE STRING
    "Registered DNS domain of the group, lower case, no leading dot; hosts under it are trusted")
set(TESSURO_DEV_API_BASE_URL "http://127.0.0.1:8765" CACHE STRING
    "Back-end address used when the configuration file has no API_BASE_URL")
set(TESSURO_AAD_REDIRECT_URI "https://tessuro.grupodornell.com.br/auth/callback" CACHE STRING
    "Sign-in landing page used when the configuration file has no AAD_REDIRECT_URI_WINDOWS")
set(TESSURO_QUENDRA_API_BASE_URL "https://quendra.grupodornell.com.br" CACHE STRING
    "Document assistant back end used when the configuration file has no QUENDRA_API_BASE_URL")
set(TESSURO_SELKA_API_BASE_URL "https://selka.grupodornell.com.br" CACHE STRING
    "Regulatory assistant back end used when the configuration file has no SELKA_API_BASE_URL")

set(TESSURO_IDENTITY_HOST "login.microsoftonline.com" CACHE STRING
    "Microsoft identity platform host (authorize and token endpoints), reached over https; may carry a port")
set(TESSURO_SIGNIN_HOSTS "login.microsoftonline.com;login.microsoft.com;login.live.com;login.windows.net" CACHE STRING
    "Hosts the sign-in browser may visit besides the redirect URI's host")
set(TESSURO_GRAPH_HOST "graph.microsoft.com" CACHE STRING
    "Microsoft Graph host, reached over https; may carry a port")
set(TESSURO_GRAPH_SCOPE_RESOURCE "https://graph.microsoft.com" CACHE STRING
    "Resource URI that prefixes the Microsoft Graph scopes")
option(TESSURO_ALLOW_LOOPBACK_HTTP
    "Let the back end be reached over plain http on this computer (development only: the stand-in)" OFF)
if(TESSURO_ALLOW_LOOPBACK_HTTP)
  set(TESSURO_ALLOW_LOOPBACK_HTTP_VALUE true)
else()
  set(TESSURO_ALLOW_LOOPBACK_HTTP_VALUE false)
endif()
set(TESSURO_EXTRA_CA_FILE "" CACHE FILEPATH
    "PEM file of a CA trusted in addition to the system's (development only: the stand-in's test CA)")
set(TESSURO_AUTOMATION_HOST "automacao.grupodornell.com.br" CACHE STRING
    "Host of the group's automation webhooks (the HR assistant's among them), reached over https; may carry a port")

# Values written into the configuration file shipped beside the executable.
# An empty value leaves the key out, so the program falls back to its default.
set(TESSURO_API_BASE_URL "" CACHE STRING "Production back-end address (API_BASE_URL)")
set(TESSURO_AAD_CLIENT_ID "" CACHE STRING "Entra ID application (client) id (AAD_CLIENT_ID)")
set(TESSURO_AAD_TENANT_ID "" CACHE STRING "Entra ID tenant (AAD_TENANT_ID)")
set(TESSURO_AAD_REDIRECT_URI_WINDOWS "" CACHE STRING "Redirect URI (AAD_REDIRECT_URI_WINDOWS)")
set(TESSURO_QUENDRA_URL "" CACHE STRING "Document assistant back end (QUENDRA_API_BASE_URL)")
set(TESSURO_SELKA_URL "" CACHE STRING "Regulatory assistant back end (SELKA_API_BASE_URL)")
set(TESSURO_NOTICES_WHITELIST "" CACHE STRING "E-mails granted the announcements right (NOTICES_WHITELIST)")
set(TESSURO_Q7_WHITELIST "" CACHE STRING "E-mails granted the q7 right (Q7_WHITELIST)")

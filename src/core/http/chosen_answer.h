#pragma once

#include "core/http/http_client.h"
#include "core/json_chosen.h"

// Decodes an answer fetched with `asBytes` as HttpClient::send would have
// (JSON when it says so, else its text as a JSON string), building only the
// members `keep` accepts, so what else a large answer carries costs no
// memory. Throws as send() does for JSON nested too deep or cut short.
void decodeChosenMembers(ApiResponse& response, const json::KeepMember& keep);

#pragma once

#include <QCoroTask>

#include "core/http/http_client.h"
#include "core/json_chosen.h"

// Answers at least this long are decoded away from the window's thread.
inline constexpr qsizetype kDecodeOnWorkerFrom = 64 * 1024;

// decodeChosenMembers on a pool thread: reading a large answer's JSON takes
// several frames' worth, which the window would otherwise spend frozen.
// Resumes on the calling thread; throws what decodeChosenMembers throws.
QCoro::Task<ApiResponse> decodeOnWorker(ApiResponse response, json::KeepMember keep);

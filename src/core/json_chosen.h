#pragma once

#include "core/json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace json {

// Which members of a document are built, asked with each member's path of
// keys from the top ("" standing for an element of an array, the key last).
// A member it refuses is read over and never built, nor anything inside it.
using KeepMember = std::function<bool(const std::vector<std::string>& path)>;

// parse(), building only the members `keep` accepts; nesting is bounded as
// there, refused members included.
std::optional<Json> parseChosen(const QByteArray& bytes, const KeepMember& keep, bool* tooDeep = nullptr);

}  // namespace json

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

// The same, event by event through nlohmann's parser: what parseChosen falls
// back on whenever its faster reader refuses a text, and the reference its
// tests compare it with.
std::optional<Json> saxParseChosen(const QByteArray& bytes, const KeepMember& keep, bool* tooDeep = nullptr);
// The faster reader alone: nothing wherever it leaves the text to the event
// parser, every refusal among them.
std::optional<Json> treeParseChosen(const QByteArray& bytes, const KeepMember& keep);

}  // namespace json

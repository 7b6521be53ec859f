/*
 * Builds a DirectoryUser from JSON, trying the accepted spellings of each key in order and keeping
 * the field's default when none is present.
 */
#include "features/people/data/directory_user.h"

namespace {

// The text of the first key present and not null.
QString firstText(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys)
        if (lenient::has(map, key)) return lenient::textForm(map, key);
    return {};
}

}  // namespace

DirectoryUser DirectoryUser::fromJson(const Json& map) {
    DirectoryUser user;
    user.displayName = firstText(map, {"display_name", "displayName"});
    user.email = firstText(map, {"email", "mail", "userPrincipalName"});
    user.department = firstText(map, {"department"});
    // The first spelling that is present decides, even when its value is false; with neither, the
    // account counts as enabled.
    for (std::string_view key : {std::string_view("account_enabled"), std::string_view("accountEnabled")}) {
        if (lenient::has(map, key)) {
            user.accountEnabled = lenient::isTrue(map, key);
            break;
        }
    }
    return user;
}

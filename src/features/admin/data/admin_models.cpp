/*
 * Turns the back end's user and administrator entries into plain records, reading each field
 * through the lenient helpers.
 */
#include "features/admin/data/admin_models.h"

#include "core/models/dornell_user.h"

UserRecord UserRecord::fromJson(const Json& json) {
    UserRecord u;
    u.email = lenient::textForm(json, "email");
    // The first key present wins and ends the loop, so an entry with both "display_name" and
    // "name" keeps the former.
    for (const char* key : {"display_name", "name", "email"}) {
        if (lenient::has(json, key)) {
            u.name = lenient::textForm(json, key);
            break;
        }
    }
    u.dept = lenient::has(json, "dept") ? lenient::textForm(json, "dept") : lenient::textForm(json, "company");
    for (const Json& item : lenient::array(json, "permissions"))
        if (!item.is_null()) u.permissions << lenient::textFormOf(item);
    u.isAdmin = lenient::isTrue(json, "is_admin");
    return u;
}

QString UserRecord::initials() const {
    DornellUser asUser;
    // Borrows the initials rule of DornellUser, so both types show the same letters for the same
    // name and e-mail.
    asUser.email = email;
    asUser.name = name;
    return asUser.initials();
}

AdminRecord AdminRecord::fromJson(const Json& json) {
    AdminRecord a;
    a.email = lenient::textForm(json, "email");
    a.displayName = lenient::textForm(json, "display_name");
    // An entry without a source counts as promoted in the application, so fromServer() is false
    // for it.
    a.source = lenient::textForm(json, "source", QStringLiteral("app"));
    a.removable = lenient::isTrue(json, "removable");
    a.loggedIn = lenient::isTrue(json, "logged_in");
    return a;
}

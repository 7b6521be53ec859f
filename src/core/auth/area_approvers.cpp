/*
 * Converts an area to and from JSON. Null approvers read as an empty list, and an empty list is
 * written as an empty array, not left out.
 */
#include "core/auth/area_approvers.h"

#include "platform/app_error.h"

AreaApprovers AreaApprovers::fromJson(const Json& json) {
    AreaApprovers area;
    area.name = lenient::textForm(json, "name");
    const Json& approvers = lenient::member(json, "approvers");
    if (!approvers.is_null() && !approvers.is_array())
        throw AppError(QStringLiteral("A lista de aprovadores da área está em formato inválido."));
    // Iterating a null value visits nothing; null items are skipped rather than becoming
    // approvers.
    for (const Json& item : approvers)
        if (!item.is_null()) area.approvers << lenient::textFormOf(item);
    return area;
}

Json AreaApprovers::toJson() const {
    Json list = Json::array();
    for (const QString& a : approvers) list.push_back(json::fromQString(a));
    Json out = Json::object();
    out["name"] = json::fromQString(name);
    out["approvers"] = std::move(list);
    return out;
}

#pragma once

#include "core/json.h"

#include <QString>

// One account of the company directory, as the people search returns it.
struct DirectoryUser {
    QString displayName;
    QString email;
    QString department;
    bool accountEnabled = true;

    static DirectoryUser fromJson(const Json& map);
};

#pragma once

#include <QString>

class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    virtual QString downloads() const = 0;
    virtual QString temp() const = 0;
    virtual QString executablePath() const = 0;
    virtual QString executableDir() const = 0;
    // Where the program keeps its own files for this user (the conversation database).
    virtual QString appData() const = 0;
};

class SystemKnownFolders final : public KnownFolders {
public:
    QString downloads() const override;
    QString temp() const override;
    QString executablePath() const override;
    QString executableDir() const override;
    QString appData() const override;
};

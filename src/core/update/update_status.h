#pragma once

#include "platform/app_error.h"

#include <QMetaType>
#include <QString>

// What the version endpoint said, read against the running version.
struct UpdateStatus {
    // Below the lowest version allowed to run, and the download URL is trusted.
    bool forced = false;
    // A newer version exists, and the download URL is trusted.
    bool available = false;
    QString current;
    QString latest;
    QString downloadUrl;
    QString notes;
    QString sha256;  // hexadecimal, as the server sent it

    bool operator==(const UpdateStatus&) const = default;
};

enum class UpdatePhase { idle, downloading, ready, installing, error };

// What the background update shows: the banner follows it.
struct UpdateUiState {
    UpdatePhase phase = UpdatePhase::idle;
    double progress = 0;  // 0..1 of the download
    UpdateStatus status;
    bool dismissed = false;

    bool operator==(const UpdateUiState&) const = default;
};

// The failures of the update road that say something a transfer failure does not.
class UpdateError : public AppError {
public:
    enum class Kind { Untrusted, Corrupt, InstallerStart, Disk, TooLarge };

    UpdateError(Kind kind, QString message) : AppError(std::move(message)), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

    static inline const QString kUntrusted = QStringLiteral("URL de atualização não confiável — download abortado.");
    static inline const QString kCorrupt = QStringLiteral("Instalador corrompido ou adulterado (hash não confere).");
    static inline const QString kInstallerStart = QStringLiteral("Não foi possível iniciar o instalador da atualização.");
    static inline const QString kDisk =
        QStringLiteral("Não há espaço em disco ou a pasta temporária não pode ser gravada.");
    static inline const QString kTooLarge =
        QStringLiteral("O instalador da atualização é maior que o permitido — download abortado.");

private:
    Kind m_kind;
};

Q_DECLARE_METATYPE(UpdateStatus)
Q_DECLARE_METATYPE(UpdateUiState)

#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One acknowledgement of an announcement, as the back end keeps it.
struct DevCiencia {
    QString por;
    QString em;
    QString texto;  // the announcement's message when it was acknowledged
};

// Today's digest of one user.
struct DevDigest {
    bool deveExibir = true;
    QStringList avisos;  // announcement ids
    int excedente = 0;
    QString dia;
};

// What the pending check offers one user. Pop-ups leave once seen or
// acknowledged, urgent ones only once acknowledged, and the digest once shown.
struct DevPending {
    std::optional<DevDigest> resumo;
    QStringList popups;
    QStringList urgentes;
};

// An uploaded attachment.
struct DevStoredFile {
    QByteArray bytes;
    QByteArray contentType;
};

// The back end's announcements: the records as it sends them (without the
// per-user flags) and, per e-mail in lower case, what each user has seen,
// acknowledged and still has pending.
struct DevAnnouncementsSeed {
    QList<Json> announcements;
    QHash<QString, QSet<QString>> seen;
    QHash<QString, QSet<QString>> acknowledged;
    QHash<QString, DevPending> pending;
    // Per e-mail, the urgent pop-ups reported on screen, in order.
    QHash<QString, QStringList> urgentShown;
    // Per e-mail, how often the digest was reported shown.
    QHash<QString, int> digestsShown;
    // Per announcement id, every acknowledgement, also of earlier texts.
    QHash<QString, QList<DevCiencia>> ciencias;
    // Uploaded files by the name in their URL.
    QHash<QString, DevStoredFile> files;
    int uploads = 0;
    // The reach answered per company (compared in any case); others count the users.
    QHash<QString, int> alcancePorEmpresa;
    // Companies whose reach answer carries no "total" (compared in any case).
    QStringList alcanceSemTotal;

    const Json* find(const QString& id) const {
        for (const Json& a : announcements)
            if (lenient::textForm(a, "id") == id) return &a;
        return nullptr;
    }
    bool contains(const QString& id) const { return find(id) != nullptr; }

    static Json make(const char* id, const char* title, const char* message, const char* company,
                     const char* timestamp, const char* scheduledFor = nullptr) {
        Json a = Json::object();
        a["id"] = id;
        a["title"] = title;
        a["message"] = message;
        a["target_company"] = company;
        a["timestamp"] = timestamp;
        a["created_by"] = "comunicacao@grupodornell.com.br";
        a["attachment_paths"] = Json::array();
        a["scheduled_for"] = scheduledFor ? Json(scheduledFor) : Json(nullptr);
        a["recurrence"] = "none";
        a["expires_at"] = nullptr;
        a["delivery_mode"] = "mural";
        return a;
    }

    // A few announcements of every reach, so a fresh stand-in shows a mural;
    // one expired, left out unless asked for.
    static DevAnnouncementsSeed standard() {
        DevAnnouncementsSeed seed;
        seed.announcements
            << make("av-101", "Manutenção programada da VPN",
                    "A VPN ficará indisponível no sábado, das 22h às 2h.", "Todas", "2025-03-10T09:00:00.000Z")
            << make("av-102", "Novo fluxo de chamados",
                    "Os chamados de TI passam a ser abertos pelo portal.", "Tecnologia da Informação",
                    "2025-03-11T14:30:00.000Z")
            << make("av-103", "Fechamento contábil", "Prazos do fechamento de março.", "Financeiro",
                    "2025-03-09T11:00:00.000Z")
            << make("av-104", "Confraternização", "Detalhes em breve.", "Todas", "2025-03-12T08:00:00.000Z",
                    "2999-01-01T09:00:00.000Z");
        Json expired = make("av-090", "Inventário de fevereiro", "Encerrado.", "Todas", "2025-02-01T09:00:00.000Z");
        expired["expires_at"] = "2025-02-28T23:59:59.000Z";
        seed.announcements << expired;
        return seed;
    }
};

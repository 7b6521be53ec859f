#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The back end's announcements: the records as it sends them (without the
// per-user flags) and, per e-mail, the ids each user has seen.
struct DevAnnouncementsSeed {
    QList<Json> announcements;
    QHash<QString, QSet<QString>> seen;

    bool contains(const QString& id) const {
        for (const Json& a : announcements)
            if (lenient::textForm(a, "id") == id) return true;
        return false;
    }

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

    // A few announcements of every reach, so a fresh stand-in shows a mural.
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
        return seed;
    }
};

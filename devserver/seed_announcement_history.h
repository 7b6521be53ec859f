/*
 * Extends an existing DevAnnouncementsSeed in place. addTo derives every date from one `now`, has
 * record turn texts and dates into full announcement objects, then fills the acknowledgement
 * register and reach tables of the same seed. kUrgente and kUrgenteTexto tie the register to its
 * announcement. Nothing in the announcement list is cleared, so a second call appends the six
 * records again.
 */
#pragma once

#include "seed_announcements.h"

#include <QDateTime>

// A history to manage: current and expired announcements of several
// companies (two differing only in case), an urgent one whose register holds
// an acknowledgement of an earlier text and one without a date, and reach
// answers per company, one without a number.
struct DevAnnouncementHistory {
    // Converts to UTC, so the text ends in Z whatever zone `now` has: 2 days before
    // 2025-03-15T09:00:00.000Z gives 2025-03-13T09:00:00.000Z.
    static QString isoDaysAgo(const QDateTime& now, int days) {
        return now.addDays(-days).toUTC().toString(Qt::ISODateWithMs);
    }

    static Json record(const QString& id, const QString& title, const QString& message, const QString& company,
                       const QString& timestamp, const QString& mode, const QString& expiresAt) {
        // Supplies the fields not overwritten below, such as the sender, the empty attachment list
        // and the recurrence. The five blanks are all replaced.
        Json a = DevAnnouncementsSeed::make("", "", "", "", "");
        a["id"] = json::fromQString(id);
        a["title"] = json::fromQString(title);
        a["message"] = json::fromQString(message);
        a["target_company"] = json::fromQString(company);
        a["timestamp"] = json::fromQString(timestamp);
        a["delivery_mode"] = json::fromQString(mode);
        // An empty text becomes JSON null, the value make also uses for no expiry.
        a["expires_at"] = expiresAt.isEmpty() ? Json(nullptr) : Json(json::fromQString(expiresAt));
        return a;
    }

    static inline const QString kUrgente = QStringLiteral("av-h01");
    static inline const QString kUrgenteTexto =
        QStringLiteral("O prédio ficará sem energia na sexta, das 8h às 12h. Salve seu trabalho.");

    // Adds the history to `seed`, dated around `now`.
    static void addTo(DevAnnouncementsSeed& seed, const QDateTime& now = QDateTime::currentDateTimeUtc()) {
        // With `now` on 15 March, `soon` is 25 March and `gone` is 12 March. The records given
        // `gone` are at least 20 days old, so each was posted before it expired.
        const QString soon = now.addDays(10).toUTC().toString(Qt::ISODateWithMs);
        const QString gone = now.addDays(-3).toUTC().toString(Qt::ISODateWithMs);
        seed.announcements
            << record(kUrgente, QStringLiteral("Desligamento de energia"), kUrgenteTexto, QStringLiteral("Servitra"),
                      isoDaysAgo(now, 2), QStringLiteral("popup_urgente"), soon)
            << record(QStringLiteral("av-h02"), QStringLiteral("Pesquisa de clima"),
                      QStringLiteral("Responda até o fim do mês."), QStringLiteral("servitra"), isoDaysAgo(now, 5),
                      QStringLiteral("popup"), soon)
            << record(QStringLiteral("av-h03"), QStringLiteral("Novo refeitório"),
                      QStringLiteral("Aberto a partir de segunda."), QStringLiteral("Quellon"), isoDaysAgo(now, 12),
                      QStringLiteral("mural"), soon)
            << record(QStringLiteral("av-h04"), QStringLiteral("Campanha de vacinação"),
                      QStringLiteral("Vacinas na enfermaria."), QStringLiteral("Marvesa"), isoDaysAgo(now, 20),
                      QStringLiteral("mural"), gone)
            << record(QStringLiteral("av-h05"), QStringLiteral("Recadastramento"),
                      QStringLiteral("Atualize seus dados no portal."), QStringLiteral("Todas"), isoDaysAgo(now, 45),
                      QStringLiteral("popup_urgente"), gone)
            << record(QStringLiteral("av-h06"), QString(), QStringLiteral("Aviso sem título\nCom segunda linha."),
                      QStringLiteral("Telmora"), isoDaysAgo(now, 80), QStringLiteral("mural"), gone);
        // Replaces any register already held for this id. Only the first entry's text equals the
        // current message; the second is shorter, and the third has neither date nor text.
        seed.ciencias[kUrgente] = {
            DevCiencia{QStringLiteral("ana.lima@grupodornell.com.br"), isoDaysAgo(now, 1), kUrgenteTexto},
            DevCiencia{QStringLiteral("bruno.costa@grupodornell.com.br"), isoDaysAgo(now, 2),
                       QStringLiteral("O prédio ficará sem energia na sexta.")},
            DevCiencia{QStringLiteral("carla.souza@grupodornell.com.br"), QString(), QString()}};
        seed.alcancePorEmpresa.insert(QStringLiteral("Todas"), 1280);
        // Also covers the "servitra" of av-h02, since companies are compared in any case. Marvesa
        // and Telmora get no figure here.
        seed.alcancePorEmpresa.insert(QStringLiteral("Servitra"), 312);
        seed.alcancePorEmpresa.insert(QStringLiteral("Quellon"), 1);
        seed.alcanceSemTotal << QStringLiteral("Ykon");
    }
};

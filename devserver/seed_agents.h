#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// One custom assistant as the back end stores it.
struct DevBot {
    QString id;
    QString name;
    QString role;
    qint64 accentColor = 0;
    QString photoPath;  // "" when it has none
    QString webhookUrl;
    QString createdBy;
    QString createdAt;
    bool restricted = false;
    bool agentic = false;
};

// A picture uploaded for an assistant.
struct DevAgentPhoto {
    QByteArray bytes;
    QByteArray contentType;
    int version = 1;  // bumped by each upload, so the address changes with the picture
};

// Seed data of the assistant catalogue: the custom bots (one restricted, one
// open) and the assistants' pictures by id.
struct DevAgentsSeed {
    QList<DevBot> bots = {
        DevBot{QStringLiteral("compras"), QStringLiteral("Assistente de Compras"),
               QStringLiteral("Suprimentos"), 0xFF2F855A, {},
               QStringLiteral("https://localhost:8766/webhook/bot-compras"),
               QStringLiteral("carolina.menezes@grupodornell.com.br"), QStringLiteral("2024-03-11T09:30:00Z"),
               true, false},
        DevBot{QStringLiteral("juridico"), QStringLiteral("Consultor Jurídico"), QString(), 0xFF9B2C2C, {},
               QStringLiteral("https://localhost:8766/webhook/bot-juridico"),
               QStringLiteral("carolina.menezes@grupodornell.com.br"), QStringLiteral("2024-04-02T14:05:00Z"),
               false, false},
    };
    QMap<QString, DevAgentPhoto> photos;
    // Largest picture accepted, as the back end limits it.
    qint64 maxPhotoBytes = 4 * 1024 * 1024;
};

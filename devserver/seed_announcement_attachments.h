#pragma once

#include "core/json.h"
#include "seed_announcements.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>

// Attachments the stand-in serves to anyone (as the back end's file store
// does): a picture in PNG and in WebP, a PDF, a name with the server's
// prefix and "__", and a table sent without its length.
struct DevAttachmentFile {
    QByteArray bytes;
    QByteArray contentType;
    bool sendLength = true;
};

struct DevAnnouncementAttachments {
    static inline const QString kPath = QStringLiteral("/api/announcements/anexos/");
    // An address on a host no rule trusts: shown broken, never fetched.
    static inline const QString kOutside = QStringLiteral("https://imagens.example.org/cartaz.png");

    QHash<QString, DevAttachmentFile> files;

    static QByteArray picture(const char* format, QColor color) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(color);
        QPainter p(&image);
        p.setPen(QPen(Qt::white, 12));
        p.drawEllipse(QRect(110, 50, 100, 100));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    static DevAnnouncementAttachments standard() {
        DevAnnouncementAttachments seed;
        seed.files.insert(QStringLiteral("11__cartaz-vpn.png"), {picture("PNG", QColor(0x1565C0)), "image/png"});
        // Without the WebP plugin the bytes are left empty: the thumbnail then shows broken.
        seed.files.insert(QStringLiteral("12__mapa-sede.webp"), {picture("WEBP", QColor(0x2E7D32)), "image/webp"});
        seed.files.insert(QStringLiteral("13__Comunicado.pdf"),
                          {QByteArray("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"), "application/pdf"});
        seed.files.insert(QStringLiteral("14__politica__de__acesso.docx"),
                          {QByteArray(2600, 'd'), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"});
        seed.files.insert(QStringLiteral("15__escala.csv"),
                          {QByteArray("nome;turno\nAna;manhã\nBruno;tarde\n"), "text/csv", false});
        return seed;
    }

    // Gives `id` every attachment, in order.
    static void attachTo(DevAnnouncementsSeed& avisos, const QString& id) {
        for (Json& a : avisos.announcements)
            if (lenient::textForm(a, "id") == id) a["attachment_paths"] = paths();
    }

    // The paths av-101 carries, in order.
    static Json paths() {
        Json out = Json::array();
        for (const char* name : {"11__cartaz-vpn.png", "12__mapa-sede.webp", "13__Comunicado.pdf",
                                 "14__politica__de__acesso.docx", "15__escala.csv"})
            out.push_back(json::fromQString(kPath + QLatin1String(name)));
        out.push_back(json::fromQString(kOutside));
        return out;
    }
};

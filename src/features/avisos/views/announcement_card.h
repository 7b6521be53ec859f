#pragma once

#include "features/avisos/data/tessuro_announcement.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class AnnouncementAnexos;
class AttachmentServices;
class PlainLabel;

// A small badge (`Selo`): heavy small text on a tinted pill.
class AnnouncementBadge final : public QWidget {
    Q_OBJECT
public:
    AnnouncementBadge(QString text, QColor ink, QColor ground, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_ink;
    QColor m_ground;
};

// One announcement: a bar in its mode's colour along the left edge, the
// unread dot, the display title with the "URGENTE" and "NOVO" badges, the
// text (selectable), the attachments and the footer line. Highlighted
// (unread, or "new" asked for) it stands on a stronger tint with its lines
// indented past the dot. The compact form is the mural's. A card is kept
// for its id and updated in place when its record changes.
class AnnouncementCard final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kUrgent = QStringLiteral("URGENTE");
    static inline const QString kNew = QStringLiteral("NOVO");
    static constexpr int kBar = 3;
    static constexpr int kDot = 7;
    static constexpr int kIndent = 14;
    static constexpr int kRadius = 12;

    AnnouncementCard(TessuroAnnouncement announcement, bool destacarNovo, bool compacto,
                     AttachmentServices* services = nullptr, QWidget* parent = nullptr);

    const TessuroAnnouncement& announcement() const { return m_announcement; }
    // Rebuilds the lines only when the record differs.
    void setAnnouncement(const TessuroAnnouncement& announcement);
    bool highlighted() const;
    QColor modeColor() const;
    QString titleText() const;
    QString bodyText() const;
    QString footerText() const;
    QStringList badges() const;
    bool hasDot() const;
    // Null without attachments.
    AnnouncementAnexos* anexos() const { return m_anexos; }
    PlainLabel* bodyLabel() const { return m_body; }
    // How many times its lines were built (a reload that changes nothing builds none).
    int builds() const { return m_builds; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();

    TessuroAnnouncement m_announcement;
    bool m_destacarNovo;
    bool m_compacto;
    QPointer<AttachmentServices> m_services;
    QWidget* m_lines = nullptr;
    PlainLabel* m_title = nullptr;
    PlainLabel* m_body = nullptr;
    PlainLabel* m_footer = nullptr;
    AnnouncementAnexos* m_anexos = nullptr;
    QList<AnnouncementBadge*> m_badges;
    int m_builds = 0;
    bool m_rebuildPending = false;
};

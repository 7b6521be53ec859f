#pragma once

#include "features/avisos/tessuro_announcement.h"

#include <QWidget>

class PlainLabel;

// One announcement: its title over its text, both plain text, in a rounded
// box; the compact form is smaller, and the "new" highlight outlines it in
// the primary colour.
class AnnouncementCard final : public QWidget {
    Q_OBJECT
public:
    AnnouncementCard(TessuroAnnouncement announcement, bool destacarNovo, bool compacto, QWidget* parent = nullptr);

    const TessuroAnnouncement& announcement() const { return m_announcement; }
    QString titleText() const;
    QString bodyText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TessuroAnnouncement m_announcement;
    bool m_destacarNovo;
    bool m_compacto;
    PlainLabel* m_title;
    PlainLabel* m_body;
};

#pragma once

#include "features/agents/dornell_agent.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class AgentGlyph;
class AgentPhotoCache;

// An assistant's face, size x size: its picture when it has one, else its
// emblem (AgentGlyph, animated as asked). The picture is the photo map's
// (through `photos`), else a custom bot's own one on the back end, else a
// local picture file; it is covered into a rounded square (corner radius
// 0.28 x size). While a picture loads, or when it fails, the emblem stands in
// its place inside that square, so nothing moves. It decides again whenever
// the photo map changes. Without `photos` only the bot's and local pictures
// count. It takes no pointer events.
class AgentAvatar final : public QWidget {
    Q_OBJECT
public:
    enum class Shows { emblem, emblemInSquare, photo };

    AgentAvatar(DornellAgent agent, int size, bool animate, AgentPhotoCache* photos = nullptr,
                QWidget* parent = nullptr);

    const DornellAgent& agent() const { return m_agent; }
    void setAgent(DornellAgent agent);
    bool animate() const;
    void setAnimate(bool animate);
    int side() const { return m_size; }

    Shows shows() const { return m_shows; }
    // The picture's address being shown or awaited; empty for a local file or none.
    const QString& photoUrl() const { return m_url; }
    AgentGlyph* glyph() const { return m_glyph; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void decide();
    void showPicture(const QImage& image);
    void showEmblem(bool inSquare);
    QImage localPicture(const QString& path);

    DornellAgent m_agent;
    int m_size;
    QPointer<AgentPhotoCache> m_photos;
    AgentGlyph* m_glyph;
    Shows m_shows = Shows::emblem;
    QString m_url;
    QImage m_picture;
    QPixmap m_covered;  // the picture cut to the rounded square at this size
    QString m_localPath;  // the local picture file last decoded, and its result
    QImage m_localImage;
};

/*
 * Chooses between an assistant's picture and its emblem, and paints the picture. A new agent, a
 * changed photo map or an answer for the awaited address runs decide(), which ends in
 * showPicture() or showEmblem(). Those two set m_shows, and paintEvent() draws only in the photo
 * state, since the emblem is a child widget that paints itself. The rounded cut of the picture is
 * made while painting and kept in m_covered until the picture or the pixel ratio changes.
 */
#include "features/agent_art/agent_avatar.h"

#include "features/agent_art/agent_glyph.h"
#include "features/agent_art/agent_photo_cache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kMaxDecodedMegabytes = 64;
}

AgentAvatar::AgentAvatar(DornellAgent agent, int size, bool animate, AgentPhotoCache* photos, QWidget* parent)
    : QWidget(parent), m_agent(std::move(agent)), m_size(size), m_photos(photos),
      m_glyph(new AgentGlyph(m_agent, size, animate, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
    if (photos) {
        connect(photos, &AgentPhotoCache::photosChanged, this, &AgentAvatar::decide);
        // The cache is shared and announces each address it finishes, so answers for other faces
        // are passed over here.
        connect(photos, &AgentPhotoCache::finished, this, [this](const QString& url) {
            if (url == m_url) decide();
        });
    }
    decide();
}

void AgentAvatar::setAgent(DornellAgent agent) {
    if (agent == m_agent) return;
    m_agent = std::move(agent);
    m_glyph->setAgent(m_agent);
    decide();
}

bool AgentAvatar::animate() const { return m_glyph->animate(); }

void AgentAvatar::setAnimate(bool animate) { m_glyph->setAnimate(animate); }

void AgentAvatar::decide() {
    QString url = m_photos ? m_photos->urlFor(m_agent.id) : QString();
    // The bot's own picture counts only when the photo map names none for this agent.
    if (url.isEmpty() && m_agent.remotePhotoUrl) url = *m_agent.remotePhotoUrl;
    // Stored before the request, because the handler of finished compares against it to recognise
    // the answer.
    m_url = url;
    if (!url.isEmpty()) {
        if (m_photos) {
            // Asking on each decision is cheap: the cache ignores an address it already holds, and
            // fetches again one whose failure it has forgotten.
            m_photos->request(url);
            if (m_photos->status(url) == AgentPhotoCache::Status::ready) {
                showPicture(m_photos->image(url));
                return;
            }
        }
        showEmblem(true);  // loading, failed, or nobody to fetch it
        return;
    }
    const QString path = m_agent.localPhotoPath.value_or(QString());
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        showEmblem(false);
        return;
    }
    const QImage image = localPicture(path);
    if (image.isNull()) showEmblem(true);
    else showPicture(image);
}

QImage AgentAvatar::localPicture(const QString& path) {
    // A failed decode is remembered as well, as a null image, so a bad file is not read again at
    // each decision.
    if (path != m_localPath) {
        QImageReader reader(path);
        // Static in Qt, so the limit holds for the whole process; a picture that needs more memory
        // comes back null.
        reader.setAllocationLimit(kMaxDecodedMegabytes);
        m_localImage = reader.read();
        m_localPath = path;
    }
    return m_localImage;
}

void AgentAvatar::showPicture(const QImage& image) {
    // The same picture shown again keeps its cut version; only another picture, or a return from
    // the emblem, needs new scaling.
    if (m_shows != Shows::photo || image.cacheKey() != m_picture.cacheKey()) m_covered = {};
    m_picture = image;
    m_shows = Shows::photo;
    m_glyph->hide();
    update();
}

void AgentAvatar::showEmblem(bool inSquare) {
    m_shows = inSquare ? Shows::emblemInSquare : Shows::emblem;
    m_picture = {};
    m_covered = {};
    m_glyph->setRoundedClip(inSquare);
    m_glyph->show();
    update();
}

void AgentAvatar::paintEvent(QPaintEvent*) {
    if (m_shows != Shows::photo || m_picture.isNull()) return;
    const qreal dpr = devicePixelRatioF();
    if (m_covered.isNull() || m_covered.devicePixelRatio() != dpr) {
        const int side = qRound(m_size * dpr);
        const QImage cover = m_picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_covered = QPixmap(side, side);
        m_covered.fill(Qt::transparent);
        QPainter p(&m_covered);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath square;
        square.addRoundedRect(QRectF(0, 0, side, side), 0.28 * side, 0.28 * side);
        p.setClipPath(square);
        // Centres the overflow so both sides lose the same: with side 60, a 120 x 80 picture
        // scales to 90 x 60 and starts at x = -15.
        p.drawImage(QPointF((side - cover.width()) / 2.0, (side - cover.height()) / 2.0), cover);
        p.end();
        // Set only after painting, since the code above works in device pixels; set earlier, the
        // painter would scale its coordinates by the ratio again.
        m_covered.setDevicePixelRatio(dpr);
    }
    QPainter(this).drawPixmap(0, 0, m_covered);
}

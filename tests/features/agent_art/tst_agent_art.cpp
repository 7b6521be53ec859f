/*
 * Checks how the assistants' emblem, background art and avatar are drawn, and when their
 * animations run. Static paint functions are drawn into images at a chosen loop position t and
 * read back pixel by pixel, while live widgets are checked for running state, phase and what they
 * show. Pictures come over HTTP from a local DevServer: startPhotos() puts a notifier on the API
 * client and a cache on the notifier, and avatars are given that cache. A test seeds and scripts
 * the server before startPhotos(), so that the first refresh and the first fetch already meet that
 * state.
 */
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/agent_art/agent_avatar.h"
#include "features/agent_art/agent_bg_art.h"
#include "features/agent_art/agent_glyph.h"
#include "features/agent_art/agent_photo_cache.h"
#include "features/agents/agent_photos_notifier.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "widgets/paint_test_helpers.h"

#include <QBuffer>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const DornellAgent& builtIn(const QString& id) { return agents::agentOrZarvo(agents::builtInAgents(), id); }

// Calls the static paint function without a widget or timer, so t and the moving flag are exactly
// what the caller asks for.
QImage drawGlyph(const DornellAgent& agent, int size, double t, bool moving) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    AgentGlyph::paint(p, QRectF(0, 0, size, size), agent, t, moving);
    return image;
}

// Alpha at a point given in the glyph's 48-unit grid, drawn `size` wide.
int alphaAt(const QImage& image, QPointF unit) {
    // At 192 pixels wide a unit is 4 pixels, so the unit point (24, 24) reads pixel (96, 96).
    // Fractions are cut off, not rounded.
    const double u = image.width() / 48.0;
    return qAlpha(image.pixel(int(unit.x() * u), int(unit.y() * u)));
}

QByteArray png(const QColor& color, int side = 64) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the widget paints, over nothing (no window background).
QImage grabbed(QWidget* w) {
    // Leaving out DrawWindowBackground keeps unpainted pixels at alpha 0, which the checks on cut
    // corners and on the bare grid rely on.
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Zarvo's grid as it was first drawn: a 0.5 px antialiased hairline every
// 40 px, stroked one by one over the whole area.
QImage gridDrawnWhole(const QSize& size, qreal dpr, const QColor& accent, bool dark) {
    // The image is sized in device pixels and then given the ratio, so the loops below can work in
    // logical units: 400 x 280 at 1.25 is 500 x 350 pixels with lines still 40 units apart.
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor line = accent;
    // The line's alpha is a share of the accent's own: for an opaque accent 46 on dark and 31 on
    // light.
    line.setAlpha(qRound(accent.alpha() * (dark ? 0.18 : 0.12)));
    p.setPen(QPen(line, 0.5));
    // The end is exclusive: a width of 400 gets lines at 0 to 360 and none at 400, while 413 gets
    // one more at 400.
    for (qreal x = 0; x < size.width(); x += 40) p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (qreal y = 0; y < size.height(); y += 40) p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    return image;
}

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b, const std::function<bool(int, int)>& skip = {}) {
    // Walks the size of the first picture and reads the second at the same points, so the two must
    // match in size. A result of 0 means that all pixels not skipped are identical.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (skip && skip(x, y)) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)),
                              qAbs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

const QColor kPhotoRed(200, 30, 40);
const QString kPhotoFolder = u"/static/agent-photos/"_qs;
const QString kPhotos = u"/api/agents/photos"_qs;

}  // namespace

class TestAgentArt : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Shared by all tests in the class, unlike the pointers around it, which init() and the tests
    // fill anew. Each of the objects below works on ones declared above it.
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AgentPhotosNotifier> photos;
    std::unique_ptr<AgentPhotoCache> cache;

    // The notifier's first refresh done, the cache over it.
    void startPhotos() {
        // The notifier asks for the photo map by itself once built, so one request is awaited
        // before the explicit refresh. Running that refresh to its end means the map is loaded
        // before a cache or avatar looks at it.
        photos = std::make_unique<AgentPhotosNotifier>(*api);
        QTRY_COMPARE(server->requestsTo(kPhotos).size(), 1);
        runTask(photos->refresh());
        cache = std::make_unique<AgentPhotoCache>(*photos, *api);
    }

    // Zarvo has a red picture, whose next `times` fetches are answered `delay` late.
    void zarvoPictureAnsweredLate(std::chrono::milliseconds delay, int times) {
        server->seed().agents.photos.insert(agents::kZarvo, DevAgentPhoto{png(kPhotoRed), "image/png", 1});
        DevScript slow;
        slow.delay = delay;
        slow.times = times;
        // Only the picture's own path is slowed. The photo map has another path and is answered at
        // once, so startPhotos() does not wait for the delay.
        server->script("GET", kPhotoFolder + agents::kZarvo, slow);
        startPhotos();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function. The server must listen before its base URL is
    // read, and the token given to the client has to match the session seeded here. The 3 s
    // receive timeout leaves room for the scripted delays, which are 300 ms at most.
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        server->seed().sessions.insert(u"session-admin"_qs, u"carolina.menezes@grupodornell.com.br"_qs);
        ApiClientSettings settings;
        settings.timeouts.receive = 3s;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store, settings);
        api->setSessionToken(u"session-admin"_qs);
    }
    // Runs after each test, also a failed one. The order is the reverse of construction, because
    // the cache holds on to the notifier and the client, and the notifier to the client.
    void cleanup() {
        cache.reset();
        photos.reset();
        api.reset();
        server.reset();
    }

    // --- the emblem as drawn ---

    void circuitRingTurnsWithTheLoopOnlyWhileMoving() {
        const DornellAgent& zarvo = builtIn(agents::kZarvo);
        // Gives a point on the ring, 14 units from the centre. As y grows downwards, angles run
        // clockwise on screen: 90 degrees is (24, 38), below the centre.
        auto onRing = [](double degrees) {
            const double a = qDegreesToRadians(degrees);
            return QPointF(24 + 14 * std::cos(a), 24 + 14 * std::sin(a));
        };
        const QImage still = drawGlyph(zarvo, 192, 0, false);
        const QImage start = drawGlyph(zarvo, 192, 0, true);
        // One loop is one full turn, so t = 15/360 turns the ring by 15 degrees and carries the
        // arc from 7.5 to 22.5 degrees.
        const QImage turned = drawGlyph(zarvo, 192, 15.0 / 360, true);
        const int disc = alphaAt(still, onRing(7.5));  // the background disc alone
        QVERIFY(alphaAt(start, onRing(7.5)) > disc + 40);   // an arc
        QCOMPARE(alphaAt(start, onRing(22.5)), disc);       // a gap
        QVERIFY(alphaAt(turned, onRing(22.5)) > disc + 40); // the arc moved into the gap
        // Without motion no ring is drawn, so the place of an arc and the place of a gap look the
        // same.
        QCOMPARE(alphaAt(still, onRing(7.5)), alphaAt(still, onRing(22.5)));
        // The white heart over the accent disc.
        const QColor heart = still.pixelColor(96, 96);
        QCOMPARE(heart, QColor(Qt::white));
    }

    void bloomPetalsBreathe() {
        // Petal 0 stands above the centre: 22 units high still, 19 to 25 moving.
        const DornellAgent& tuli = builtIn(agents::kTuli);
        const int size = 480;  // 10 pixels a unit
        // Scans down the middle column and gives the first clearly opaque row in units. Pixels of
        // alpha 150 or less are passed over, and -1 for no hit cannot match an expected height.
        auto top = [&](const QImage& image) {
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(size / 2, y)) > 150) return y / 10.0;
            return -1.0;
        };
        // The same t = 0.25 is used with and without motion, so the difference to the next line
        // comes from the moving flag alone.
        QCOMPARE(qRound(top(drawGlyph(tuli, size, 0.25, false))), 3);    // 14 - 11
        // A height of 25 units puts the top at 1.5, which rounds to 2.
        QCOMPARE(qRound(top(drawGlyph(tuli, size, 0.25, true))), 2);     // 14 - 12.5, at the peak
        // Doubled before rounding to keep the half unit: a height of 19 puts the top at 4.5, and
        // twice that is 9.
        QCOMPARE(qRound(top(drawGlyph(tuli, size, 0.75, true)) * 2), 9); // 14 - 9.5
    }

    void latticeCornerDotsPulseApart() {
        const DornellAgent& quendra = builtIn(agents::kQuendra);
        // Dot 2 (at 8, 15) is brightest where 0.66 + t is a quarter turn, dark half a loop later.
        const QPointF besideDot(6.9, 15);
        // 0.66 + 0.59 = 1.25, a quarter turn past a whole one, where the sine peaks. With t = 0.09
        // the sum is 0.75, its lowest point. The sample lies 1.1 units left of the dot's centre.
        const int bright = alphaAt(drawGlyph(quendra, 480, 0.59, true), besideDot);
        const int dark = alphaAt(drawGlyph(quendra, 480, 0.09, true), besideDot);
        QVERIFY2(bright > dark + 100, qPrintable(QString("%1 vs %2").arg(bright).arg(dark)));
        // Without motion t has no effect on the dot: at the position that was brightest it shows
        // the dark value.
        QCOMPARE(alphaAt(drawGlyph(quendra, 480, 0.59, false), besideDot), dark);
    }

    // --- the emblem's loop ---

    void glyphRunsOnlyWhileAnimatedAndOnScreen() {
        QWidget host;
        auto* glyph = new AgentGlyph(builtIn(agents::kZarvo), 48, false, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!glyph->isRunning());
        QTest::qWait(60);
        // A loop that had started in spite of the flag would have moved the phase during the wait.
        QCOMPARE(glyph->phase(), 0.0);

        glyph->setAnimate(true);
        QVERIFY(glyph->isRunning());
        host.hide();
        QVERIFY(!glyph->isRunning());  // hidden with its window
        host.show();
        QVERIFY(glyph->isRunning());
        // Hiding the emblem alone must stop the loop too, not just hiding the window around it.
        glyph->hide();
        QVERIFY(!glyph->isRunning());
    }

    void turningAnimationOffFreezesThePoseAndOnResumesIt() {
        QWidget host;
        host.resize(64, 64);
        auto* glyph = new AgentGlyph(builtIn(agents::kZarvo), 48, true, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // 0.004 of the loop in 60 ms makes a loop of about 15 s. The phase has to have left zero
        // here, or the check on resuming could not tell it from a restart.
        QTRY_VERIFY(glyph->phase() > 0.004);  // about 60 ms into the loop

        glyph->setAnimate(false);
        QVERIFY(!glyph->isRunning());
        const double frozen = glyph->phase();
        const QImage pose = grabbed(glyph);
        QTest::qWait(120);
        QCOMPARE(glyph->phase(), frozen);
        // The picture is compared as well as the phase, since a repaint could draw another pose
        // while phase() stands still.
        QCOMPARE(grabbed(glyph), pose);
        // Frozen in the moving pose, not the still one.
        QVERIFY(pose != grabbed(new AgentGlyph(builtIn(agents::kZarvo), 48, false, &host)));

        glyph->setAnimate(true);
        QVERIFY(glyph->isRunning());
        QTest::qWait(30);
        // After 30 ms a restart from zero would stand near 0.002, below the frozen phase, and so
        // fail the lower bound. The upper bound of 0.05, about 750 ms, leaves room for a slow
        // machine but rules out a jump.
        QVERIFY2(glyph->phase() >= frozen && glyph->phase() < frozen + 0.05, "resumed where it stood");
    }

    // --- the background ---

    void backgroundArtByAssistant() {
        const QSize size(400, 300);
        auto draw = [&](const DornellAgent& agent, double t, bool dark) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            AgentBgArt::paint(p, size, agent, t, dark);
            return image;
        };
        auto empty = [](const QImage& image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) != 0) return false;
            return true;
        };
        // These two assistants have no background art, so not one pixel may be touched.
        QVERIFY(empty(draw(builtIn(agents::kQuendra), 0.3, true)));
        QVERIFY(empty(draw(builtIn(agents::kTuli), 0.3, false)));
        QVERIFY(!empty(draw(builtIn(agents::kSelka), 0.3, false)));
        // Selka's hexagons stand still.
        QCOMPARE(draw(builtIn(agents::kSelka), 0.1, false), draw(builtIn(agents::kSelka), 0.6, false));

        // Zarvo: dot 1 at 53 % x 37 %, brightest at t = 0.2 (alpha 102), gone at 0.7.
        const QPoint dot = AgentBgArt::dotCentre(1, size).toPoint();
        // 53 % of 400 is 212 and 37 % of 300 is 111. Neither is a multiple of 40, so the dot
        // stands clear of the grid lines and its alpha can be read alone.
        QCOMPARE(dot, QPoint(212, 111));
        QVERIFY(qAbs(qAlpha(draw(builtIn(agents::kZarvo), 0.2, true).pixel(dot)) - 102) <= 3);
        QCOMPARE(qAlpha(draw(builtIn(agents::kZarvo), 0.7, true).pixel(dot)), 0);
        // Grid hairlines at x = 40: stronger on the dark theme.
        const int darkLine = qAlpha(draw(builtIn(agents::kZarvo), 0.7, true).pixel(40, 20));
        // Row 20 lies midway between the horizontal lines at 0 and 40, so only the vertical line
        // counts here.
        const int lightLine = qAlpha(draw(builtIn(agents::kZarvo), 0.7, false).pixel(40, 20));
        QVERIFY2(darkLine > lightLine && lightLine > 0, qPrintable(QString("%1 %2").arg(darkLine).arg(lightLine)));
        // The middle of a grid cell stays fully transparent.
        QCOMPARE(qAlpha(draw(builtIn(agents::kZarvo), 0.7, true).pixel(60, 20)), 0);
    }

    // The grid is drawn by tiling one period of it: the same pixels as the
    // hairlines stroked over the whole area, at each ratio and theme, over a
    // size that is a whole number of periods and one that is not.
    void gridTiledIsTheGridDrawnWhole_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        // Twelve rows: three ratios, two themes and two sizes. 400 x 280 is 10 by 7 periods of 40,
        // while 413 x 297 cuts through the last ones.
        for (qreal dpr : {1.0, 1.25, 2.0})
            for (bool dark : {false, true})
                for (QSize size : {QSize(400, 280), QSize(413, 297)})
                    QTest::addRow("%.2fx %s %dx%d", dpr, dark ? "dark" : "light", size.width(), size.height())
                        << dpr << dark << size;
    }
    void gridTiledIsTheGridDrawnWhole() {
        QFETCH(qreal, dpr);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const DornellAgent& zarvo = builtIn(agents::kZarvo);
        const QImage whole = gridDrawnWhole(size, dpr, zarvo.accent, dark);
        const QPixmap tile = AgentBgArt::gridTile(zarvo.accent, dark, dpr);
        QVERIFY(!tile.isNull());
        // The size is logical: at a ratio of 1.25 the tile is 50 pixels wide and still counts as
        // 40.
        QCOMPARE(tile.deviceIndependentSize(), QSizeF(40, 40));
        QImage tiled(whole.size(), QImage::Format_ARGB32_Premultiplied);
        tiled.setDevicePixelRatio(dpr);
        tiled.fill(Qt::transparent);
        // The caller owns these pixmaps and hands them to paintGridTiled() to work with.
        QPixmap tiles[4];
        {
            // The braces end the painter before the image is compared.
            QPainter p(&tiled);
            QVERIFY(AgentBgArt::paintGridTiled(p, QRect(QPoint(0, 0), size), size, zarvo.accent, dark, tiles));
        }
        // No tolerance: tiling must not shift or blend a single pixel differently. At a ratio of
        // 1.13 a period would be 45.2 pixels, and repeating a tile could not stay in step with the
        // lines.
        QCOMPARE(largestDifference(tiled, whole), 0);
        // A ratio at which a period is no whole number of pixels has no tile.
        QVERIFY(AgentBgArt::gridTile(zarvo.accent, dark, 1.13).isNull());
    }

    // What the widget itself paints, pieces of its area as a repaint brings them.
    void backgroundPaintsTheGridWhole_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light") << false << QSize(413, 297);
        QTest::newRow("dark") << true << QSize(413, 297);
        QTest::newRow("whole periods") << false << QSize(400, 280);
    }
    void backgroundPaintsTheGridWhole() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const DornellAgent& zarvo = builtIn(agents::kZarvo);
        AgentBgArt art(zarvo, dark);
        art.resize(size);
        // Converted to the format grabbed() uses, because channels stored premultiplied and not
        // premultiplied do not compare.
        const QImage whole = gridDrawnWhole(art.size(), 1, zarvo.accent, dark).convertToFormat(QImage::Format_ARGB32);
        // Away from the pulsing dots, which move.
        const auto nearDot = [&](int x, int y) {
            // A circle of 7 pixels around each dot's centre is left out of the comparison.
            for (int i = 0; i < AgentBgArt::kDots; ++i)
                if (QLineF(QPointF(x, y), AgentBgArt::dotCentre(i, art.size())).length() < 7) return true;
            return false;
        };
        QCOMPARE(largestDifference(grabbed(&art), whole, nearDot), 0);
        QImage pieces(art.size(), QImage::Format_ARGB32);
        pieces.fill(Qt::transparent);
        // The target offset is where the region's top left corner lands. It is the same point (57,
        // 33), so both pieces fall on their own place in the image. The edges are not multiples of
        // 40, so the grid has to be aligned to the widget, not to the piece being repainted.
        art.render(&pieces, QPoint(57, 33), QRegion(57, 33, 101, 77) + QRegion(200, 150, 90, 61), {});
        art.render(&pieces, QPoint(0, 0), QRegion(0, 0, 57, 33), {});
        const QRect painted(0, 0, 57, 33);
        // Tells which pixels to skip: those near a dot and those in none of the three repainted
        // pieces, which are still blank.
        const auto outside = [&](int x, int y) {
            return nearDot(x, y) || !(painted.contains(x, y) || QRect(57, 33, 101, 77).contains(x, y) ||
                                      QRect(200, 150, 90, 61).contains(x, y));
        };
        QCOMPARE(largestDifference(pieces, whole, outside), 0);
    }

    void backgroundLetsClicksThroughAndFillsItsSpace() {
        QWidget host;
        host.resize(300, 200);
        int clicks = 0;
        auto* under = new QPushButton(&host);
        under->setGeometry(host.rect());
        connect(under, &QPushButton::clicked, [&] { ++clicks; });
        // Created after the button, so it is stacked above it and would take the click if it did
        // not let it through.
        auto* art = new AgentBgArt(builtIn(agents::kZarvo), false, &host);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(art);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Only the art is in the layout, and with no margins it gets all 300 x 200 of the host.
        QCOMPARE(art->size(), host.size());
        QVERIFY(art->isRunning());
        // Through the window, as the window system delivers it.
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(host.childAt(150, 100), under);
        // A click sent to the window travels through the event system, so the count is awaited.
        QTRY_COMPARE(clicks, 1);
        art->hide();
        QVERIFY(!art->isRunning());
    }

    // --- the avatar ---

    void avatarShowsTheServersPictureOnceItArrives() {
        // The delay of 300 ms leaves time to see the loading state before the picture lands.
        zarvoPictureAnsweredLate(300ms, 1);
        AgentAvatar avatar(builtIn(agents::kZarvo), 56, false, cache.get());
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar));
        // Loading: the emblem, same size, inside the rounded square.
        QCOMPARE(avatar.shows(), AgentAvatar::Shows::emblemInSquare);
        QCOMPARE(avatar.size(), QSize(56, 56));
        QVERIFY(avatar.glyph()->isVisible() && avatar.glyph()->roundedClip());

        QTRY_COMPARE(avatar.shows(), AgentAvatar::Shows::photo);
        const QImage shot = grabbed(&avatar);
        COMPARE_COLOR(shot.pixelColor(28, 28), kPhotoRed);
        QCOMPARE(qAlpha(shot.pixel(1, 1)), 0);  // cut to the rounded square
        QVERIFY(!avatar.glyph()->isVisible());

        // A second avatar of the same assistant fetches nothing more.
        AgentAvatar again(builtIn(agents::kZarvo), 32, false, cache.get());
        // No waiting here: the cache already holds the picture, so the new avatar shows it from
        // its constructor, before it is on screen.
        QCOMPARE(again.shows(), AgentAvatar::Shows::photo);
        QCOMPARE(server->requestsTo(kPhotoFolder + agents::kZarvo).size(), 1);
    }

    // Two ways to fail: an error status, and a successful answer whose body cannot be decoded.
    // Both must end in the same fallback.
    void avatarFallsBackToTheEmblemWhenThePictureFails_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("{\"detail\":\"falhou\"}");
        QTest::newRow("not a picture") << 200 << QByteArray("this is no image");
    }
    void avatarFallsBackToTheEmblemWhenThePictureFails() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server->seed().agents.photos.insert(agents::kSelka, DevAgentPhoto{png(kPhotoRed), "image/png", 1});
        DevScript broken;
        broken.status = status;
        broken.rawBody = body;
        broken.times = 1;
        server->script("GET", kPhotoFolder + agents::kSelka, broken);
        startPhotos();
        AgentAvatar avatar(builtIn(agents::kSelka), 56, false, cache.get());
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar));
        // Waits on the cache, not on the avatar: the avatar shows the emblem in its square while
        // loading too, so waiting on that would pass before the failure came in.
        QTRY_COMPARE(cache->status(avatar.photoUrl()), AgentPhotoCache::Status::failed);
        QCOMPARE(avatar.shows(), AgentAvatar::Shows::emblemInSquare);
        const QImage shot = grabbed(&avatar);
        QCOMPARE(qAlpha(shot.pixel(2, 2)), 0);
        QVERIFY(qAlpha(shot.pixel(28, 28)) > 0);  // the emblem's centre
        QVERIFY(!painttest::near(shot.pixelColor(28, 28), kPhotoRed, 30));
    }

    void avatarFollowsThePhotoMap() {
        startPhotos();
        AgentAvatar avatar(builtIn(agents::kTuli), 48, false, cache.get());
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar));
        // Without a picture on the server the emblem stands alone, not in the rounded square used
        // while loading or after a failure.
        QCOMPARE(avatar.shows(), AgentAvatar::Shows::emblem);

        runTask(photos->upload(agents::kTuli, png(kPhotoRed), u"image/png"_qs));
        QTRY_COMPARE(avatar.shows(), AgentAvatar::Shows::photo);
        COMPARE_COLOR(grabbed(&avatar).pixelColor(24, 24), kPhotoRed);

        // A new picture comes under a new address and replaces the old one.
        const QColor blue(20, 60, 210);
        runTask(photos->upload(agents::kTuli, png(blue), u"image/png"_qs));
        // Waits for the colour, since shows() is already photo with the old picture and would not
        // prove that the new one arrived.
        QTRY_VERIFY(painttest::near(grabbed(&avatar).pixelColor(24, 24), blue));

        runTask(photos->remove(agents::kTuli));
        // Checked without waiting: a removal needs no fetch, so the avatar must have changed by
        // the time remove() finishes.
        QCOMPARE(avatar.shows(), AgentAvatar::Shows::emblem);
        QVERIFY(avatar.photoUrl().isEmpty());
    }

    void aLateAnswerAfterTheAvatarOrCacheIsGoneTouchesNothing() {
        // Two slow answers, one for each cache that fetches the picture below.
        zarvoPictureAnsweredLate(200ms, 2);
        {
            AgentAvatar avatar(builtIn(agents::kZarvo), 56, false, cache.get());
            QCOMPARE(avatar.shows(), AgentAvatar::Shows::emblemInSquare);
        }
        // The avatar is gone well before the 200 ms are over, yet the fetch belongs to the cache
        // and completes there.
        QTRY_COMPARE(cache->status(cache->urlFor(agents::kZarvo)), AgentPhotoCache::Status::ready);

        auto other = std::make_unique<AgentPhotoCache>(*photos, *api);
        // A second cache starts without pictures and has to fetch again. It is destroyed with that
        // request open, and the wait of 350 ms outlasts the delay so that the answer comes while
        // the test still runs.
        other->request(cache->urlFor(agents::kZarvo));
        other.reset();
        QTest::qWait(350);  // the answer lands on nothing
    }

    // A missing file counts as no picture at all and gives the plain emblem. A file that exists
    // but cannot be decoded counts as a failed picture and keeps the square.
    void localPictureFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("shows");
        QTest::newRow("none") << QString() << int(AgentAvatar::Shows::emblem);
        QTest::newRow("missing") << u"missing.png"_qs << int(AgentAvatar::Shows::emblem);
        QTest::newRow("undecodable") << u"broken.png"_qs << int(AgentAvatar::Shows::emblemInSquare);
        QTest::newRow("picture") << u"face.png"_qs << int(AgentAvatar::Shows::photo);
    }
    void localPictureFile() {
        QFETCH(QString, file);
        QFETCH(int, shows);
        QTemporaryDir dir;
        QFile face(dir.filePath(u"face.png"_qs));
        QVERIFY(face.open(QIODevice::WriteOnly));
        face.write(png(kPhotoRed));
        face.close();
        QFile broken(dir.filePath(u"broken.png"_qs));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("garbage");
        broken.close();

        // A copy, so the path set here does not reach the built-in assistant that other tests use.
        DornellAgent agent = builtIn(agents::kZarvo);
        if (!file.isEmpty()) agent.localPhotoPath = dir.filePath(file);
        AgentAvatar avatar(agent, 56, false, nullptr);
        // With a null cache only the local file can supply a picture. It is read while the avatar
        // is built, so the state is final without waiting.
        QCOMPARE(int(avatar.shows()), shows);
        if (avatar.shows() == AgentAvatar::Shows::photo)
            COMPARE_COLOR(grabbed(&avatar).pixelColor(28, 28), kPhotoRed);
    }

    void aCustomBotsOwnPictureIsFetchedToo() {
        // The picture is stored under one id and the bot has another, so the photo map has no
        // entry for the bot. Only its own remotePhotoUrl can lead to the picture.
        server->seed().agents.photos.insert(u"compras"_qs, DevAgentPhoto{png(kPhotoRed), "image/png", 1});
        startPhotos();
        DornellAgent bot = builtIn(agents::kZarvo);
        bot.id = u"outro"_qs;
        bot.remotePhotoUrl = server->baseUrl().toString() + kPhotoFolder + u"compras?v=1"_qs;
        AgentAvatar avatar(bot, 56, false, cache.get());
        QTRY_COMPARE(avatar.shows(), AgentAvatar::Shows::photo);
    }

    // --- pictures to look at ---

    void screenshots() {
        // Checks nothing and only writes image files for a person to look at, one set for each
        // theme.
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            painttest::useTheme(b);
            const Theme& theme = painttest::theme();
            const QList<DornellAgent> four = agents::builtInAgents();
            const int sizes[] = {32, 48, 56};
            const double poses[] = {0, 0.125, 0.25, 0.5, 0.75};
            // 400 x 592 pixels: eight rows of 72, the first four for the still emblems at three
            // sizes and the last four for five moving poses, plus a margin of 16.
            QImage sheet(40 + 5 * 72, 4 * (56 + 16) * 2 + 16, QImage::Format_ARGB32);
            sheet.fill(theme.colors.surface);
            QPainter p(&sheet);
            int y = 8;
            for (const DornellAgent& agent : four) {
                int x = 8;
                for (int s : sizes) {
                    AgentGlyph::paint(p, QRectF(x, y, s, s), agent, 0, false);
                    x += s + 12;
                }
                y += 56 + 16;
            }
            for (const DornellAgent& agent : four) {
                int x = 8;
                for (double t : poses) {
                    AgentGlyph::paint(p, QRectF(x, y, 56, 56), agent, t, true);
                    x += 72;
                }
                y += 56 + 16;
            }
            // The painter is ended before saving, so that all drawing has reached the image.
            p.end();
            sheet.save(painttest::artifactDir() + "/agent_glyphs_" + painttest::themeName(b) + ".png");

            for (const QString& id : {agents::kZarvo, agents::kSelka}) {
                const DornellAgent& agent = builtIn(id);
                QImage page(640, 400, QImage::Format_ARGB32);
                page.fill(b == Brightness::Dark ? agent.bgDark : agent.bgLight);
                QPainter bp(&page);
                AgentBgArt::paint(bp, page.size(), agent, 0.3, b == Brightness::Dark);
                bp.end();
                page.save(painttest::artifactDir() + "/agent_bg_art_" + id + "_" + painttest::themeName(b) + ".png");
            }
        }
        // The theme outlives this function, so the dark one from the last pass is put back to
        // light.
        painttest::useTheme(Brightness::Light);
    }
};

QTEST_MAIN(TestAgentArt)
#include "tst_agent_art.moc"

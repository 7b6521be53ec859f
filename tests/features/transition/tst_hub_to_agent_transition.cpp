// The card-to-page morph: its frame math, what one frame paints, and pictures
// of the whole run in both themes.
#include "../../widgets/paint_test_helpers.h"
#include "design_system/tokens/motion.h"
#include "features/agents/dornell_agent.h"
#include "features/transition/hub_to_agent_transition.h"
#include "features/transition/page_transition_overlay.h"

#include <QPainter>
#include <QtTest>

namespace {
// One window unit is one pixel in most of these tests, so points from frameAt can be read straight
// from the image. The middle line lies at x = 400.
const QSize kArea(800, 500);
// Its gaps to the window's edges all differ (100 left, 80 top, 500 right, 300 bottom), so a mix-up
// of edges in the morph changes the numbers.
const QRectF kCard(100, 80, 200, 120);
const QColor kBelow(200, 30, 30);
// The page in two halves, to see that it stays where it will end.
const QColor kPageLeft(30, 160, 60);
const QColor kPageRight(20, 40, 200);

const DornellAgent& zarvo() { return agents::builtInAgents().first(); }

// Painted in raw pixels, before a caller sets any pixel ratio. A new pixmap has undefined
// contents, so the two rectangles must cover it fully: the right one takes what the whole-number
// half leaves over, for a width of 801 that is 400 + 401.
QPixmap twoHalves(QSize size = kArea) {
    QPixmap page(size);
    QPainter p(&page);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), kPageLeft);
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), kPageRight);
    return page;
}

// Paints one frame at `v` over a plain kBelow ground, so a pixel the morph leaves alone reads back
// as exactly kBelow.
QImage frame(const HubToAgentTransition& morph, double v) {
    QImage image(kArea, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBelow);
    QPainter painter(&image);
    morph.paint(painter, QRectF(QPointF(0, 0), QSizeF(kArea)), twoHalves(), v);
    return image;
}

// Straight-line mix per channel, `a` at 0 and `b` at 1. `t` is not clamped and alpha is dropped,
// so the result is opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto ch = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

// The tint's colour at the middle of the box (halfway along its diagonal).
QColor tintMiddle(const AgentTint& tint) { return mix(tint.topLeft, tint.bottomRight, 0.5); }

// The tint's colour at `point`: its projection on the box's diagonal.
QColor tintAt(const AgentTint& tint, const QRectF& box, const QPointF& point) {
    // For kCard the diagonal is (200, 120), with a squared length of 54400. A point 24 in from the
    // top left on both axes gives (24 * 200 + 24 * 120) / 54400, about 0.14 of the way; the centre
    // gives 0.5. An empty box would divide by zero.
    const QPointF d = box.bottomRight() - box.topLeft();
    const QPointF rel = point - box.topLeft();
    const double s = (rel.x() * d.x() + rel.y() * d.y()) / (d.x() * d.x() + d.y() * d.y());
    return mix(tint.topLeft, tint.bottomRight, s);
}

// Takes x in window units and ignores the morph's box, because the page must not move or scale
// with it. x = 400 counts as right, as in twoHalves().
QColor pageAt(double x) { return x < kArea.width() / 2 ? kPageLeft : kPageRight; }

// A light or dark stand-in of the home screen: cards on a background.
QPixmap homeLook(QSize size, bool dark, const QRectF& card) {
    QPixmap home(size);
    home.fill(dark ? QColor(0x0B, 0x14, 0x18) : QColor(0xF6, 0xF7, 0xF8));
    QPainter p(&home);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor cardColor = dark ? QColor(0x16, 0x22, 0x28) : Qt::white;
    // The loop indexes the built-in agents from 0 to 3, so the list must hold at least four.
    for (int i = 0; i < 4; ++i) {
        // The first box is `card` itself, so the morph starts exactly on a drawn card. With a card
        // at 64 that is 260 wide, the left edges are 64, 348, 632 and 916, and the last card ends
        // at 1176, inside the 1280 window.
        const QRectF box(card.left() + i * (card.width() + 24), card.top(), card.width(), card.height());
        p.setBrush(cardColor);
        p.drawRoundedRect(box, 20, 20);
        p.setBrush(agents::builtInAgents()[i].accent);
        p.drawEllipse(QRectF(box.left() + 20, box.top() + 20, 44, 44));
    }
    p.setPen(dark ? Qt::white : QColor(0x1F, 0x2A, 0x30));
    QFont f = p.font();
    // Sized in pixels, not points, so the pictures do not depend on the screen's dots per inch.
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(QRectF(card.left(), 40, 600, 40), QStringLiteral("Olá, Pessoa"));
    return home;
}

// The chat page as a plain drawing: header, a bubble, the composer.
QPixmap chatLook(QSize size, bool dark) {
    QPixmap page(size);
    page.fill(dark ? QColor(0x0A, 0x1A, 0x22) : QColor(0xF2, 0xFB, 0xFE));
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(zarvo().accent);
    p.drawEllipse(QRectF(24, 18, 40, 40));
    p.setBrush(dark ? QColor(0x16, 0x2A, 0x34) : Qt::white);
    p.drawRoundedRect(QRectF(24, 100, size.width() * 0.55, 90), 16, 16);
    // The composer keeps 24 free on three sides: at a height of 800 it spans 720 to 776.
    p.drawRoundedRect(QRectF(24, size.height() - 80, size.width() - 48, 56), 16, 16);
    p.setPen(dark ? Qt::white : QColor(0x1F, 0x2A, 0x30));
    QFont f = p.font();
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(QRectF(80, 18, 400, 40), Qt::AlignVCenter, QStringLiteral("Zarvo"));
    return page;
}
}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// Most tests ask frameAt() where the box is at `v`, then compare the pixels of a painted frame
// with colours worked out by the helpers above.
class TestHubToAgentTransition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emphasizedEasing_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("t");
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("the joint of its two segments") << 0.166666 << 0.4;
        QTest::newRow("end") << 1.0 << 1.0;
        // Values outside 0 to 1 must stick to the ends, or the box would start smaller than the
        // card or grow past the window.
        QTest::newRow("below the range") << -0.5 << 0.0;
        QTest::newRow("above the range") << 1.5 << 1.0;
    }
    void emphasizedEasing() {
        QFETCH(double, v);
        QFETCH(double, t);
        QVERIFY2(qAbs(HubToAgentTransition::emphasized(v) - t) < 1e-3,
                 qPrintable(QString::number(HubToAgentTransition::emphasized(v))));
    }

    void emphasizedEasingRisesFastThenSettles() {
        double last = 0;
        for (int i = 0; i <= 1000; ++i) {
            const double t = HubToAgentTransition::emphasized(i / 1000.0);
            // The curve may neither turn back nor overshoot, since either would make the box
            // shrink or leave the window in mid-run. The 1e-9 only absorbs rounding.
            QVERIFY2(t >= last - 1e-9 && t <= 1 + 1e-9, qPrintable(QString::number(i)));
            last = t;
        }
        // Slow start, then most of the way in the first third.
        QVERIFY(HubToAgentTransition::emphasized(0.05) < 0.05);
        QVERIFY(HubToAgentTransition::emphasized(0.33) > 0.85);
    }

    void frames_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("tint");    // -1: strictly between 0 and 1
        QTest::addColumn<QRectF>("box");     // empty: anywhere between card and window
        QTest::addColumn<double>("radius");  // -1: strictly between 0 and 20
        const QRectF window(QPointF(0, 0), QSizeF(kArea));
        // With t = 0.4 each edge has gone 40 % of its own way: left 60, top 48, right 500, bottom
        // 320. The radius shrinks by the same share, 20 * 0.6 = 12.
        const QRectF atJoint(QPointF(kCard.left() * 0.6, kCard.top() * 0.6),
                             QPointF(kCard.right() + (kArea.width() - kCard.right()) * 0.4,
                                     kCard.bottom() + (kArea.height() - kCard.bottom()) * 0.4));
        QTest::newRow("start: the card, square tint") << 0.0 << 1.0 << kCard << 20.0;
        QTest::newRow("joint: 40 % of each edge's way") << 0.166666 << 1.0 << atJoint << 12.0;
        // A null rectangle makes frames() skip the edge comparison; the containment checks still
        // run.
        QTest::newRow("tint still whole") << 0.35 << 1.0 << QRectF() << -1.0;
        QTest::newRow("tint fading") << 0.5 << -1.0 << QRectF() << -1.0;
        QTest::newRow("tint gone") << 0.85 << 0.0 << QRectF() << -1.0;
        QTest::newRow("after the tint") << 0.9 << 0.0 << QRectF() << -1.0;
        QTest::newRow("end: the window, square corners") << 1.0 << 0.0 << window << 0.0;
    }
    void frames() {
        QFETCH(double, v);
        QFETCH(double, tint);
        QFETCH(QRectF, box);
        QFETCH(double, radius);
        const auto f = HubToAgentTransition::frameAt(kCard, QSizeF(kArea), v);
        // The limits are tighter than 0 and 1, so a fade that has barely begun or is almost over
        // fails too.
        if (tint < 0)
            QVERIFY(f.tintOpacity > 0.05 && f.tintOpacity < 0.95);
        else
            QVERIFY2(qAbs(f.tintOpacity - tint) < 1e-9, qPrintable(QString::number(f.tintOpacity)));
        if (radius < 0)
            QVERIFY(f.radius > 0 && f.radius < 20);
        else
            QVERIFY2(qAbs(f.radius - radius) < 0.02, qPrintable(QString::number(f.radius)));
        // Edges are compared one by one. The right edge travels 500, so 0.2 allows an error in t
        // of 0.0004; the radius tolerance of 0.02 on 20 allows 0.001.
        if (!box.isNull()) {
            for (const auto& [got, want] : {std::pair{f.box.left(), box.left()}, {f.box.top(), box.top()},
                                            {f.box.right(), box.right()}, {f.box.bottom(), box.bottom()}})
                QVERIFY2(qAbs(got - want) < 0.2, qPrintable(QStringLiteral("%1 != %2").arg(got).arg(want)));
        }
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(kArea)).contains(f.box));
        // At v = 0 box and card coincide, where rounding could break exact containment; the edge
        // comparison above, with its tolerance, covers that row.
        QVERIFY(f.box.contains(kCard) || v == 0);
        // At the joint, for example, a radius of 12 calls for a shadow opacity of 0.18 * 12 / 20 =
        // 0.108.
        QVERIFY(qAbs(f.shadowOpacity - 0.18 * f.radius / 20) < 1e-9);  // both follow 1 - t
    }

    void tintFadesThroughEaseOut() {
        // Halfway through its fade the ease-out has gone further than half.
        const double f = HubToAgentTransition::tintFade(0.6);
        // The fade runs from v = 0.35 to 0.85, so 0.6 is (0.6 - 0.35) / 0.5 = 0.5 of it. Both
        // sides use the same motion token, so a change to the token passes here; the next check
        // still rejects a straight line, which would give 0.5.
        QVERIFY(qAbs(f - Motion::easeOut().valueForProgress(0.5)) < 1e-9);
        QVERIFY(f > 0.6);
    }

    void tintOfTheTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        QTest::newRow("light") << false << zarvo().bgLight << zarvo().tintLight;
        QTest::newRow("dark") << true << zarvo().bgDark << zarvo().tintDark;
    }
    void tintOfTheTheme() {
        QFETCH(bool, dark);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        const auto morph = HubToAgentTransition::forAgent(zarvo(), kCard, dark);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(morph.tint(), (AgentTint{topLeft, bottomRight}));
        // Painted across the box: its corners' colours at the ends of the diagonal.
        const QImage image = frame(morph, 0);
        COMPARE_COLOR(image.pixelColor(kCard.center().toPoint()), tintMiddle(morph.tint()));
        // 24 in from both edges is past the corner radius of 20, so the rounding cannot touch this
        // pixel.
        const QPointF nearCorner(kCard.left() + 24, kCard.top() + 24);
        COMPARE_COLOR(image.pixelColor(nearCorner.toPoint()), tintAt(morph.tint(), kCard, nearCorner));
    }

    void tintCoversThePageUntilItFades_data() {
        QTest::addColumn<double>("v");
        QTest::newRow("start") << 0.0;
        QTest::newRow("growing") << 0.2;
        QTest::newRow("last frame of the whole tint") << 0.35;
    }
    void tintCoversThePageUntilItFades() {
        QFETCH(double, v);
        const auto morph = HubToAgentTransition::forAgent(zarvo(), kCard, false);
        const auto f = HubToAgentTransition::frameAt(kCard, QSizeF(kArea), v);
        const QImage image = frame(morph, v);
        // Inset by the radius and one pixel more, which leaves out the rounded corners and the
        // softened edge. QRect's right() and bottom() are the last pixels inside, hence the <= in
        // the loops.
        const QRect inside = f.box.adjusted(f.radius + 1, f.radius + 1, -f.radius - 1, -f.radius - 1).toRect();
        for (int y = inside.top(); y <= inside.bottom(); y += 5)
            for (int x = inside.left(); x <= inside.right(); x += 5) {
                const QColor c = image.pixelColor(x, y);
                QVERIFY2(!painttest::near(c, kPageLeft, 40) && !painttest::near(c, kPageRight, 40),
                         qPrintable(QStringLiteral("the page shows at %1,%2").arg(x).arg(y)));
            }
        COMPARE_COLOR(image.pixelColor(f.box.center().toPoint()), tintMiddle(morph.tint()));
        // Rounded while the radius is still large: the box's very corner is
        // what lay below, a little inside it is the tint.
        if (f.radius > 8) {
            // For a radius above 8, a point 1 in from both edges lies outside the corner's arc.
            // The shadow may darken it, but at 18 % at most: red 200 drops no lower than 164,
            // still above 150.
            const QColor corner = image.pixelColor((f.box.topLeft() + QPointF(1, 1)).toPoint());
            QVERIFY2(corner.red() > 150 && corner.green() < 60, qPrintable(painttest::describe(corner)));
            // The straight part of the top edge starts one radius in from the left, and 2 down is
            // past its softened rim, so the tint is whole here.
            const QPointF inside(f.box.left() + f.radius, f.box.top() + 2);
            COMPARE_COLOR(image.pixelColor(inside.toPoint()), tintAt(morph.tint(), f.box, inside));
        }
    }

    void pageShowsAtItsFinalPlaceUnderTheFadingTint_data() {
        QTest::addColumn<double>("v");
        // The fade is 0.4 of the way in time here, and further in opacity because of the ease-out.
        QTest::newRow("tint half gone") << 0.55;
        QTest::newRow("tint gone") << 0.9;
    }
    void pageShowsAtItsFinalPlaceUnderTheFadingTint() {
        QFETCH(double, v);
        const auto morph = HubToAgentTransition::forAgent(zarvo(), kCard, false);
        const auto f = HubToAgentTransition::frameAt(kCard, QSizeF(kArea), v);
        const QImage image = frame(morph, v);
        // Points on both sides of the page's middle line, inside the box.
        for (const QPointF point : {QPointF(390, 150), QPointF(410, 150), QPointF(f.box.left() + 30, f.box.top() + 30),
                                    QPointF(f.box.right() - 30, f.box.bottom() - 30)}) {
            // The colours expected below hold only inside the box, so a change of easing that
            // leaves a point uncovered fails here first. The points 390 and 410 lie 10 either side
            // of the middle line, so a page shifted or scaled with the box would show the wrong
            // half.
            QVERIFY(f.box.contains(point));
            // The tint stretches with the box while the page is fixed to the window, so one is
            // looked up by box and the other by x alone.
            const QColor tint = tintAt(morph.tint(), f.box, point);
            COMPARE_COLOR(image.pixelColor(point.toPoint()),
                          painttest::over(pageAt(point.x()), painttest::withAlpha(tint, f.tintOpacity)));
        }
        // Outside the box and its shadow: the page below.
        if (f.box.left() > 50) COMPARE_COLOR(image.pixelColor(2, 2), kBelow);
    }

    void shadowFallsBelowTheBox() {
        const auto morph = HubToAgentTransition::forAgent(zarvo(), kCard, false);
        const QImage image = frame(morph, 0);
        // Just under the box's bottom edge the 12-pixel drop darkens the page
        // below; far away, and above the box, hardly at all.
        const QColor under = image.pixelColor(int(kCard.center().x()), int(kCard.bottom() + 6));
        const QColor above = image.pixelColor(int(kCard.center().x()), int(kCard.top() - 6));
        QVERIFY2(under.red() < kBelow.red() - 20, qPrintable(painttest::describe(under)));
        QVERIFY(under.red() < above.red());
        // Together with the check above this holds red between 161 and 180 just under the box.
        QVERIFY(under.red() > kBelow.red() * (1 - 0.18) - 3);  // never darker than the shadow's colour
        // Drop and blur together must have ended 80 below the box, and 70 to its right in the next
        // check.
        COMPARE_COLOR(image.pixelColor(int(kCard.center().x()), int(kCard.bottom() + 80)), kBelow);
        COMPARE_COLOR(image.pixelColor(int(kCard.right() + 70), int(kCard.center().y())), kBelow);
        // A small box (a recent conversation's row) is blurred the same way.
        const QRectF row(40, 300, 180, 40);
        const QImage small = [&] {
            QImage out(kArea, QImage::Format_ARGB32_Premultiplied);
            out.fill(kBelow);
            QPainter p(&out);
            HubToAgentTransition::forAgent(zarvo(), row, false).paint(p, QRectF(QPointF(0, 0), QSizeF(kArea)),
                                                                      twoHalves(), 0);
            return out;
        }();
        // The same two distances as for the card, at y = 346 and y = 420, both inside the 500-high
        // window.
        QVERIFY(small.pixelColor(int(row.center().x()), int(row.bottom() + 6)).red() < kBelow.red() - 20);
        COMPARE_COLOR(small.pixelColor(int(row.center().x()), int(row.bottom() + 80)), kBelow);
    }

    void lastFrameIsThePageAlone() {
        const QImage image = frame(HubToAgentTransition::forAgent(zarvo(), kCard, true), 1);
        // Steps of 7 still reach the corner at 0,0, the column 399 just left of the middle line,
        // and 798 and 497 near the far edges, so leftover rounding, tint or shadow would show.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) COMPARE_COLOR(image.pixelColor(x, y), pageAt(x));
    }

    void keepsThePageInPlaceOnHighDensityScreens() {
        QPixmap page = twoHalves(kArea * 2);
        // Set after the halves are painted, so they split at pixel 800, which is 400 in window
        // units.
        page.setDevicePixelRatio(2);
        QImage image(kArea * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(kBelow);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&image);
            HubToAgentTransition::forAgent(zarvo(), kCard, false).paint(p, QRectF(QPointF(0, 0), QSizeF(kArea)),
                                                                        page, 0.95);
        }
        // pixelColor() counts real pixels, hence the factor 2. If the page's ratio were ignored it
        // would be drawn twice as large, its middle line would fall at 800, and the point at 410
        // would show the left colour.
        COMPARE_COLOR(image.pixelColor(2 * 390, 2 * 250), kPageLeft);
        COMPARE_COLOR(image.pixelColor(2 * 410, 2 * 250), kPageRight);
        COMPARE_COLOR(image.pixelColor(2 * 60, 2 * 60), kPageLeft);
        COMPARE_COLOR(image.pixelColor(2 * 760, 2 * 460), kPageRight);
    }

    void pictures_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        const QSize size(1280, 800);
        const QRectF card(64, 180, 260, 200);
        const QPixmap home = homeLook(size, dark, card);
        const QPixmap chat = chatLook(size, dark);
        const HubToAgentTransition morph = HubToAgentTransition::forAgent(zarvo(), card, dark);
        // Declared before the overlays, which are its children on the stack: each is destroyed at
        // the end of its round and leaves the host before the host itself goes.
        QWidget host;
        host.resize(size);
        for (const double v : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            PageTransitionOverlay overlay(
                PageTransitionKind::HubToAgent, home, chat,
                [morph](QPainter& p, const QRectF& a, const QPixmap& pg, double t) { morph.paint(p, a, pg, t); },
                std::chrono::milliseconds(420), &host);
            overlay.setGeometry(host.rect());
            // Sets the moment directly, so no picture depends on the 420 ms clock.
            overlay.setValue(v);
            // The name carries v in tenths, so 0.9 in the dark theme ends in dark-9. Values closer
            // than a tenth, such as 0.2 and 0.25, would share a name.
            const QImage shot = painttest::shoot(
                &overlay, QStringLiteral("hub-to-agent-%1-%2").arg(dark ? "dark" : "light").arg(int(v * 10)));
            QVERIFY(!shot.isNull());
            // The far corner shows the home screen until the very end.
            if (v < 0.5) COMPARE_COLOR(shot.pixelColor(1270, 790), home.toImage().pixelColor(1270, 790));
        }
    }
};

// Creates the application object before any slot runs. Pixmaps need it, which is why they are made
// in functions while the constants at the top hold only plain sizes and colours.
QTEST_MAIN(TestHubToAgentTransition)
#include "tst_hub_to_agent_transition.moc"

/*
 * Puts an UpdateBanner into a real window and checks what it shows, how much room it takes, what
 * it signals and how it is painted. Screen builds the window; a test then feeds the banner with
 * setState, or changes one value with setPhase or setProgress, and reads the outcome from its
 * accessors, child widgets, signals or a picture of the window. The theme is shared state: init()
 * sets it to light, and tests that run in both themes switch it before they build their Screen.
 * Expected colours are taken from the active theme and the banner's own updateBlue().
 */
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/update_banner.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// These types travel through the data tables as column types. The macro specialises a Qt template,
// so it has to stand at global scope, before the unnamed namespace.
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(UpdateBanner::Phase)
Q_DECLARE_METATYPE(UpdateBanner::Look)

using namespace painttest;
using Phase = UpdateBanner::Phase;
using Look = UpdateBanner::Look;

namespace {
// The banner at the top of a screen, across its width, content below.
struct Screen {
    // The layout makes banner and content children of this window, which deletes them with itself.
    // The two pointers are therefore good as long as the Screen lives and must not be deleted by a
    // test.
    QWidget window;
    UpdateBanner* banner;
    QLabel* content;
    Screen() {
        // Margins and spacing are zero so that the content's top equals the height the banner
        // takes, and is 0 when the banner is hidden; whatShows() compares exactly that.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        banner = new UpdateBanner;
        content = new QLabel("conteúdo");
        column->addWidget(banner);
        column->addWidget(content, 1);
        window.resize(900, 200);
        window.show();
    }
};
}  // namespace

class TestUpdateBanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so a dark row does not leave its theme to the next
    // one.
    void init() { useTheme(Brightness::Light); }

    // The first four columns go to setState as they are; the last two are the look and sentence
    // expected back.
    void whatShows_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<Look>("look");
        QTest::addColumn<QString>("text");
        QTest::newRow("idle") << Phase::Idle << 0.0 << "2.1.0" << false << Look::Nothing << "";
        // A failed download keeps its 0.4 progress and its version, yet shows nothing and has no
        // text.
        QTest::newRow("failed") << Phase::Error << 0.4 << "2.1.0" << false << Look::Nothing << "";
        QTest::newRow("no data yet")
            << Phase::Downloading << 0.0 << "2.1.0" << false << Look::Strip << "Baixando atualização 2.1.0 · 0%";
        // 0.426 is 42.6 %, expected as 43: the percentage is rounded to the nearest whole, where
        // cutting it off would give 42.
        QTest::newRow("part way")
            << Phase::Downloading << 0.426 << "2.1.0" << false << Look::Strip << "Baixando atualização 2.1.0 · 43%";
        // Progress is held to the range 0 to 1 before it is written: 1.3 reads 100%, and -0.2 in
        // the next row reads 0%.
        QTest::newRow("never above 100")
            << Phase::Downloading << 1.3 << "2.1.0" << false << Look::Strip << "Baixando atualização 2.1.0 · 100%";
        QTest::newRow("never below 0")
            << Phase::Downloading << -0.2 << "2.1.0" << false << Look::Strip << "Baixando atualização 2.1.0 · 0%";
        // An empty version goes together with its space, so no double blank is left before the
        // dot.
        QTest::newRow("no version")
            << Phase::Downloading << 0.37 << "" << false << Look::Strip << "Baixando atualização · 37%";
        // Installing has a fixed sentence: the version and progress passed in do not appear in it.
        QTest::newRow("installing")
            << Phase::Installing << 1.0 << "2.1.0" << false << Look::Strip << "Aplicando atualização…";
        QTest::newRow("ready") << Phase::Ready << 1.0 << "2.1.0" << false << Look::Banner
                               << "Nova versão 2.1.0 disponível. Reinicie para atualizar (o app reabre sozinho).";
        QTest::newRow("ready, no version") << Phase::Ready << 1.0 << "" << false << Look::Banner
                                           << "Nova versão disponível. Reinicie para atualizar (o app reabre sozinho).";
        // Dismissal hides the ready offer, and in the next row the installing strip as well, with
        // the text emptied too.
        QTest::newRow("ready, later") << Phase::Ready << 1.0 << "2.1.0" << true << Look::Nothing << "";
        QTest::newRow("installing, later") << Phase::Installing << 1.0 << "2.1.0" << true << Look::Nothing << "";
    }

    void whatShows() {
        QFETCH(Phase, phase);
        QFETCH(double, progress);
        QFETCH(QString, latest);
        QFETCH(bool, dismissed);
        QFETCH(Look, look);
        QFETCH(QString, text);
        Screen screen;
        // isVisible() is true for a child only when its window is shown, so the visibility checks
        // below need the window up first.
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        screen.banner->setState(phase, progress, latest, dismissed);
        QCOMPARE(screen.banner->look(), look);
        QCOMPARE(screen.banner->text(), text);
        QCOMPARE(screen.banner->accessibleName(), text);
        QCOMPARE(screen.banner->isVisible(), look != Look::Nothing);
        // Strip and ready bar are alternatives: the look decides which one is visible, and for
        // Nothing both are hidden.
        QCOMPARE(screen.banner->strip()->isVisible(), look == Look::Strip);
        QCOMPARE(screen.banner->readyBar()->isVisible(), look == Look::Banner);
        if (look == Look::Strip) QCOMPARE(screen.banner->strip()->accessibleName(), text);
        // Nothing takes no room: the content starts at the top.
        QTRY_COMPARE(screen.content->geometry().top(), look == Look::Nothing ? 0 : screen.banner->height());
    }

    // A progress of 0 while downloading counts as not known yet and makes the bar sweep.
    // Installing sweeps whatever the progress, so its 0.8 gives a fill of 0, while an overshoot of
    // 1.4 is a full bar of 1.0.
    void barRunsWhileNothingIsKnown_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<double>("fill");
        QTest::newRow("no data yet") << Phase::Downloading << 0.0 << true << 0.0;
        QTest::newRow("half") << Phase::Downloading << 0.5 << false << 0.5;
        QTest::newRow("overshoot") << Phase::Downloading << 1.4 << false << 1.0;
        QTest::newRow("installing") << Phase::Installing << 0.8 << true << 0.0;
    }

    void barRunsWhileNothingIsKnown() {
        QFETCH(Phase, phase);
        QFETCH(double, progress);
        QFETCH(bool, indeterminate);
        QFETCH(double, fill);
        Screen screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        screen.banner->setState(phase, progress, "2.1.0", false);
        FaixaDiscreta* strip = screen.banner->strip();
        QCOMPARE(strip->isIndeterminate(), indeterminate);
        QCOMPARE(strip->barFill(), fill);
        // The animation has no accessor here; it is found as a child object of the strip and has
        // to stay parented there for this lookup to work.
        auto* sweep = strip->findChild<QVariantAnimation*>();
        QCOMPARE(sweep->state() == QAbstractAnimation::Running, indeterminate);
        // Once gone from screen the bar stops (paused where it stood: no more frames).
        screen.banner->setPhase(Phase::Idle);
        // Checked as "not Running", so a paused and a stopped animation both pass.
        QVERIFY(sweep->state() != QAbstractAnimation::Running);
    }

    void buttonsReportTheirClicks() {
        Screen screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        screen.banner->setState(Phase::Ready, 1, "2.1.0", false);
        // Both signals are watched at once, so each click is also shown not to set off the other
        // button's signal.
        QSignalSpy install(screen.banner, &UpdateBanner::installNowRequested);
        QSignalSpy later(screen.banner, &UpdateBanner::dismissRequested);
        QCOMPARE(screen.banner->installButton()->text(), QString("Reiniciar para atualizar"));
        QCOMPARE(screen.banner->dismissButton()->text(), QString("Depois"));
        QTest::mouseClick(screen.banner->installButton(), Qt::LeftButton);
        QCOMPARE(install.count(), 1);
        QCOMPARE(later.count(), 0);
        QTest::mouseClick(screen.banner->dismissButton(), Qt::LeftButton);
        QCOMPARE(later.count(), 1);
        // The banner itself changes only when told.
        QCOMPARE(screen.banner->look(), Look::Banner);
    }

    void keyboardAndServerText_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // The version on offer shows as written; Tab reaches both buttons with
    // their ring, and Enter or Space press them.
    void keyboardAndServerText() {
        QFETCH(Brightness, brightness);
        // Switched before the Screen is built, so the widgets start out in the theme under test.
        useTheme(brightness);
        Screen screen;
        // Active, not merely exposed: keyboard focus and Tab work in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        UpdateBanner* banner = screen.banner;
        // A label left to detect its format would take this version for rich text, so it tells
        // literal display from rendered markup.
        banner->setState(Phase::Ready, 1, "<b>1.2</b><img src=x>", false);
        // The layout gives the bar its size after the state change; positions and pictures taken
        // earlier would be of an empty bar.
        QTRY_VERIFY(banner->readyBar()->height() > 0);
        auto* sentence = banner->readyBar()->findChild<QLabel*>();
        QCOMPARE(sentence->text(), UpdateBanner::readyText("<b>1.2</b><img src=x>"));
        QVERIFY(uichecks::showsLiterally(sentence));

        QSignalSpy install(banner, &UpdateBanner::installNowRequested);
        QSignalSpy later(banner, &UpdateBanner::dismissRequested);
        // The buttons are nested, so their own geometry is relative to their parent; mapping to
        // the window gives the coordinates of the pictures.
        auto place = [&](QWidget* w) { return QRect(w->mapTo(&screen.window, QPoint()), w->size()); };
        const QColor ring = theme().colors.primary;
        QVERIFY(uichecks::tabTo(&screen.window, banner->installButton()));
        QImage shot = shoot(&screen.window, "update-banner-" + QString(themeName(brightness)) + "-focus");
        QVERIFY(uichecks::ringShows(shot, place(banner->installButton()), ring));
        QTest::keyClick(banner->installButton(), Qt::Key_Return);
        QTRY_COMPARE(install.count(), 1);

        QVERIFY(uichecks::tabTo(&screen.window, banner->dismissButton()));
        shot = screen.window.grab().toImage();
        QVERIFY(uichecks::ringShows(shot, place(banner->dismissButton()), ring));
        // The ring has to move with the focus: present on the second button and gone from the
        // first.
        QVERIFY(uichecks::ringAbsent(shot, place(banner->installButton()), ring));
        // A push button clicks when Space is released. keyClick sends press and release, so the
        // signal has arrived by the next line.
        QTest::keyClick(banner->dismissButton(), Qt::Key_Space);
        QCOMPARE(later.count(), 1);
        QCOMPARE(install.count(), 1);
    }

    // Takes one banner through successive phases, where whatShows() uses a new one per row, so
    // anything left over from an earlier phase would show here.
    void followsTheWholeRoad() {
        Screen screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        UpdateBanner* banner = screen.banner;
        QVERIFY(!banner->isVisible());
        banner->setState(Phase::Downloading, 0, "2.1.0", false);
        QVERIFY(banner->isVisible());
        // Changes the progress alone: phase and version stay from the last setState, hence "2.1.0
        // · 50%".
        banner->setProgress(0.5);
        QCOMPARE(banner->text(), QString("Baixando atualização 2.1.0 · 50%"));
        banner->setState(Phase::Ready, 1, "2.1.0", false);
        QCOMPARE(banner->look(), Look::Banner);
        banner->setPhase(Phase::Installing);
        QCOMPARE(banner->text(), QString("Aplicando atualização…"));
        banner->setPhase(Phase::Error);
        QVERIFY(!banner->isVisible());
        // The owner hiding it wins over any phase.
        banner->setState(Phase::Ready, 1, "2.1.0", false);
        QVERIFY(banner->isVisible());
        banner->hide();
        // Downloading would normally show the strip, but after an explicit hide() a new state must
        // not bring the banner back. The show() below hands the decision back to the phase, and
        // this state then appears.
        banner->setState(Phase::Downloading, 0.2, "2.1.1", false);
        QVERIFY(!banner->isVisible());
        banner->show();
        QVERIFY(banner->isVisible());
    }

    void colours_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void colours() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        const QString n = themeName(brightness);
        Screen screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        const ColorScheme& c = theme().colors;
        const SemanticColors& sem = theme().sem;
        UpdateBanner* banner = screen.banner;

        banner->setState(Phase::Downloading, 0.5, "2.1.0", false);
        QTRY_VERIFY(banner->height() > 0);
        QImage shot = shoot(&screen.window, "update-strip-" + n + "-50");
        // The strip is translucent, so the expected colour is the container at 0.55 alpha laid
        // over the surface beneath it.
        const QColor stripBackground = over(c.surface, withAlpha(sem.infoContainer, 0.55));
        COMPARE_COLOR(shot.pixelColor(4, 2), stripBackground);
        QVERIFY(banner->height() <= 32);  // thin
        // Looks for the text's ink near the left edge. The tolerance is wide because smoothed
        // glyph edges blend with the background.
        QVERIFY(contains(shot, QRect(16, 0, 16, banner->height()), sem.onInfoContainer, 30));
        // The bar: filled in info to half way, the rest the track.
        const QRect strip = banner->strip()->geometry();
        bool info = false, track = false;
        const QColor trackColour = over(stripBackground, withAlpha(sem.onInfoContainer, 0.15));
        // Walks the strip's middle row. At 50 % it has to cross both colours, so finding just one
        // means a full, empty or wrongly coloured bar.
        for (int x = 0; x < strip.width(); ++x) {
            const QColor px = shot.pixelColor(x, strip.center().y());
            info |= near(px, sem.info, 4);
            track |= near(px, trackColour, 4);
        }
        QVERIFY(info && track);

        banner->setState(Phase::Downloading, 0, "2.1.0", false);
        QTest::qWait(300);  // the running bar part way across
        // Where the sweep stands depends on timing, so the info colour is accepted anywhere in the
        // strip.
        shot = shoot(&screen.window, "update-strip-" + n + "-no-data");
        QVERIFY(contains(shot, banner->strip()->geometry(), sem.info, 4));
        banner->setState(Phase::Installing, 1, "2.1.0", false);
        // Taken for the picture alone; nothing is compared with it.
        shoot(&screen.window, "update-strip-" + n + "-installing");

        banner->setState(Phase::Ready, 1, "2.1.0", false);
        QTRY_VERIFY(banner->readyBar()->height() > 0);
        shot = shoot(&screen.window, "update-banner-" + n + "-ready");
        const QColor blue = UpdateBanner::updateBlue();
        COMPARE_COLOR(shot.pixelColor(4, 4), over(c.surface, withAlpha(blue, 0.10)));
        // The banner's last pixel row is a solid blue line, unlike the 0.10 tint sampled above it.
        COMPARE_COLOR(shot.pixelColor(4, banner->height() - 1), blue);
        // The button's geometry is relative to the ready bar. Adding the bar's position gives
        // window coordinates, as the banner sits at the window's origin.
        const QRect install = banner->installButton()->geometry().translated(banner->readyBar()->pos());
        // Sampled two pixels below the top edge, above the label's letters, to hit the plain fill.
        COMPARE_COLOR(shot.pixelColor(install.center().x(), install.top() + 2), blue);
    }
};

QTEST_MAIN(TestUpdateBanner)
#include "tst_update_banner.moc"

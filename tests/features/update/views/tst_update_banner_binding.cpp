/*
 * Runs an UpdateController against a StandIn environment and checks what the bound UpdateBanner
 * shows. An offer passes from the controller's state through the binding to the banner's look,
 * text and progress, and a click on a banner button travels the other way, back into the
 * controller. Installer launches and exit requests end up as records in env.process, where the
 * tests read them. Apart from the phase table, the tests build the environment first, then the
 * controller, then the window, so the objects are destroyed in the reverse order and none outlives
 * what it refers to.
 */
#include "app/services.h"
#include "app/startup.h"
#include "features/hub/screen/hub_screen.h"
#include "support/signed_in_fixture.h"
#include "core/update/update_controller.h"
#include "core/update/update_stand_in.h"
#include "features/update/views/update_banner_binding.h"
#include "support/async_test.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace updatetest;
using Look = UpdateBanner::Look;

namespace {

// The URL and hash come from the same StandIn, so the downloaded file matches its checksum and the
// offer can reach ready. Tests change one field to steer the outcome: a null latest drops the
// version from the text, and a wrong sha256 forces an error.
UpdateStatus availableStatus(StandIn& env, const QString& latest = QStringLiteral("1.5.0")) {
    UpdateStatus s;
    s.available = true;
    s.current = kCurrent;
    s.latest = latest;
    s.downloadUrl = env.installerUrl();
    s.sha256 = env.hash();
    return s;
}

// The home screen's top: the banner across the width, content below.
struct Home {
    QWidget window;
    // Not deleted by hand: adding it to the window's layout makes it a child of window, so it is
    // destroyed together with Home.
    UpdateBanner* banner;
    explicit Home(UpdateController& controller) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        banner = createUpdateBanner(controller);
        column->addWidget(banner);
        // Stretch 1 gives the spare height to the label, so the banner isn't stretched to fill the
        // window.
        column->addWidget(new QLabel(QStringLiteral("Olá, Carolina")), 1);
        window.resize(960, 160);
        window.show();
    }
    void shoot(const QString& name) { painttest::shoot(&window, name); }
};

// Compared as a whole list, so an added, dropped or reordered argument fails the test.
const QStringList kSilent{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL"};

}  // namespace

class TestUpdateBannerBinding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phaseMapsOneToOne_data() {
        QTest::addColumn<UpdatePhase>("phase");
        QTest::addColumn<UpdateBanner::Phase>("shown");
        QTest::newRow("idle") << UpdatePhase::idle << UpdateBanner::Phase::Idle;
        QTest::newRow("downloading") << UpdatePhase::downloading << UpdateBanner::Phase::Downloading;
        QTest::newRow("ready") << UpdatePhase::ready << UpdateBanner::Phase::Ready;
        QTest::newRow("installing") << UpdatePhase::installing << UpdateBanner::Phase::Installing;
        QTest::newRow("error") << UpdatePhase::error << UpdateBanner::Phase::Error;
    }
    void phaseMapsOneToOne() {
        QFETCH(UpdatePhase, phase);
        QFETCH(UpdateBanner::Phase, shown);
        QCOMPARE(bannerPhase(phase), shown);
    }

    void followsTheControllerToTheInstaller_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void followsTheControllerToTheInstaller() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        const QString theme = QString::fromLatin1(painttest::themeName(brightness));
        StandIn env;
        DevUpdateSeed& seed = env.server.seed().update;
        // Slows the download so that the test can catch it partway. Without the delay it could be
        // finished before the progress check below has polled once.
        seed.chunkDelay = 40ms;
        UpdateController controller(*env.service);
        Home home(controller);
        QCOMPARE(home.banner->look(), Look::Nothing);
        QVERIFY(!home.banner->isVisible());

        // The task is kept instead of being run to its end, so the next checks see the state
        // offer() has already set when it returns. runTask() completes it further down.
        auto offer = controller.offer(availableStatus(env));
        // Downloading, before the first piece: 0 %.
        QCOMPARE(home.banner->look(), Look::Strip);
        QCOMPARE(home.banner->text(), QStringLiteral("Baixando atualização 1.5.0 · 0%"));
        QVERIFY(home.banner->strip()->isIndeterminate());
        // Waiting here turns the event loop. The comparison after it doesn't, so banner and
        // controller are read at the same moment and must agree exactly. The percentage itself
        // depends on timing, which is why the text is checked only up to the separator.
        QTRY_VERIFY(controller.state().progress > 0.3);
        QCOMPARE(home.banner->progress(), controller.state().progress);
        QVERIFY(home.banner->text().startsWith(QStringLiteral("Baixando atualização 1.5.0 · ")));
        home.shoot(QStringLiteral("update_banner_downloading_") + theme);

        runTask(std::move(offer));
        QCOMPARE(home.banner->look(), Look::Banner);
        QCOMPARE(home.banner->text(),
                 QStringLiteral("Nova versão 1.5.0 disponível. Reinicie para atualizar (o app reabre sozinho)."));
        home.shoot(QStringLiteral("update_banner_ready_") + theme);

        // mouseClick() delivers its events before it returns, so the phase and the started process
        // can be checked without waiting.
        QTest::mouseClick(home.banner->installButton(), Qt::LeftButton);
        QCOMPARE(controller.state().phase, UpdatePhase::installing);
        QCOMPARE(home.banner->look(), Look::Strip);
        QCOMPARE(home.banner->text(), QStringLiteral("Aplicando atualização…"));
        // The size is checked first because constFirst() needs a non-empty list; a failed QCOMPARE
        // leaves the test before that line.
        QCOMPARE(env.process.started.size(), 1);
        QCOMPARE(env.process.started.constFirst().program, *controller.installerPath());
        QCOMPARE(env.process.started.constFirst().arguments, kSilent);
        // Exactly one exit request with code 0: the installer has been started and the app steps
        // aside for it. The request is recorded, so the test process itself keeps running.
        QCOMPARE(env.process.exitCodes, QList<int>{0});
        home.shoot(QStringLiteral("update_banner_installing_") + theme);
    }

    void laterHidesItForGood() {
        StandIn env;
        UpdateController controller(*env.service);
        Home home(controller);
        // The null version selects the wording without a number: "Nova versão disponível" rather
        // than "Nova versão 1.5.0 disponível".
        runTask(controller.offer(availableStatus(env, QString())));
        QCOMPARE(home.banner->look(), Look::Banner);
        QCOMPARE(home.banner->text(),
                 QStringLiteral("Nova versão disponível. Reinicie para atualizar (o app reabre sozinho)."));

        QTest::mouseClick(home.banner->dismissButton(), Qt::LeftButton);
        // Dismissal is a flag beside the phase, not a phase of its own. The phase stays ready
        // while the look becomes Nothing, so the look depends on both.
        QVERIFY(controller.state().dismissed);
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
        QCOMPARE(home.banner->look(), Look::Nothing);
        QVERIFY(!home.banner->isVisible());
        // Still ready: a later offer does not bring it back.
        runTask(controller.offer(availableStatus(env)));
        QVERIFY(!home.banner->isVisible());
        QVERIFY(env.process.started.isEmpty());
    }

    void failureHidesIt() {
        StandIn env;
        UpdateController controller(*env.service);
        Home home(controller);
        UpdateStatus status = availableStatus(env);
        // A SHA-256 digest in hex has 64 digits, so "0" can't match the download and the offer
        // ends in the error phase.
        status.sha256 = QStringLiteral("0");
        runTask(controller.offer(status));
        QCOMPARE(controller.state().phase, UpdatePhase::error);
        QCOMPARE(home.banner->look(), Look::Nothing);
        QVERIFY(!home.banner->isVisible());
    }

    // The home screen carries the banner across its top, above everything,
    // and its button installs the update.
    void hubScreenOffersTheUpdate_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void hubScreenOffersTheUpdate() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        StandIn env;
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        UpdateController controller(*env.service);
        HubScreenDeps deps = hubScreenDeps(fx.services());
        // With no controller the screen has no banner at all and updateBanner() returns null. That
        // differs from the hidden but existing banner checked further down.
        deps.updates = nullptr;
        QVERIFY(!HubScreen(deps).updateBanner());

        deps.updates = &controller;
        HubScreen page(deps);
        page.resize(1280, 720);
        page.show();
        UpdateBanner* banner = page.updateBanner();
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        runTask(controller.offer(availableStatus(env)));
        QCOMPARE(banner->look(), Look::Banner);
        QTRY_VERIFY(banner->isVisible());
        // Mapped to page coordinates, the banner's top left corner must be the page's own,
        // whatever containers lie between them.
        QCOMPARE(banner->mapTo(&page, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(banner->width(), page.width());
        // Polled because the content moves down only once the layout has made room for the banner
        // that has just appeared.
        QTRY_VERIFY(page.content()->y() >= banner->height());
        painttest::shoot(&page, QStringLiteral("hub_update_ready_") +
                                    QString::fromLatin1(painttest::themeName(brightness)));

        QTest::mouseClick(banner->installButton(), Qt::LeftButton);
        QCOMPARE(env.process.started.size(), 1);
        QCOMPARE(env.process.started.constFirst().program, *controller.installerPath());
        QCOMPARE(env.process.exitCodes, QList<int>{0});
    }

    void bannerGoneControllerStays() {
        StandIn env;
        UpdateController controller(*env.service);
        {
            // The inner scope destroys the window and its banner while the controller lives on.
            // The offer that follows runs through its phases with no banner, so the binding must
            // leave nothing in the controller that still reaches the deleted widget.
            Home home(controller);
        }
        runTask(controller.offer(availableStatus(env)));  // no banner left to update
        QCOMPARE(controller.state().phase, UpdatePhase::ready);
    }
};

// Widgets need a QApplication, which this macro creates when the test is linked with Qt Widgets.
QTEST_MAIN(TestUpdateBannerBinding)
#include "tst_update_banner_binding.moc"

/*
 * Runs the forced update screen, and the gate that swaps it in for the application, against a
 * StandIn whose server answers are scripted and whose process starts are recorded. A test prepares
 * the scripts, the seed and an UpdateStatus, shows the screen, and polls until progress, an
 * installer start or an error appears. The preparation has to come first, since the screen begins
 * downloading without being asked. The gate tests begin a step earlier: they script the version
 * check and let UpdateStatusProvider deliver the status.
 */
#include "core/update/update_stand_in.h"
#include "core/update/update_status_provider.h"
#include "features/update/screen/forced_update_screen.h"
#include "features/update/screen/update_gate.h"
#include "design_system/keyboard_and_text_checks.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace updatetest;

Q_DECLARE_METATYPE(Brightness)

namespace {

const QString kInstallerPath = QString::fromLatin1(DevUpdateSeed::kInstallerPath);

// Hands the screen a ready answer, so these tests skip the version check. The address and hash
// both come from env, so the download passes verification unless a test spoils one of them.
UpdateStatus forcedStatus(StandIn& env, const QString& notes = {}) {
    UpdateStatus s;
    s.forced = true;
    s.available = true;
    s.current = kCurrent;
    s.latest = QStringLiteral("1.5.0");
    s.downloadUrl = env.installerUrl();
    s.notes = notes;
    s.sha256 = env.hash();
    return s;
}

// Delays the answer, which gives a test time to look at the state before the first byte arrives.
DevScript held(std::chrono::milliseconds delay) {
    DevScript s;
    s.delay = delay;
    s.times = 2;
    return s;
}

DevScript dropped() {
    DevScript s;
    s.drop = true;
    // The script stays in force across retries as well: in retryByKeyboard the second attempt
    // fails too, until clearScripts() is called.
    s.times = -1;  // the client resends once after a drop
    return s;
}

// Builds and shows the screen in one step; isVisible() on its children would be false otherwise.
// The screen works on env's service, so a Shown must be declared after its StandIn and is then
// destroyed before it.
struct Shown {
    std::unique_ptr<ForcedUpdateScreen> screen;
    Shown(StandIn& env, UpdateStatus status) {
        screen = std::make_unique<ForcedUpdateScreen>(*env.service, std::move(status));
        screen->resize(960, 720);
        screen->show();
    }
    ForcedUpdateScreen* operator->() const { return screen.get(); }
};

// Compared as a whole list, so the order of the arguments counts too.
const QStringList kSilent{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL"};

}  // namespace

class TestForcedUpdateScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so the dark row of retryByKeyboard does not carry
    // over into later tests.
    void init() { painttest::useTheme(Brightness::Light); }

    void startsByItselfAndShowsItsProgress() {
        StandIn env;
        // Holds the answer for a second, long enough to check and picture the state before any
        // progress.
        env.server.script("GET", kInstallerPath, held(1s));
        DevUpdateSeed& seed = env.server.seed().update;
        // Spreads the body over time so that polling can catch the download part way; without the
        // pause it could be over before the checks below.
        seed.chunkDelay = 40ms;
        Shown shown(env, forcedStatus(env, QStringLiteral("• Correção no envio de anexos\n• Novo painel de avisos")));
        QCOMPARE(shown->versionText(), QStringLiteral("Versão atual 1.4.0 → nova 1.5.0"));
        QVERIFY(shown->notesBox()->isVisible());
        QCOMPARE(shown->notesLabel()->text(), shown->status().notes);

        // Nothing has arrived yet.
        QTRY_VERIFY(shown->isBusy());
        QTRY_COMPARE(env.installerRequests(), 1);
        QCOMPARE(shown->captionLabel()->text(), QStringLiteral("Preparando…"));
        QVERIFY(shown->progressBar()->isVisible());
        // With progress still at 0 there is no share to draw, so the bar runs without a value.
        QVERIFY(shown->progressBar()->isIndeterminate());
        QVERIFY(!shown->retryButton()->isVisible());
        QVERIFY(!shown->errorLabel()->isVisible());
        painttest::shoot(shown.screen.get(), QStringLiteral("update_forced_preparing"));

        // Part way.
        QTRY_VERIFY(shown->progress() > 0.3);
        QVERIFY(shown->isBusy());
        QVERIFY(!shown->progressBar()->isIndeterminate());
        const QRegularExpression caption(QStringLiteral("^Baixando… (\\d+)%$"));
        const auto match = caption.match(shown->captionLabel()->text());
        QVERIFY2(match.hasMatch(), qPrintable(shown->captionLabel()->text()));
        // Strictly between 0 and 100: 0 has the caption "Preparando…" instead, and 100 would mean
        // the download was already over.
        QVERIFY(match.captured(1).toInt() > 0 && match.captured(1).toInt() < 100);
        painttest::shoot(shown.screen.get(), QStringLiteral("update_forced_downloading"));

        // The installer takes over.
        QTRY_COMPARE(env.process.started.size(), 1);
        QCOMPARE(env.process.started.constFirst().arguments, kSilent);
        // One exit with code 0 is recorded once the installer has been started, so the application
        // makes way for it. After a failure this list stays empty.
        QCOMPARE(env.process.exitCodes, QList<int>{0});
        QVERIFY(!shown->error());
    }

    void withoutLengthItStaysPreparing() {
        StandIn env;
        DevUpdateSeed& seed = env.server.seed().update;
        // Without a length there is no total to divide by, so no percentage can be worked out
        // however much has arrived.
        seed.sendLength = false;
        seed.chunkDelay = 20ms;
        Shown shown(env, forcedStatus(env));
        QStringList captions;
        connect(shown.screen.get(), &ForcedUpdateScreen::changed, this,
                [&] { captions << shown->captionLabel()->text(); });
        // The download still completes and the installer starts; only the display goes without
        // numbers.
        QTRY_COMPARE(env.process.started.size(), 1);
        QVERIFY(!captions.isEmpty());
        QCOMPARE(captions.removeDuplicates(), captions.size() - 1);
        QCOMPARE(captions, QStringList{QStringLiteral("Preparando…")});
        QVERIFY(shown->progressBar()->isIndeterminate());
    }

    void captionRoundsThePercentage_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("caption");
        // Exactly 0 is a case of its own and does not read "Baixando… 0%".
        QTest::newRow("nothing yet") << 0.0 << "Preparando…";
        // 0.424 is 42.4 % and gives 42, while 0.426 is 42.6 % and gives 43, so the value is
        // rounded and not cut off.
        QTest::newRow("rounded down") << 0.424 << "Baixando… 42%";
        QTest::newRow("rounded up") << 0.426 << "Baixando… 43%";
        QTest::newRow("done") << 1.0 << "Baixando… 100%";
    }
    void captionRoundsThePercentage() {
        QFETCH(double, progress);
        QFETCH(QString, caption);
        QCOMPARE(ForcedUpdateScreen::captionFor(progress), caption);
    }

    // A failure says what went wrong and offers a retry.
    void failureShowsItsCause_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection") << "drop" << ForcedUpdateScreen::kDownloadFailed;
        QTest::newRow("hash") << "bad hash" << UpdateError::kCorrupt;
        QTest::newRow("no hash") << "no hash" << UpdateError::kCorrupt;
        QTest::newRow("untrusted address") << "untrusted" << UpdateError::kUntrusted;
        QTest::newRow("installer refused") << "refused" << UpdateError::kInstallerStart;
    }
    // Each row spoils one thing before the screen is shown, then expects the same error layout
    // with its own message.
    void failureShowsItsCause() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        StandIn env;
        UpdateStatus status = forcedStatus(env);
        if (setup == "drop") env.server.script("GET", kInstallerPath, dropped());
        // 64 hex digits is the length of a SHA-256, so the value is well formed and fails only
        // because it does not match the installer.
        if (setup == "bad hash") status.sha256 = QString(64, QLatin1Char('f'));
        // A missing hash is handled like a wrong one: the installer is not started unverified.
        if (setup == "no hash") status.sha256.clear();
        // Same path, but on the server's plain base address instead of the one env.installerUrl()
        // gives.
        if (setup == "untrusted") status.downloadUrl = env.server.baseUrl().toString() + kInstallerPath;
        // The reason given by the process side is not what the user reads; the screen shows the
        // fixed kInstallerStart text.
        if (setup == "refused") env.process.failWith = QStringLiteral("bloqueado");
        Shown shown(env, status);
        QVERIFY(!shown->notesBox()->isVisible());  // no notes, no box

        QTRY_VERIFY(shown->error().has_value());
        QCOMPARE(*shown->error(), message);
        QVERIFY(!shown->isBusy());
        QVERIFY(shown->errorLabel()->isVisible());
        QCOMPARE(shown->errorLabel()->text(), message);
        QVERIFY(shown->retryButton()->isVisible());
        QCOMPARE(shown->retryButton()->text(), QStringLiteral("Tentar novamente"));
        // Bar and caption make way for the message and the button, so progress and error are never
        // shown together here.
        QVERIFY(!shown->progressBar()->isVisible());
        QVERIFY(!shown->captionLabel()->isVisible());
        QVERIFY(env.process.exitCodes.isEmpty());
        // A verified installer that would not start stays until the next start-up's clean-up.
        QCOMPARE(env.updateFolders().size(), setup == "refused" ? 1 : 0);
        // replace() changes setup in place, so it has to come after the comparison with "refused"
        // above.
        painttest::shoot(shown.screen.get(), QStringLiteral("update_forced_error_") + setup.replace(' ', '_'));
    }

    // Versions and notes come from the server: they show as written.
    void serverTextsShowAsWritten() {
        StandIn env;
        // The failed download brings up the error label, so all three labels can be checked in one
        // go.
        env.server.script("GET", kInstallerPath, dropped());
        UpdateStatus status = forcedStatus(env, QStringLiteral("<h1>Notas</h1><img src=x>"));
        status.current = QStringLiteral("<b>1.2</b><img src=x>");
        status.latest = QStringLiteral("<i>2.0</i>");
        Shown shown(env, status);
        QTRY_VERIFY(shown->error().has_value());
        auto* version = shown->findChild<QLabel*>(QStringLiteral("forcedUpdateVersion"));
        QCOMPARE(version->text(), QStringLiteral("Versão atual <b>1.2</b><img src=x> → nova <i>2.0</i>"));
        // text() returns the string as it was set even if the label renders it as markup, and a
        // QLabel guesses the format by default. The comparison above therefore does not prove how
        // it is drawn, and this check is needed as well.
        QVERIFY(uichecks::showsLiterally(version));
        QVERIFY(uichecks::showsLiterally(shown->notesLabel()));
        QVERIFY(uichecks::showsLiterally(shown->errorLabel()));
        painttest::shoot(shown.screen.get(), QStringLiteral("update_forced_markup"));
    }

    void retryByKeyboard_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // After a failure Tab reaches "Tentar novamente", ringed in gold; Enter
    // and Space retry.
    void retryByKeyboard() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        StandIn env;
        env.server.script("GET", kInstallerPath, dropped());
        Shown shown(env, forcedStatus(env));
        // Key focus only works in the active window, so tabbing has to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(shown.screen.get()));
        QTRY_VERIFY(shown->error().has_value());
        QPushButton* retry = shown->retryButton();
        QVERIFY(uichecks::tabTo(shown.screen.get(), retry));
        // The picture covers the whole screen widget, so the button's rectangle is mapped into its
        // coordinates.
        const QRect place(retry->mapTo(shown.screen.get(), QPoint()), retry->size());
        const QImage shot = painttest::shoot(shown.screen.get(), QStringLiteral("update_forced_focus_%1")
                                                                     .arg(painttest::themeName(brightness)));
        QVERIFY(uichecks::ringShows(shot, place, QColor::fromRgba(0xFFB8A574)));

        // Failing again, the keyboard is back on the retry.
        int attempts = 0;
        // Counts changes to busy with the old error cleared. A dropped attempt can be over between
        // two polls of isBusy(), so the start of the retry is caught through the signal.
        connect(shown.screen.get(), &ForcedUpdateScreen::changed, this, [&] {
            if (shown->isBusy() && !shown->error()) ++attempts;
        });
        QTest::keyClick(retry, Qt::Key_Return);
        QTRY_VERIFY(attempts > 0);
        QTRY_VERIFY(!shown->isBusy());
        QVERIFY(shown->error().has_value());
        // The button is hidden during an attempt and loses the focus with that, so the screen has
        // to give it back when the attempt fails.
        QVERIFY(retry->hasFocus());

        // Removes the lasting drop first; the retry by Space could not succeed while it was in
        // force.
        env.server.clearScripts();
        env.server.script("GET", kInstallerPath, held(300ms));
        QTest::keyClick(retry, Qt::Key_Space);
        QTRY_VERIFY(shown->isBusy());
        QTRY_COMPARE(env.process.started.size(), 1);
        QVERIFY(env.installerRequests() >= 2);
    }

    void retryDownloadsAgainKeepingTheLastProgress() {
        StandIn env;
        DevUpdateSeed& seed = env.server.seed().update;
        // Ends the transfer halfway, which leaves the progress at 0.5 when the error appears.
        seed.cutAfter = seed.installer.size() / 2;
        Shown shown(env, forcedStatus(env));
        QTRY_VERIFY(shown->error().has_value());
        QCOMPARE(*shown->error(), ForcedUpdateScreen::kDownloadFailed);
        QCOMPARE(shown->progress(), 0.5);

        // The bar and caption keep the last value until the new download reports.
        seed.cutAfter = -1;
        // The delay keeps the second download from reporting yet, so the checks below see the
        // values kept from the first.
        env.server.script("GET", kInstallerPath, held(300ms));
        QTest::mouseClick(shown->retryButton(), Qt::LeftButton);
        // Checked right after the click without polling: the retry must clear the error and turn
        // busy within the click itself.
        QVERIFY(shown->isBusy());
        QVERIFY(!shown->error());
        QVERIFY(!shown->errorLabel()->isVisible());
        QCOMPARE(shown->captionLabel()->text(), QStringLiteral("Baixando… 50%"));
        QVERIFY(!shown->progressBar()->isIndeterminate());

        QTRY_COMPARE(env.process.started.size(), 1);
        // One request for the cut download and one for the retry, so a transfer that breaks off
        // midway is not repeated without the user, unlike a dropped connection.
        QCOMPARE(env.installerRequests(), 2);
        QCOMPARE(env.process.exitCodes, QList<int>{0});
    }

    // The gate follows the start-up check only.
    void gateShowsTheChildUntilForced_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("forced");
        QTest::newRow("mandatory") << "mandatory" << true;
        QTest::newRow("newer only") << "newer" << false;
        QTest::newRow("nothing newer") << "none" << false;
        QTest::newRow("check failed") << "failed" << false;
    }
    void gateShowsTheChildUntilForced() {
        QFETCH(QString, answer);
        QFETCH(bool, forced);
        StandIn env;
        // The second version is the lowest one still allowed. With 1.4.0 running, a minimum of
        // 1.4.5 forces the update, while 1.0.0 leaves 1.5.0 as merely available.
        env.publish(QStringLiteral("1.5.0"), answer == "mandatory" ? QStringLiteral("1.4.5") : QStringLiteral("1.0.0"));
        if (answer == "none") env.publish(kCurrent);
        // Keeps the check open for 300 ms so the gate can be looked at before the answer.
        DevScript slow = held(300ms);
        // A failed check must not lock the user out, so this row expects the application to stay.
        if (answer == "failed") slow.status = 503;
        env.server.script("GET", QStringLiteral("/api/version"), slow);
        env.server.script("GET", kInstallerPath, held(5s));  // the forced download stays pending

        UpdateStatusProvider startup(*env.service);
        auto* child = new QLabel(QStringLiteral("aplicativo"));
        // Turns null when the label is deleted, which is how the test sees that the gate has
        // destroyed its child.
        QPointer<QLabel> watched(child);
        UpdateGate gate(startup, *env.service, child);
        QSignalSpy shown(&gate, &UpdateGate::forcedShown);
        gate.resize(800, 600);
        gate.show();

        // While the check runs, the application shows as usual.
        QVERIFY(startup.started());
        QVERIFY(child->isVisible());
        QVERIFY(!gate.isForced());

        QTRY_VERIFY(startup.value().has_value());
        QCoreApplication::processEvents();
        // processEvents() need not carry out deleteLater() requests, so they are delivered
        // explicitly; otherwise the child could still exist at the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(gate.isForced(), forced);
        QCOMPARE(shown.size(), forced ? 1 : 0);
        if (forced) {
            QVERIFY(watched.isNull());  // nothing of the application runs behind it
            QVERIFY(gate.forcedScreen()->isVisible());
            // The screen works from the very status the start-up check returned.
            QCOMPARE(gate.forcedScreen()->status(), *startup.value());
            QTRY_VERIFY(gate.forcedScreen()->isBusy());  // the download started by itself
        } else {
            QVERIFY(!watched.isNull());
            QVERIFY(child->isVisible());
            QVERIFY(!gate.forcedScreen());
        }
        // Swapping in the screen must not ask the server again; the gate relies on the provider's
        // one answer.
        QCOMPARE(env.server.requestsTo(QStringLiteral("/api/version")).size(), 1);
    }

    void gateReadsAnAnswerThatIsAlreadyThere() {
        StandIn env;
        env.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        env.server.script("GET", kInstallerPath, held(5s));
        UpdateStatusProvider startup(*env.service);
        // No gate exists yet, so the test reads the provider itself and waits until the answer is
        // in.
        startup.value();
        QTRY_VERIFY(startup.value().has_value());
        UpdateGate gate(startup, *env.service, new QLabel(QStringLiteral("aplicativo")));
        // No event loop runs between building the gate and this check. The answer came earlier and
        // no further change will announce it, so the constructor has to read the present value.
        QVERIFY(gate.isForced());
        QCOMPARE(env.server.requestsTo(QStringLiteral("/api/version")).size(), 1);
    }
};

QTEST_MAIN(TestForcedUpdateScreen)
#include "tst_forced_update_screen.moc"

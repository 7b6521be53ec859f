// Folder access in the program as it starts: the root view, the route
// reached through the router (nothing links to it), the stand-in's worker.
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "features/folder_access/screen/folder_access_screen.h"
#include "features/folder_access/state/folder_receipt.h"
#include "features/hub/screen/hub_screen.h"
#include "platform/clipboard.h"
#include "support/async_test.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"
#include "widgets/confirm_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace std::chrono_literals;
using folder_access_screen::FolderLogRow;

namespace {
const QString kThiago = QStringLiteral("thiago.albuquerque@grupodornell.com.br");
const QString kRafael = QStringLiteral("rafael.tavares@grupodornell.com.br");
// Unescaped this reads \\fs01\pesquisa\ensaios-2027. It also identifies the journey's request in
// the history and among the revoke buttons.
const QString kPath = QStringLiteral("\\\\fs01\\pesquisa\\ensaios-2027");
}  // namespace

// One long journey checks a folder request from the form to the revoked access, with two accounts
// taking turns in the same window. The helpers look up page, dialog, buttons and rows afresh on
// each call, because signing out replaces the page and the worker changes the request while the
// test watches. Each step relies on the state the one before it left behind.
class TestJourneyFolderAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    FolderAccessScreen* screen() const { return qobject_cast<FolderAccessScreen*>(root->routerView()->currentPage()); }

    // Navigation waits for the hub, where a sign-in lands, before asking for the route. A timeout
    // returns false, so the caller's QVERIFY reports the failure at the step concerned.
    bool openScreen() {
        if (!QTest::qWaitFor([&] { return qobject_cast<HubScreen*>(root->routerView()->currentPage()) != nullptr; }, 10000))
            return false;
        root->router().go(QStringLiteral("/acesso-pastas"));
        return QTest::qWaitFor([&] { return screen() != nullptr; }, 5000);
    }

    // The journey opens two dialogs, one to approve and one to revoke. Closed ones are skipped,
    // since a closed dialog can still be a child of the window.
    ConfirmDialog* dialog() const {
        for (auto* d : window->findChildren<ConfirmDialog*>())
            if (!d->isClosed()) return d;
        return nullptr;
    }

    // Gives the first visible match, so it identifies a request's button only while a single
    // request offers that action. Requires the folder screen to be current.
    QWidget* button(const QString& name) const {
        for (QWidget* w : screen()->findChildren<QWidget*>(name))
            if (w->isVisibleTo(screen())) return w;
        return nullptr;
    }

    // Null until the history holds a request for kPath; callers that poll must check for that.
    FolderLogRow* rowOfPath() const {
        for (FolderLogRow* r : screen()->historyRows())
            if (r->request().folderPath == kPath) return r;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        // Sets the pace of the worker before any request exists. At 250 ms a step its progress can
        // be watched and still ends well within the 15 second waits below.
        env->server().seed().folderAccess.workerStepTime = 250ms;
        // The manager's only pending request is the one this journey makes.
        env->server().seed().folderAccess.requests.removeIf([](const Json& r) { return r["id"] == "fa-102"; });
        window = openRootView(*env, root, [this](TessuroApp& app) {
            installFolderAccessScreen(app.router(), env->services(), 300ms);
        });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pastSilentStart(*env));
    }

    void cleanup() {
        // The page uses env's services, so the window is destroyed first.
        window.reset();
        root = nullptr;
        env.reset();
    }

    void requestApproveFollowCopyRevoke() {
        // The user asks for the folder.
        QVERIFY(env->signIn(kThiago));
        QVERIFY(openScreen());
        FolderAccessScreen* s = screen();
        // The areas arrive after the page does, and findText can only find what is already in the
        // box.
        QTRY_VERIFY(s->areaBox()->count() > 0);
        s->pathField()->setText(kPath);
        // findText gives -1 for a missing entry, and setting that index would silently clear the
        // choice.
        const int area = s->areaBox()->findText(QStringLiteral("Pesquisa & Desenvolvimento"));
        QVERIFY(area >= 0);
        s->areaBox()->setCurrentIndex(area);
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand to complete the choice.
        Q_EMIT s->areaBox()->activated(area);
        s->justificationField()->setPlainText(QStringLiteral("Ensaios de 2027"));
        QTest::mouseClick(s->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(s->snackBar()->text(), FolderAccessScreen::kSent);
        QTRY_VERIFY(s->texts().contains(QStringLiteral("Aguardando aprovação")));

        // The area's manager, on the same screen, approves it.
        runTask(env->auth().signOut());
        QVERIFY(env->signIn(kRafael));
        QVERIFY(openScreen());
        // The first user's page went with the sign-out, so the old pointer must not be used any
        // more.
        s = screen();
        QTRY_VERIFY(button(QStringLiteral("approve")));
        // "Leitura" was never chosen in the form above, so this also checks the level a request
        // gets by default.
        QVERIFY(s->texts().contains(
            QStringLiteral("Thiago Albuquerque <thiago.albuquerque@grupodornell.com.br> · Leitura · Pesquisa & Desenvolvimento")));
        QTest::mouseClick(button(QStringLiteral("approve")), Qt::LeftButton);
        QTRY_VERIFY(dialog());
        QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(s->snackBar()->text(), FolderAccessScreen::kApproved);

        // The history row follows it tick by tick.
        QTRY_VERIFY(rowOfPath());
        QStringList seen;
        int events = 0;
        // Samples the row until the access is granted. The row is fetched on each poll and may be
        // missing for a moment, which counts as not yet.
        QVERIFY(QTest::qWaitFor([&] {
            FolderLogRow* row = rowOfPath();
            if (!row) return false;
            const QString label = FolderStatusX::label(row->request().status);
            // Only changes are recorded: polls reading "Aplicando acesso" twice and then "Acesso
            // concedido" leave two entries.
            if (seen.isEmpty() || seen.last() != label) seen << label;
            events = std::max(events, int(row->request().log.size()));
            return row->request().status == FolderStatus::concedido;
        }, 15000));
        // Polling can miss a short stage, so only the first and last labels are compared, not the
        // whole sequence.
        QCOMPARE(seen.first(), QStringLiteral("Aplicando acesso"));
        QCOMPARE(seen.last(), QStringLiteral("Acesso concedido"));
        // The row is held through all the keyboard steps below, so it is taken only after the
        // follow-up has ended.
        QTRY_VERIFY(!s->isFollowingUp());
        FolderLogRow* row = rowOfPath();
        row->header()->setFocus();
        QTest::mouseClick(row->header(), Qt::LeftButton);
        QVERIFY(row->isOpen());
        QStringList lines;
        for (const FolderLogRow::Line& l : row->lines()) lines << l.text;
        // The first two entries come from the people, the other three from the worker; the order
        // is part of the check.
        QCOMPARE(lines, (QStringList{QStringLiteral("Acesso solicitado"), QStringLiteral("Aprovado pelo gestor"),
                                     QStringLiteral("Worker do domínio assumiu"), QStringLiteral("Validação do caminho"),
                                     QStringLiteral("Permissão aplicada na pasta — Leitura")}));

        // By keyboard: Tab from the search, with the page at its top, reaches
        // the newest row and scrolls it into view; Return closes and opens it.
        window->activateWindow();
        // A widget gets keyboard focus only in an active window, so the hasFocus checks below
        // depend on this.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QScrollArea* page = s->pageScroll();
        // From the top the newest row lies out of view, which is confirmed before Tab is pressed;
        // otherwise the scrolling would prove nothing.
        page->verticalScrollBar()->setValue(0);
        s->searchField()->setFocus();
        QTRY_VERIFY(s->searchField()->hasFocus());
        // Maps the widget's rectangle into the viewport and asks for all of it. In a viewport 600
        // high, a header 40 high at y = 580 ends at 620 and does not count.
        const auto inView = [page](QWidget* w) {
            return page->viewport()->rect().contains(QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()));
        };
        QVERIFY(!inView(row->header()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), row->header());
        QVERIFY(inView(row->header()));
        QTest::keyClick(row->header(), Qt::Key_Return);
        QTRY_VERIFY(!row->isOpen());
        // The next key is sent only once the header has come up again, so that it counts as a new
        // press.
        QTRY_VERIFY(!row->header()->isDown());
        QTest::keyClick(row->header(), Qt::Key_Return);
        QTRY_VERIFY(row->isOpen());
        QTRY_VERIFY(!row->header()->isDown());
        QTest::keyClick(row->header(), Qt::Key_Space);
        QVERIFY(!row->isOpen());
        // Tab goes on to its copy button.
        QTest::keyClick(row->header(), Qt::Key_Tab);
        // Space has just closed the row, so its copy button must be reachable by Tab while the row
        // is closed as well.
        QTRY_COMPARE(QApplication::focusWidget(), row->copyButton());
        QVERIFY(inView(row->copyButton()));

        // The receipt goes to the clipboard.
        QTest::mouseClick(row->copyButton(), Qt::LeftButton);
        const QString receipt = clipboard::plainText();
        QCOMPARE(receipt, folder_receipt::comprovante(row->request()));
        // The comparison above uses the receipt's own builder, so two lines are also spelled out.
        // Values start at column 16: "Situação:" has 9 characters and 7 spaces, "Justificativa:"
        // 14 and 2.
        QVERIFY(receipt.contains(QStringLiteral("Situação:       Acesso concedido\n")));
        QVERIFY(receipt.contains(QStringLiteral("Justificativa:  Ensaios de 2027\n")));
        QCOMPARE(s->snackBar()->text(), FolderAccessScreen::kCopied);

        // And the access is revoked.
        QWidget* revoke = nullptr;
        // Several grants may each have a button named "revoke". The right one is visible and
        // shares its parent with a label whose text is exactly kPath.
        QTRY_VERIFY([&] {
            for (QWidget* w : s->findChildren<QWidget*>(QStringLiteral("revoke")))
                if (w->isVisibleTo(s) && w->parentWidget()->findChildren<QLabel*>().size() &&
                    [&] {
                        for (QLabel* l : w->parentWidget()->findChildren<QLabel*>())
                            if (l->text() == kPath) return true;
                        return false;
                    }())
                    revoke = w;
            return revoke != nullptr;
        }());
        QTest::mouseClick(revoke, Qt::LeftButton);
        QTRY_VERIFY(dialog());
        // Only the end of the question is checked, enough to show that it concerns this folder.
        QVERIFY(dialog()->textLabel()->text().endsWith(QStringLiteral(" à pasta ") + kPath + u'?'));
        QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(s->snackBar()->text(), FolderAccessScreen::kRevocationScheduled);
        // The worker also carries out the revocation, so this gets 15 seconds instead of the
        // default 5. The row is tested for null before its status is read.
        QTRY_VERIFY_WITH_TIMEOUT(rowOfPath() && rowOfPath()->request().status == FolderStatus::revogado, 15000);
        QTRY_VERIFY(!s->isFollowingUp());
    }
};

QTEST_MAIN(TestJourneyFolderAccess)
#include "tst_journey_folder_access.moc"

// The document assistant's screen over the real controllers and the
// stand-in: opening, asking with the stages and the answer's sources, the
// export and its saved chip, the history sheet, attachments and notices,
// the picture menu, what busy refuses, what survives a re-publish, and late
// answers after the screen closed or the user signed out.
#include "app/router.h"
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "core/auth/msal_service.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "features/agents/agent_photos_notifier.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/views/error_card.h"
#include "features/quendra/views/generation_card.h"
#include "features/quendra/views/welcome.h"
#include "features/quendra/views/bubble.h"
#include "features/quendra/views/card.h"
#include "features/quendra/views/offer_card.h"
#include "features/quendra/state/chat_controller.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/sources_panel.h"
#include "features/quendra/views/history.h"
#include "features/quendra/views/processing_card.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/data/saved_files.h"
#include "core/http/file_download.h"
#include "features/quendra/screen/quendra_screen.h"
#include "features/quendra/views/view_parts.h"
#include "features/quendra/views/markdown_text.h"
#include "platform/open_file.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/composer_field.h"
#include "widgets/message_list.h"
#include "widgets/paint_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Drives the document assistant's screen with keys, clicks and direct calls, and checks the result
// on the widgets, in the controllers' state and in the request log of a scripted server. Each test
// gets a fresh fixture, downloads folder and result slots from init(), and most tests then sign in
// and open the screen through signedInScreen(), which swaps in a file picker and a document dialog
// that answer at once. Server data and scripted replies must be in place before the action that
// uses them. Work is asynchronous, so tests wait with the QTRY macros or runTask() before they
// compare.
Q_DECLARE_METATYPE(Brightness)

char* toString(PassoDoDocumento passo) { return qstrdup(qPrintable(qualifiedName(passo))); }

using namespace painttest;
using namespace std::chrono_literals;

namespace {

// An ordinary question. Tests that want a document offer, or the slower check for a document
// request, use other wordings, since the wording decides which way a question goes.
const QString kQuestion = QStringLiteral("Como é feita a calibração dos instrumentos?");
const QString kChatPath = QStringLiteral("/quendra/api/chat");
// Compared word for word with the notice a refused PDF gives, so a change to the screen's sentence
// must be made here too.
const QString kImageOnly = QStringLiteral(
    "O clipe aceita apenas imagem, e só para a pergunta em que ela é enviada. O Quendra não recebe documentos: a "
    "base é alimentada pela indexação das pastas. Para consultar um documento que ainda não está lá, fale com a TI.");

// The file is taken by value, so it lives in the coroutine's own frame and a later change to the
// test's slot cannot alter a pick already under way. An empty optional is handed on as it is.
QCoro::Task<std::optional<PickedFile>> answerWith(std::optional<PickedFile> file) { co_return file; }
// Finishes at once, as if the user had closed the dialog the moment it opened. Tests look at how
// often it was opened and at the documents controller's step, not at its contents.
QCoro::Task<void> dialogClosed() { co_return; }

DevScript delayed(std::chrono::milliseconds delay) {
    DevScript s;
    s.delay = delay;
    s.times = 1;
    return s;
}

// The question's connection drops (every attempt, until the scripts are
// cleared): a failure that offers to send the question again.
DevScript lostConnection() {
    DevScript s;
    s.drop = true;
    return s;
}

// A reply of the question route with a Markdown answer and three excerpts of two files.
DevScript markdownAnswer(std::chrono::milliseconds delay = 0ms) {
    DevScript s;
    s.status = 200;
    s.times = 1;
    s.delay = delay;
    // In a raw string the \n stays as two characters, which the JSON reader then turns into a line
    // break. The three sources differ in their fields: the first has page, section, score and
    // date, the second just page and preview, the third a score and a "snippet" in place of a
    // preview. Two of them share a file name, yet the sources panel is expected to list three
    // entries.
    s.rawBody = QByteArray(R"({"response": "## Calibração dos instrumentos\nA frequência segue o **POP-MAN-012**:\n)"
                           R"(- instrumentos *críticos*: a cada 6 meses\n- demais: anual, com registro no `FR-031`\n\n)"
                           R"(1) Etiquete o equipamento.\n2) Arquive o certificado.", "rag_found": true,)"
                           R"( "exportavel": true, "sources": [)"
                           R"({"filename": "POP-MAN-012 Calibração.pdf", "page": 4, "section": "Frequência",)"
                           R"( "score": 0.91, "preview": "Os instrumentos críticos são calibrados semestralmente.",)"
                           R"( "modified_at": "2024-03-18T10:00:00"},)"
                           R"({"filename": "POP-MAN-012 Calibração.pdf", "page": 7, "preview": "Registro no FR-031."},)"
                           R"({"filename": "FR-031 Registro.docx", "score": 0.74, "snippet": "Campos do registro."}]})");
    return s;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around each row, so rows share nothing through
// the members below. Screens are local variables of the tests and are therefore destroyed before
// cleanup() takes the services away from under them.
class TestQuendraScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Stands in for the user's Downloads folder, and also holds the files that tests attach or try
    // to open. The folder is deleted from disk when this is reset.
    std::unique_ptr<QTemporaryDir> downloads;
    // What the next pick returns. The picker holds the same shared slot and reads it at the moment
    // of the call, so a test can change it after the screen is built. A pick does not use it up: a
    // second pick returns the same file again.
    std::shared_ptr<std::optional<PickedFile>> nextPick;
    // The extensions passed to the latest pick; each pick overwrites the ones before.
    std::shared_ptr<QStringList> askedExtensions;
    // How many times the screen asked for the document dialog.
    std::shared_ptr<int> dialogs;
    // Paths handed to the associated program, in order. The opener set in init() records here
    // instead of starting a program.
    std::shared_ptr<QStringList> opened;
    // Copied into the screen's dependencies by openScreen(), so a test that wants another time
    // must set it before it opens the screen.
    std::chrono::milliseconds noticeTime{12000};
    // Counts calls of the callback that leaves the screen; a test compares it with 0 to show that
    // a key press did not lead out.
    int backs = 0;

    // Goes through the services and not through a screen, so the state can still be read after a
    // test has destroyed its screen.
    QuendraChatController& chat() { return env->services().quendraChatController(); }
    const QuendraChatState& chatState() { return chat().state(); }

    std::unique_ptr<QuendraScreen> openScreen(const std::optional<QString>& chatId = std::nullopt) {
        QuendraScreenDeps deps = quendraScreenDeps(env->services(), [this] { ++backs; });
        // Captures the shared slots by value instead of the test object, so the picker keeps them
        // alive for as long as the screen holds it. The real file dialog would block the test
        // waiting for a user.
        deps.pickFile = [next = nextPick, asked = askedExtensions](QWidget*, QStringList ext) {
            *asked = ext;
            return answerWith(*next);
        };
        deps.documentDialog = [count = dialogs](QWidget*, QuendraDocsController&, CoresDoQuendra) {
            ++*count;
            return dialogClosed();
        };
        deps.noticeTime = noticeTime;
        auto screen = std::make_unique<QuendraScreen>(std::move(deps), chatId);
        // The size is set before the window is shown, so the first layout already has it. Text
        // wrapping, and with it how many answers fit and get built, depends on this size.
        screen->resize(1180, 820);
        screen->show();
        screen->activateWindow();
        // Failure is reported as a null pointer because QVERIFY returns without a value and so
        // cannot be used in a function that returns one. Callers check the result with QVERIFY
        // themselves.
        if (!QTest::qWaitForWindowExposed(screen.get())) return nullptr;
        return screen;
    }

    // Signs in and waits for the assistant's session, then opens the screen
    // on a new conversation once the controllers have started.
    std::unique_ptr<QuendraScreen> signedInScreen(const QString& email = SignedInFixture::kAdmin) {
        if (!env->signIn(email)) return nullptr;
        QuendraRepository& repo = env->services().quendraRepository();
        // Signing in and opening the assistant's session are separate steps. Waiting for the
        // session here lets the screen start with one that is already open.
        if (!QTest::qWaitFor([&] { return repo.sessaoAberta(); }, 5000)) return nullptr;
        auto screen = openScreen();
        if (!screen) return nullptr;
        // Both conditions are needed: a conversation may already have its id while its history is
        // still loading, and a question asked then would meet a state that is about to change.
        if (!QTest::qWaitFor([&] { return !chatState().chatId.isEmpty() && !chatState().carregandoHistorico; }, 5000))
            return nullptr;
        return screen;
    }

    void type(QuendraScreen& screen, const QString& text) {
        ComposerField* field = screen.composer()->field();
        field->setFocus();
        // One key event per character, accents included (keyClicks takes ASCII only).
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Returns once the key press is handled, not when the question has gone out or been answered,
    // so callers wait for what they need. A refused send leaves the text in the composer.
    void ask(QuendraScreen& screen, const QString& text) {
        type(screen, text);
        QTest::keyClick(screen.composer()->field(), Qt::Key_Return);
    }

    // The newest item of `T` in the current conversation's list, built.
    template <typename T>
    T* lastView(QuendraScreen& screen) {
        // The list builds views just for what is near the visible part, so a layout is forced
        // before asking for them. The search runs from newest to oldest and skips items that have
        // no view or one of another type; it gives null if none fits. The view belongs to the
        // screen and may be destroyed on a later layout.
        screen.list()->layoutNow();
        const QList<ItemDaConversa> items = chatState().itens();
        for (auto it = items.crbegin(); it != items.crend(); ++it)
            if (auto* view = qobject_cast<T*>(screen.viewForItem(idDoItem(*it)))) return view;
        return nullptr;
    }

    // Questions and answers share the same bubble type, so lastView<QuendraBolha> could return the
    // user's question; this one looks at the message itself. It stops at the newest answer and
    // returns null if that one has no view, rather than falling back to an older answer. Used
    // inside QTRY macros, it forces a layout on each try.
    QuendraBolha* lastAnswer(QuendraScreen& screen) {
        screen.list()->layoutNow();
        const QList<ItemDaConversa> items = chatState().itens();
        for (auto it = items.crbegin(); it != items.crend(); ++it)
            if (const auto* m = std::get_if<MensagemQuendra>(&*it); m && !m->ehUsuario)
                return qobject_cast<QuendraBolha*>(screen.viewForItem(m->id));
        return nullptr;
    }

    // Counts requests as they reached the server, so a question the client sent again after a lost
    // connection counts more than once.
    int questionsSent() { return int(env->server().requestsTo(kChatPath).size()); }

    // Uses isVisibleTo(root) so that a hidden button with the same label is passed over, while one
    // inside a root that is itself not on screen still counts. Returns null when no button
    // matches.
    static QuendraTextButton* buttonLabelled(QWidget* root, const QString& label) {
        for (auto* b : root->findChildren<QuendraTextButton*>())
            if (b->rotulo() == label && b->isVisibleTo(root)) return b;
        return nullptr;
    }

private Q_SLOTS:
    // The theme is set back to light because an earlier row may have left it dark. A failed
    // QVERIFY here keeps the test itself from running.
    void init() {
        useTheme(Brightness::Light);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        downloads = std::make_unique<QTemporaryDir>();
        // Exports made by a test land in the temporary folder and not in the real Downloads folder
        // of whoever runs the tests.
        env->fakes().knownFolders->downloadsDir = downloads->path();
        nextPick = std::make_shared<std::optional<PickedFile>>();
        askedExtensions = std::make_shared<QStringList>();
        dialogs = std::make_shared<int>(0);
        opened = std::make_shared<QStringList>();
        // Replaces a process-wide opener. The lambda owns a share of the list, so it stays valid
        // even while the members are being replaced, and returning true means that a program took
        // the file.
        setAssociatedProgramOpener([list = opened](const QString& path) {
            *list << path;
            return true;
        });
        noticeTime = 12000ms;
        backs = 0;
    }
    // The opener goes first because it outlives the test object's state. The fixture goes before
    // the folder, so no service is still there to write into a folder being deleted.
    void cleanup() {
        setAssociatedProgramOpener({});
        env.reset();
        downloads.reset();
    }

    // buildPage hands over a bare pointer, which the test owns. The second route has the same
    // shape with another agent's name, and shows that the installed screen claims its own agent's
    // page and not the whole /agent/ family.
    void routeShowsTheScreen() {
        QVERIFY(env->signIn());
        Router router(env->auth());
        installQuendraScreen(router, env->services());
        std::unique_ptr<QWidget> page(router.buildPage(Router::match(QStringLiteral("/agent/quendra"))));
        QVERIFY(qobject_cast<QuendraScreen*>(page.get()));
        std::unique_ptr<QWidget> other(router.buildPage(Router::match(QStringLiteral("/agent/zarvo"))));
        QVERIFY(!qobject_cast<QuendraScreen*>(other.get()));
    }

    // Open, ask, follow the stages, read the answer and its sources.
    void askAndSeeTheAnswerWithSources() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        QVERIFY(screen->welcome()->isVisible());
        QCOMPARE(screen->welcome()->greeting()->text(), QStringLiteral("Olá, Carolina."));
        AssistantHeader* header = screen->header();
        QCOMPARE(header->nameLabel()->text(), screen->agente().name);
        // This button waits for the catalogue of documents, which arrives some time after the
        // session opens, so it is polled for and not checked at once.
        QTRY_VERIFY(header->button(AssistantHeader::Action::GenerateDocument)->isVisible());
        QVERIFY(header->button(AssistantHeader::Action::AdminMenu)->isVisible());
        QVERIFY(header->busyText().isEmpty());

        // The 1.5 s hold keeps the question running while the checks down to the question's bubble
        // look at the busy state. A quick answer could end that state between two of them.
        env->server().script("POST", kChatPath, delayed(1500ms));
        ask(*screen, kQuestion);
        QTRY_VERIFY(screen->pipeline());
        QCOMPARE(screen->composer()->text(), QString());
        QVERIFY(!screen->composer()->field()->isEnabled());
        QCOMPARE(screen->composer()->field()->placeholderText(), QStringLiteral("Aguardando a resposta desta conversa…"));
        QVERIFY(!screen->composer()->sendButton()->isEnabled());
        // The last digit is left open, so anything from 00:00 to 00:09 passes and a slow machine
        // does not break the comparison.
        QVERIFY(header->busyText().startsWith(QStringLiteral("PROCESSANDO 00:0")));
        QCOMPARE(screen->pipeline()->stageRows().size(), 4);
        // The question's own bubble stands before the card.
        QVERIFY(lastView<QuendraBolha>(*screen));

        // The running question leaves this collection when its answer is in. The limit is above
        // the macro's usual five seconds because the scripted delay and the stages come on top.
        QTRY_VERIFY_WITH_TIMEOUT(chatState().consultas.isEmpty(), 8000);
        QTRY_VERIFY(!screen->pipeline());
        QVERIFY(header->busyText().isEmpty());
        QVERIFY(screen->composer()->field()->isEnabled());
        QuendraBolha* answer = lastAnswer(*screen);
        QVERIFY(answer);
        QVERIFY(answer->texto()->toPlainText().contains(QStringLiteral("POP-MAN-012")));
        QVERIFY(answer->sourcesButton()->isVisibleTo(answer));
        QCOMPARE(answer->sourcesButton()->rotulo(), QStringLiteral("2 fontes"));
        QVERIFY(answer->useButton()->isVisibleTo(answer));

        answer->sourcesButton()->click();
        QTRY_VERIFY(screen->sourcesPanel()->isVisible());
        QCOMPARE(screen->sourcesPanel()->entries().size(), 2);
        // The same button works as a switch: the first click opens the panel for this answer, the
        // second closes it and also clears the answer it belongs to.
        answer->sourcesButton()->click();
        QTRY_VERIFY(!screen->sourcesPanel()->isVisible());
        QVERIFY(!screen->fontesDe());
    }

    // The use-in-document action and the header's generator button need the catalogue.
    void generatorFollowsTheCatalogue_data() {
        QTest::addColumn<bool>("catalogue");
        QTest::newRow("catalogue") << true;
        QTest::newRow("no catalogue") << false;
    }
    void generatorFollowsTheCatalogue() {
        QFETCH(bool, catalogue);
        // Emptied before signing in, because the documents controller asks for the catalogue when
        // it starts and would otherwise already have it.
        if (!catalogue) env->server().seed().assistants.documentos.tipos.clear();
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QTRY_COMPARE(env->services().quendraDocsController().state().disponivel, catalogue);
        QuendraBolha* answer = lastAnswer(*screen);
        QCOMPARE(answer->useButton()->isVisibleTo(answer), catalogue);
        QCOMPARE(screen->header()->button(AssistantHeader::Action::GenerateDocument)->isVisible(), catalogue);
        // Checked in both rows: exporting an answer does not depend on the catalogue, unlike the
        // two buttons above.
        QVERIFY(answer->exportButton()->isVisibleTo(answer));
    }

    // Export as .docx: "Gerando…" while it runs, then the saved chip whose
    // "Abrir" hands exactly that file to the associated program.
    void exportShowsTheSavedChipAndOpensIt() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QuendraBolha* answer = lastAnswer(*screen);
        // Without the delay the export could be over before the waiting label is ever seen.
        env->server().script("POST", QStringLiteral("/quendra/api/exportar"), delayed(400ms));
        answer->exportButton()->click();
        QTRY_COMPARE(answer->exportButton()->rotulo(), QStringLiteral("Gerando…"));
        QVERIFY(!answer->exportButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(answer->arquivo()->isVisibleTo(answer), 5000);
        // The bubble must still be the same object: finishing an export updates the answer in
        // place, and the pointer used in the lines below stays good.
        QCOMPARE(lastAnswer(*screen), answer);
        QCOMPARE(answer->exportButton()->rotulo(), QStringLiteral("Exportar .docx"));
        const QString path = answer->arquivo()->caminho();
        QVERIFY(path.endsWith(QStringLiteral(".docx")));
        QVERIFY(QFile::exists(path));
        QVERIFY(answer->arquivo()->shownText().startsWith(QStringLiteral("Salvo em Downloads · ")));
        QVERIFY(answer->arquivo()->openButton()->isVisibleTo(answer));
        answer->arquivo()->openButton()->click();
        // Compares the whole list, so it also fails if the file was opened twice or if a relative
        // path was passed on.
        QCOMPARE(*opened, QStringList{QFileInfo(path).absoluteFilePath()});
    }

    // "Exportar .docx" pressed from the keyboard: while the document is made
    // the keyboard waits beside the button, where Enter leaves nothing, and
    // is on the button again after.
    void exportKeepsTheKeyboard() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        // Focus can be read through QApplication::focusWidget() just while a window of the
        // application is active, so being visible is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QuendraBolha* answer = lastAnswer(*screen);
        env->server().script("POST", QStringLiteral("/quendra/api/exportar"), delayed(400ms));
        QuendraSubtleButton* button = answer->exportButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_COMPARE(button->rotulo(), QStringLiteral("Gerando…"));
        // Qt takes the focus away from a widget that gets disabled, as this button is during the
        // export. The screen has to give it a place inside the answer, or the next key would go
        // somewhere else on the page.
        QWidget* waiting = QApplication::focusWidget();
        QVERIFY2(waiting && answer->isAncestorOf(waiting),
                 waiting ? waiting->metaObject()->className() : "the keyboard is nowhere");
        // Pressing Enter in the waiting place must not leave the screen; the count of leaves at
        // the end of the test is what proves it.
        QTest::keyClick(waiting, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(answer->arquivo()->isVisibleTo(answer), 5000);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        shoot(screen.get(), QStringLiteral("quendra-export-keeps-the-keyboard"));
        // With the focus back on the export button, the new "Abrir" button has to be the next
        // stop, so a keyboard user reaches the saved file with one Tab.
        QTest::keyClick(button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(answer->arquivo()->openButton()));
        QCOMPARE(backs, 0);
    }

    // Two answers exported at once: each shows "Gerando…" until its own
    // file comes, and the first to finish leaves the other running.
    void twoExportsEachEndTheirOwn_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void twoExportsEachEndTheirOwn() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QuendraBolha* first = lastAnswer(*screen);
        ask(*screen, kQuestion);
        // While the second question runs, the newest answer is still the first one, so the wait is
        // for a different pointer. A null pointer would also end it, which is why the result is
        // checked again below.
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen) != first, 8000);
        QuendraBolha* second = lastAnswer(*screen);
        QVERIFY(second);
        const QString route = QStringLiteral("/quendra/api/exportar");
        env->server().script("POST", route, delayed(300ms));
        first->exportButton()->click();
        // The second script is set after the first request has arrived. Each script serves one
        // request, so this order ties the 300 ms to the first export and the 60 s to the second.
        QTRY_COMPARE(env->server().requestsTo(route).size(), 1);
        env->server().script("POST", route, delayed(60s));
        second->exportButton()->click();
        QTRY_COMPARE(env->server().requestsTo(route).size(), 2);
        QCOMPARE(first->exportButton()->rotulo(), QStringLiteral("Gerando…"));
        QCOMPARE(second->exportButton()->rotulo(), QStringLiteral("Gerando…"));
        QTRY_VERIFY_WITH_TIMEOUT(first->arquivo()->isVisibleTo(first), 5000);
        QCOMPARE(first->exportButton()->rotulo(), QStringLiteral("Exportar .docx"));
        QCOMPARE(second->exportButton()->rotulo(), QStringLiteral("Gerando…"));
        QVERIFY(!second->exportButton()->isEnabled());
        shoot(screen.get(), QStringLiteral("quendra-two-exports-%1").arg(themeName(brightness)));
        // Releases the reply held for 60 s. The long hold makes sure that the second export is
        // still running when the first ends, and this call saves the test from waiting it out.
        env->server().answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(second->arquivo()->isVisibleTo(second), 5000);
        QCOMPARE(second->exportButton()->rotulo(), QStringLiteral("Exportar .docx"));
    }

    // An export that fails on this side says why, not "Falha de conexão":
    // the disk, an answer past the size cap, a page that is no document.
    void exportFailuresSayWhy_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Brightness>("brightness");
        const Brightness light = Brightness::Light;
        // Two messages are taken from the program's own constants, the other two are spelled out,
        // so a change to those sentences has to be repeated here.
        QTest::newRow("folder cannot be written") << "disk" << FileDownloadTexts{}.disk << light;
        QTest::newRow("HTML page with 200") << "html" << quendra_files::kNotADocument << light;
        QTest::newRow("HTML page with 200, dark") << "html" << quendra_files::kNotADocument << Brightness::Dark;
        QTest::newRow("past the 32 MiB cap") << "large" << "A resposta do servidor é grande demais para ser lida."
                                             << light;
        QTest::newRow("connection lost") << "drop" << "Falha de conexão ao gerar o documento." << light;
    }
    void exportFailuresSayWhy() {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        const QString route = QStringLiteral("/quendra/api/exportar");
        if (cause == QLatin1String("disk")) {
            // Creates a plain file and then names a folder below it as the Downloads folder. No
            // folder can exist under a file, so writing fails whatever rights the user running the
            // tests has.
            QFile blocker(downloads->filePath(QStringLiteral("arquivo")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            env->fakes().knownFolders->downloadsDir = blocker.fileName() + QStringLiteral("/Downloads");
        } else if (cause == QLatin1String("html")) {
            env->server().script("POST", route,
                                 DevScript::answer(200, "<!doctype html><html><body>Erro interno</body></html>",
                                                   "text/html; charset=utf-8"));
        } else if (cause == QLatin1String("large")) {
            // The body starts as a ZIP file does, which is what a .docx is, so its size is what
            // sets it apart from a document. Four bytes plus 32 × 1024 × 1024 makes 33,554,436,
            // four more than 32 MiB.
            env->server().script("POST", route,
                                 DevScript::answer(200, "PK\x03\x04" + QByteArray(32 * 1024 * 1024, 'x'),
                                                   "application/octet-stream"));
        } else {
            DevScript drop;
            // No number of times is set, in contrast to delayed(), so an automatic second attempt
            // meets a dropped connection as well.
            drop.drop = true;
            env->server().script("POST", route, drop);
        }
        QuendraBolha* answer = lastAnswer(*screen);
        answer->exportButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(answer->erro()->isVisibleTo(answer), 8000);
        QCOMPARE(answer->erro()->text(), message);
        QVERIFY(!answer->arquivo()->isVisibleTo(answer));
        // A failed export must leave nothing behind, not even a partial file. In the disk case the
        // one entry allowed is the file the test itself put in the way.
        QCOMPARE(QDir(downloads->path()).entryList(QDir::Files), cause == QLatin1String("disk")
                                                                     ? QStringList{QStringLiteral("arquivo")}
                                                                     : QStringList{});
        QCOMPARE(answer->exportButton()->rotulo(), QStringLiteral("Exportar .docx"));
        if (cause == QLatin1String("html")) {
            screen->list()->scrollToEnd(false);
            QTest::qWait(50);
            shoot(screen.get(), QStringLiteral("quendra-export-refused-%1").arg(QString::fromLatin1(themeName(brightness))));
        }
    }

    // A computer where no program takes a .docx: "Abrir" says so in the
    // notice line instead of doing nothing.
    void openWithoutAProgramSaysSo() {
        // Takes the place of the opener from init(): the path is still recorded, but false reports
        // that no program accepted it. cleanup() removes it again.
        setAssociatedProgramOpener([list = opened](const QString& path) {
            *list << path;
            return false;
        });
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QuendraBolha* answer = lastAnswer(*screen);
        answer->exportButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(answer->arquivo()->isVisibleTo(answer), 5000);
        // There is no notice before the click, so the one compared below must come from trying to
        // open the file.
        QVERIFY(!screen->aviso());
        answer->arquivo()->openButton()->click();
        QCOMPARE(opened->size(), 1);
        QCOMPARE(screen->aviso().value_or(QString()),
                 u"Não foi possível abrir o arquivo: nenhum programa deste computador abre documentos .docx."_qs);
        QVERIFY(screen->avisoEhErro());
        // The saved chip stays, since the file is on disk even though nothing could open it.
        QVERIFY(answer->arquivo()->isVisibleTo(answer));
    }

    // A name the server chose never makes the program open anything but a
    // regular file whose real name ends in ".docx".
    void onlyASavedDocxIsOpened_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");  // file, dir, link, none
        QTest::addColumn<bool>("opens");
        // The name's end decides, in either case of letters: RESPOSTA.DOCX passes, while
        // resposta.docx.exe is refused because .docx is not its last extension. The later rows
        // have a fitting name and fail on what stands behind it: a folder, a program or nothing.
        QTest::newRow("docx") << "resposta.docx" << "file" << true;
        QTest::newRow("upper-case DOCX") << "RESPOSTA.DOCX" << "file" << true;
        QTest::newRow("program") << "resposta.exe" << "file" << false;
        QTest::newRow("docx before another extension") << "resposta.docx.exe" << "file" << false;
        QTest::newRow("shortcut") << "resposta.docx.lnk" << "file" << false;
        QTest::newRow("folder named .docx") << "pasta.docx" << "dir" << false;
        QTest::newRow("link named .docx to a program") << "atalho.docx" << "link" << false;
        QTest::newRow("missing file") << "sumiu.docx" << "none" << false;
    }
    void onlyASavedDocxIsOpened() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        const QString path = downloads->filePath(name);
        if (kind == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PK");
        } else if (kind == QLatin1String("dir")) {
            QVERIFY(QDir(downloads->path()).mkdir(name));
        } else if (kind == QLatin1String("link")) {
            QFile target(downloads->filePath(QStringLiteral("alvo.exe")));
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.close();
            // The link's own name ends in .docx, so a check of the name alone would let it
            // through; its target alvo.exe is the reason for the refusal.
            QVERIFY(QFile::link(target.fileName(), path));
        }
        // The rule is tested on its own first and then through the screen, which shows that
        // abrirArquivo() applies it before it reaches the opener.
        QCOMPARE(canOpenSavedFile(path), opens);
        auto screen = signedInScreen();
        QVERIFY(screen);
        screen->abrirArquivo(path);
        QCOMPARE(opened->size(), opens ? 1 : 0);
    }

    // The history sheet lists the conversations; "Apagar" deletes one on the
    // server and it leaves the sheet. A delete the server refuses says so in
    // the sheet, and the conversation stays.
    void deleteAConversationFromHistory_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused by the server") << true;
    }
    void deleteAConversationFromHistory() {
        QFETCH(bool, refused);
        // The script names the exact path of chat_1, so the refusal does not touch any other
        // request of the session.
        if (refused)
            env->server().script("DELETE", QStringLiteral("/quendra/api/chat/carolina.menezes/chat_1"),
                                 DevScript::answer(500, "{}"));
        // A reference into the server's live data and not a copy. The counts at the end of the
        // test therefore show what the server holds after the delete.
        auto& quendra = env->server().seed().assistants.quendra;
        const QString user = QStringLiteral("carolina.menezes");
        quendra.chats[user] = {DevAssistantChat{QStringLiteral("chat_1"), QStringLiteral("Calibração"), {}},
                               DevAssistantChat{QStringLiteral("chat_2"), QStringLiteral("Recebimento"), {}}};
        auto screen = signedInScreen();
        QVERIFY(screen);
        screen->header()->button(AssistantHeader::Action::History)->click();
        QTRY_VERIFY(screen->historySheet());
        QuendraHistory* sheet = screen->historySheet();
        QTRY_COMPARE(sheet->linhas().size(), 2);
        QuendraHistoryRow* row = sheet->linha(QStringLiteral("chat_1"));
        QVERIFY(row);
        row->deleteButton()->click();
        // The row's button just asks; the request goes out with the delete button of the
        // confirmation.
        QTRY_VERIFY(sheet->confirmacao());
        sheet->confirmacao()->deleteButton()->click();
        if (refused) {
            QTRY_VERIFY(sheet->deleteFailure()->isVisibleTo(sheet));
            QCOMPARE(sheet->deleteFailure()->text(), QStringLiteral("Não foi possível apagar a conversa agora."));
            // After a refusal the row must still be there on the sheet and the conversation on the
            // server, so the two sides still agree.
            QCOMPARE(sheet->linhas().size(), 2);
            QCOMPARE(quendra.chats[user].size(), 2);
            return;
        }
        QTRY_COMPARE(sheet->linhas().size(), 1);
        QVERIFY(!sheet->deleteFailure()->isVisibleTo(sheet));
        QCOMPARE(sheet->linhas().first()->linha().id, QStringLiteral("chat_2"));
        QCOMPARE(env->server().requestsTo(QStringLiteral("/quendra/api/chat/carolina.menezes/chat_1")).size(), 1);
        QCOMPARE(quendra.chats[user].size(), 1);
    }

    // The sources panel follows the conversation on show: deleting that
    // conversation from the history empties and closes it, before the next
    // conversation opens in its place; deleting another leaves it open.
    void deletingTheShownConversationTakesItsSources_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("the one on show") << true;
        QTest::newRow("another one") << false;
    }
    void deletingTheShownConversationTakesItsSources() {
        QFETCH(bool, shown);
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")] = {
            DevAssistantChat{QStringLiteral("chat_1"), QStringLiteral("Calibração"), {}},
            DevAssistantChat{QStringLiteral("chat_2"), QStringLiteral("Recebimento"), {}}};
        auto screen = signedInScreen();
        QVERIFY(screen);
        // Waits for the documents side as well as the chat, so that no late start-up change
        // arrives while the panel is being watched.
        QTRY_VERIFY(screen->header()->button(AssistantHeader::Action::GenerateDocument)->isVisible());  // both controllers started
        const QString onShow = chatState().chatId;
        // Which of the two seeded conversations is opened is left to the controller, so the test
        // reads it from the state and calls the remaining one the other.
        const QString other = onShow == QStringLiteral("chat_1") ? QStringLiteral("chat_2") : QStringLiteral("chat_1");
        env->server().script("POST", kChatPath, markdownAnswer());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QCOMPARE(chatState().chatId, onShow);
        lastAnswer(*screen)->sourcesButton()->click();
        QTRY_VERIFY(screen->sourcesPanel()->isVisible());

        // What the panel showed when the conversation left the state.
        bool panelWhenGone = false;
        const QString target = shown ? onShow : other;
        // Looks at the panel on each state that no longer lists the deleted conversation. The flag
        // keeps a true once seen, so a panel that closes a moment too late is still caught. Qt
        // calls directly connected slots in the order they were connected, and this one is added
        // after the screen was built. The screen as context ends the connection with it.
        connect(&chat(), &QuendraChatController::changed, screen.get(), [&](const QuendraChatState& s) {
            if (!std::any_of(s.conversas.cbegin(), s.conversas.cend(), [&](const ChatSummary& c) { return c.id == target; }))
                panelWhenGone = panelWhenGone || screen->sourcesPanel()->isVisible();
        });
        runTask(screen->abrirHistorico());
        QuendraHistory* sheet = screen->historySheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->linha(target));
        sheet->linha(target)->deleteButton()->click();
        QTRY_VERIFY(sheet->confirmacao());
        sheet->confirmacao()->deleteButton()->click();
        QTRY_VERIFY(!sheet->linha(target));
        if (shown) {
            // After the conversation on show is deleted, the remaining one takes its place.
            // Waiting for that first means the checks below describe the settled screen.
            QTRY_COMPARE(chatState().chatId, other);
            QVERIFY(!panelWhenGone);
            QVERIFY(!screen->sourcesPanel()->isVisible());
            QVERIFY(screen->sourcesPanel()->entries().isEmpty());
            QVERIFY(!screen->fontesDe());
        } else {
            QCOMPARE(chatState().chatId, onShow);
            QVERIFY(screen->sourcesPanel()->isVisible());
            QCOMPARE(screen->sourcesPanel()->entries().size(), 3);
        }
    }

    // By keyboard alone: the history from the header, a row's delete, and
    // the question shows the ring on "Cancelar", where its focus starts.
    void deleteByKeyboardShowsWhereTheFocusIs() {
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")] = {
            DevAssistantChat{QStringLiteral("chat_1"), QStringLiteral("Calibração"), {}},
            DevAssistantChat{QStringLiteral("chat_2"), QStringLiteral("Recebimento"), {}}};
        auto screen = signedInScreen();
        QVERIFY(screen);
        QVERIFY(uichecks::tabTo(screen.get(), screen->header()->button(AssistantHeader::Action::History), 40));
        QTest::keyClick(screen->header()->button(AssistantHeader::Action::History), Qt::Key_Return);
        QTRY_VERIFY(screen->historySheet());
        QuendraHistory* sheet = screen->historySheet();
        QTRY_VERIFY(sheet->linha(QStringLiteral("chat_2")));
        QAbstractButton* remove = sheet->linha(QStringLiteral("chat_2"))->deleteButton();
        QVERIFY(uichecks::tabTo(screen.get(), remove));
        QTest::keyClick(remove, Qt::Key_Return);
        QTRY_VERIFY(sheet->confirmacao());
        QWidget* cancel = sheet->confirmacao()->cancelButton();
        // The focus moves to "Cancelar" once the question is up, so it is waited for; the short
        // pause after it gives the ring time to be painted before the picture is taken.
        QTRY_VERIFY(cancel->hasFocus());
        QTest::qWait(20);
        const QImage shot = shoot(screen.get(), QStringLiteral("quendra-delete-by-keyboard"));
        // The picture shows the whole screen, so the button's rectangle is translated from its own
        // coordinates to the screen's before the ring is looked for around it.
        const QRect shape(cancel->mapTo(screen.get(), QPoint()), cancel->size());
        QVERIFY(uichecks::ringShows(shot, shape, FocusRing::color(cancel), true));
    }

    // A notice clears itself after its time, unless a newer one replaced it.
    void noticeClearsAfterItsTime() {
        // Must come before the screen is opened, which copies the value.
        noticeTime = 300ms;
        auto screen = signedInScreen();
        QVERIFY(screen);
        screen->avisarNaTela(QStringLiteral("primeiro"));
        QVERIFY(screen->composer()->noticeBox()->isVisible());
        QCOMPARE(screen->composer()->noticeLabel()->text(), QStringLiteral("primeiro"));
        QVERIFY(!screen->composer()->noticeIsWarning());
        QTest::qWait(150);
        screen->avisarNaTela(QStringLiteral("primeiro"));  // the same text again: the first delay still ends it
        // The notice was first shown at 0 ms and repeated at about 150. The first delay ends at
        // 300, a restarted one would end at 450, and this wait gives up at about 400, so it passes
        // just when the repeat did not start the time again.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->aviso(), 250);
        QVERIFY(!screen->composer()->noticeBox()->isVisible());

        screen->avisar(QStringLiteral("antigo"));
        QTest::qWait(150);
        screen->avisar(QStringLiteral("novo"));
        QVERIFY(screen->composer()->noticeIsWarning());
        // "antigo" began at 0 ms and "novo" at about 150. Now, at about 350, the older delay of
        // 300 has run out while the newer one lasts until about 450, so "novo" has to be still
        // there.
        QTest::qWait(200);  // the older delay has ended
        QCOMPARE(screen->aviso().value_or(QString()), QStringLiteral("novo"));
        QTRY_VERIFY(!screen->aviso());
    }

    void attachmentChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("dataUrlStart");  // empty: refused
        QTest::addColumn<QString>("notice");
        // 5 × 1024 × 1024 is 5,242,880 bytes, which is still accepted; the row below adds one byte
        // and is refused.
        QTest::newRow("5 MiB") << "painel.png" << qint64(5242880) << "data:image/png;base64," << QString();
        QTest::newRow("one byte over 5 MiB") << "painel.png" << qint64(5242881) << QString()
                                             << QStringLiteral("Anexo acima de 5 MB — escolha um arquivo menor.");
        // The type in the data URL is the file's extension in lower case, so FOTO.JPG gives
        // image/jpg and not the usual image/jpeg.
        QTest::newRow("upper-case JPG") << "FOTO.JPG" << qint64(10) << "data:image/jpg;base64," << QString();
        QTest::newRow("bmp") << "tela.bmp" << qint64(10) << "data:image/bmp;base64," << QString();
        QTest::newRow("pdf") << "manual.pdf" << qint64(10) << QString() << kImageOnly;
        QTest::newRow("empty file") << "vazio.png" << qint64(0) << QString()
                                    << QStringLiteral("Não consegui ler o arquivo selecionado.");
    }
    void attachmentChecks() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, dataUrlStart);
        QFETCH(QString, notice);
        auto screen = signedInScreen();
        QVERIFY(screen);
        // An image attached before stays when the next pick is refused.
        *nextPick = PickedFile{QStringLiteral("antes.png"), {}, QByteArray(4, 'a')};
        runTask(screen->anexar());
        const QString before = screen->attachedImage().value_or(QString());
        // Four letters "a" in base64: the first three become YWFh and the fourth becomes YQ==. The
        // exact value is kept so the refused rows can show that the image is unchanged.
        QCOMPARE(before, QStringLiteral("data:image/png;base64,YWFhYQ=="));

        QString path;
        // The empty file is handed over as a path without bytes, so the screen has to read it from
        // disk. The other rows carry the bytes and no path, which covers both ways a picked file
        // can arrive.
        if (size == 0) {
            path = downloads->filePath(name);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            *nextPick = PickedFile{name, path, std::nullopt};
        } else {
            *nextPick = PickedFile{name, {}, QByteArray(size, 'x')};
        }
        runTask(screen->anexar());
        QCOMPARE(*askedExtensions, (QStringList{"png", "jpg", "jpeg", "webp", "gif", "bmp"}));
        if (dataUrlStart.isEmpty()) {
            // A refused pick must not cost the user the image attached before it.
            QCOMPARE(screen->attachedImage().value_or(QString()), before);
            QCOMPARE(screen->aviso().value_or(QString()), notice);
            QVERIFY(screen->avisoEhErro());
        } else {
            QVERIFY(screen->attachedImage()->startsWith(dataUrlStart));
            QCOMPARE(screen->nomeDaImagem().value_or(QString()), name);
            QVERIFY(screen->composer()->attachment()->isVisible());
            QCOMPARE(screen->composer()->attachmentName()->text(), name);
            // Nothing has been typed in this test, so the button is enabled by the image alone.
            QVERIFY(screen->composer()->sendButton()->isEnabled());
        }
    }

    // An image alone goes out with an empty text; "Remover" drops it.
    void imageAloneIsSentAndRemoveDropsIt() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        *nextPick = PickedFile{QStringLiteral("painel.png"), {}, QByteArray(8, 'i')};
        runTask(screen->anexar());
        screen->composer()->removeAttachmentButton()->click();
        QVERIFY(!screen->attachedImage());
        QVERIFY(!screen->composer()->attachment()->isVisible());
        // With neither text nor image there is nothing to send, so removing the image disables the
        // button again.
        QVERIFY(!screen->composer()->sendButton()->isEnabled());
        runTask(screen->anexar());
        screen->composer()->sendButton()->click();
        QTRY_COMPARE(questionsSent(), 1);
        const Json body = env->server().requestsTo(kChatPath).first().json().value_or(Json::object());
        QCOMPARE(lenient::text(body, "message"), QString());
        QVERIFY(lenient::text(body, "image").startsWith(QStringLiteral("data:image/png;base64,")));
        // Once sent, the image must leave the composer, or it would go out again with the next
        // question.
        QVERIFY(!screen->attachedImage());
        QVERIFY(!screen->composer()->attachment()->isVisible());
    }

    // Enter sends, Shift+Enter breaks the line, the field stops growing at five lines.
    void enterSendsAndShiftEnterBreaksTheLine() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        ComposerField* field = screen->composer()->field();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // Enter on an empty field must send nothing. The pause gives a request sent by mistake the
        // time to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(questionsSent(), 0);
        const int oneLine = field->height();
        QTest::keyClicks(field, QStringLiteral("linha"));
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(field, QStringLiteral("linha"));
        }
        // One line typed first and seven more after Shift+Enter make eight lines with seven
        // breaks. Five of them are visible and the rest are reached by scrolling.
        QCOMPARE(field->toPlainText().count(QLatin1Char('\n')), 7);
        QCOMPARE(field->visibleLines(), 5);
        QVERIFY(field->height() > oneLine);
        const int five = field->height();
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        // The ninth line no longer changes the height, so the composer cannot grow over the
        // conversation.
        QCOMPARE(field->height(), five);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(questionsSent(), 1);
        QCOMPARE(field->toPlainText(), QString());
        // Sending empties the field, and its height must fall back to that of one line as well.
        QCOMPARE(field->height(), oneLine);
    }

    // While a question is on its way (its document check still running), a
    // second send, a welcome suggestion and a retry are refused and take
    // nothing from the composer: no question or image is cleared and dropped.
    void busyRefusesAndKeepsWhatWasTyped() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        const QString recognise = QStringLiteral("/quendra/api/documentos/reconhecer");
        env->server().script("POST", recognise, delayed(900ms));
        // A question that names a document task is checked for a document request first.
        ask(*screen, QStringLiteral("Como gerar o registro de calibração dos instrumentos?"));
        QTRY_COMPARE(env->server().requestsTo(recognise).size(), 1);
        // During the document check the controller's state does not yet count as busy. A refusal
        // that looked at ocupado() alone would let a second question through here.
        QVERIFY(!chatState().ocupado());
        // The check shows the question at work, where the welcome stood.
        QVERIFY(screen->pipeline());
        QVERIFY(!screen->welcome()->isVisible());

        type(*screen, QStringLiteral("segunda pergunta"));
        *nextPick = PickedFile{QStringLiteral("painel.png"), {}, QByteArray(8, 'i')};
        runTask(screen->anexar());
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QVERIFY(!screen->welcome()->suggestions().isEmpty());
        // The welcome is hidden but its buttons still exist, and click() works on a hidden button.
        // The suggestion must therefore be refused by the screen's own check and not merely by
        // being out of sight.
        screen->welcome()->suggestions().first()->click();
        QCOMPARE(screen->composer()->text(), QStringLiteral("segunda pergunta"));
        QVERIFY(screen->attachedImage());

        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        // Of the three attempts just one question reached the server; the second Enter and the
        // suggestion sent nothing.
        QCOMPARE(questionsSent(), 1);
        QCOMPARE(screen->composer()->text(), QStringLiteral("segunda pergunta"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_COMPARE(questionsSent(), 2);
        const Json body = env->server().requestsTo(kChatPath).last().json().value_or(Json::object());
        QCOMPARE(lenient::text(body, "message"), QStringLiteral("segunda pergunta"));
        // The image kept through the refused send goes out with the question it was attached for.
        QVERIFY(lenient::has(body, "image"));
    }

    // An offer answered as a question while another question of the
    // conversation is in its document check (which shows the stages): the
    // offer's text waits in the composer, a notice says so, and it goes as a
    // question once the conversation is free.
    void anOfferAnsweredWhileAnotherIsCheckedWaitsInTheComposer_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void anOfferAnsweredWhileAnotherIsCheckedWaitsInTheComposer() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        auto screen = signedInScreen();
        QVERIFY(screen);
        // An offer to make a document needs the catalogue, so the question waits until the
        // documents controller has it.
        QTRY_VERIFY(env->services().quendraDocsController().state().disponivel);
        const QString aurora = QStringLiteral("Gere o POP do projeto Aurora");
        ask(*screen, aurora);
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraCartaoDeOferta>(*screen), 8000);

        const QString recognise = QStringLiteral("/quendra/api/documentos/reconhecer");
        env->server().script("POST", recognise, delayed(1200ms));
        ask(*screen, QStringLiteral("Como gerar o registro de calibração dos instrumentos?"));
        // The count is 2 because the first question, the one that became the offer, went through
        // the same check.
        QTRY_COMPARE(env->server().requestsTo(recognise).size(), 2);
        QuendraCartaoDeOferta* offer = lastView<QuendraCartaoDeOferta>(*screen);
        QVERIFY(offer);
        buttonLabelled(offer, QStringLiteral("Não, responder como pergunta"))->click();
        QCOMPARE(screen->composer()->text(), aurora);
        QCOMPARE(screen->aviso().value_or(QString()),
                 QStringLiteral("Esta conversa ainda está com outra pergunta em andamento. Deixei o texto na caixa de "
                                "mensagem: envie quando ela terminar, e ele vai como pergunta."));
        QVERIFY(screen->avisoEhErro());
        QVERIFY(chatState().ofertas.isEmpty());
        // Nothing has been sent as a question yet: the first text became an offer and the second
        // is still held in its check for 1.2 s.
        QCOMPARE(questionsSent(), 0);
        QVERIFY(screen->pipeline());
        QVERIFY(screen->header()->busyText().startsWith(QStringLiteral("PROCESSANDO 00:0")));
        screen->list()->scrollToEnd(false);
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("quendra-kept-in-composer-%1").arg(themeName(brightness)));

        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        // The answer's bubble can be there a moment before the conversation takes another
        // question, so this is waited for separately; otherwise Enter could be refused again.
        QTRY_VERIFY(chat().acceptsQuestion());
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(questionsSent(), 2, 8000);
        // Still 2: the text kept from the offer goes straight out as a question. A further check
        // would recognise the same document and make the same offer again.
        QCOMPARE(env->server().requestsTo(recognise).size(), 2);
        const Json body = env->server().requestsTo(kChatPath).last().json().value_or(Json::object());
        QCOMPARE(lenient::text(body, "message"), aurora);
    }

    // After a finished document, a proposal from a chat offer takes the
    // header's button, the chip and a card of its own; the job's card still
    // leads to its outcome.
    void aProposalAfterAFinishedDocumentTakesTheDialog_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void aProposalAfterAFinishedDocumentTakesTheDialog() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        // Short steps let the document job finish within the test's limits. It is set before the
        // job is requested.
        env->server().seed().assistants.documentos.jobStepTime = 20ms;
        auto screen = signedInScreen();
        QVERIFY(screen);
        QuendraDocsController& docs = env->services().quendraDocsController();
        QTRY_VERIFY(docs.state().disponivel);
        runTask(docs.preparar(QStringLiteral("pop"), QStringLiteral("Creme X")));
        TypedValues valores;
        valores.insert(QStringLiteral("produto"), "Creme X");
        valores.insert(QStringLiteral("objetivo"), "Padronizar");
        runTask(docs.solicitar({QStringLiteral("objetivo")}, valores));
        // Each try runs one full poll of the job and then looks at its result. The outer
        // parentheses are needed because the macro would otherwise read the comma as the start of
        // another argument.
        QTRY_VERIFY_WITH_TIMEOUT((runTask(docs.consultarTrabalho(true)), docs.state().trabalho &&
                                                                             docs.state().trabalho->artefatoDisponivel),
                                 5000);
        QCOMPARE(screen->documentChip()->rotulo(), QStringLiteral("DOCUMENTO PRONTO"));

        ask(*screen, QStringLiteral("Gere o POP do produto Aurora"));
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraCartaoDeOferta>(*screen), 8000);
        buttonLabelled(lastView<QuendraCartaoDeOferta>(*screen), QStringLiteral("Preparar documento"))->click();
        // This is the first dialog of the test: the document before it was made by calling the
        // controller directly, which does not go through the screen's dialog.
        QTRY_COMPARE_WITH_TIMEOUT(*dialogs, 1, 8000);
        QVERIFY(docs.state().proposta);
        QCOMPARE(screen->documentChip()->rotulo(), QStringLiteral("DOCUMENTO EM CONFERÊNCIA"));
        screen->list()->layoutNow();
        auto* jobCard = qobject_cast<QuendraCartaoDeRetomada*>(screen->resumeCard());
        auto* proposalCard = qobject_cast<QuendraCartaoDeRetomada*>(screen->newerProposalCard());
        QVERIFY(jobCard);
        QVERIFY(proposalCard);
        QVERIFY(jobCard->shownCase() == QuendraCartaoDeRetomada::Case::ready);
        QVERIFY(proposalCard->shownCase() == QuendraCartaoDeRetomada::Case::formReady);
        screen->list()->scrollToEnd(false);
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("quendra-newer-proposal-%1").arg(themeName(brightness)));

        screen->documentChip()->click();
        // From here on each click must raise the count by exactly one, and the step shows what the
        // dialog would open on. The chip, the proposal's card and the header lead to the form; the
        // finished job's card leads to the outcome.
        QTRY_COMPARE(*dialogs, 2);
        QCOMPARE(docs.state().passo, PassoDoDocumento::formulario);
        buttonLabelled(jobCard, QStringLiteral("Acompanhar"))->click();
        QTRY_COMPARE(*dialogs, 3);
        QCOMPARE(docs.state().passo, PassoDoDocumento::desfecho);
        buttonLabelled(proposalCard, QStringLiteral("Conferir e gerar"))->click();
        QTRY_COMPARE(*dialogs, 4);
        // Having looked at the old job's outcome in between must not lose the newer proposal.
        QCOMPARE(docs.state().passo, PassoDoDocumento::formulario);
        screen->header()->button(AssistantHeader::Action::GenerateDocument)->click();
        QTRY_COMPARE(*dialogs, 5);
        QCOMPARE(docs.state().passo, PassoDoDocumento::formulario);
    }

    void retryIsRefusedWhileBusyAndResendsOtherwise() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        env->server().script("POST", kChatPath, lostConnection());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraBlocoDeErro>(*screen), 8000);
        // The dropped connection is scripted without a limit, so it has to be lifted before any
        // question that should get an answer.
        env->server().clearScripts();
        QuendraBlocoDeErro* card = lastView<QuendraBlocoDeErro>(*screen);
        QVERIFY(buttonLabelled(card, QStringLiteral("Tentar novamente")));
        const int before = questionsSent();  // the client may have tried the dropped one more than once

        // Another question on its way: the retry is refused and the card stays.
        const QString recognise = QStringLiteral("/quendra/api/documentos/reconhecer");
        env->server().script("POST", recognise, delayed(700ms));
        ask(*screen, QStringLiteral("Como gerar o registro de calibração?"));
        QTRY_COMPARE(env->server().requestsTo(recognise).size(), 1);
        buttonLabelled(card, QStringLiteral("Tentar novamente"))->click();
        QCOMPARE(chatState().erros.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QTRY_VERIFY(chatState().consultas.isEmpty());
        QTest::qWait(100);
        // One more than before means that just the second question went out. A retry that had
        // slipped through would make it two, and the pause above gives such a request time to show
        // up.
        QCOMPARE(questionsSent(), before + 1);
        const Json second = env->server().requestsTo(kChatPath).last().json().value_or(Json::object());
        QCOMPARE(lenient::text(second, "message"), QStringLiteral("Como gerar o registro de calibração?"));
    }

    // A retry with nothing running clears what was typed and takes the
    // attached image along with the question.
    void retryTakesTheAttachedImage() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        env->server().script("POST", kChatPath, lostConnection());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraBlocoDeErro>(*screen), 8000);
        env->server().clearScripts();
        const int before = questionsSent();  // the client may have tried the dropped one more than once
        type(*screen, QStringLiteral("rascunho"));
        *nextPick = PickedFile{QStringLiteral("painel.png"), {}, QByteArray(8, 'i')};
        runTask(screen->anexar());
        buttonLabelled(lastView<QuendraBlocoDeErro>(*screen), QStringLiteral("Tentar novamente"))->click();
        QTRY_COMPARE(questionsSent(), before + 1);
        const Json body = env->server().requestsTo(kChatPath).last().json().value_or(Json::object());
        // The retry sends the failed question and not the draft "rascunho", which is cleared from
        // the composer.
        QCOMPARE(lenient::text(body, "message"), kQuestion);
        QVERIFY(lenient::has(body, "image"));
        QCOMPARE(screen->composer()->text(), QString());
        QVERIFY(!screen->attachedImage());
    }

    // The chat controller re-publishes every second while a question runs:
    // the views stay the same objects, the answer's text is not laid out
    // again, and the composer keeps its text, cursor and focus.
    void viewsSurviveTheEverySecondRepublish() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        QPointer<QuendraBolha> answer = lastAnswer(*screen);
        // The number of times the answer's text has been laid out so far; an equal number at the
        // end shows that the state updates in between did no needless work.
        const int layouts = answer->texto()->rebuilds();
        env->server().script("POST", kChatPath, delayed(3500ms));
        ask(*screen, QStringLiteral("Como é o recebimento de matéria-prima?"));
        QTRY_VERIFY(screen->pipeline());
        QPointer<QuendraPipeline> pipeline = screen->pipeline();
        const QString firstConversation = chatState().chatId;

        // Another conversation while the first one's question runs.
        screen->header()->button(AssistantHeader::Action::NewChat)->click();
        QVERIFY(screen->composer()->field()->isEnabled());
        type(*screen, QStringLiteral("texto em edição"));
        QTextCursor cursor = screen->composer()->field()->textCursor();
        // Position 5 lies inside the text. If an update set the text again, the cursor would jump
        // away from it, so the position reveals a rewrite that an equal text would hide.
        cursor.setPosition(5);
        screen->composer()->field()->setTextCursor(cursor);
        QPointer<ComposerField> field = screen->composer()->field();
        QSignalSpy ticks(&chat(), &QuendraChatController::changed);
        // Each wait needs one more published state within 2.5 s. Two in a row show that the
        // composer survives repeated updates, and the question's 3.5 s delay keeps them coming.
        QVERIFY(ticks.wait(2500));
        QVERIFY(ticks.wait(2500));
        QCOMPARE(screen->composer()->field(), field.data());
        QCOMPARE(field->toPlainText(), QStringLiteral("texto em edição"));
        QCOMPARE(field->textCursor().position(), 5);
        QVERIFY(field->hasFocus());

        // Back to the first conversation: its views are the ones it had.
        runTask(chat().abrirConversa(SignedInFixture::kAdmin, firstConversation));
        QVERIFY(ticks.wait(2500));
        // The QPointer turns null if the bubble was deleted, so this shows that the first
        // conversation's answer outlived the visit to the other one.
        QVERIFY(answer);
        QCOMPARE(lastAnswer(*screen) != nullptr, true);
        QVERIFY(screen->viewForItem(idDoItem(chatState().itens().at(1))));
        Q_UNUSED(pipeline);
        QCOMPARE(answer->texto()->rebuilds(), layouts);
    }

    // Texts of the server are shown as written: no tag of an answer or a
    // conversation title is ever read.
    void serverTextsAreShownAsWritten() {
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")] = {DevAssistantChat{
            QStringLiteral("chat_html"), QStringLiteral("<b>Título</b>"),
            {{QStringLiteral("user"), QStringLiteral("<i>pergunta</i>")},
             {QStringLiteral("bot"), QStringLiteral("<b>negrito?</b> **sim** <img src=x>")}}}};
        auto screen = signedInScreen();
        QVERIFY(screen);
        runTask(chat().abrirConversa(SignedInFixture::kAdmin, QStringLiteral("chat_html")));
        QTRY_VERIFY(lastAnswer(*screen));
        const QString shown = lastAnswer(*screen)->texto()->toPlainText();
        // Markdown is applied, so **sim** loses its asterisks, while the HTML tags stay visible as
        // typed characters.
        QVERIFY2(shown.contains(QStringLiteral("<b>negrito?</b> sim <img src=x>")), qPrintable(shown));
        runTask(screen->abrirHistorico());
        QVERIFY(screen->historySheet());
        QTRY_VERIFY(screen->historySheet()->linha(QStringLiteral("chat_html")));
        QCOMPARE(screen->historySheet()->linha(QStringLiteral("chat_html"))->linha().titulo,
                 QStringLiteral("<b>Título</b>"));
        // A QLabel guesses by default whether its text is rich and would then render the tags.
        // Asking for plain text on each label under the screen also catches labels this test has
        // no name for.
        for (QLabel* label : screen->findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
    }

    // The picture menu: for administrators; "Remover imagem" only with a picture; 413 has its own words.
    void pictureMenuAndTheSizeRefusal() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        // The caller owns the menu. It is a snapshot: a later picture change shows in a newly
        // built menu and not in this one.
        std::unique_ptr<QMenu> menu(screen->buildAdminMenu());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Alterar imagem do assistente"));
        QCOMPARE(menu->actions().first()->data().toString(), QStringLiteral("imagem"));

        *nextPick = PickedFile{QStringLiteral("foto.png"), {}, QByteArray(4194305, 'p')};
        runTask(screen->trocarImagem());
        // 4,194,305 bytes is one more than 4 × 1024 × 1024, so the screen refuses it by itself.
        // The next pick has exactly 4,194,304 bytes, passes this check and meets the scripted 413
        // from the server.
        QCOMPARE(screen->aviso().value_or(QString()), QStringLiteral("Imagem acima de 4 MB — escolha um arquivo menor."));

        env->server().script("PUT", QStringLiteral("/api/agents/quendra/photo"),
                             DevScript{.status = 413, .detail = QStringLiteral("grande")});
        *nextPick = PickedFile{QStringLiteral("foto.png"), {}, QByteArray(4194304, 'p')};
        runTask(screen->trocarImagem());
        // Fewer kinds than for a question's attachment: gif and bmp are not offered for the
        // assistant's picture.
        QCOMPARE(*askedExtensions, (QStringList{"png", "jpg", "jpeg", "webp"}));
        QCOMPARE(screen->aviso().value_or(QString()),
                 QStringLiteral("O servidor recusou o arquivo por tamanho (413). É preciso aumentar o limite de upload "
                                "no proxy (client_max_body_size)."));
        QVERIFY(screen->avisoEhErro());

        env->server().clearScripts();
        *nextPick = PickedFile{QStringLiteral("foto.PNG"), {}, QByteArray(64, 'p')};
        runTask(screen->trocarImagem());
        QCOMPARE(screen->aviso().value_or(QString()), QStringLiteral("Imagem do Quendra atualizada para todos os usuários."));
        // The photo arrives through the shared notifier after the upload. The second menu entry
        // depends on it, so the new menu is built afterwards.
        QTRY_VERIFY(env->services().agentPhotos().photos().contains(QStringLiteral("quendra")));
        menu.reset(screen->buildAdminMenu());
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().last()->data().toString(), QStringLiteral("imagem_remover"));
    }

    void pictureMenuIsForAdministratorsOnly() {
        auto screen = signedInScreen(QStringLiteral("beatriz.fonseca@grupodornell.com.br"));
        QVERIFY(screen);
        QVERIFY(!screen->header()->button(AssistantHeader::Action::AdminMenu)->isVisible());
        QCOMPARE(screen->welcome()->greeting()->text(), QStringLiteral("Olá, Beatriz."));
    }

    // A recognised document: the offer's "Preparar documento" runs the
    // proposal and then opens the dialog.
    void offerPreparesAndOpensTheDialog() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        QTRY_VERIFY(env->services().quendraDocsController().state().disponivel);
        ask(*screen, QStringLiteral("Gere o POP do projeto Aurora"));
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraCartaoDeOferta>(*screen), 8000);
        QuendraTextButton* prepare = buttonLabelled(lastView<QuendraCartaoDeOferta>(*screen),
                                                    QStringLiteral("Preparar documento"));
        QVERIFY(prepare);
        prepare->click();
        // Preparing the proposal asks the server first, so the dialog comes some time after the
        // click.
        QTRY_COMPARE_WITH_TIMEOUT(*dialogs, 1, 8000);
        // The dialog opens once the proposal has ended, whatever its outcome.
        QVERIFY(chatState().ofertas.isEmpty());
        QVERIFY(!env->services().quendraDocsController().state().propondo);
        QVERIFY(env->services().quendraDocsController().state().passo != PassoDoDocumento::espera);
    }

    // A failed download shows the failure's sentence under the conversation;
    // "Nova conversa" clears it and closes the sources panel.
    void downloadFailureAndNewConversation() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        lastAnswer(*screen)->sourcesButton()->click();
        // No document was made in this test, so there is nothing to download and the failure path
        // runs without any script.
        runTask(screen->baixarDocumento());
        screen->list()->layoutNow();
        QVERIFY(screen->downloadError());
        QVERIFY(!screen->downloadError()->text().isEmpty());
        QVERIFY(screen->sourcesPanel()->isVisible());
        screen->header()->button(AssistantHeader::Action::NewChat)->click();
        QVERIFY(!screen->sourcesPanel()->isVisible());
        QVERIFY(screen->welcome()->isVisible());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        // The list is on show again with a new answer, which proves that the message was cleared
        // and not merely hidden together with the old conversation.
        QVERIFY(!screen->downloadError());
    }

    // Closing the screen stops nothing: the answer lands in the controller
    // and shows when the screen is opened again.
    // A screen opened on a conversation it has not loaded shows it on its
    // way, never an empty one's welcome, until the history is in; a
    // conversation that turns out empty gets the welcome then.
    void openedOnAConversationShowsItComing_data() {
        QTest::addColumn<int>("messages");
        QTest::newRow("with messages") << 2;
        QTest::newRow("empty") << 0;
    }
    void openedOnAConversationShowsItComing() {
        QFETCH(int, messages);
        DevAssistantChat seeded{QStringLiteral("chat_1"), QStringLiteral("Calibração dos instrumentos"), {}};
        if (messages > 0)
            seeded.history = {{QStringLiteral("user"), kQuestion}, {QStringLiteral("bot"), QStringLiteral("A cada **12 meses**.")}};
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")] = {seeded};
        QVERIFY(env->signIn());
        QTRY_VERIFY(env->services().quendraRepository().sessaoAberta());
        // The case depends on the controller not having this conversation yet; if it did, there
        // would be nothing on its way.
        QVERIFY(chatState().chatId != QStringLiteral("chat_1"));

        // Built directly and not through openScreen(), which waits for the window and so lets the
        // history arrive. The two checks that follow run before any event is handled, when the
        // request cannot have been answered yet. isVisibleTo() is used because the window is not
        // shown at that point.
        QuendraScreen screen(quendraScreenDeps(env->services(), [] {}), QStringLiteral("chat_1"));
        QVERIFY(!screen.welcome());
        QVERIFY(screen.historySpinner()->isVisibleTo(&screen));
        screen.resize(1180, 820);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        if (messages > 0) {
            QTRY_VERIFY(screen.list()->isVisible() && chatState().itens().size() == messages);
            QVERIFY(!screen.welcome());
        } else {
            QTRY_VERIFY(screen.welcome() && screen.welcome()->isVisible());
            QVERIFY(!screen.historySpinner()->isVisible());
        }
    }

    // A screen opened on a conversation with messages builds no welcome
    // block; it comes when a conversation is empty (a new one, or after a
    // theme change rebuilt the screen) and goes when messages come.
    void welcomeOnlyForAnEmptyConversation() {
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")] = {DevAssistantChat{
            QStringLiteral("chat_1"),
            QStringLiteral("Calibração dos instrumentos"),
            {{QStringLiteral("user"), kQuestion}, {QStringLiteral("bot"), QStringLiteral("A cada **12 meses**.")}}}};
        QVERIFY(env->signIn());
        QuendraRepository& repo = env->services().quendraRepository();
        QTRY_VERIFY(repo.sessaoAberta());
        // Loads the conversation before there is a screen, so the screen meets messages from its
        // first moment.
        runTask(chat().iniciar(SignedInFixture::kAdmin, QStringLiteral("chat_1")));
        QCOMPARE(chatState().itens().size(), 2);

        auto screen = openScreen(QStringLiteral("chat_1"));
        QVERIFY(screen);
        QVERIFY(screen->list()->isVisible());
        QVERIFY(!screen->welcome());
        QTRY_VERIFY(!chatState().carregandoHistorico && chatState().chatId == QStringLiteral("chat_1"));
        QTRY_VERIFY(screen->list()->isVisible());
        QVERIFY(!screen->welcome());

        screen->novaConversa();
        QVERIFY(screen->welcome());
        QVERIFY(screen->welcome()->isVisible());
        QVERIFY(!screen->list()->isVisible());
        QCOMPARE(screen->welcome()->greeting()->text(), QStringLiteral("Olá, Carolina."));
        QVERIFY(!screen->welcome()->suggestions().isEmpty());
        // Between the spinner and the list, filling the conversation.
        QTRY_VERIFY(screen->welcome()->height() > screen->height() / 2);

        // Kept to compare addresses. After the theme change the block it points to may be gone, so
        // it is never followed, just compared.
        QuendraWelcome* first = screen->welcome();
        ask(*screen, kQuestion);
        QTRY_VERIFY(screen->list()->isVisible());
        QVERIFY(!screen->welcome()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);

        screen->novaConversa();
        // A second empty conversation shows the same block again, because hiding it for the
        // messages did not destroy it.
        QCOMPARE(screen->welcome(), first);
        QVERIFY(screen->welcome()->isVisible());

        useTheme(Brightness::Dark);
        // The theme change rebuilds the screen's parts, so a new block is expected; the null check
        // covers the moment in between.
        QTRY_VERIFY(screen->welcome() && screen->welcome() != first);
        QVERIFY(screen->welcome()->isVisible());
        QVERIFY(!screen->list()->isVisible());
        screen->welcome()->suggestions().first()->click();
        QTRY_VERIFY(screen->list()->isVisible());
        QVERIFY(!screen->welcome()->isVisible());
    }

    void lateAnswerAfterClosingTheScreen() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        env->server().script("POST", kChatPath, delayed(800ms));
        ask(*screen, kQuestion);
        QTRY_VERIFY(!chatState().consultas.isEmpty());
        // Destroys the screen while the question is still held. The controller belongs to the
        // services, so the question carries on without a screen.
        screen.reset();
        QTRY_VERIFY_WITH_TIMEOUT(chatState().consultas.isEmpty(), 8000);
        // The question and its answer, stored although no screen was there to show them.
        QCOMPARE(chatState().itens().size(), 2);
        auto again = openScreen();
        QVERIFY(again);
        QTRY_VERIFY(lastAnswer(*again));
    }

    // The assistant's session needs a sign-in and the Microsoft tokens a
    // renewal, which outlasts the screen or the sign-in: no dialog follows.
    void noDialogOnceTheLoginIsNoLongerWanted_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("screen closed") << false;
        QTest::newRow("signed out") << true;
    }
    void noDialogOnceTheLoginIsNoLongerWanted() {
        QFETCH(bool, signOut);
        auto screen = signedInScreen();
        QVERIFY(screen);
        MsalService& msal = env->services().msalService();
        // The identity stand-in listens on the build's fixed port.
        DevServer identity;
        // A result of 0 means that the port could not be taken. Another program may be using it,
        // which says nothing about the screen, so the test is skipped and not failed.
        if (identity.listenTls(QUrl(msal.settings().identityBase).port()) == 0)
            QSKIP("the identity platform's fixed port is in use");
        // As the stand-in logs it: without the empty tenant's segment.
        const QString tokenPath =
            u"/"_qs + msal.settings().tokenEndpoint().path().split(u'/', Qt::SkipEmptyParts).join(u'/');
        DevScript refused{400};
        // The refusal comes 300 ms late, which leaves time to sign out or close the screen while
        // the renewal is still waiting.
        refused.delay = 300ms;
        refused.times = 1;
        identity.script("POST", tokenPath, refused);
        env->fakes().secureStore->values.insert(MsalService::refreshTokenKey, u"ms-rt-velho"_qs);
        // Moves the fake clock one second past the sign-in's lifetime, in milliseconds, so the
        // token has expired. Together with the forgotten session below, the next question has to
        // go through a renewal before it can be sent.
        env->fakes().clock->advance((AuthController::kTokenLifetimeSeconds + 1) * 1000LL);
        runTask(env->services().quendraRepository().forgetSession());
        const int dialogs = env->dialogsOpened();

        ask(*screen, kQuestion);
        QTRY_COMPARE(identity.requestsTo(tokenPath).size(), 1);
        if (signOut)
            runTask(env->auth().signOut());
        else
            screen.reset();
        // The refusal takes 300 ms, so about half a second remains in which an unwanted dialog
        // would open and be counted.
        QTest::qWait(800);
        QCOMPARE(env->dialogsOpened(), dialogs);
        QVERIFY(env->server().requestsTo(kChatPath).isEmpty());
    }

    // Signing out gives the question up: its late answer is shown nowhere.
    void lateAnswerAfterSigningOut() {
        auto screen = signedInScreen();
        QVERIFY(screen);
        env->server().script("POST", kChatPath, delayed(800ms));
        ask(*screen, kQuestion);
        QTRY_VERIFY(!chatState().consultas.isEmpty());
        runTask(env->auth().signOut());
        // Longer than the 800 ms delay, so the late answer has had its chance to arrive before the
        // state is checked.
        QTest::qWait(1200);
        QVERIFY(chatState().itens().isEmpty());
        QVERIFY(!lastAnswer(*screen));
        QVERIFY(screen->header()->busyText().isEmpty());
    }

    // Scrolled through a long conversation, the screen keeps only the
    // answers near what shows; one it left is built again from the
    // conversation on the way back.
    void farAnswersAreGivenBackAndBuiltAgain() {
        const QString chatId = QStringLiteral("chat_longo");
        DevAssistantChat longChat{chatId, QStringLiteral("Conversa longa"), {}};
        for (int i = 0; i < 60; ++i) {
            longChat.history.append({QStringLiteral("user"), QStringLiteral("Pergunta %1 sobre a calibração").arg(i)});
            longChat.history.append(
                {QStringLiteral("bot"),
                 QStringLiteral("## Resposta %1\n- item um\n- item dois\n\nConsulte o **POP-MAN-012**.").arg(i)});
        }
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")].append(longChat);
        QVERIFY(env->signIn());
        QTRY_VERIFY_WITH_TIMEOUT(env->services().quendraRepository().sessaoAberta(), 5000);
        auto screen = openScreen(chatId);
        QVERIFY(screen);
        // 60 questions with 60 answers make 120 items, far more than the window can show.
        QTRY_VERIFY_WITH_TIMEOUT(chatState().chatId == chatId && chatState().itens().size() == 120, 10000);
        MessageList* list = screen->list();
        QTRY_VERIFY(list->isVisible());
        list->layoutNow();
        const QList<ItemDaConversa> items = chatState().itens();
        const QString firstId = idDoItem(items.first());
        const QString lastId = idDoItem(items.last());
        // The conversation opens at its end: the last answer has a view and the first item has
        // none. The QPointer will tell when that view is destroyed.
        QPointer<QWidget> last = screen->viewForItem(lastId);
        QVERIFY(qobject_cast<QuendraBolha*>(last));
        QVERIFY(!screen->viewForItem(firstId));

        // Moves in steps of 400 pixels and not in one jump, so the list passes through the
        // positions between as a user's scrolling would. The bar stops at its ends by itself, and
        // the way down reads the maximum again on each turn, since it can change while answers are
        // built.
        QScrollBar* bar = list->verticalScrollBar();
        while (bar->value() > 0) bar->setValue(bar->value() - 400);
        QVERIFY(screen->viewForItem(firstId));
        QVERIFY(last.isNull());
        QVERIFY(!screen->viewForItem(lastId));
        // Fewer than half of the 120 items may have a view after the whole way up, so the number
        // built does not grow with the distance scrolled.
        QVERIFY2(list->builtCount() < 60, qPrintable(QString::number(list->builtCount())));

        while (bar->value() < bar->maximum()) bar->setValue(bar->value() + 400);
        auto* again = qobject_cast<QuendraBolha*>(screen->viewForItem(lastId));
        QVERIFY(again);
        // Numbering starts at 0, so 59 is the last of the 60 answers: the new view was filled with
        // the right message.
        QVERIFY(again->texto()->toPlainText().contains(QStringLiteral("Resposta 59")));
        QVERIFY(again->isVisible());
        QVERIFY(!screen->viewForItem(firstId));
    }

    // The welcome, a Markdown answer with its sources, the stages mid-way,
    // an offer, an error card and the history sheet, in both themes.
    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // The pictures are taken one after another on the same screen, so the order matters: each part
    // leaves the state that the next one starts from.
    void screenshots() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        const QString theme = QString::fromLatin1(themeName(brightness));
        env->server().seed().assistants.quendra.chats[QStringLiteral("carolina.menezes")] = {
            DevAssistantChat{QStringLiteral("chat_1"), QStringLiteral("Calibração dos instrumentos"), {}},
            DevAssistantChat{QStringLiteral("chat_2"), QStringLiteral("Recebimento de matéria-prima"), {}}};
        auto screen = signedInScreen();
        QVERIFY(screen);
        QTRY_VERIFY(screen->header()->button(AssistantHeader::Action::GenerateDocument)->isVisible());
        shoot(screen.get(), QStringLiteral("quendra-welcome-%1").arg(theme));

        env->server().script("POST", kChatPath, markdownAnswer());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastAnswer(*screen), 8000);
        lastAnswer(*screen)->sourcesButton()->click();
        QTRY_VERIFY(screen->sourcesPanel()->isVisible());
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("quendra-answer-sources-%1").arg(theme));

        env->server().script("POST", kChatPath, delayed(4000ms));
        ask(*screen, QStringLiteral("Como é o recebimento e a inspeção de matéria-prima?"));
        QTRY_VERIFY(screen->pipeline());
        QTRY_VERIFY_WITH_TIMEOUT(chatState().consultaAtiva() && chatState().consultaAtiva()->decomposta, 5000);
        // Waits a little over a second, so that the running time on the card has moved on from
        // zero. The question's 4 s delay leaves room for this and for the wait before it.
        QTest::qWait(1100);
        screen->list()->scrollToEnd(false);
        shoot(screen.get(), QStringLiteral("quendra-pipeline-%1").arg(theme));
        // Gives the question up instead of waiting for its answer, so the next picture starts with
        // nothing running.
        screen->pipeline()->giveUpButton()->click();
        QTRY_VERIFY(!screen->pipeline());

        screen->novaConversa();
        env->server().script("POST", kChatPath, lostConnection());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraBlocoDeErro>(*screen), 8000);
        // Lifted before the next question, which has to reach the server to become an offer.
        env->server().clearScripts();
        ask(*screen, QStringLiteral("Gere o POP do projeto Aurora"));
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraCartaoDeOferta>(*screen), 8000);
        screen->list()->scrollToEnd(false);
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("quendra-offer-%1").arg(theme));

        screen->novaConversa();
        env->server().script("POST", kChatPath, lostConnection());
        ask(*screen, kQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(lastView<QuendraBlocoDeErro>(*screen), 8000);
        env->server().clearScripts();
        // The composer with an attached image and a warning above it.
        *nextPick = PickedFile{QStringLiteral("painel-de-controle-linha-3.png"), {}, QByteArray(8, 'i')};
        runTask(screen->anexar());
        // The warning is set directly, without a refused file, and its usual 12 s outlast the
        // picture taken below.
        screen->avisar(QStringLiteral("Anexo acima de 5 MB — escolha um arquivo menor."));
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("quendra-error-%1").arg(theme));

        runTask(screen->abrirHistorico());
        QVERIFY(screen->historySheet());
        QTest::qWait(100);
        shoot(screen.get(), QStringLiteral("quendra-history-%1").arg(theme));
    }
};

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// defined in this source file, so its generated code has to be included after it.
QTEST_MAIN(TestQuendraScreen)
#include "tst_quendra_screen.moc"

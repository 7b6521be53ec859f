// The document assistant used end to end in the program as it starts: the
// root view with the home screen and the assistant's screen installed, the
// real service container over the stand-in, real keys and clicks. One walk
// asks, reads the answer with its sources, exports and opens it, and deletes
// the conversation; the other generates a document through the dialog.
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/views/home_sidebar.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/views/welcome.h"
#include "features/quendra/views/bubble.h"
#include "features/quendra/views/step.h"
#include "features/quendra/views/quendra_documentos_modal.h"
#include "features/quendra/views/sources_panel.h"
#include "features/quendra/views/history.h"
#include "features/quendra/views/processing_card.h"
#include "features/quendra/screen/quendra_screen.h"
#include "features/quendra/views/view_parts.h"
#include "platform/open_file.h"
#include "support/signed_in_fixture.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/composer_field.h"
#include "widgets/message_list.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Holds accented letters, which is why type() sends its own key events. The first walk expects its
// answer to name one procedure and to list two sources.
const QString kQuestion = QStringLiteral("Qual a frequência de calibração e onde registrar?");

// Delays a single answer; later requests to the same path are served as usual. The delay keeps a
// passing state, such as a waiting step, on show long enough to be checked.
DevScript held(std::chrono::milliseconds delay) {
    DevScript s;
    s.delay = delay;
    s.times = 1;
    return s;
}

// A visible button of ours with that label under `root`.
QuendraTextButton* button(const QWidget* root, const QString& label) {
    // A hidden button with the same label is passed over, so callers can also poll this to wait
    // until a label comes on show. Null if there is none.
    for (QuendraTextButton* b : root->findChildren<QuendraTextButton*>())
        if (b->rotulo() == label && b->isVisible()) return b;
    return nullptr;
}

// A null or hidden target is recorded as a failure and the helper returns before the click, so no
// event goes to a widget the user could not reach.
void click(QWidget* target) {
    QVERIFY(target);
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// One key event per character: accents too, as a keyboard layout sends them.
void type(QWidget* field, const QString& text) {
    // The key code stays unknown and the character travels as the event's text, which is what a
    // text field inserts.
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

// The tests share one way in, openTheAssistantFromHome(), and then drive the screen by clicks and
// keys. What they check comes from three places: the widgets, the chat controller's state, and the
// requests the dev server has recorded.
class TestJourneyQuendra : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QTemporaryDir> downloads;
    std::unique_ptr<QMainWindow> window;
    // Paths handed to the program opener that init() puts in place of the real one, in order of
    // the calls.
    QStringList opened;

    QuendraChatController& chat() { return env->services().quendraChatController(); }
    QuendraScreen* screen() const { return window->findChild<QuendraScreen*>(); }
    // A closed dialog may still exist as a child of the window, so being found is not enough: it
    // counts only while it is open.
    QuendraDocumentosModal* dialog() const {
        auto* d = window->findChild<QuendraDocumentosModal*>();
        return d && d->isOpen() ? d : nullptr;
    }
    // The dialog shows that step.
    bool showing(PassoDoDocumento passo) const {
        // The current step is tested for null first. Otherwise a dialog without a current step
        // would match a step not built yet, as both pointers would be null.
        QuendraDocumentosModal* d = dialog();
        return d && d->etapa() && d->etapa() == d->etapa(passo) && d->etapa()->isVisible();
    }

    // The program's root view past its silent start, signed in through the
    // Microsoft dialog (whose tokens the assistant's session takes), on the
    // home screen; then the assistant's card clicked, and its screen up with
    // the session open.
    bool openTheAssistantFromHome() {
        // Reports failure through its result because QVERIFY returns without a value and cannot be
        // used in a function returning bool. Callers wrap the call in QVERIFY and stop there.
        window = std::make_unique<QMainWindow>();
        auto* root = new TessuroApp(env->services());
        installHubScreen(root->router(), env->services());
        installQuendraScreen(root->router(), env->services());
        window->setCentralWidget(root);
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Keyboard focus is given only inside an active window, and the tests check which widget
        // has it.
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        // Not loading is also true before the start has begun its work, so the token check must
        // have reached the server too. Signing in earlier would run into that silent start.
        const auto started = [&] {
            return !env->auth().state().loading &&
                   !env->server().requestsTo(QStringLiteral("/api/auth/validate-token")).isEmpty();
        };
        if (!QTest::qWaitFor(started, 5000) || !env->signIn()) return false;
        AgentCard* card = nullptr;
        const auto cardShown = [&] {
            for (AgentCard* c : window->findChildren<AgentCard*>())
                if (c->agent().id == QLatin1String("quendra") && c->isVisible()) card = c;
            return card != nullptr;
        };
        if (!QTest::qWaitFor(cardShown, 8000)) return false;
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        // The screen being visible is not enough to ask a question: the session must be open, a
        // conversation id given and its history loaded. The 8 seconds cover all of these together.
        return QTest::qWaitFor(
            [&] {
                return screen() && screen()->isVisible() && env->services().quendraRepository().sessaoAberta() &&
                       !chat().state().chatId.isEmpty() && !chat().state().carregandoHistorico;
            },
            8000);
    }

private Q_SLOTS:
    void init() {
        // The poll is faster than the dev server's job, 40 ms against the 60 ms a step set below,
        // so a job is asked about while it is still running.
        env = std::make_unique<SignedInFixture>(QHash<QString, QString>{{"QUENDRA_JOB_POLL_MS", "40"}});
        QVERIFY(env->ready());
        env->server().seed().assistants.documentos.jobStepTime = 60ms;
        downloads = std::make_unique<QTemporaryDir>();
        // Exports land in a temporary folder that is removed after the test, not in the user's own
        // downloads.
        env->fakes().knownFolders->downloadsDir = downloads->path();
        opened.clear();
        // The opener is shared by the whole process. This one starts no program: it notes the path
        // and reports success.
        setAssociatedProgramOpener([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void cleanup() {
        // Taken out first, because the lambda refers to this object and its list. The download
        // folder goes last, after the window and the services that may still write to it.
        setAssociatedProgramOpener({});
        window.reset();
        env.reset();
        downloads.reset();
    }

    void askExportOpenAndDelete() {
        QVERIFY(openTheAssistantFromHome());
        QuendraScreen* s = screen();
        QTRY_VERIFY(s->welcome()->isVisible());

        // Ask: the stages while the answer is on its way.
        env->server().script("POST", QStringLiteral("/quendra/api/chat"), held(600ms));
        // The field's pointer is kept for the whole walk, as the same field is disabled during the
        // answer and handed back afterwards.
        ComposerField* field = s->composer()->field();
        click(field);
        type(field, kQuestion);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(s->pipeline());
        QCOMPARE(s->pipeline()->stageRows().size(), 4);
        // While the field waits the focus stays in the composer, on nothing
        // the keyboard could press.
        QVERIFY(!field->isEnabled());
        QCOMPARE(QApplication::focusWidget(), s->composer());
        // The last digit is left open: the text matches from 00:00 to 00:09, so a slow machine has
        // ten seconds before this fails.
        QVERIFY(s->header()->busyText().startsWith(QStringLiteral("PROCESSANDO 00:0")));

        // The answer with its sources.
        QTRY_VERIFY_WITH_TIMEOUT(!s->pipeline() && chat().state().consultas.isEmpty(), 8000);
        // The field is the user's again, focused, for the next question.
        QTRY_VERIFY(field->isEnabled());
        QVERIFY(field->hasFocus());
        // Lays the list out at once, so that the new reply has its view and its buttons are at
        // their final place when they are clicked.
        s->list()->layoutNow();
        // Copied out of the state, which changes with later events. std::get throws if the last
        // item of the conversation is of another kind than a message.
        const MensagemQuendra reply = std::get<MensagemQuendra>(chat().state().itens().constLast());
        QVERIFY(reply.texto.contains(QStringLiteral("POP-MAN-012")));
        auto* answer = qobject_cast<QuendraBolha*>(s->viewForItem(reply.id));
        QVERIFY(answer);
        // The count on the button and the entries of the panel it opens must agree: 2 in both.
        QCOMPARE(answer->sourcesButton()->rotulo(), QStringLiteral("2 fontes"));
        click(answer->sourcesButton());
        QTRY_VERIFY(s->sourcesPanel() && s->sourcesPanel()->isVisible());
        QCOMPARE(s->sourcesPanel()->entries().size(), 2);
        QCOMPARE(s->sourcesPanel()->entries()[0]->arquivo()->text(), QStringLiteral("POP-MAN-012 Calibração.pdf"));

        // Export as .docx, then open the saved file.
        click(answer->exportButton());
        QTRY_VERIFY_WITH_TIMEOUT(answer->arquivo()->isVisible(), 5000);
        const QString saved = answer->arquivo()->caminho();
        // Both sides go through QFileInfo, so a different spelling of the same folder, such as its
        // separators, does not fail the comparison.
        QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(downloads->path()).absoluteFilePath());
        QVERIFY(QFileInfo(saved).size() > 0);
        click(answer->arquivo()->openButton());
        // Comparing the whole list also proves that the file was opened once, not twice.
        QCOMPARE(opened, QStringList{QFileInfo(saved).absoluteFilePath()});

        // The history sheet, and the conversation deleted from it.
        const QString conversa = chat().state().chatId;
        click(s->header()->button(AssistantHeader::Action::History));
        QTRY_VERIFY(s->historySheet() && s->historySheet()->isVisible());
        QTRY_VERIFY(s->historySheet()->linha(conversa));
        click(s->historySheet()->linha(conversa)->deleteButton());
        QuendraConfirmation* confirm = nullptr;
        // The search is part of the condition, so it runs again at each try until the confirmation
        // has been created and shown.
        QTRY_VERIFY((confirm = window->findChild<QuendraConfirmation*>()) && confirm->isVisible());
        QCOMPARE(confirm->pergunta()->text(), QStringLiteral("Apagar esta conversa?"));
        click(confirm->deleteButton());
        // The deletion is followed through its layers: the request with the user and the
        // conversation in its path, then the controller's list, then the row of the open sheet.
        // Last, the chat itself must have left the deleted conversation.
        QTRY_VERIFY(!env->server().requestsTo(QStringLiteral("/quendra/api/chat/carolina.menezes/") + conversa).isEmpty());
        QTRY_VERIFY(std::none_of(chat().state().conversas.cbegin(), chat().state().conversas.cend(),
                                 [&](const ChatSummary& c) { return c.id == conversa; }));
        QTRY_VERIFY(!s->historySheet()->linha(conversa));
        QVERIFY(chat().state().chatId != conversa);
    }

    // A question asked, then home and "Sair" while its breaking into
    // sub-questions is out: once that answers, the question itself never
    // goes to the assistant for the person leaving.
    void aQuestionAcrossTheSignOutGoesNoFurther() {
        QVERIFY(openTheAssistantFromHome());
        QuendraScreen* s = screen();
        QTRY_VERIFY(s->welcome()->isVisible());
        const QString decompose = QStringLiteral("/quendra/api/decompose");
        const QString logout = QStringLiteral("/api/auth/logout");
        // A minute is longer than the test waits for anything, so neither answer comes by itself.
        // answerDelayedNow() releases them later in the order the test needs: the sub-questions
        // first, the sign-out after.
        env->server().script("POST", decompose, held(1min));
        env->server().script("POST", logout, held(1min));
        bool decomposed = false;
        // Context of the connection. Declared after decomposed, it is destroyed before it, so the
        // lambda can never write to a flag that is gone.
        QObject watching;
        connect(&env->server(), &DevServer::requestAnswered, &watching,
                [&](const QString&, const QString& path, int) { decomposed = decomposed || path == decompose; });
        ComposerField* field = s->composer()->field();
        click(field);
        type(field, kQuestion);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(env->server().requestsTo(decompose).size(), 1);

        window->findChild<TessuroApp*>()->router().go(QStringLiteral("/hub"));
        HubScreen* hub = nullptr;
        QTRY_VERIFY((hub = window->findChild<HubScreen*>()) && hub->sidebar() && hub->sidebar()->isVisible());
        QToolButton* signOut = hub->sidebar()->userCard()->signOutButton();
        QTRY_VERIFY(signOut->isVisible());
        // Marks where the record stands before the click, so that the loop below looks only at
        // requests sent from the sign-out on.
        const qsizetype from = env->server().requests().size();
        click(signOut);
        QTRY_VERIFY(!env->server().requestsTo(logout).isEmpty());
        env->server().answerDelayedNow(decompose);
        QTRY_VERIFY(decomposed);
        // Time for the question to go out if the answer to the sub-questions were still allowed to
        // start it. An absence cannot be waited for, only given a chance to fail.
        QTest::qWait(200);
        // The user is still there, so the question was held back by the sign-out under way and not
        // merely by a missing user.
        QVERIFY(env->auth().state().user);  // still signing out
        QStringList asked;
        const QList<DevRequest>& all = env->server().requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].path == u"/quendra/api/chat") asked << all[i].path;
        QCOMPARE(asked, QStringList());

        env->server().answerDelayedNow(logout);
        QTRY_VERIFY(!env->auth().state().user);
        QCOMPARE(env->auth().state().error, std::nullopt);
        // Looks at the whole record this time, including what came before the sign-out click and
        // after the logout was answered.
        QVERIFY(env->server().requestsTo(QStringLiteral("/quendra/api/chat")).isEmpty());
    }

    void generateADocument() {
        QVERIFY(openTheAssistantFromHome());
        QuendraScreen* s = screen();
        QTRY_VERIFY(s->header()->button(AssistantHeader::Action::GenerateDocument)->isVisible());
        click(s->header()->button(AssistantHeader::Action::GenerateDocument));
        QTRY_VERIFY(showing(PassoDoDocumento::catalogo));
        QuendraDocumentosModal* d = dialog();
        QCOMPARE(d->subtitulo()->text(), QStringLiteral("Escolha o tipo"));

        // The type, then the seed.
        QAbstractButton* firstType = nullptr;
        // The text buttons of the step are left out, which leaves the document types; the first
        // visible one is taken. The title checked after the click depends on that type staying
        // first.
        for (QAbstractButton* b : d->etapa()->findChildren<QAbstractButton*>())
            if (b->isVisible() && !qobject_cast<QuendraTextButton*>(b) && !firstType) firstType = b;
        click(firstType);
        QTRY_VERIFY(showing(PassoDoDocumento::semente));
        QCOMPARE(d->subtitulo()->text(), QStringLiteral("Procedimento Operacional Padrão"));
        QLineEdit* seed = d->estado().semente;
        QTRY_VERIFY(seed->hasFocus());
        type(seed, QStringLiteral("Creme hidratante 200 g"));
        // Without the 300 ms the proposal could arrive before the waiting step is ever seen.
        env->server().script("POST", QStringLiteral("/quendra/api/documentos/propor"), held(300ms));
        QTest::keyClick(seed, Qt::Key_Return);
        QTRY_VERIFY(showing(PassoDoDocumento::espera));

        // The proposal's form: "Gerar documento" waits for every confirmation.
        QTRY_VERIFY_WITH_TIMEOUT(showing(PassoDoDocumento::formulario), 5000);
        // The seed typed before must come back as the product in the proposal's form.
        QCOMPARE(d->estado().controladores.value(QStringLiteral("produto"))->text(), QStringLiteral("Creme hidratante 200 g"));
        QuendraTextButton* gerar = button(d->rodape(), QStringLiteral("Gerar documento"));
        QVERIFY(gerar);
        QVERIFY(!gerar->isEnabled());
        QList<QCheckBox*> checks;
        // Leaves out boxes hidden within the dialog, while those merely scrolled out of sight
        // still count.
        for (QCheckBox* box : d->findChildren<QCheckBox*>())
            if (box->isVisibleTo(d)) checks << box;
        QCOMPARE(checks.size(), 2);
        for (QCheckBox* box : checks) {
            // The form may be longer than its scroll area, and a click needs the box in view. With
            // 2 boxes the button is found disabled at 0 and at 1 ticks, and must be enabled after
            // the second.
            d->corpo()->ensureWidgetVisible(box);
            QVERIFY(!gerar->isEnabled());
            click(box);
        }
        QTRY_VERIFY(gerar->isEnabled());
        click(gerar);

        // The job runs section by section, then the outcome and its download.
        QTRY_VERIFY(showing(PassoDoDocumento::progresso));
        QTRY_VERIFY_WITH_TIMEOUT(showing(PassoDoDocumento::desfecho), 5000);
        QTRY_VERIFY(button(d->rodape(), QStringLiteral("Baixar .docx")));
        click(button(d->rodape(), QStringLiteral("Baixar .docx")));
        // Empty until the download has been written, so the value may be read only after this
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(d->estado().arquivoSalvo, 5000);
        const QString saved = *d->estado().arquivoSalvo;
        QCOMPARE(QFileInfo(saved).fileName(), QStringLiteral("POP-017 Procedimento Operacional Padrão.docx"));
        QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(downloads->path()).absoluteFilePath());
        auto* chip = d->findChild<QuendraArquivoSalvo*>();
        QTRY_VERIFY(chip && chip->isVisible());
        click(chip->openButton());
        QCOMPARE(opened, QStringList{QFileInfo(saved).absoluteFilePath()});

        // Closed, the conversation keeps the finished job's card.
        click(d->closeButton());
        // dialog() is null as soon as the dialog is closed, whether or not the object has been
        // deleted yet.
        QTRY_VERIFY(!dialog());
        QTRY_VERIFY(s->resumeCard() && s->resumeCard()->isVisible());
    }
};

QTEST_MAIN(TestJourneyQuendra)
#include "tst_journey_quendra.moc"

// The chat screen over a real conversation against the stand-in: which
// controls it offers and when, what the user's keys and clicks do, the tool
// cards and their approval, the history sheet, attachments, the photo menu,
// and closing the screen while a request is on its way.
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "features/agent_chat/screen/chat_voice_link.h"
#include "features/agent_chat/views/chat_intro.h"
#include "features/agent_chat/views/code_block.h"
#include "features/agent_chat/views/history_sheet.h"
#include "features/agent_chat/views/message_bubble.h"
#include "features/agent_chat/views/tool_card.h"
#include "features/agent_chat/views/typing_indicator.h"
#include "features/agents/agent_photos_notifier.h"
#include "features/conversations/local_chat_store.h"
#include "features/voice/stt_realtime_client.h"
#include "platform/app_error.h"
#include "support/animation_scale.h"
#include "support/async_test.h"
#include "support/audio_fakes.h"
#include "support/long_reply.h"
#include "support/signed_in_fixture.h"
#include "support/sqlite_file.h"
#include "widgets/assistant_composer.h"
#include "widgets/assistant_header.h"
#include "widgets/composer_field.h"
#include "widgets/message_list.h"
#include "widgets/paint_test_helpers.h"

#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real AgentScreen under Qt Test, with its services talking to an in-process server that
// can be scripted and that records requests. A test signs in, opens the screen through
// openScreen() and acts on it with key presses, clicks or direct calls. It then reads the outcome
// from the conversation state, from the views the message list built, or from the recorded
// requests. The order matters: sign in first, then open, then wait for the expected messages
// before typing, because replies come through the event loop. File dialogs are replaced by a
// picker that reads shared values a test can set after the screen is open. The declaration here
// lets the theme value travel through test data columns.
Q_DECLARE_METATYPE(Brightness)

using namespace painttest;
using namespace std::chrono_literals;

namespace {

// The account for the rows that expect neither the administrator menu nor voice;
// SignedInFixture::kAdmin is the counterpart that gets both where the assistant offers them.
const QString kPlain = QStringLiteral("beatriz.fonseca@grupodornell.com.br");

// Takes the file by value, so the coroutine keeps its own copy and a later change to the test's
// nextPick does not reach an answer already given.
QCoro::Task<std::optional<PickedFile>> answerWith(std::optional<PickedFile> file) { co_return file; }

// The exception is thrown inside a coroutine, so the task stores it and whoever awaits the task
// receives it. That is how a dialog that fails reaches the screen's own error handling.
QCoro::Task<std::optional<PickedFile>> failWith(QString text) {
    throw AppError(text);
    // Not reached, but it is what makes this function a coroutine. Without it the exception would
    // leave at the call itself, before there is a task to await.
    co_return std::nullopt;
}

}  // namespace

// The screens use services that belong to env, so no screen may outlive it. Each test keeps its
// screen in a local variable, which is gone by the time cleanup() drops the fixture.
class TestAgentScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // What the fake picker answers. It is shared with the picker inside the screen, which reads it
    // when it is called, so a test may fill it after opening the screen. It holds no file until
    // then.
    std::shared_ptr<std::optional<PickedFile>> nextPick;
    // The extensions of the latest pick. Since it starts empty, a non-empty list also tells a test
    // that the picker has been called.
    std::shared_ptr<QStringList> askedExtensions;
    // A non-empty text makes the picker fail with it, whatever nextPick holds.
    std::shared_ptr<QString> pickFailure;
    // Counts the calls of the screen's back callback; init() sets it to zero, so a test can
    // compare with an exact number.
    int backs = 0;
    // Belongs to the test object and not to the fixture, so it outlives each screen whose voice
    // driver works with it. It is not renewed between tests.
    FakeAudioDevices audio;

    // Starts from the dependencies the application itself uses and replaces only the voice link
    // and the file picker. The caller owns the screen and must check for null, which means that
    // the window did not appear in time.
    std::unique_ptr<AgentScreen> openScreen(const QString& agentId, const std::optional<QString>& chat = {}) {
        AgentScreenDeps deps = agentScreenDeps(env->services(), [this] { ++backs; });
        // The container over fakes has no audio devices: the voice driver gets fake ones.
        deps.voice = [this](const QString& agentId, ChatComposerAccess composer) {
            // The token function below keeps this reference, so the services must live as long as
            // the voice link. The token is asked for at each call and not copied when the screen
            // opens.
            Services& s = env->services();
            ChatVoiceDeps voice{s.authController(), audio, s.ttsRepository(), s.speech(), s.voiceSettings(),
                                s.newSttRealtimeClient(), [&s]() -> QCoro::Task<std::optional<QString>> {
                                    co_return s.apiClient().sessionToken();
                                }};
            return linkChatVoice(std::move(voice), agentId, std::move(composer));
        };
        // Copies the three shared pointers, not their contents, so the values are read at the
        // moment of the click. The parent widget is ignored and no dialog opens.
        deps.pickFile = [next = nextPick, asked = askedExtensions, failure = pickFailure](QWidget*, QStringList ext) {
            *asked = ext;
            // The failure is looked at first, so a test of it need not prepare a file.
            if (!failure->isEmpty()) return failWith(*failure);
            return answerWith(*next);
        };
        auto screen = std::make_unique<AgentScreen>(std::move(deps), agentId, chat);
        screen->resize(1100, 760);
        screen->show();
        screen->activateWindow();
        // Focus, painting and screen grabs need a window that is really shown. The failure is
        // returned as null because QVERIFY leaves with a plain return, which does not compile in a
        // function that has a result.
        if (!QTest::qWaitForWindowExposed(screen.get())) return nullptr;
        return screen;
    }

    // Walks back from the newest entry and skips tool entries, so a card after the last message
    // does not hide it. ensureView() makes the view if the list has none for that key yet. The
    // list keeps the bubble; it is null when the view is of another type or there is no message.
    static MessageBubble* lastBubble(AgentScreen& screen) {
        const auto& entries = screen.conversation().state().entries;
        for (auto it = entries.crbegin(); it != entries.crend(); ++it)
            if (it->message()) return qobject_cast<MessageBubble*>(screen.messageList()->ensureView(it->key));
        return nullptr;
    }
    // The index counts tool entries only, from zero. With the entries user, tool, bot, tool, index
    // 1 passes the first tool (seen goes from 0 to 1) and returns the card of the fourth entry.
    // With too few tools the result is null.
    static ToolCard* cardAt(AgentScreen& screen, int toolIndex) {
        int seen = 0;
        for (const ConversationEntry& e : screen.conversation().state().entries) {
            if (!e.tool()) continue;
            if (seen++ == toolIndex) {
                screen.messageList()->layoutNow();
                return qobject_cast<ToolCard*>(screen.messageList()->ensureView(e.key));
            }
        }
        return nullptr;
    }
    // Tests check this count before they use toolAt(), whose result is null for an index that is
    // not there yet.
    static int toolCount(const AgentScreen& screen) {
        int n = 0;
        for (const ConversationEntry& e : screen.conversation().state().entries) n += e.tool() ? 1 : 0;
        return n;
    }
    // Points into the conversation's own entries, so it holds only until they change. Ask again at
    // each check, as the tests do, and do not keep the pointer across a wait.
    static const ToolEntry* toolAt(const AgentScreen& screen, int toolIndex) {
        int seen = 0;
        for (const ConversationEntry& e : screen.conversation().state().entries)
            if (e.tool() && seen++ == toolIndex) return e.tool();
        return nullptr;
    }
    // Finds the oldest message of the role, where lastBubble() finds the newest of either role.
    static MessageBubble* bubbleOf(AgentScreen& screen, ChatRole role) {
        for (const ConversationEntry& e : screen.conversation().state().entries) {
            if (!e.message() || e.message()->message.role != role) continue;
            screen.messageList()->layoutNow();
            return qobject_cast<MessageBubble*>(screen.messageList()->ensureView(e.key));
        }
        return nullptr;
    }
    // Pixels of `widget`'s box, as the screen shows it, within `reach` of `color`.
    static int inkOf(AgentScreen& screen, QWidget* widget, const QColor& color, int reach = 40) {
        // Grabs the whole screen and not the widget alone, so that what lies behind or over the
        // widget counts as the user sees it.
        const QImage shot = screen.grab().toImage();
        // The widget's box in the screen's coordinates is used directly as pixel positions in the
        // image, which counts on a device pixel ratio of 1.
        const QRect box(widget->mapTo(&screen, QPoint()), widget->size());
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The three channel differences are added up and compared with reach, and the
                // comparison adds 0 or 1 to the count. Against white with a reach of 30, the
                // colour (245, 245, 245) differs by 30 and counts, while (244, 244, 244) differs
                // by 33 and does not.
                n += qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) <= reach;
            }
        return n;
    }

    // Zarvo's screen signed in, at the screenshots' size in the theme, its greeting shown; null when that fails.
    std::unique_ptr<AgentScreen> openForShots(Brightness brightness) {
        // The theme is set before the screen exists, so the screen is built in it from the start
        // and not redrawn by a theme change.
        useTheme(brightness);
        if (!env->signIn()) return nullptr;
        auto screen = openScreen(QStringLiteral("zarvo"));
        if (!screen) return nullptr;
        screen->resize(1100, 900);
        // One message is the greeting alone. As in openScreen(), the wait answers with null and
        // not with a test macro, because this function returns a value.
        if (!QTest::qWaitFor([&] { return screen->conversation().state().msgCount() == 1; })) return nullptr;
        return screen;
    }
    // Goes through real key events, so the field handles them as it would a user's typing. Nothing
    // is sent: the caller presses Return itself when it wants that.
    void type(AgentScreen& screen, const QString& text) {
        ComposerField* field = screen.composer()->field();
        field->setFocus();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row starts
    // with its own server, sign-in state and picker. The shared values must exist before
    // openScreen() copies the pointers to them.
    void init() {
        // The theme is set outside any screen and would stay after a dark row, also after one that
        // stopped half way at a failed check.
        useTheme(Brightness::Light);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        nextPick = std::make_shared<std::optional<PickedFile>>();
        askedExtensions = std::make_shared<QStringList>();
        pickFailure = std::make_shared<QString>();
        backs = 0;
    }
    void cleanup() { env.reset(); }

    // The columns follow different things: attach and agentic depend on the assistant alone,
    // adminMenu on the account alone, and voiceSettings needs both the HR assistant and the
    // administrator.
    void controlsFollowAssistantAndUser_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("attach");
        QTest::addColumn<bool>("agentic");
        QTest::addColumn<bool>("adminMenu");
        QTest::addColumn<bool>("voiceSettings");
        QTest::newRow("IT assistant, administrator") << "zarvo" << SignedInFixture::kAdmin << true << true << true << false;
        QTest::newRow("IT assistant, user") << "zarvo" << kPlain << true << true << false << false;
        QTest::newRow("HR assistant, voice") << "tuli-v2" << SignedInFixture::kAdmin << false << false << true << true;
        QTest::newRow("HR assistant, no voice") << "tuli-v2" << kPlain << false << false << false << false;
        QTest::newRow("regulatory assistant") << "selka" << kPlain << false << false << false << false;
        // Expects exactly what the IT assistant's row for the same account expects, so the
        // fallback shows in the controls.
        QTest::newRow("unknown id opens the IT assistant") << "nao-existe" << kPlain << true << true << false << false;
    }
    void controlsFollowAssistantAndUser() {
        QFETCH(QString, agent);
        QFETCH(QString, email);
        QFETCH(bool, attach);
        QFETCH(bool, agentic);
        QFETCH(bool, adminMenu);
        QFETCH(bool, voiceSettings);
        QVERIFY(env->signIn(email));
        auto screen = openScreen(agent);
        QVERIFY(screen);
        using Action = AssistantHeader::Action;
        AssistantHeader* header = screen->header();
        // Looked up by object name; null is the expected result for assistants without it, so it
        // may be used only behind the agentic check below.
        QWidget* pill = header->findChild<QWidget*>(QStringLiteral("agenticPill"));
        // Compares with the assistant the screen settled on and not with the row's id, so the
        // check also holds for the id that does not exist.
        QCOMPARE(header->nameLabel()->text(), screen->agent().name);
        QCOMPARE(header->subtitleLabel()->text(), screen->agent().area.toUpper() + QStringLiteral(" · online"));
        QCOMPARE(screen->composer()->attachButton() != nullptr, attach);
        QCOMPARE(pill != nullptr, agentic);
        QCOMPARE(header->button(Action::AdminMenu) != nullptr, adminMenu);
        QCOMPARE(header->button(Action::VoiceSettings) != nullptr, voiceSettings);
        QCOMPARE(header->button(Action::History)->tip(), QStringLiteral("Histórico de conversas"));
        if (agentic)
            QCOMPARE(pill->toolTip(),
                     QStringLiteral("Este agente pode executar comandos na sua máquina, sempre com sua aprovação."));
        // Dictation for users with voice; read-aloud on the HR assistant's answers.
        const bool voice = email == SignedInFixture::kAdmin;
        // The microphone button is there in every row and is only disabled without voice, unlike
        // the header buttons, which are missing altogether when they do not apply.
        QCOMPARE(screen->composer()->micButton()->isEnabled(), voice);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        screen->messageList()->layoutNow();
        // viewFor() answers only for views that are already built, hence the layout just before
        // it. ensureView() would build one and so hide a list that failed to show the greeting.
        auto* greeting = qobject_cast<MessageBubble*>(
            screen->messageList()->viewFor(screen->conversation().state().entries.first().key));
        QVERIFY(greeting);
        // Needs both conditions: the administrator has voice, yet the IT assistant's greeting has
        // no button to read it aloud.
        QCOMPARE(greeting->speakButton() != nullptr, voice && agent == QStringLiteral("tuli-v2"));
        QVERIFY(screen->composer()->sendButton()->isEnabled());
        QTest::mouseClick(header->backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
    }

    // A theme change draws the screen again in the other colours and keeps
    // what was typed.
    void themeChangeKeepsTheDraft() {
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, QStringLiteral("meio escrito"));
        // Becomes null by itself when the old composer is destroyed, which lets the test wait for
        // the rebuild and not for a fixed time.
        QPointer<AssistantComposer> before = screen->composer();
        useTheme(Brightness::Dark);
        QTRY_VERIFY(before.isNull());
        // The composer is asked for again because the earlier one no longer exists; the same goes
        // for any widget pointer held across a theme change.
        QCOMPARE(screen->composer()->text(), QStringLiteral("meio escrito"));
        const QImage shot = screen->grab().toImage();
        // Samples one point of the background, 40 pixels from the right edge at half height:
        // (1060, 380) if the window keeps the size openScreen() gave it. A tolerance of 4 allows
        // for small differences in drawing.
        QVERIFY(near(shot.pixelColor(screen->width() - 40, screen->height() / 2), screen->agent().bgDark, 4));
    }

    // A fresh conversation: intro, greeting bubble, chips; a chip sends its
    // own text even with something typed, and the composer is cleared.
    void chipSendsItsText() {
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        screen->messageList()->layoutNow();
        auto* intro = qobject_cast<ChatIntro*>(screen->messageList()->viewFor(AgentScreen::kIntroKey));
        QVERIFY(intro);
        QCOMPARE(intro->helloLabel()->text(), QStringLiteral("Olá, Carolina."));
        QCOMPARE(intro->greetingLabel()->text(), QStringLiteral("Em que posso ajudar?"));
        auto* chips = qobject_cast<SuggestionChips*>(screen->messageList()->viewFor(AgentScreen::kChipsKey));
        QVERIFY(chips);
        QCOMPARE(chips->chips().size(), screen->agent().suggestions.size());
        type(*screen, QStringLiteral("rascunho"));
        const QString chipText = chips->chips().first()->text();
        QTest::mouseClick(chips->chips().first(), Qt::LeftButton);
        // At least two and not exactly two, because the reply may already have arrived when the
        // state is looked at.
        QTRY_VERIFY(screen->conversation().state().msgCount() >= 2);
        // Entry 0 is the greeting, so entry 1 is what the click sent. It must be the chip's text
        // and not the draft typed before.
        QCOMPARE(screen->conversation().state().entries.at(1).message()->message.text, chipText);
        QCOMPARE(screen->composer()->text(), QString());
        // The intro and the chips go with the second message.
        QTRY_VERIFY(!screen->messageList()->viewFor(AgentScreen::kChipsKey));
        // Checked without waiting: once the chips are gone the intro must be gone too, since both
        // leave in the same update.
        QVERIFY(!screen->messageList()->viewFor(AgentScreen::kIntroKey));
        // Lets the exchange finish, so that the reply does not arrive while the test is being torn
        // down.
        QTRY_VERIFY(!screen->conversation().state().busy);
    }

    // Enter in the composer sends; while the exchange runs the typing
    // indicator shows and attaching is disabled, sending and the composer
    // are not.
    void enterSendsAndBusyDisablesAttach() {
        QVERIFY(env->signIn());
        // Holds back one reply for 600 ms. Without the delay the exchange could be over before the
        // busy state is checked below.
        env->server().script("POST", QStringLiteral("/api/chat"), DevScript{.delay = 600ms, .times = 1});
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, QStringLiteral("Minha senha expirou"));
        // With text in the field the send button takes the assistant's accent colour.
        QVERIFY(screen->composer()->sendButton()->look().fill == screen->agent().accent);
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY(screen->conversation().state().busy);
        QCOMPARE(screen->composer()->text(), QString());
        QVERIFY(!screen->composer()->attachButton()->isEnabled());
        QVERIFY(screen->composer()->sendButton()->isEnabled());
        QVERIFY(screen->composer()->field()->isEnabled());
        QVERIFY(screen->conversation().state().typing);
        screen->messageList()->layoutNow();
        // The indicator is a view of its own in the list, under a fixed key, and not an entry of
        // the conversation. That is why it is looked up by key and the message count does not
        // include it.
        QVERIFY(qobject_cast<TypingIndicator*>(screen->messageList()->viewFor(AgentScreen::kTypingKey)));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 10000);
        QVERIFY(screen->composer()->attachButton()->isEnabled());
        QVERIFY(!screen->messageList()->viewFor(AgentScreen::kTypingKey));
        // One Return must give one request, also with the button still enabled while the exchange
        // runs.
        QCOMPARE(env->server().requestsTo(QStringLiteral("/api/chat")).size(), 1);
    }

    // What a back end writes is shown as written.
    void replyTextIsPlain() {
        QVERIFY(env->signIn());
        const QByteArray body = R"({"reply": "<b>negrito</b> <img src='file:///etc/passwd'> <a href='x'>link</a>"})";
        env->server().script("POST", QStringLiteral("/api/chat"), DevScript{.status = 200, .rawBody = body, .times = 1});
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, QStringLiteral("oi"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        // Three messages: the greeting, the question and the scripted reply.
        QTRY_COMPARE_WITH_TIMEOUT(screen->conversation().state().msgCount(), 3, 10000);
        screen->messageList()->layoutNow();
        MessageBubble* bubble = lastBubble(*screen);
        QVERIFY(bubble);
        QCOMPARE(bubble->text(), QStringLiteral("<b>negrito</b> <img src='file:///etc/passwd'> <a href='x'>link</a>"));
        QVERIFY(uichecks::showsLiterally(bubble->label()));
        bubble->makeSelectable();
        // Checked a second time because making the text selectable changes the label, and the
        // markup must still show as characters afterwards.
        QVERIFY(uichecks::showsLiterally(bubble->label()));
    }

    // The stand-in's printer question: `whoami` runs at once, the service
    // restart waits. Enter in the composer never approves; the card's own
    // buttons answer once.
    // Cards rise in while the list keeps placing its views (it scrolls to the
    // end, an answered card changes height): once the motion is over, no two
    // views overlap and none sits away from its place.
    void enteringViewsEndInTheirPlace() {
        // The animations must really play here, since the moving views are what the test is about.
        AnimationScaleOverride motion(1.0);
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        // A low window, so that the cards do not all fit and the list has to scroll while they
        // enter.
        screen->resize(900, 420);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, QStringLiteral("A impressora parou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        // The count is tested first and guards the access after it: toolAt() gives null until the
        // second tool entry exists.
        QTRY_VERIFY_WITH_TIMEOUT(toolCount(*screen) >= 2 && toolAt(*screen, 1)->phase == ToolPhase::awaitingApproval,
                                 15000);
        screen->messageList()->scrollToEnd(false);
        // Refusing changes the card's height while other views may still be moving, and the next
        // question then adds more views below it.
        QTest::mouseClick(cardAt(*screen, 1)->refuseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 15000);
        type(*screen, QStringLiteral("Minha senha expirou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 15000);
        // Sorts the visible views by their top edge, so comparing each with the one before it is
        // enough. QRect::bottom() is the last row inside the box: a view at top 0 with height 100
        // ends at 99, so a next view at 100 merely touches it and one at 99 overlaps.
        const auto overlapping = [&] {
            QList<QRect> shown;
            for (QObject* o : screen->messageList()->viewport()->children())
                if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) shown.append(w->geometry());
            std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
            for (qsizetype i = 1; i < shown.size(); ++i)
                if (shown[i].top() <= shown[i - 1].bottom()) return true;
            return false;
        };
        // Tried again for up to three seconds, because views may overlap for a moment while they
        // move and only their resting place counts.
        QTRY_VERIFY_WITH_TIMEOUT(!overlapping(), 3000);
    }

    void approvalCardAnswers_data() {
        QTest::addColumn<bool>("approve");
        QTest::newRow("Executar") << true;
        QTest::newRow("Recusar") << false;
    }
    void approvalCardAnswers() {
        QFETCH(bool, approve);
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, QStringLiteral("A impressora parou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(toolCount(*screen) >= 2 && toolAt(*screen, 1)->phase == ToolPhase::awaitingApproval,
                                 15000);
        // The first command went through without a question; only the second stops for the user.
        QCOMPARE(toolAt(*screen, 0)->phase, ToolPhase::done);
        ToolCard* finished = cardAt(*screen, 0);
        QVERIFY(finished);
        QCOMPARE(finished->statusChip()->look().text, QStringLiteral("Concluído"));
        ToolCard* pending = cardAt(*screen, 1);
        QVERIFY(pending);
        QCOMPARE(pending->statusChip()->look().text, QStringLiteral("Aguardando"));
        QVERIFY(pending->commandBlock()->text().contains(QStringLiteral("Restart-Service")));
        // If the button took the focus when the card appears, an Enter typed for the composer
        // would approve the command.
        QVERIFY(!pending->runButton()->hasFocus());

        // An Enter meant for the composer does not answer the card.
        screen->composer()->field()->setFocus();
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        // There is no event to wait for when nothing should happen, so a wrong answer gets 150 ms
        // to show itself.
        QTest::qWait(150);
        QCOMPARE(toolAt(*screen, 1)->phase, ToolPhase::awaitingApproval);

        QTest::mouseClick(approve ? pending->runButton() : pending->refuseButton(), Qt::LeftButton);
        // A refused call also ends in the done phase; the chip's text is what tells the two
        // outcomes apart.
        QTRY_VERIFY_WITH_TIMEOUT(toolAt(*screen, 1)->phase == ToolPhase::done, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 15000);
        // The same pointer proves that the card was changed and not replaced, so the pointer taken
        // before the click stays good for the checks that follow.
        QCOMPARE(pending, cardAt(*screen, 1));  // updated in place
        if (!approve) QCOMPARE(pending->statusChip()->look().text, QStringLiteral("Recusado"));
        QVERIFY(!pending->runButton()->isVisible());
        // Expected for both rows: after a refusal the card shows an output block as well.
        QVERIFY(pending->outputBlock()->isVisible());
    }

    // Closing the screen while the reply is on its way: nothing is touched
    // when it arrives, and an approval left waiting never runs its command.
    void closingMidRequestTouchesNothing_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("waitForApproval");
        QTest::newRow("reply on its way") << "Minha senha expirou" << false;
        QTest::newRow("approval waiting") << "A impressora parou" << true;
    }
    void closingMidRequestTouchesNothing() {
        QFETCH(QString, question);
        QFETCH(bool, waitForApproval);
        QVERIFY(env->signIn());
        if (!waitForApproval)
            env->server().script("POST", QStringLiteral("/api/chat"), DevScript{.delay = 500ms, .times = 1});
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, question);
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        if (waitForApproval) {
            QTRY_VERIFY_WITH_TIMEOUT(toolCount(*screen) >= 2 && toolAt(*screen, 1)->phase == ToolPhase::awaitingApproval,
                                     15000);
        } else {
            QTRY_VERIFY(screen->conversation().state().typing);
        }
        // Taken while the command waits for approval. Had it been run after the closing, its
        // result would have gone out as one more request to this path.
        const qsizetype chatsBefore = env->server().requestsTo(QStringLiteral("/api/chat")).size();
        // Destroys the screen with the request or the approval still open, which is the moment
        // under test.
        screen.reset();
        // Longer than the scripted 500 ms, so the late reply comes in during this wait, when the
        // screen is gone. In that row the test passes by getting through the wait without a crash.
        QTest::qWait(1200);
        // The waiting command was never run, so no result went back.
        if (waitForApproval) QCOMPARE(env->server().requestsTo(QStringLiteral("/api/chat")).size(), chatsBefore);
    }

    // The history sheet lists the IT assistant's conversations, reopens one
    // and deletes one; "Nova conversa" starts afresh.
    void historySheetRoads() {
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        QTest::mouseClick(screen->header()->button(AssistantHeader::Action::History), Qt::LeftButton);
        HistorySheet* sheet = screen->historySheet();
        // The sheet is there right after the click, but its rows come later, so only the rows are
        // waited for.
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Conversas com Zarvo"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->rows().isEmpty(), 10000);
        HistoryRow* row = sheet->rows().first();
        QCOMPARE(row->chat().id, QStringLiteral("chat_1715950000000"));
        // The open conversation is the fresh one, so no stored row may be marked yet; after
        // reopening, the same row is.
        QVERIFY(!row->isSelected());
        QTest::mouseClick(row->openButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->historySheet());
        QTRY_COMPARE_WITH_TIMEOUT(screen->conversation().state().msgCount(), 2, 10000);
        QCOMPARE(screen->conversation().state().chatId, QStringLiteral("chat_1715950000000"));

        QTest::mouseClick(screen->header()->button(AssistantHeader::Action::History), Qt::LeftButton);
        // Opening a conversation closed the first sheet, so the old pointer must not be used
        // again.
        sheet = screen->historySheet();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->rows().isEmpty(), 10000);
        QVERIFY(sheet->rows().first()->isSelected());
        QTest::mouseClick(sheet->rows().first()->deleteButton(), Qt::LeftButton);
        // The empty label appears only after the deletion has gone through, so it serves as the
        // signal that the list is up to date.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->emptyLabel()->isVisible(), 10000);
        QVERIFY(sheet->rows().isEmpty());
        // Deleting the open conversation leaves it on screen.
        QCOMPARE(screen->conversation().state().msgCount(), 2);

        QTest::mouseClick(sheet->newChatButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->historySheet());
        // Only the greeting remains, and the id checked next differs from the deleted
        // conversation's, so nothing new is stored under the old one.
        QCOMPARE(screen->conversation().state().msgCount(), 1);
        QVERIFY(screen->conversation().state().chatId != QStringLiteral("chat_1715950000000"));
    }

    // The limit is inclusive: 5 × 1024 × 1024 = 5,242,880 bytes pass and one more is refused. Each
    // size comes once as bytes in memory and once as a file on disk, because the picker can
    // deliver either. An empty snack text means that the file is expected to be attached.
    void attachmentChecks_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("fromPath");
        QTest::addColumn<QString>("snack");
        QTest::newRow("exactly 5 MiB, bytes") << qint64(5242880) << false << QString();
        QTest::newRow("exactly 5 MiB, file") << qint64(5242880) << true << QString();
        QTest::newRow("one byte more, bytes") << qint64(5242881) << false
                                              << QStringLiteral("Anexo acima de 5 MB — escolha um arquivo menor.");
        QTest::newRow("one byte more, file") << qint64(5242881) << true
                                             << QStringLiteral("Anexo acima de 5 MB — escolha um arquivo menor.");
        QTest::newRow("empty file") << qint64(0) << true << QStringLiteral("Não consegui ler o arquivo selecionado.");
    }
    void attachmentChecks() {
        QFETCH(qint64, size);
        QFETCH(bool, fromPath);
        QFETCH(QString, snack);
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        QTemporaryDir dir;
        const QByteArray bytes(size, 'x');
        // The shown name contains markup, to check below that the composer prints it as
        // characters. It has no influence on the file's path.
        PickedFile file{QStringLiteral("<b>tela</b>.png"), {}, std::nullopt};
        if (fromPath) {
            file.path = dir.filePath(QStringLiteral("tela.png"));
            // Closed at the end of this block, which also writes out what is buffered, so the file
            // has its full size before the click leads to reading it.
            QFile out(file.path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        } else {
            file.bytes = bytes;
        }
        *nextPick = file;
        QTest::mouseClick(screen->composer()->attachButton(), Qt::LeftButton);
        // Waits until the picker has been called; the extensions can be compared only then.
        QTRY_VERIFY(!askedExtensions->isEmpty());
        QCOMPARE(*askedExtensions, (QStringList{"png", "jpg", "jpeg", "webp", "gif"}));
        if (snack.isEmpty()) {
            QTRY_VERIFY(screen->conversation().state().attachmentBase64.has_value());
            // Decodes the text again and compares the length, so a file cut short or encoded twice
            // would show.
            QCOMPARE(QByteArray::fromBase64(screen->conversation().state().attachmentBase64->toLatin1()).size(), size);
            QVERIFY(screen->composer()->attachment()->isVisible());
            QCOMPARE(screen->composer()->attachmentName()->text(), QStringLiteral("<b>tela</b>.png"));
            // Removing takes effect within the click, so the two checks after it do not wait.
            QTest::mouseClick(screen->composer()->removeAttachmentButton(), Qt::LeftButton);
            QVERIFY(!screen->conversation().state().attachmentBase64);
            QVERIFY(!screen->composer()->attachment()->isVisible());
        } else {
            QTRY_COMPARE(screen->snackBar()->text(), snack);
            QVERIFY(screen->snackBar()->isError());
            QVERIFY(!screen->conversation().state().attachmentBase64);
        }
    }

    // A message this computer could not keep is reported in the snack bar.
    void aFailedLocalWriteReachesTheSnackBar_data() { screenshots_data(); }
    void aFailedLocalWriteReachesTheSnackBar() {
        QFETCH(Brightness, brightness);
        auto screen = openForShots(brightness);
        QVERIFY(screen);
        env->services().localChatStore();
        // From here on the store cannot write to its messages table. It comes after the greeting
        // is shown and before the question, so the saves of this exchange are the ones that fail.
        QVERIFY(refuseWrites(QDir(env->fakes().knownFolders->appData()).filePath(LocalChatStore::kFileName),
                             QStringLiteral("messages")));
        // Each call accepts one such warning, and Qt Test fails the test if an expected one does
        // not come. Two calls therefore stand for two failed saves in this exchange.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("local conversations: saving a message")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("local conversations: saving a message")));
        type(*screen, QStringLiteral("Minha senha expirou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_COMPARE(screen->snackBar()->text(),
                     QStringLiteral("Não foi possível salvar a conversa neste computador. "
                                    "Verifique se há espaço livre no disco."));
        QVERIFY(screen->snackBar()->isError());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 10000);
        // The conversation goes on in memory: greeting, question and reply are all there although
        // the saving failed.
        QCOMPARE(screen->conversation().state().msgCount(), 3);
        shoot(screen.get(), QStringLiteral("chat-store-failed-%1").arg(themeName(brightness)));
    }

    void attachmentDialogFailure() {
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        *pickFailure = QStringLiteral("sem acesso");
        // The picker's task throws, and the screen must turn that into a notice with the error's
        // own text after the prefix.
        QTest::mouseClick(screen->composer()->attachButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->snackBar()->text(), QStringLiteral("Falha ao anexar: sem acesso"));
    }

    // The removal item is offered only when the assistant has a photo.
    void photoMenuItems() {
        QVERIFY(env->signIn());
        AgentPhotosNotifier& photos = env->services().agentPhotos();
        // Loads the current photos first, so that the menu is built from what the server holds.
        runTask(photos.refresh());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        // The caller owns the menu, which is built but not opened here, so its items can be read
        // without a popup waiting for input.
        std::unique_ptr<QMenu> menu(screen->buildAdminMenu());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Alterar imagem do assistente"));
        QCOMPARE(menu->actions().at(0)->data().toString(), QStringLiteral("photo"));
        runTask(photos.upload(QStringLiteral("zarvo"), QByteArray("png-bytes"), QStringLiteral("image/png")));
        // A menu reflects the state at the time it was built, so it is built again after the
        // upload and after the removal.
        menu.reset(screen->buildAdminMenu());
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Remover imagem (voltar ao padrão)"));
        QCOMPARE(menu->actions().at(1)->data().toString(), QStringLiteral("photo_del"));
        runTask(screen->removeAgentPhoto());
        QCOMPARE(screen->snackBar()->text(), QStringLiteral("Imagem de Zarvo removida — glifo padrão restaurado."));
        menu.reset(screen->buildAdminMenu());
        QCOMPARE(menu->actions().size(), 1);
    }

    // The type sent follows the file's extension whatever its case, and both jpg and jpeg give
    // image/jpeg. The limit is inclusive: 4 × 1024 × 1024 = 4,194,304 bytes pass, one more does
    // not. An empty content type marks the row in which nothing may be sent.
    void photoChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("snack");
        const QString sent = QStringLiteral("Imagem de Zarvo atualizada para todos os usuários.");
        QTest::newRow("upper-case PNG") << "foto.PNG" << qint64(10) << "image/png" << sent;
        QTest::newRow("webp") << "foto.webp" << qint64(10) << "image/webp" << sent;
        QTest::newRow("jpg") << "foto.jpg" << qint64(10) << "image/jpeg" << sent;
        QTest::newRow("jpeg") << "foto.jpeg" << qint64(10) << "image/jpeg" << sent;
        QTest::newRow("4 MiB") << "foto.png" << qint64(4194304) << "image/png" << sent;
        QTest::newRow("one byte over 4 MiB") << "foto.png" << qint64(4194305) << QString()
                                             << QStringLiteral("Imagem acima de 4 MB — escolha um arquivo menor.");
    }
    void photoChecks() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, contentType);
        QFETCH(QString, snack);
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        *nextPick = PickedFile{name, {}, QByteArray(size, 'p')};
        // Runs the whole change to its end, upload included, so the notice and the requests can be
        // compared at once without waiting.
        runTask(screen->changeAgentPhoto());
        // No gif here, unlike the attachments of a message.
        QCOMPARE(*askedExtensions, (QStringList{"png", "jpg", "jpeg", "webp"}));
        QCOMPARE(screen->snackBar()->text(), snack);
        const auto uploads = env->server().requestsTo(QStringLiteral("/api/agents/zarvo/photo"));
        if (contentType.isEmpty()) {
            // The size is checked before anything goes out, so a file that is too large causes no
            // request.
            QVERIFY(uploads.isEmpty());
        } else {
            QVERIFY(!uploads.isEmpty());
            QByteArray sentType;
            // Header names do not depend on case, so the name is put in lower case before it is
            // compared.
            for (const auto& [header, value] : uploads.last().headers)
                if (header.toLower() == "content-type") sentType = value;
            QCOMPARE(sentType, contentType.toUtf8());
        }
    }

    void photoUploadRefusedBySize() {
        QVERIFY(env->signIn());
        env->server().script("PUT", QStringLiteral("/api/agents/zarvo/photo"), DevScript{.status = 413, .detail = QStringLiteral("grande")});
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        *nextPick = PickedFile{QStringLiteral("foto.png"), {}, QByteArray(10, 'p')};
        runTask(screen->changeAgentPhoto());
        // A 413 gets its own explanation, and the detail text from the server does not appear in
        // it.
        QCOMPARE(screen->snackBar()->text(),
                 QStringLiteral("O servidor recusou o arquivo por tamanho (413). É preciso aumentar o limite de upload "
                                "no proxy (client_max_body_size)."));
        QVERIFY(screen->snackBar()->isError());
    }

    // The user's text stands white on the accent and the intro's second line
    // in the accent, in both themes, however the list builds its views.
    void userTextAndGreetingColours_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void userTextAndGreetingColours() {
        QFETCH(Brightness, brightness);
        useTheme(brightness);
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        screen->resize(1100, 800);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        screen->messageList()->layoutNow();
        auto* intro = qobject_cast<ChatIntro*>(screen->messageList()->ensureView(AgentScreen::kIntroKey));
        QVERIFY(intro);
        auto* greeting = intro->findChild<QLabel*>(QStringLiteral("introGreeting"));
        QVERIFY(greeting);
        // More than 40 matching pixels are asked for, so that a few blended edge pixels do not
        // pass as text. It is tried again because the intro may not be fully painted yet.
        QTRY_VERIFY(inkOf(*screen, greeting, screen->agent().accent) > 40);

        type(*screen, QStringLiteral("Minha senha expirou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 10000);
        MessageBubble* mine = bubbleOf(*screen, ChatRole::user);
        // A message of megabytes has no label but another text widget, so the label is checked
        // before it is used.
        QVERIFY(mine && mine->label());
        // Brings the latest messages into view, since inkOf() reads pixels of the visible screen.
        screen->messageList()->scrollToEnd(false);
        // A narrower reach than the default 40 keeps light tints of the accent from counting as
        // white.
        QTRY_VERIFY(inkOf(*screen, mine->label(), QColor(Qt::white), 30) > 40);
        useTheme(Brightness::Light);
    }

    // A notice stands above the composer, also when the composer grows.
    void snackBarKeepsClearOfTheComposer() {
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        screen->resize(960, 640);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        // Both positions must be in the screen's coordinates: the composer's is mapped there, and
        // the notice's geometry is taken as it is, which holds while the notice is a direct child
        // of the screen.
        auto clear = [&] {
            const int composerTop = screen->composer()->mapTo(screen.get(), QPoint()).y();
            return screen->snackBar()->geometry().bottom() < composerTop;
        };
        screen->snack(QStringLiteral("Não consegui ler o arquivo selecionado."), true);
        QVERIFY(screen->snackBar()->isVisible());
        QVERIFY(clear());
        *nextPick = PickedFile{QStringLiteral("print-da-impressora.png"), {}, QByteArray(100, 'x')};
        QTest::mouseClick(screen->composer()->attachButton(), Qt::LeftButton);
        // The attachment's row makes the composer taller, which is the growth the next notice has
        // to keep clear of.
        QTRY_VERIFY(screen->conversation().state().attachmentBase64.has_value());
        screen->snack(QStringLiteral("Não consegui ler o arquivo selecionado."), true);
        // Waited for, because the new height and size reach the notice through later layout
        // events.
        QTRY_VERIFY(clear());
        screen->resize(1280, 900);
        QTRY_VERIFY(clear());
    }

    // A reply of megabytes shows at once: only the part on screen is laid out,
    // the rest counts with an estimate; all of it is there to select and copy.
    void longReplyLaysOutOnlyWhatShows() {
        QVERIFY(env->signIn());
        const QString reply = longLogReply(4 * 1024 * 1024);
        // Building the body with the JSON library escapes the line breaks and quotes of the log,
        // which raw text pasted into a string would not.
        const nlohmann::json body{{"reply", reply.toStdString()}};
        env->server().script("POST", QStringLiteral("/api/chat"),
                             DevScript::answer(200, QByteArray::fromStdString(body.dump())));
        auto screen = openScreen(QStringLiteral("zarvo"));
        QVERIFY(screen);
        screen->resize(1100, 800);
        QTRY_COMPARE(screen->conversation().state().msgCount(), 1);
        type(*screen, QStringLiteral("Mostre o log"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 20000);
        const QList<ConversationEntry>& entries = screen->conversation().state().entries;
        MessageBubble* answer = nullptr;
        // Recognises the reply by its length. The threshold is 4,000,000 characters, below the
        // 4,194,304 asked for, so a reply slightly shorter than requested is still found while the
        // greeting and the question are not.
        for (const ConversationEntry& e : entries)
            if (e.message() && e.message()->message.text.size() > 4 * 1000 * 1000) {
                screen->messageList()->layoutNow();
                answer = qobject_cast<MessageBubble*>(screen->messageList()->ensureView(e.key));
            }
        QVERIFY(answer && answer->longText());
        QVERIFY(!answer->label());
        LazyPlainText* text = answer->longText();
        screen->messageList()->scrollToEnd(false);
        QTest::qWait(50);
        // The grab forces a paint, and painting is what makes the visible pieces get laid out;
        // without it the counts below could still be zero.
        screen->grab();
        QVERIFY(text->laidOutPieces() > 0);
        // At most 65,535 characters out of some four million, under two percent, may have been
        // laid out for one screenful. The number is printed when the check fails.
        QVERIFY2(text->laidOutCharacters() < 64 * 1024, qPrintable(QString::number(text->laidOutCharacters())));
        QVERIFY(text->pieceCount() > 1000);

        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        // The copied text must equal the whole message, so selecting and copying work on the text
        // itself and not on the pieces laid out so far.
        QCOMPARE(QGuiApplication::clipboard()->text(), answer->text());
    }

    // Scrolled through a long conversation, the screen keeps only the views
    // near what shows; those it left are built again on the way back, a tool
    // card as it was left, without rising in a second time.
    void farViewsAreGivenBackAndBuiltAgain() {
        const QString chatId = QStringLiteral("chat_longo");
        DevAssistantChat chat{chatId, QStringLiteral("Conversa longa"), {}};
        for (int i = 0; i < 200; ++i)
            chat.history.append({i % 2 ? QStringLiteral("bot") : QStringLiteral("user"),
                                 QStringLiteral("Mensagem %1 sobre a impressora do terceiro andar").arg(i)});
        // Conversations are stored under the address in lower case, so the key must be converted
        // or the history would not be found.
        env->server().seed().chat.chats[SignedInFixture::kAdmin.toLower()].append(chat);
        QVERIFY(env->signIn());
        auto screen = openScreen(QStringLiteral("zarvo"), chatId);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->conversation().state().msgCount() == 200, 10000);
        // Switched on only after the history is in, so the motion concerns the new cards; a
        // rebuilt card could otherwise not show whether it rises in again.
        AnimationScaleOverride animated(1.0);
        type(*screen, QStringLiteral("A impressora parou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(toolCount(*screen) >= 2 && toolAt(*screen, 1)->phase == ToolPhase::awaitingApproval,
                                 15000);
        MessageList* list = screen->messageList();
        list->scrollToEnd(false);
        quint64 cardKey = 0;
        // Takes the first tool entry; zero stands for none found yet.
        for (const ConversationEntry& e : screen->conversation().state().entries)
            if (e.tool() && !cardKey) cardKey = e.key;
        // Turns null when the list deletes the card, which is how the test tells a view given back
        // from one merely hidden.
        QPointer<ToolCard> card = qobject_cast<ToolCard*>(list->viewFor(cardKey));
        QVERIFY(card);
        const QString status = card->statusChip()->look().text;
        const quint64 firstKey = screen->conversation().state().entries.first().key;
        QVERIFY(!list->viewFor(firstKey));

        // Scrolls in steps of 400 pixels and not in one jump, so the views in between are built
        // and left behind on the way. The value stops at the ends of the bar, which ends both
        // loops.
        QScrollBar* bar = list->verticalScrollBar();
        while (bar->value() > 0) bar->setValue(bar->value() - 400);
        QVERIFY(list->viewFor(firstKey));
        QVERIFY(card.isNull());
        QVERIFY(!list->viewFor(cardKey));
        // More than 200 entries went by, so fewer than 100 views shows that those left behind were
        // let go.
        QVERIFY2(list->builtCount() < 100, qPrintable(QString::number(list->builtCount())));

        while (bar->value() < bar->maximum()) bar->setValue(bar->value() + 400);
        card = qobject_cast<ToolCard*>(list->viewFor(cardKey));
        QVERIFY(card);
        QCOMPARE(card->statusChip()->look().text, status);
        // An effect on the rebuilt card would mean that its entrance is playing again.
        QVERIFY(!card->graphicsEffect());
        QVERIFY(!list->viewFor(firstKey));
        // Answers the second card after the long scroll, which shows that the pending approval
        // survived its view and lets the exchange end.
        QTest::mouseClick(cardAt(*screen, 1)->refuseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 15000);
    }

    // Bubbles, a finished and a pending tool card, the typing indicator,
    // the composer and the history sheet, in both themes.
    void screenshots_data() {
        // Also supplies the rows of aFailedLocalWriteReachesTheSnackBar(), so a row added here
        // runs there too.
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // One run takes four pictures in a row from the same screen, each step building on the one
    // before: the intro, the tool cards, the typing indicator and the history sheet.
    void screenshots() {
        QFETCH(Brightness, brightness);
        auto screen = openForShots(brightness);
        QVERIFY(screen);
        shoot(screen.get(), QStringLiteral("chat-intro-%1").arg(themeName(brightness)));
        *nextPick = PickedFile{QStringLiteral("print-da-impressora.png"), {}, QByteArray(100, 'x')};
        QTest::mouseClick(screen->composer()->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->conversation().state().attachmentBase64.has_value());
        type(*screen, QStringLiteral("A impressora parou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(toolCount(*screen) >= 2 && toolAt(*screen, 1)->phase == ToolPhase::awaitingApproval,
                                 15000);
        screen->messageList()->scrollToEnd(false);
        // Left unsent on purpose, so that the picture shows the composer with text beside the
        // waiting card; it is cleared before the next question.
        type(*screen, QStringLiteral("Obrigada!"));
        // Gives the event loop time for the scrolling and painting still pending before the
        // picture is taken.
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("chat-tools-%1").arg(themeName(brightness)));
        QTest::mouseClick(cardAt(*screen, 1)->refuseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 15000);

        // Set only after the tool exchange has ended; set earlier, the single delayed answer would
        // be used up by one of that exchange's own requests.
        env->server().script("POST", QStringLiteral("/api/chat"), DevScript{.delay = 800ms, .times = 1});
        screen->composer()->clear();
        type(*screen, QStringLiteral("Minha senha expirou"));
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        // The 800 ms delay must outlast this wait, the scrolling and the picture, or the indicator
        // would be gone from it.
        QTRY_VERIFY(screen->conversation().state().typing);
        screen->messageList()->scrollToEnd(false);
        QTest::qWait(50);
        shoot(screen.get(), QStringLiteral("chat-typing-%1").arg(themeName(brightness)));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->conversation().state().busy, 10000);

        QTest::mouseClick(screen->header()->button(AssistantHeader::Action::History), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->historySheet()->rows().isEmpty(), 10000);
        shoot(screen.get(), QStringLiteral("chat-history-%1").arg(themeName(brightness)));
    }
};

// Makes the application object and runs the slots. Because the Q_OBJECT class is defined in this
// source file, its generated .moc has to be included after it, or the meta-object code would be
// missing at link time.
QTEST_MAIN(TestAgentScreen)
#include "tst_agent_screen.moc"

#include "core/async/late_answer_guard.h"
#include "core/auth/auth_controller.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QCoroTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

const QString kOther = QStringLiteral("juliana.ribeiro@grupodornell.com.br");

// An owner whose answer comes after a real timer: what a screen's request does.
class Owner : public QObject {
public:
    explicit Owner(const AuthController* auth = nullptr) : m_guard(auth) {}

    // Waits, then shows `value` unless the answer came late.
    QCoro::Task<void> load(int value, std::chrono::milliseconds delay) {
        const AnswerTicket ticket = m_guard.ticket();
        co_await QCoro::sleepFor(delay);
        if (!ticket) co_return;
        shown = value;
    }

    // The same wait, guarded: nothing of the owner is read after it unless the ticket holds.
    QCoro::Task<void> loadGuarded(int value, std::chrono::milliseconds delay) {
        const std::optional<int> got = co_await m_guard.wait(valueAfter(value, delay));
        if (!got) co_return;
        touch();
        shown = *got;
    }

    static QCoro::Task<int> valueAfter(int value, std::chrono::milliseconds delay) {
        co_await QCoro::sleepFor(delay);
        co_return value;
    }
    static QCoro::Task<int> failureAfter(std::chrono::milliseconds delay) {
        co_await QCoro::sleepFor(delay);
        throw std::runtime_error("the answer failed");
    }

    // Counts uses of an owner that already went: a guarded road never makes one.
    void touch() const {
        if (m_mark != kAlive) ++touchedAfterItWent;
    }
    ~Owner() override { m_mark = 0; }

    static inline int touchedAfterItWent = 0;
    static constexpr quint32 kAlive = 0x0A11FE;
    volatile quint32 m_mark = kAlive;
    std::optional<int> shown;
    LateAnswerGuard m_guard;
};

}  // namespace

class TestLateAnswerGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aTicketHoldsUntilItsRoundIsDropped() {
        AnswerTicket never;
        QVERIFY(!never);

        auto guard = std::make_unique<LateAnswerGuard>();
        const AnswerTicket first = guard->ticket();
        QVERIFY(first);
        guard->dropPending();
        QVERIFY(!first);
        const AnswerTicket second = guard->ticket();
        QVERIFY(second);
        guard.reset();  // the owner went
        QVERIFY(!second);
    }

    // The road of a late answer: the wait is real, what happens during it is
    // the row's; the answer shows only when nothing moved on.
    void aLateAnswerIsDropped_data() {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("reload") << "reload" << false;
        QTest::newRow("sign-out") << "signOut" << false;
        QTest::newRow("another person's sign-in") << "otherSignIn" << false;
    }
    void aLateAnswerIsDropped() {
        QFETCH(QString, during);
        QFETCH(bool, shown);
        SignedInFixture fixture;
        QVERIFY(fixture.ready());
        QVERIFY(fixture.signIn());
        Owner owner(&fixture.auth());
        auto load = owner.load(7, 300ms);
        if (during == QLatin1String("reload")) {
            owner.m_guard.dropPending();
        } else if (during == QLatin1String("signOut")) {
            runTask(fixture.auth().signOut());
        } else if (during == QLatin1String("otherSignIn")) {
            runTask(fixture.auth().signOut());
            QVERIFY(fixture.signIn(kOther));
        }
        runTask(std::move(load));
        QCOMPARE(owner.shown.has_value(), shown);
        // What the next person (or the reload) asks afterwards is theirs.
        runTask(owner.load(8, 1ms));
        QCOMPARE(owner.shown, std::optional<int>(8));
    }

    // A guard without a controller ignores sign-ins; one that follows the
    // sign-in drops what was taken before a sign-out.
    void theSessionItFollows() {
        SignedInFixture fixture;
        QVERIFY(fixture.ready());
        LateAnswerGuard free;
        const AnswerTicket freeTicket = free.ticket();
        QVERIFY(fixture.signIn());
        QVERIFY(freeTicket);

        LateAnswerGuard following(&fixture.auth());
        const AnswerTicket ticket = following.ticket();
        QVERIFY(ticket);
        runTask(fixture.auth().signOut());
        QVERIFY(!ticket);
        QVERIFY(freeTicket);
    }

    // The owner goes while its answer is awaited: the coroutine resumes,
    // finds the ticket dead and touches nothing of it.
    void theOwnerGoesMidWait() {
        auto owner = std::make_unique<Owner>();
        bool resumed = false;
        auto wait = [](Owner* o, bool& resumed) -> QCoro::Task<void> {
            const AnswerTicket ticket = o->m_guard.ticket();
            co_await QCoro::sleepFor(50ms);
            resumed = true;
            if (!ticket) co_return;
            o->shown = 1;  // would touch freed memory
        };
        auto task = wait(owner.get(), resumed);
        owner.reset();
        runTask(std::move(task));
        QVERIFY(resumed);
    }

    // A guarded wait gives the value while its ticket holds, and nothing once
    // the owner dropped what was pending or went, its failure included.
    void aGuardedWaitGivesNothingOnceTheTicketStops_data() {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("fails");
        for (const bool fails : {false, true}) {
            const char* how = fails ? "failing" : "answering";
            QTest::addRow("%s, nothing", how) << "nothing" << fails;
            QTest::addRow("%s, reload", how) << "reload" << fails;
            QTest::addRow("%s, owner gone", how) << "gone" << fails;
        }
    }
    void aGuardedWaitGivesNothingOnceTheTicketStops() {
        QFETCH(QString, during);
        QFETCH(bool, fails);
        auto owner = std::make_unique<Owner>();
        const AnswerTicket ticket = owner->m_guard.ticket();
        struct Outcome {
            bool resumed = false;
            std::optional<int> value;
            bool threw = false;
        } outcome;
        auto wait = [](AnswerTicket ticket, bool fails, Outcome& out) -> QCoro::Task<void> {
            try {
                if (fails) {
                    out.value = co_await guarded(ticket, Owner::failureAfter(30ms));
                } else {
                    out.value = co_await guarded(ticket, Owner::valueAfter(5, 30ms));
                }
            } catch (const std::runtime_error&) {
                out.threw = true;
            }
            out.resumed = true;
        };
        auto task = wait(ticket, fails, outcome);
        if (during == u"reload"_qs) owner->m_guard.dropPending();
        if (during == u"gone"_qs) owner.reset();
        runTask(std::move(task));
        QVERIFY(outcome.resumed);
        const bool holds = during == u"nothing"_qs;
        QCOMPARE(outcome.threw, holds && fails);
        QCOMPARE(outcome.value, holds && !fails ? std::optional<int>(5) : std::nullopt);
    }

    // A wait with no value says whether its ticket still holds.
    void aGuardedWaitWithoutValueSaysWhetherItHolds() {
        LateAnswerGuard guard;
        std::optional<bool> first, second;
        auto wait = [](LateAnswerGuard& guard, std::optional<bool>& out) -> QCoro::Task<void> {
            const bool holds = co_await guard.wait(QCoro::sleepFor(20ms));
            out = holds;
        };
        runTask(wait(guard, first));
        auto dropped = wait(guard, second);
        guard.dropPending();
        runTask(std::move(dropped));
        QCOMPARE(first, std::optional<bool>(true));
        QCOMPARE(second, std::optional<bool>(false));
    }

    // The owner goes mid-wait: its guarded road resumes and reads nothing of it.
    void theOwnerGoesMidGuardedWait() {
        Owner::touchedAfterItWent = 0;
        auto owner = std::make_unique<Owner>();
        auto task = owner->loadGuarded(3, 50ms);
        owner.reset();
        runTask(std::move(task));
        QCOMPARE(Owner::touchedAfterItWent, 0);
        auto kept = std::make_unique<Owner>();
        runTask(kept->loadGuarded(4, 1ms));
        QCOMPARE(kept->shown, std::optional<int>(4));
    }
};

QTEST_MAIN(TestLateAnswerGuard)
#include "tst_late_answer_guard.moc"

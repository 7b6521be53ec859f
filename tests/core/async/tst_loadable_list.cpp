#include "core/async/loadable_list.h"
#include "core/async/wake.h"
#include "core/auth/auth_controller.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kOther = QStringLiteral("juliana.ribeiro@grupodornell.com.br");
const QString kNetworkDown = QStringLiteral("Falha de conexão com o servidor.");

struct Numbers : LoadPhase {
    QList<int> numbers;
};

// One answer of the fetch: after a real timer, or when `gate` rings.
struct Step {
    QList<int> value;
    std::chrono::milliseconds delay = 20ms;
    bool fails = false;
    std::shared_ptr<Wake> gate;
};

QCoro::Task<QList<int>> answer(Step step) {
    if (step.gate) co_await qCoro(step.gate.get(), &Wake::rang);
    else co_await QCoro::sleepFor(step.delay);
    if (step.fails) throw AppError(kNetworkDown);
    co_return step.value;
}

// A list owner as the notifiers are: it keeps every state it was told of,
// counts them in `told` (which outlives it) and announces them.
class Owner : public QObject {
    Q_OBJECT
public:
    explicit Owner(int* told = nullptr)
        : list(
              *this,
              [this] {
                  ++calls;
                  return answer(steps.isEmpty() ? Step{} : steps.takeFirst());
              },
              {QStringLiteral("Falha ao carregar."), QStringLiteral("test list")},
              [this, told] {
                  if (told) ++*told;
                  shown << list.state();
                  Q_EMIT changed();
              }) {}

    bool everShown(const QList<int>& numbers) const {
        return std::any_of(shown.cbegin(), shown.cend(), [&](const Numbers& s) { return s.numbers == numbers; });
    }

    QList<Step> steps;
    int calls = 0;
    QList<Numbers> shown;
    LoadableList<Numbers, &Numbers::numbers> list;

Q_SIGNALS:
    void changed();
};

}  // namespace

class TestLoadableList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One person's answer never reaches the screen once the person changed,
    // whatever the list shows next.
    void anAnswerAfterThePersonChangedIsDropped_data() {
        QTest::addColumn<bool>("nextSignsIn");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another person's sign-in") << true;
    }
    void anAnswerAfterThePersonChangedIsDropped() {
        QFETCH(bool, nextSignsIn);
        SignedInFixture fixture;
        QVERIFY(fixture.ready());
        QVERIFY(fixture.signIn());
        Owner owner;
        owner.list.followSession(fixture.auth(), [](const AuthState& state) { return state.user.has_value(); });
        const auto gate = std::make_shared<Wake>();
        owner.steps = {Step{{1, 1}, 0ms, false, gate}, Step{{2}}};
        auto first = owner.list.load();
        runTask(fixture.auth().signOut());
        QVERIFY(owner.list.state().isLoading());
        if (nextSignsIn) QVERIFY(fixture.signIn(kOther));
        QVERIFY(!first.isReady());
        Q_EMIT gate->rang();  // the first person's answer lands now
        runTask(std::move(first));
        QVERIFY(!owner.everShown({1, 1}));
        if (nextSignsIn) {
            QTRY_VERIFY(owner.list.state().hasData());
            QCOMPARE(owner.list.state().numbers, QList<int>{2});
        } else {
            QVERIFY(owner.list.state().isLoading());
            QCOMPARE(owner.calls, 1);
        }
    }

    // What shows while a reload runs and after it ends.
    void reloads_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QList<int>>("during");  // the numbers shown meanwhile
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QString>("error");      // beside (or instead of) the numbers after
        QTest::newRow("silent, lands") << true << false << QList<int>{1} << QList<int>{2} << QString();
        QTest::newRow("silent, fails") << true << true << QList<int>{1} << QList<int>{1} << kNetworkDown;
        QTest::newRow("loud, lands") << false << false << QList<int>{} << QList<int>{2} << QString();
        QTest::newRow("loud, fails") << false << true << QList<int>{} << QList<int>{} << kNetworkDown;
    }
    void reloads() {
        QFETCH(bool, silent);
        QFETCH(bool, fails);
        QFETCH(QList<int>, during);
        QFETCH(QList<int>, after);
        QFETCH(QString, error);
        Owner owner;
        owner.steps = {Step{{1}}, Step{{2}, 50ms, fails}};
        runTask(owner.list.load());
        QCOMPARE(owner.list.state().numbers, QList<int>{1});
        auto reload = owner.list.load(silent);
        const Numbers meanwhile = owner.shown.constLast();
        QCOMPARE(meanwhile.numbers, during);
        QCOMPARE(meanwhile.hasData(), silent);
        QCOMPARE(meanwhile.reloading, silent);  // the loading mark over the old list
        QCOMPARE(meanwhile.isLoading(), !silent);
        runTask(std::move(reload));
        const Numbers& now = owner.list.state();
        QCOMPARE(now.numbers, after);
        QVERIFY(!now.reloading);
        QCOMPARE(now.error ? now.error->message() : QString(), error);
        QCOMPARE(now.hasData(), silent || !fails);
    }

    // An answer never replaces the data of a load started after it, and a
    // silent failure leaves the word to a loud load still on its way.
    void overlappingLoads_data() {
        QTest::addColumn<bool>("secondSilent");
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("a later silent load lands first") << true << false << QList<int>{2};
        QTest::newRow("a later silent load fails first") << true << true << QList<int>{1};
        QTest::newRow("a later loud load") << false << false << QList<int>{2};
    }
    void overlappingLoads() {
        QFETCH(bool, secondSilent);
        QFETCH(bool, secondFails);
        QFETCH(QList<int>, after);
        Owner owner;
        owner.steps = {Step{{1}, 300ms}, Step{{2}, 10ms, secondFails}};
        auto first = owner.list.load();
        runTask(owner.list.load(secondSilent));
        if (secondFails) QVERIFY(owner.list.state().isLoading());
        runTask(std::move(first));
        QCOMPARE(owner.list.state().numbers, after);
        QVERIFY(owner.list.state().hasData());
        for (const Numbers& s : std::as_const(owner.shown)) QVERIFY(!s.hasError());
    }

    // Two screens that open the list at once wait for one fetch, and both hear it land.
    void twoReadersShareOneFetch() {
        Owner owner;
        owner.steps = {Step{{5}, 50ms}};
        QList<int> heard(2, 0);
        QObject screens[2];
        for (int i = 0; i < 2; ++i) {
            // What a screen does: listen, then make sure the list is loaded.
            connect(&owner, &Owner::changed, &screens[i], [&owner, &heard, i] {
                if (owner.list.state().hasData()) ++heard[i];
            });
            owner.list.ensureLoaded();
        }
        QCOMPARE(owner.list.loadsInFlight(), 1);
        QTRY_VERIFY(owner.list.state().hasData());
        QCOMPARE(owner.calls, 1);
        QCOMPARE(heard, (QList<int>{1, 1}));
        owner.list.ensureLoaded();
        QCOMPARE(owner.calls, 1);
    }

    // The owner goes while its fetch is on its way: the answer, after the
    // timer, lands on nothing.
    void theOwnerGoesMidFetch() {
        int told = 0;
        auto owner = std::make_unique<Owner>(&told);
        owner->steps = {Step{{9}, 50ms}};
        auto load = owner->list.load(true);
        owner.reset();
        runTask(std::move(load));
        QCOMPARE(told, 0);
    }
};

QTEST_MAIN(TestLoadableList)
#include "tst_loadable_list.moc"

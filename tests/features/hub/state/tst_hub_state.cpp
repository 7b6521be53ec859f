#include "app/services.h"
#include "features/hub/state/hub_state.h"
#include "support/fakes.h"

#include <QSignalSpy>
#include <QtTest>

class TestHubState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startValuesAndChanges() {
        FakePlatform fakes;
        Services services(fakes.services());
        QCOMPARE(services.notificationsOpen().value(), false);
        QCOMPARE(services.serviceChatOpen().value(), false);
        QCOMPARE(services.hubFilter().value(), u"Todos"_qs);
        QCOMPARE(services.hubSearch().value(), QString());

        QSignalSpy filter(&services.hubFilter(), &SharedText::changed);
        services.hubFilter().set(u"Especializados"_qs);
        services.hubFilter().set(u"Especializados"_qs);  // the same value is no change
        QCOMPARE(filter.count(), 1);
        // The signal carries the new text as its first argument.
        QCOMPARE(filter.first().first().toString(), u"Especializados"_qs);

        QSignalSpy mural(&services.notificationsOpen(), &SharedFlag::changed);
        services.notificationsOpen().set(true);
        services.notificationsOpen().set(true);
        services.notificationsOpen().set(false);
        // False to true counts, true to true does not, true to false counts: 2 signals for 3
        // calls.
        QCOMPARE(mural.count(), 2);
    }

    // The values are the container's, not a screen's: each one is a single
    // object for the life of the process, and the four are independent.
    void valuesOutliveTheirReaders() {
        FakePlatform fakes;
        Services services(fakes.services());
        SharedText* search = &services.hubSearch();
        search->set(u"compras"_qs);
        services.serviceChatOpen().set(true);
        QCOMPARE(&services.hubSearch(), search);
        QCOMPARE(services.hubSearch().value(), u"compras"_qs);
        QVERIFY(services.serviceChatOpen().value());
        QVERIFY(!services.notificationsOpen().value());
        QCOMPARE(services.hubFilter().value(), u"Todos"_qs);
        // Compared by address, since differing contents are not needed for two values to be
        // separate objects.
        QVERIFY(&services.notificationsOpen() != &services.serviceChatOpen());
        QVERIFY(&services.hubFilter() != &services.hubSearch());
    }
};

QTEST_MAIN(TestHubState)
#include "tst_hub_state.moc"

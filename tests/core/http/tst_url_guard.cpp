/*
 * Checks which URLs UrlGuard accepts as a trusted backend: https ones whose host is the corporate
 * domain or ends in a dot and that domain. The domain is state shared by all calls, so it is set
 * again before each test, and one test clears it to see that nothing is accepted then.
 */
#include "core/http/url_guard.h"

#include <QtTest>

class TestUrlGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before every test function and data row, so the empty domain left by
    // emptyDomainTrustsNothing reaches no other test.
    void init() { UrlGuard::setCorporateDomain(QStringLiteral("grupodornell.com.br")); }

    void trustedBackend_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("domain itself") << "https://grupodornell.com.br" << true;
        QTest::newRow("sub-domain with port and path") << "https://api.grupodornell.com.br:8443/v1?x=1" << true;
        QTest::newRow("deep sub-domain") << "https://a.b.c.grupodornell.com.br/" << true;
        QTest::newRow("host in capitals") << "https://API.GrupoDornell.com.br/x" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://api.grupodornell.com.br" << true;
        QTest::newRow("user info plays no part") << "https://user:pw@api.grupodornell.com.br" << true;
        QTest::newRow("plain http") << "http://api.grupodornell.com.br" << false;
        QTest::newRow("letters without the dot") << "https://evilgrupodornell.com.br" << false;
        QTest::newRow("domain as a prefix") << "https://grupodornell.com.br.evil.com" << false;
        // Everything before the @ is user info, so the host here is evil.com.
        QTest::newRow("domain in user info") << "https://grupodornell.com.br@evil.com/" << false;
        QTest::newRow("other scheme") << "ftp://grupodornell.com.br" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative path") << "/api/x" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("garbage") << "https://exa mple.com" << false;
    }
    void trustedBackend() {
        QFETCH(QString, url);
        QFETCH(bool, trusted);
        QCOMPARE(UrlGuard::isTrustedBackend(url), trusted);
    }

    void emptyDomainTrustsNothing() {
        UrlGuard::setCorporateDomain(QString());
        QVERIFY(!UrlGuard::isCorporateHost(QString()));
        QVERIFY(!UrlGuard::isCorporateHost(QStringLiteral("anything.com")));
        QVERIFY(!UrlGuard::isTrustedBackend(QStringLiteral("https://x.com")));
        // With an empty domain, the suffix "dot plus domain" shrinks to a bare dot, which this
        // host would match.
        QVERIFY(!UrlGuard::isTrustedBackend(QStringLiteral("https://.")));
    }
};

QTEST_MAIN(TestUrlGuard)
#include "tst_url_guard.moc"

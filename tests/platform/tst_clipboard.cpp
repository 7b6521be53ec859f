/*
 * Puts text on the clipboard and reads it back, both through the clipboard functions and through
 * Qt's own mime data, to show that markup travels as literal text and never as HTML. Content
 * without text must read as an empty string.
 */
#include "platform/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

class TestClipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void putsPlainTextOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("receipt") << u"COMPROVANTE\nSolicitação: 42\n"_qs;
        QTest::newRow("markup stays text") << u"<b>negrito</b> &amp;"_qs;
        QTest::newRow("accents and emoji") << u"Ação concluída ✅"_qs;
    }
    void putsPlainTextOnly() {
        QFETCH(QString, text);
        QVERIFY(clipboard::putPlainText(text));
        QCOMPARE(clipboard::plainText(), text);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(!data->hasHtml());
    }

    void readsNothingWhenTheClipboardHoldsNoText() {
        auto* data = new QMimeData;
        data->setData(u"application/octet-stream"_qs, QByteArray("\x01\x02", 2));
        // The clipboard takes ownership of the object, so the test does not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        QCOMPARE(clipboard::plainText(), QString());
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"

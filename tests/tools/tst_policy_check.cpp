/*
 * Runs the built policy-check program as a child process and checks what it prints for five input
 * lines, good and bad mixed. All the input is written before the output is read, so the replies
 * are matched to the lines by position alone. Both error replies also carry their line number,
 * which shows that counting goes on across bad lines.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

// The review tool run as a real process over standard input.
class TestPolicyCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void judgesEachLineAndGoesOnAfterABadOne() {
        QProcess tool;
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/policy-check"), {});
        QVERIFY2(tool.waitForStarted(10000), qPrintable(tool.errorString()));
        tool.write("\"Get-Process\"\n");
        tool.write("Get-Process sem aspas\n");
        tool.write("\"reg\\u0085delete HKCU\\\\Software\\\\X\"\n");
        tool.write("[\"ipconfig /release\"]\n");
        // A carriage return left after the closing quote is JSON whitespace, so this line must
        // still parse.
        tool.write("\"ipconfig /release\"\r\n");
        // End of input is what ends the tool's read loop; without it waitForFinished would time
        // out.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        // Five replies, each ended by a newline, split into six pieces, the last one empty.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(QString::fromUtf8(lines[0]),
                 QStringLiteral(R"({"verdict":"allowAuto","reason":"Comando somente-leitura pré-aprovado."})"));
        QCOMPARE(QString::fromUtf8(lines[1]),
                 QStringLiteral(R"({"line":2,"error":"expected a JSON string, got text that is not JSON"})"));
        QCOMPARE(QString::fromUtf8(lines[2]),
                 QStringLiteral(R"({"verdict":"deny","reason":"Comando bloqueado por conter operação destrutiva ou de risco."})"));
        QCOMPARE(QString::fromUtf8(lines[3]),
                 QStringLiteral(R"({"line":4,"error":"expected a JSON string, got another JSON value"})"));
        QCOMPARE(QString::fromUtf8(lines[4]),
                 QStringLiteral(R"({"verdict":"needsApproval","reason":"Requer aprovação do colaborador."})"));
        QCOMPARE(lines[5], QByteArray());
        QCOMPARE(tool.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestPolicyCheck)
#include "tst_policy_check.moc"

/*
 * Checks how folder-access JSON becomes requests, steps, log events and lists, and which folder
 * paths are accepted, with no server involved. Most slots take rows from a _data twin, parse a
 * small JSON text against the fixed time kNow and compare the fields and what is derived from
 * them, such as labels, roles and ages. The rows separate two outcomes: odd values inside a
 * request fall back to a default, while a wrong shape of a list or reply raises an AppError.
 */
#include "features/folder_access/data/folder_request.h"
#include "platform/app_error.h"

#include <QtTest>

namespace {

// Serves both as the reading time given to the parser and as "now" for ages, so the day counts do
// not depend on when the test runs.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

Json parsed(const char* text) { return Json::parse(text); }

FolderRequest request(const char* text) { return FolderRequest::fromJson(parsed(text), kNow); }

// True only for an AppError. Any other exception passes through and fails the slot, so a crash in
// parsing cannot pass for an expected refusal.
bool fails(const std::function<void()>& read) {
    try {
        read();
    } catch (const AppError&) {
        return true;
    }
    return false;
}

}  // namespace

// Enum values go through the tables as int, so a failed comparison prints numbers and not names.
class TestFolderRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers each wire text with all that follows from it. An unknown text is no error: it becomes
    // desconhecido, shown as a dash and not in progress.
    void statuses_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("inProgress");
        using S = FolderStatus;
        using R = StatusRole;
        QTest::newRow("pendente") << "pendente" << int(S::pendente) << "Aguardando aprovação" << int(R::warning) << false;
        // aprovado and aplicando share a label and a role, and both count as in progress, though
        // they remain distinct statuses.
        QTest::newRow("aprovado") << "aprovado" << int(S::aprovado) << "Aplicando acesso" << int(R::info) << true;
        QTest::newRow("aplicando") << "aplicando" << int(S::aplicando) << "Aplicando acesso" << int(R::info) << true;
        QTest::newRow("concedido") << "concedido" << int(S::concedido) << "Acesso concedido" << int(R::success) << false;
        QTest::newRow("negado") << "negado" << int(S::negado) << "Negado" << int(R::danger) << false;
        QTest::newRow("falha") << "falha" << int(S::falha) << "Falha ao aplicar" << int(R::danger) << false;
        QTest::newRow("revogando") << "revogando" << int(S::revogando) << "Revogando" << int(R::info) << true;
        // Two wire texts lead to one status, so the original text cannot be recovered from
        // revogando.
        QTest::newRow("revogando_run") << "revogando_run" << int(S::revogando) << "Revogando" << int(R::info) << true;
        QTest::newRow("revogado") << "revogado" << int(S::revogado) << "Acesso revogado" << int(R::neutral) << false;
        QTest::newRow("falha_revogacao") << "falha_revogacao" << int(S::falhaRevogacao) << "Falha ao revogar"
                                         << int(R::danger) << false;
        // The enum value is falhaRevogacao but the wire text is falha_revogacao; matching goes by
        // the wire text alone.
        QTest::newRow("value name is no wire text") << "falhaRevogacao" << int(S::desconhecido) << "—" << int(R::info) << false;
        QTest::newRow("desconhecido") << "desconhecido" << int(S::desconhecido) << "—" << int(R::info) << false;
        // Matching is exact: neither upper case nor, in the next row, a leading space is put
        // right.
        QTest::newRow("upper case") << "CONCEDIDO" << int(S::desconhecido) << "—" << int(R::info) << false;
        QTest::newRow("spaces") << " pendente" << int(S::desconhecido) << "—" << int(R::info) << false;
        QTest::newRow("empty") << "" << int(S::desconhecido) << "—" << int(R::info) << false;
    }
    void statuses() {
        QFETCH(QString, wire);
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(int, role);
        QFETCH(bool, inProgress);
        // The text is read once; label, role and progress are then derived from the status and not
        // from the text.
        const FolderStatus read = FolderStatusX::fromApi(wire);
        QCOMPARE(int(read), status);
        QCOMPARE(FolderStatusX::label(read), label);
        QCOMPARE(int(FolderStatusX::role(read)), role);
        QCOMPARE(FolderStatusX::inProgress(read), inProgress);
    }

    // Only the exact text "escrita" gives write access. Other spellings, unknown words, null and
    // an absent key all fall back to leitura, so a doubtful reply never shows more access than
    // reading.
    void permissions_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("permission");
        QTest::newRow("escrita") << R"({"permission":"escrita"})" << int(FolderPermission::escrita);
        QTest::newRow("leitura") << R"({"permission":"leitura"})" << int(FolderPermission::leitura);
        QTest::newRow("capital") << R"({"permission":"Escrita"})" << int(FolderPermission::leitura);
        QTest::newRow("other") << R"({"permission":"total"})" << int(FolderPermission::leitura);
        QTest::newRow("missing") << R"({})" << int(FolderPermission::leitura);
        QTest::newRow("null") << R"({"permission":null})" << int(FolderPermission::leitura);
    }
    void permissions() {
        QFETCH(QString, json);
        QFETCH(int, permission);
        QCOMPARE(int(request(json.toUtf8().constData()).permission), permission);
    }

    void textsAndDates() {
        // Mixes types on purpose: a number as id is read as the text "42", a null name becomes an
        // empty string, and the two unusable dates become no date instead of an error.
        const FolderRequest r = request(R"({"id": 42, "requester": "ana@x", "requester_name": null,
            "folder_path": "\\\\fs\\a", "status": "concedido", "created_at": "2026-12-13T08:59:00Z",
            "decided_at": "", "finished_at": "ontem", "revoke_by": "rafa@x"})");
        QCOMPARE(r.id, QStringLiteral("42"));
        QCOMPARE(r.requesterName, QString());
        // With no name to show, both forms fall back to the bare address, without angle brackets.
        QCOMPARE(r.requesterShown(), QStringLiteral("ana@x"));
        QCOMPARE(r.requesterWithEmail(), QStringLiteral("ana@x"));
        QCOMPARE(r.folderPath, QStringLiteral("\\\\fs\\a"));
        QCOMPARE(r.createdAt.toUTC(), QDateTime(QDate(2026, 12, 13), QTime(8, 59), Qt::UTC));
        QVERIFY(!r.decidedAt);
        QVERIFY(!r.finishedAt);
        // From 08:59 on the 13th to 09:00 on the 15th is 48 hours and 1 minute, which makes 2
        // whole days.
        QCOMPARE(r.pendingDays(kNow), 2);
        QCOMPARE(r.revokeBy, QStringLiteral("rafa@x"));

        const FolderRequest named = request(R"({"requester": "ana@x", "requester_name": "Ana"})");
        QCOMPARE(named.requesterShown(), QStringLiteral("Ana"));
        QCOMPARE(named.requesterWithEmail(), QStringLiteral("Ana <ana@x>"));
        // Without "created_at" it is the time of reading: asked today.
        QCOMPARE(named.createdAt, kNow);
        QCOMPARE(named.pendingDays(kNow), 0);
        QCOMPARE(int(named.status), int(FolderStatus::desconhecido));

        const FolderRequest offset = request(R"({"created_at": "2026-12-14T06:00:00-03:00", "decided_at": "2026-12-14T10:00:00"})");
        // 06:00 at three hours behind UTC is 09:00 UTC, exactly 24 hours before kNow.
        QCOMPARE(offset.createdAt.toUTC(), QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
        // decided_at carries no offset, so only its presence is checked here and not the instant
        // it stands for.
        QVERIFY(offset.decidedAt.has_value());
        QCOMPARE(offset.pendingDays(kNow), 1);  // 24 hours exactly
        // One second short of 24 hours still counts as 0 days: elapsed time decides, not the
        // change of calendar date.
        QCOMPARE(request(R"({"created_at": "2026-12-14T09:00:01Z"})").pendingDays(kNow), 0);
        // A date in the future gives a negative count; it is not cut off at zero.
        QCOMPARE(request(R"({"created_at": "2026-12-20T09:00:00Z"})").pendingDays(kNow), -5);
    }

    void stepsAndLog_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("events");
        QTest::addColumn<bool>("fails");
        QTest::newRow("missing") << R"({})" << 0 << 0 << false;
        QTest::newRow("null") << R"({"steps": null, "log": null})" << 0 << 0 << false;
        // Entries that are not objects are skipped, while empty objects are kept: one step is left
        // of two entries, and two events of three.
        QTest::newRow("number among objects") << R"({"steps": [1, {"name": "x"}], "log": ["a", {}, {}]})" << 1 << 2 << false;
        // An object or a text in place of the array is refused, unlike null or an absent key,
        // which mean an empty list.
        QTest::newRow("steps an object") << R"({"steps": {"name": "x"}})" << 0 << 0 << true;
        QTest::newRow("log a text") << R"({"log": "solicitado"})" << 0 << 0 << true;
    }
    void stepsAndLog() {
        QFETCH(QString, json);
        QFETCH(int, steps);
        QFETCH(int, events);
        QFETCH(bool, fails);
        // Kept in a variable because the pointer from constData() is used in two separate
        // statements and must stay valid for both.
        const QByteArray text = json.toUtf8();
        // The leading :: picks the helper function; the fetched bool of the same name hides it
        // inside this slot.
        QCOMPARE(::fails([&] { request(text.constData()); }), fails);
        // A row that is meant to fail has no request to look at, so its two zero counts are never
        // compared.
        if (fails) return;
        const FolderRequest r = request(text.constData());
        QCOMPARE(r.steps.size(), steps);
        QCOMPARE(r.log.size(), events);
        // One step or one event is enough for the request to be openable; with neither, there is
        // nothing to open.
        QCOMPARE(r.canOpen(), steps + events > 0);
    }

    void stepFields() {
        // ok is true only for the JSON value true. The text "true" and the number 1 both read as
        // false, so a step of unclear outcome does not show as done.
        const FolderRequest r = request(R"({"steps": [{"name": "aplicar_acl", "ok": true, "detail": 3},
            {"name": "validar_pasta", "ok": "true"}, {"ok": 1}],
            "log": [{"at": "2026-12-14T10:00:00Z", "event": "ok:aplicar_acl", "by": "worker"}, {"at": "x"}]})");
        QCOMPARE(r.steps[0].name, QStringLiteral("aplicar_acl"));
        QVERIFY(r.steps[0].ok);
        // A number in a text field is turned into its digits, just as with the id.
        QCOMPARE(r.steps[0].detail, QStringLiteral("3"));
        QVERIFY(!r.steps[1].ok);  // true as a text
        QVERIFY(!r.steps[2].ok);
        QCOMPARE(r.steps[2].name, QString());
        QVERIFY(r.log[0].at.has_value());
        QCOMPARE(r.log[0].by, QStringLiteral("worker"));
        // An unreadable time leaves the event in the log without a date; the entry itself is not
        // dropped.
        QVERIFY(!r.log[1].at.has_value());
    }

    // For "ok:" and "falha:" codes the label comes from the step after the colon, so both outcomes
    // of aplicar_acl read the same and only isFailure tells them apart.
    void eventLabels_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("failure");
        QTest::newRow("ok step") << "ok:aplicar_acl" << "Permissão aplicada na pasta" << false;
        QTest::newRow("ok revoke") << "ok:revogar_acl" << "Permissão removida da pasta" << false;
        QTest::newRow("failed step") << "falha:validar_pasta" << "Validação do caminho" << true;
        QTest::newRow("failed apply") << "falha:aplicar_acl" << "Permissão aplicada na pasta" << true;
        // An unknown step loses its prefix and shows its raw name; an unknown event, such as
        // reaberto below, shows its whole code.
        QTest::newRow("unknown step") << "ok:copiar_dados" << "copiar_dados" << false;
        QTest::newRow("solicitado") << "solicitado" << "Acesso solicitado" << false;
        QTest::newRow("aprovado") << "aprovado" << "Aprovado pelo gestor" << false;
        // A refusal counts as a failure without the "falha:" prefix, but only in this exact
        // spelling: the upper-case row further down is an unknown event.
        QTest::newRow("negado") << "negado" << "Negado pelo gestor" << true;
        QTest::newRow("revogacao") << "revogacao_solicitada" << "Revogação solicitada" << false;
        QTest::newRow("worker") << "worker_assumiu" << "Worker do domínio assumiu" << false;
        QTest::newRow("unknown") << "reaberto" << "reaberto" << false;
        QTest::newRow("negado upper") << "NEGADO" << "NEGADO" << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void eventLabels() {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(bool, failure);
        // Only the event code is filled in, so the label and the failure mark are shown to depend
        // on nothing else.
        const FolderEvent e{std::nullopt, code, {}, {}};
        QCOMPARE(e.label(), label);
        QCOMPARE(e.isFailure(), failure);
    }

    void stepLabels() {
        QCOMPARE(stepLabel(QStringLiteral("validar_pasta")), QStringLiteral("Validação do caminho"));
        QCOMPARE(stepLabel(QStringLiteral("aplicar_acl")), QStringLiteral("Permissão aplicada na pasta"));
        QCOMPARE(stepLabel(QStringLiteral("revogar_acl")), QStringLiteral("Permissão removida da pasta"));
        // Case matters here too; a name that is not recognised comes back unchanged.
        QCOMPARE(stepLabel(QStringLiteral("Aplicar_acl")), QStringLiteral("Aplicar_acl"));
    }

    void bundles_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        // Written as one text: "1/0/1" is one request in mine, none in pending and one in history.
        // Rows that fail leave it empty, as it is not compared.
        QTest::addColumn<QString>("sizes");  // mine/pending/history
        QTest::addColumn<bool>("temAndamento");
        QTest::newRow("no pending") << R"({"mine": [{"status": "pendente"}], "history": [{"status": "concedido"}]})"
                                    << false << "1/0/1" << false;
        QTest::newRow("revoking in history") << R"({"history": [{"status": "concedido"}, {"status": "revogando_run"}]})"
                                             << false << "0/0/2" << true;
        // temAndamento looks at the history alone: aplicando in mine and aprovado in pending leave
        // it false, while the next row, with aprovado in the history, gives true.
        QTest::newRow("applying only in mine") << R"({"mine": [{"status": "aplicando"}], "pending": [{"status": "aprovado"}], "history": []})"
                                               << false << "1/1/0" << false;
        QTest::newRow("approved in history") << R"({"history": [{"status": "aprovado"}]})" << false << "0/0/1" << true;
        QTest::newRow("nulls") << R"({"mine": null, "pending": null, "history": null})" << false << "0/0/0" << false;
        // Stricter than steps and log: one entry that is not an object fails the whole reply, even
        // beside a good one.
        QTest::newRow("number in history") << R"({"history": [{"status": "aprovado"}, 3]})" << true << "" << false;
        QTest::newRow("pending an object") << R"({"pending": {}})" << true << "" << false;
        QTest::newRow("not an object") << R"([])" << true << "" << false;
        // The failure of a single request's steps is passed on, so it takes the whole bundle with
        // it.
        QTest::newRow("bad steps inside") << R"({"mine": [{"steps": 1}]})" << true << "" << false;
    }
    void bundles() {
        QFETCH(QString, json);
        QFETCH(bool, fails);
        QFETCH(QString, sizes);
        QFETCH(bool, temAndamento);
        const Json reply = Json::parse(json.toUtf8().constData());
        QCOMPARE(::fails([&] { folder_access::bundleFromJson(reply, kNow); }), fails);
        // Past this point the reply is known to parse, so it is read again, this time to keep the
        // result.
        if (fails) return;
        const FolderRequestsBundle b = folder_access::bundleFromJson(reply, kNow);
        QCOMPARE(QStringLiteral("%1/%2/%3").arg(b.mine.size()).arg(b.pending.size()).arg(b.history.size()), sizes);
        QCOMPARE(b.temAndamento(), temAndamento);
    }

    void granted() {
        QCOMPARE(folder_access::grantedFromJson(Json::parse(R"({"requests": [{"id": "a"}, {"id": "b"}]})"), kNow).size(), 2);
        // An object without "requests" is an empty list. The two checks below raise errors: a text
        // among the entries, and a reply that is a text itself.
        QCOMPARE(folder_access::grantedFromJson(Json::parse(R"({})"), kNow).size(), 0);
        QVERIFY(fails([] { folder_access::grantedFromJson(Json::parse(R"({"requests": [{}, "x"]})"), kNow); }));
        QVERIFY(fails([] { folder_access::grantedFromJson(Json::parse(R"("x")"), kNow); }));
    }

    // Two forms are accepted: a UNC path with at least server and share, and a drive letter
    // followed by a colon and a backslash. The rejected rows mostly change one detail of an
    // accepted path.
    void paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("unc") << R"(\\servidor\area\pasta)" << true;
        QTest::newRow("unc server and share") << R"(\\servidor\area)" << true;
        // One closing backslash is allowed, though an empty part in the middle is not, as the
        // "empty part" rows show.
        QTest::newRow("unc closing backslash") << R"(\\servidor\area\)" << true;
        QTest::newRow("drive") << R"(C:\dados\proj)" << true;
        QTest::newRow("drive lower") << R"(z:\x)" << true;
        QTest::newRow("drive root") << R"(D:\)" << true;
        QTest::newRow("drive forward slash") << R"(C:/dados)" << false;
        QTest::newRow("digit colon") << R"(1:\dados)" << false;
        QTest::newRow("single backslash") << R"(\servidor\area)" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("unc without share") << R"(\\servidor)" << false;
        // The closing backslash does not stand in for the share: after "servidor" there is only an
        // empty name.
        QTest::newRow("unc server only closing") << R"(\\servidor\)" << false;
        QTest::newRow("unc no server") << R"(\\\area\pasta)" << false;
        // In Windows, paths beginning with these two prefixes name devices or skip the usual path
        // handling, so "?" and "." do not pass as server names.
        QTest::newRow("device ?") << R"(\\?\C:\dados)" << false;
        QTest::newRow("device .") << R"(\\.\pipe\x)" << false;
        // A parent step would lead out of the named folder: this one resolves to a different place
        // under the same server. Parts that are just one or two dots are refused anywhere.
        QTest::newRow("dot dot") << R"(\\servidor\area\..\rh)" << false;
        QTest::newRow("dot") << R"(\\servidor\area\.\x)" << false;
        QTest::newRow("dot dot drive") << R"(C:\..\x)" << false;
        QTest::newRow("empty part") << R"(\\servidor\area\\x)" << false;
        QTest::newRow("empty part drive") << R"(C:\\x)" << false;
        QTest::newRow("quote") << "\\\\servidor\\area\\a\"b" << false;
        QTest::newRow("star") << R"(\\servidor\area\*)" << false;
        QTest::newRow("question") << R"(\\servidor\area\a?)" << false;
        QTest::newRow("less") << R"(\\servidor\area\<x)" << false;
        QTest::newRow("greater") << R"(\\servidor\area\x>)" << false;
        QTest::newRow("pipe") << R"(\\servidor\area\a|b)" << false;
        // An ordinary literal, because a raw string would hold a backslash and an n instead of a
        // real line break; the tab row does the same.
        QTest::newRow("newline") << "\\\\servidor\\area\\a\nb" << false;
        QTest::newRow("tab") << "\\\\servidor\\area\\a\tb" << false;
        // Dots are refused only when they make up a whole part; inside a name like v1..2 they are
        // ordinary characters.
        QTest::newRow("dots in a name") << R"(\\servidor\area\v1..2)" << true;
        QTest::newRow("accents and spaces") << R"(\\servidor\área comum\relatórios 2026)" << true;
    }
    void paths() {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(folder_access::isValidFolderPath(path), valid);
    }
};

// No GUI is needed, as the slots only parse text and compare values.
QTEST_GUILESS_MAIN(TestFolderRequest)
#include "tst_folder_request.moc"

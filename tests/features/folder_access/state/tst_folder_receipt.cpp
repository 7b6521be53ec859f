/*
 * Compares the text receipt of a folder request, and the two date formats used with it, against
 * exact strings. Each receipt test parses a JSON literal into a FolderRequest through request()
 * and checks the whole output, so label padding, line order and the final newline are all fixed
 * here. The three receipts go from the fewest fields to a log and then to a list of steps. Nothing
 * carries over from one test to the next, and expected hours are local ones, an hour ahead of UTC
 * in December.
 */
#include "features/folder_access/state/folder_receipt.h"

#include <QtTest>

// Runs in Europe/Berlin (set by CTest before the process starts): an
// instant at 23:30 UTC is the next day there, at 00:30.
namespace {

// A fixed instant handed to the parser as its current time, so the tests do not pass the real
// clock.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

FolderRequest request(const char* text) { return FolderRequest::fromJson(Json::parse(text), kNow); }

}  // namespace

class TestFolderReceipt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void localTime() {
        const QDateTime lateUtc(QDate(2026, 12, 14), QTime(23, 30), Qt::UTC);
        QCOMPARE(folder_receipt::fmtDataHora(lateUtc), QStringLiteral("15/12/2026 às 00:30"));
        // The short form leaves out the year and the "às".
        QCOMPARE(folder_receipt::fmtHora(lateUtc), QStringLiteral("15/12 00:30"));
        // A year below 1000 is printed without padding: "/0987 às " would not contain "/987 às ".
        // Only this fragment is compared, so the day and hour are left open.
        QVERIFY(folder_receipt::fmtDataHora(QDateTime(QDate(987, 3, 4), QTime(5, 6), Qt::UTC)).contains(u"/987 às "));
    }

    // Fields absent from the JSON leave no line behind, and an empty log with empty steps leaves
    // no section after the identifier.
    void undecidedMinimum() {
        // The raw string passes its backslashes on to the JSON parser, which halves them: four
        // become the two that open the share path. The expected literal is halved by C++ instead,
        // so both sides look alike.
        const FolderRequest r = request(R"({"id": "fa-1", "requester": "ana@x", "requester_name": "Ana",
            "folder_path": "\\\\fs01\\pesquisa", "permission": "leitura", "area": "P&D", "status": "pendente",
            "created_at": "2026-12-14T23:30:00Z", "log": [], "steps": []})");
        QCOMPARE(folder_receipt::comprovante(r),
                 QStringLiteral("COMPROVANTE DE ACESSO A PASTA — Tessuro\n"
                                "------------------------------------------------\n"
                                "Pasta:          \\\\fs01\\pesquisa\n"
                                "Permissão:      Leitura\n"
                                "Solicitante:    Ana <ana@x>\n"
                                "Área:           P&D\n"
                                "Data do pedido: 15/12/2026 às 00:30\n"
                                "Situação:       Aguardando aprovação\n"
                                "Identificador:  fa-1\n"));
    }

    // A request with both a log and steps prints only the log. The empty revoke_by counts as
    // absent, and without requester_name the address is printed in the name's place too.
    void withLog() {
        const FolderRequest r = request(R"({"id": "fa-2", "requester": "ana@x", "folder_path": "\\\\fs\\a",
            "permission": "escrita", "area": "RH", "justification": "Folha", "status": "concedido",
            "approver": "rafa@x", "decided_at": "2026-12-15T10:00:00Z", "comment": "ok", "revoke_by": "",
            "finished_at": "2026-12-15T10:05:00Z", "created_at": "2026-12-15T09:00:00Z",
            "steps": [{"name": "aplicar_acl", "ok": true}],
            "log": [{"at": "2026-12-15T09:00:00Z", "event": "solicitado", "by": "ana@x"},
                    {"event": "worker_assumiu"},
                    {"at": "2026-12-15T10:05:00Z", "event": "ok:aplicar_acl", "by": "worker", "detail": "Escrita"}]})");
        // The log's second entry has neither time nor author: a dash replaces the time and the
        // "por" part is dropped. A detail is appended after a dash, as in the last entry.
        QCOMPARE(folder_receipt::comprovante(r),
                 QStringLiteral("COMPROVANTE DE ACESSO A PASTA — Tessuro\n"
                                "------------------------------------------------\n"
                                "Pasta:          \\\\fs\\a\n"
                                "Permissão:      Escrita\n"
                                "Solicitante:    ana@x <ana@x>\n"
                                "Área:           RH\n"
                                "Data do pedido: 15/12/2026 às 10:00\n"
                                "Justificativa:  Folha\n"
                                "Decidido por:   rafa@x em 15/12/2026 às 11:00\n"
                                "Comentário:     ok\n"
                                "Concluído em:   15/12/2026 às 11:05\n"
                                "Situação:       Acesso concedido\n"
                                "Identificador:  fa-2\n"
                                "\n"
                                "Registro:\n"
                                "  15/12/2026 às 10:00  Acesso solicitado por ana@x\n"
                                "  —  Worker do domínio assumiu\n"
                                "  15/12/2026 às 11:05  Permissão aplicada na pasta por worker — Escrita\n"));
    }

    // With no log, the steps are listed instead. A missing permission reads as Leitura, an
    // approver without decided_at gets no "em" part, and this status prints as a dash.
    void withSteps() {
        // The second step's ok is the text "true", not the JSON boolean, and is therefore reported
        // as FALHA.
        const FolderRequest r = request(R"({"id": "fa-3", "requester": "ana@x", "requester_name": "Ana",
            "folder_path": "\\\\fs\\b", "area": "TI", "status": "falhaRevogacao", "approver": "rafa@x",
            "revoke_by": "rafa@x", "created_at": "2026-12-15T09:00:00Z",
            "steps": [{"name": "validar_pasta", "ok": true}, {"name": "aplicar_acl", "ok": "true", "detail": "negado"}]})");
        QCOMPARE(folder_receipt::comprovante(r),
                 QStringLiteral("COMPROVANTE DE ACESSO A PASTA — Tessuro\n"
                                "------------------------------------------------\n"
                                "Pasta:          \\\\fs\\b\n"
                                "Permissão:      Leitura\n"
                                "Solicitante:    Ana <ana@x>\n"
                                "Área:           TI\n"
                                "Data do pedido: 15/12/2026 às 10:00\n"
                                "Decidido por:   rafa@x\n"
                                "Revogado por:   rafa@x\n"
                                "Situação:       —\n"
                                "Identificador:  fa-3\n"
                                "\n"
                                "Passos executados:\n"
                                "  [OK] validar_pasta\n"
                                "  [FALHA] aplicar_acl — negado\n"));
    }
};

// The tests only build and compare text, so an application object without a GUI is enough. The
// .moc include must follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFolderReceipt)
#include "tst_folder_receipt.moc"

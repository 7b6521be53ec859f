// Parse time of an EF list of 2,000 EFs of both kinds, with their answers,
// estimates and votes: the answer's text through json::parse and into
// Suggestion values, as SuggestionRepository::list reads it.
//
//   bench_suggestions [runs]
//
// Not a test: it prints numbers and always succeeds. The goal is <= 20 ms.

#include "core/json.h"
#include "features/suggestions/data/suggestion.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSuggestions = 2000;

// Joins the text by hand; main() calls it once before any timer starts, so building it is not
// measured.
QByteArray list() {
    QByteArray text = R"({"suggestions":[)";
    // In a raw literal \n stays a backslash and an n, which is the JSON escape for a line feed. A
    // real line feed inside a JSON string would be invalid.
    const QByteArray message =
        R"(ESPECIFICAÇÃO FUNCIONAL — SUGESTÃO DE MELHORIA\n═══════════════════════════════════════════\n\n)"
        R"(▸ TÍTULO DA MELHORIA\nFechamento de horas\n\n▸ ÁREA SOLICITANTE\nFinanceiro\n\n)"
        R"(▸ SITUAÇÃO ATUAL\nPlanilha manual preenchida por cada gestor no fim do mês\n\n)"
        R"(▸ MELHORIA PROPOSTA\nAutomatizar a coleta a partir do ponto eletrônico\n\n)"
        R"(▸ BENEFÍCIO ESPERADO\n(não informado)\n\n▸ BASELINE — TEMPO GASTO (HOJE)\n2 horas por dia)";
    for (int i = 0; i < kSuggestions; ++i) {
        // The comma goes before each element but the first, so none trails at the end of the
        // array.
        if (i) text += ',';
        const QByteArray n = QByteArray::number(i);
        // Odd numbers are bots and even ones improvements, 1,000 of each. The status goes by
        // thirds: 0 and 3 are "nova", while 1 and 2 wait for the manager.
        const bool bot = i % 2;
        text += R"({"id":"ef-)" + n + R"(","message":")" + message + R"(","category":")" +
                (bot ? "bot" : "melhoria") + R"(","status":")" + (i % 3 ? "aguardando_gestor" : "nova") +
                R"(","created_by":"Beatriz Fonseca","company":"Dornell Agro","target_company":"Financeiro",)"
                R"("created_at":"2026-11-10T09:30:00",)";
        text += bot ? R"("spec":{"nome":"FinBot )" + n + R"(","area":"Financeiro","problema":"Dúvidas repetidas",)"
                      R"("funcoes":"Responder perguntas","exemplos":"","fontes":"Planilhas","integracoes":"SAP",)"
                      R"("usuarios":"12 pessoas","beneficio":"","baseline_tipo":"chamados","baseline_valor":"30",)"
                      R"("baseline_periodo":"por semana"},)"
                    : R"("spec":{"titulo":"Fechamento )" + n + R"(","area":"Financeiro","situacao":"Manual",)"
                      R"("proposta":"Automático","beneficio":"","baseline_tipo":"tempo","baseline_valor":"2 horas",)"
                      R"("baseline_periodo":"por dia"},)";
        text += R"("estimate":{"prazo":"2 semanas","valor":"","esforco":"baixo","prioridade":"media","parecer":""},)"
                R"("approvals_ti":[{"decision":"aprovado","by":"thiago.albuquerque@grupodornell.com.br","comment":"Viável","at":"2026-11-11T10:00:00"}],)"
                R"("approvals_manager":[{"decision":"aprovado","by":"beatriz.fonseca@grupodornell.com.br","comment":"","at":"2026-11-12T10:00:00"}]})";
    }
    return text + "]}";
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and the lower bound turns 0 or -4 into one run, so
    // the vectors read below are never empty.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QByteArray text = list();
    // Taken once, so that the runs read the dates against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<double> totals, reads;
    qsizetype count = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        // Parsed afresh in each run, because the next step moves the body away.
        std::optional<Json> body = json::parse(text);
        // A mark on the same timer: the total minus this is the time spent on the models alone.
        const qint64 parsed = timer.nsecsElapsed();
        const QList<Suggestion> read = suggestions::fromListAnswer(std::move(*body), now);
        const qint64 total = timer.nsecsElapsed();
        totals.push_back(double(total) / 1e6);
        reads.push_back(double(total - parsed) / 1e6);
        count = read.size();
    }
    // Sorted so that the middle element is the median and the first the best: with 15 runs, index
    // 7. An even count takes the upper of the two middle values. The two vectors are sorted apart,
    // so their medians may come from different runs.
    std::sort(totals.begin(), totals.end());
    std::sort(reads.begin(), reads.end());
    std::printf("EF list: %lld EFs, %.1f KiB, median %.2f ms (of which reading the models %.2f ms) "
                "over %d runs, best %.2f ms\n",
                static_cast<long long>(count), double(text.size()) / 1024.0, totals[totals.size() / 2],
                reads[reads.size() / 2], runs, totals.front());
    return 0;
}

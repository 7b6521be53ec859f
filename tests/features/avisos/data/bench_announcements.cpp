// Reading time of the two largest announcement answers: a pending-deliveries
// answer of 500 announcements and a list of 2,000, from the answer's text
// through json::parse into the records, as AnnouncementRepository reads them.
//
//   bench_announcements [runs]
//
// Not a test: it prints numbers and always succeeds. The goal is <= 20 ms each.

#include "core/json.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// One record with every key, dates in the forms the server sends.
QByteArray record(int i) {
    // The number goes into the id, the title and both attachment paths, so no two records of a
    // list are the same.
    const QByteArray n = QByteArray::number(i);
    // The remainders of i vary the records: number 4 is a "popup" (4 % 3 = 1) dated 2026-12-14 (4
    // % 10 = 4), scheduled and not yet seen because 4 is even.
    const char* modes[] = {"mural", "popup", "popup_urgente"};
    return R"({"id":"av-)" + n + R"(","title":"Aviso número )" + n +
           R"( — manutenção programada","message":"A VPN ficará indisponível no sábado, das 22h às 2h.\nSalve seu trabalho antes.",)"
           R"("target_company":"Dornell Agro","timestamp":"2026-12-1)" + QByteArray::number(i % 10) +
           R"(T09:00:00.123456Z","created_by":"comunicacao@grupodornell.com.br",)"
           R"("attachment_paths":["https://api.grupodornell.com.br/uploads/)" + n + R"(__Relatório.pdf","/uploads/)" + n +
           R"(__foto.png"],"scheduled_for":)" + (i % 2 ? QByteArray("null") : QByteArray("\"2026-12-15 08:30:00\"")) +
           R"(,"recurrence":"weekly","expires_at":"2026-12-31T23:59:59-03:00","delivery_mode":")" + modes[i % 3] +
           R"(","visualizado":)" + (i % 2 ? "true" : "false") + R"(,"ciente":false,"novo":true})";
}

QByteArray items(int from, int count) {
    QByteArray text = "[";
    for (int i = from; i < from + count; ++i) {
        // The comma goes before each record but the first, so a count of 0 still gives the valid
        // list "[]".
        if (i > from) text += ',';
        text += record(i);
    }
    return text + "]";
}

// Times parse and read together and then the read alone, by noting the clock between the two. The
// read callback returns how many announcements it built, which goes into the printed line.
void measure(const char* what, const QByteArray& text, int runs, const std::function<qsizetype(const Json&)>& read) {
    std::vector<double> totals, reads;
    qsizetype count = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<Json> body = json::parse(text);
        const qint64 parsed = timer.nsecsElapsed();
        count = read(*body);
        const qint64 total = timer.nsecsElapsed();
        // Nanoseconds to milliseconds.
        totals.push_back(double(total) / 1e6);
        reads.push_back(double(total - parsed) / 1e6);
    }
    // The two lists are sorted apart, so the printed medians may come from different runs. With 15
    // runs the median is index 7; an even number of runs takes the upper of the two middle values.
    std::sort(totals.begin(), totals.end());
    std::sort(reads.begin(), reads.end());
    std::printf("%s: %lld announcements, %.1f KiB, median %.2f ms (of which reading the records %.2f ms) "
                "over %d runs, best %.2f ms\n",
                what, static_cast<long long>(count), double(text.size()) / 1024.0, totals[totals.size() / 2],
                reads[reads.size() / 2], runs, totals.front());
}

}  // namespace

int main(int argc, char** argv) {
    // std::atoi gives 0 for words, and the floor of 1 keeps the medians from indexing an empty
    // list.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QDateTime now = QDateTime::currentDateTime();

    // 300 + 150 + 50 makes the 500 announcements, with numbers running on from one list to the
    // next.
    const QByteArray pendencias = R"({"resumo":{"deve_exibir":true,"avisos":)" + items(0, 300) +
                                  R"(,"excedente":12},"dia":"2026-12-15","popups":)" + items(300, 150) +
                                  R"(,"urgentes":)" + items(450, 50) + "}";
    measure("pendencias", pendencias, runs, [&now](const Json& body) {
        const AnnouncementPendencias p = AnnouncementPendencias::fromJson(body, now);
        return p.avisos.size() + p.popups.size() + p.urgentes.size();
    });

    const QByteArray list = R"({"announcements":)" + items(0, 2000) + "}";
    measure("list", list, runs, [&now](const Json& body) {
        QList<TessuroAnnouncement> out;
        const Json& all = lenient::member(body, "announcements");
        // Reserved up front, so that growing the list does not add to the measured time.
        out.reserve(qsizetype(all.size()));
        for (const Json& item : all) out << TessuroAnnouncement::fromJson(item, now);
        return out.size();
    });
    return 0;
}

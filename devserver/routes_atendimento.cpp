/*
 * Plays the service desk's chat from seeded agents, tickets and queued replies. A request is tied
 * to an agent by the session's e-mail in lower case, which is the key into agents, candidates and
 * owners alike. Messages and uploads are appended to the seed, and each call for the agent's own
 * tickets moves that agent's count of classified candidates forward. Ticket records are stored
 * once and get their per-user fields on the way out.
 */
#include "dev_server.h"
#include "routes.h"

#include <QRegularExpression>

// The service desk's chat: whether the user is an active agent, the service
// agent's answers, screenshot uploads (multipart), the agent's own tickets
// ("carteira", classified a batch per call) and a ticket by number.

namespace {

DevResponse sessionInvalid() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse notAgent() {
    return DevResponse::detail(403, QStringLiteral("Usuário não é atendente ativo no Chamadex."));
}

QString userKey(const DevSeed& seed, const DevRequest& r) { return seed.sessionEmail(r).toLower(); }

// The ticket as the given user sees it.
Json forUser(const DevAtendimentoSeed& seed, Json c, const QString& email) {
    // Each stored ticket has to carry a numeric "codigo", since the owner is looked up by it.
    const qint64 codigo = c["codigo"].get<qint64>();
    // For the codes in semMeu the field is not set here, and the record goes out as stored. A
    // ticket without an owner compares an empty text with the e-mail and gets false.
    if (!seed.semMeu.contains(codigo)) c["meu"] = seed.donos.value(codigo) == email;
    const QString dono = seed.donos.value(codigo);
    // The stored name is overwritten only when the ticket has an owner. An owner who is not among
    // the agents gives an empty name.
    if (!dono.isEmpty()) c["atendente_nome"] = json::fromQString(seed.agentes.value(dono));
    return c;
}

// One part of an upload, with `data` holding the bytes exactly as sent between its headers and the
// next delimiter.
struct Part {
    QByteArray name, fileName, contentType, data;
};

// The parts of a multipart/form-data body; nothing when it is not one.
QList<Part> multipartParts(const DevRequest& r) {
    // Walks the body from delimiter to delimiter. Malformed input gives an empty list and not the
    // parts read so far, so callers see either a complete body or nothing. Lower case is used only
    // to test the type: the boundary is matched by case and has to come from the original header.
    const QByteArray type = r.header("Content-Type");
    if (!type.toLower().startsWith("multipart/form-data")) return {};
    const int at = type.indexOf("boundary=");
    if (at < 0) return {};
    // From `boundary="abc"; x=y` this takes `"abc"`, and the next line strips the quotes, leaving
    // abc.
    QByteArray boundary = type.mid(at + 9).split(';').value(0).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty()) return {};
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    // The first delimiter may open the body, so it is searched without a line break in front. The
    // later ones are searched with it, so the break does not end up in the part's data.
    qsizetype pos = r.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // A delimiter followed by "--" is the closing one and the only regular way out of the
        // loop.
        if (r.body.mid(pos, 2) == "--") break;
        if (r.body.mid(pos, 2) != "\r\n") return {};
        pos += 2;
        const qsizetype headersEnd = r.body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0) return {};
        // The search starts right where the data begins, so a part with no data is found too and
        // gets a length of 0.
        const qsizetype next = r.body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0) return {};
        Part part;
        // Splitting at '\n' leaves a '\r' at the end of each line, which trimmed() removes. Header
        // names are matched in lower case, but the values are taken from the original line.
        for (const QByteArray& line : r.body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const QByteArray lower = l.toLower();
            if (lower.startsWith("content-type:")) part.contentType = l.mid(13).trimmed();
            if (lower.startsWith("content-disposition:")) {
                // The leading "; " class keeps this from matching inside filename=. From
                // `form-data; name="file"; filename="a.png"` the two patterns take "file" and
                // "a.png".
                static const QRegularExpression name(QStringLiteral("[; ]name=\"([^\"]*)\""));
                static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
                const QString header = QString::fromUtf8(l);
                if (auto m = name.match(header); m.hasMatch()) part.name = m.captured(1).toUtf8();
                if (auto m = file.match(header); m.hasMatch()) part.fileName = m.captured(1).toUtf8();
            }
        }
        // With headersEnd at 50 and the next delimiter's line break at 154, the data starts at 54
        // and is 100 bytes long.
        part.data = r.body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // `next` is at the line break; two bytes on is the delimiter itself, which the top of the
        // loop skips.
        pos = next + 2;
    }
    return parts;
}

// Looks at the first eight bytes only; the image itself is not decoded.
bool isPng(const QByteArray& bytes) { return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)); }

}  // namespace

void registerAtendimentoRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/chat-atendimento/eu"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString email = userKey(seed, r);
        if (email.isEmpty()) return sessionInvalid();
        Json answer = Json::object();
        const auto agente = seed.atendimento.agentes.constFind(email);
        // Someone who is not an agent gets a regular answer here, with habilitado false and a
        // reason, while the message, image and carteira calls refuse with 403. Both "atendente"
        // and "detalhe" are present either way, one of them null.
        answer["habilitado"] = agente != seed.atendimento.agentes.constEnd();
        if (agente != seed.atendimento.agentes.constEnd()) {
            Json atendente = Json::object();
            atendente["nome"] = json::fromQString(*agente);
            answer["atendente"] = atendente;
            answer["detalhe"] = nullptr;
        } else {
            answer["detalhe"] = "Seu e-mail não está cadastrado como atendente no Chamadex.";
            answer["atendente"] = nullptr;
        }
        return DevResponse::json(answer);
    });

    server.route("POST", QStringLiteral("/api/chat-atendimento/mensagem"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = userKey(seed, r);
        if (email.isEmpty()) return sessionInvalid();
        if (!seed.atendimento.agentes.contains(email)) return notAgent();
        const std::optional<Json> body = r.json();
        if (!body || !body->is_object()) return DevResponse::detail(422, QStringLiteral("Corpo inválido."));
        const QString text = lenient::text(*body, "text");
        // Recorded before an answer is chosen, so the message is kept whether the reply is queued
        // or made up.
        seed.atendimento.mensagens.append({email, text, lenient::text(*body, "chat_id")});
        // Queued answers are handed out in order and once each. When the queue is empty, the echo
        // below takes over, quoting at most 200 characters.
        if (!seed.atendimento.respostas.isEmpty()) return DevResponse::json(seed.atendimento.respostas.takeFirst());
        Json inner = Json::object();
        inner["texto"] = json::fromQString(
            QStringLiteral("Entendi: \"%1\". Preparei o registro; confirma que posso gravar?").arg(text.left(200)));
        Json answer = Json::object();
        answer["resposta"] = inner;
        return DevResponse::json(answer);
    });

    server.route("POST", QStringLiteral("/api/chat-atendimento/imagem"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = userKey(seed, r);
        if (email.isEmpty()) return sessionInvalid();
        if (!seed.atendimento.agentes.contains(email)) return notAgent();
        const QList<Part> parts = multipartParts(r);
        // Points into `parts`, which therefore has to stay alive and unchanged until the end of
        // the handler. If several parts are named "file", the last one is used.
        const Part* file = nullptr;
        for (const Part& p : parts)
            if (p.name == "file") file = &p;
        if (!file) return DevResponse::detail(422, QStringLiteral("Envie a imagem no campo \"file\"."));
        // An image of exactly the limit is accepted. The size is checked before the format, so a
        // file that fails both gets 413.
        if (file->data.size() > seed.atendimento.maxImagemBytes)
            return DevResponse::detail(413, QStringLiteral("Imagem grande demais."));
        // Both the declared type and the leading bytes have to say PNG; renaming another format is
        // not enough.
        if (file->contentType.toLower() != "image/png" || !isPng(file->data))
            return DevResponse::detail(415, QStringLiteral("Formato de imagem não aceito."));
        // Built before the append, so the first upload is numbered 1.
        const QString url = QStringLiteral("https://arquivos.grupodornell.com.br/prints/%1-%2")
                                .arg(seed.atendimento.uploads.size() + 1)
                                .arg(QString::fromUtf8(file->fileName));
        seed.atendimento.uploads.append({email, QString::fromUtf8(file->name), QString::fromUtf8(file->fileName),
                                         file->contentType, file->data.size(), url});
        Json answer = Json::object();
        answer["url"] = json::fromQString(url);
        return DevResponse::json(answer);
    });

    // Each call classifies "lote" more of the agent's candidates; the list
    // holds the agent's own among those classified so far.
    server.route("GET", QStringLiteral("/api/chat-atendimento/carteira"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        DevAtendimentoSeed& at = seed.atendimento;
        const QString email = userKey(seed, r);
        if (email.isEmpty()) return sessionInvalid();
        if (!at.agentes.contains(email)) return notAgent();
        // A missing or non-numeric value reads as 0 and is raised to 1, and 500 is cut to 50, so
        // every call asks for at least one more.
        const int lote = qBound(1, r.query.queryItemValue(QStringLiteral("lote")).toInt(), 50);
        const QList<qint64> candidatos = at.candidatos.value(email);
        // With 12 candidates, 5 already classified and a lote of 10, this is min(12, 15) = 12.
        const int feitos = qMin(int(candidatos.size()), at.classificados.value(email) + lote);
        // While unavailable, the count stays where it was and the answer holds the tickets from
        // earlier calls.
        if (!at.indisponivel) at.classificados.insert(email, feitos);
        const int agora = at.indisponivel ? at.classificados.value(email) : feitos;
        Json chamados = Json::array();
        for (int i = 0; i < agora; ++i) {
            // Candidates of other owners count as classified but are left out of the list. So
            // "total" in the answer is the agent's own tickets so far, while "total" in progresso
            // is all candidates.
            if (at.donos.value(candidatos[i]) != email) continue;
            if (const Json* c = at.find(candidatos[i])) chamados.push_back(forUser(at, *c, email));
        }
        Json progresso = Json::object();
        progresso["faltam"] = int(candidatos.size()) - agora;
        progresso["classificados"] = agora;
        progresso["total"] = int(candidatos.size());
        Json answer = Json::object();
        answer["total"] = chamados.size();
        answer["chamados"] = chamados;
        answer["indisponivel"] = at.indisponivel;
        answer["aviso"] = json::fromQString(at.aviso);
        answer["progresso"] = progresso;
        return DevResponse::json(answer);
    });

    server.route("GET", QStringLiteral("/api/chat-atendimento/chamado/{codigo}"), [&server](DevRequest& r) {
        // A session is enough here; the user need not be an agent.
        const DevSeed& seed = server.seed();
        const QString email = userKey(seed, r);
        if (email.isEmpty()) return sessionInvalid();
        bool ok = false;
        const qint64 codigo = r.params.value(QStringLiteral("codigo")).toLongLong(&ok);
        // A code that is not a number ends in the same 404 as an unknown one.
        const Json* c = ok ? seed.atendimento.find(codigo) : nullptr;
        if (!c) return DevResponse::detail(404, QStringLiteral("Chamado não encontrado."));
        return DevResponse::json(forUser(seed.atendimento, *c, email));
    });
}

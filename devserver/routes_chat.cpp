/*
 * Scripts an assistant that asks the client to run tools and then comments on what comes back. A
 * chat message is first paired with the question it belongs to; that pair picks the reply, and
 * message and reply are then stored in the user's conversation. Tool results arrive as ordinary
 * messages known by their prefix, so the stored history is what links them to their question. The
 * webhooks keep no conversation and answer from the request body, the HR one also looking up the
 * user in the seed.
 */
#include "dev_server.h"
#include "routes.h"

// The group back end's IT assistant ("/api/chat", history, lists, deletion)
// and the webhooks of webhook-backed assistants ("/webhook/...", https only).
// The IT assistant is scripted so a tool loop runs end to end: a question
// gets a text and two tool actions (a PowerShell command and the machine's
// information); the tool results get a closing answer. Questions about a
// password get a text only. Trigger words (see devserver/README.md):
//   "impressora"  `whoami`, which runs at once, then `Restart-Service -Name
//                 Spooler`, which waits for "Executar" (on Linux it just fails)
//   "hostname"    `hostname` alone, run at once
//   "sem parar"   `hostname` again after every round of results, so the
//                 client's round limit shows
// For these the answer to the results quotes what came back.

namespace {

// Left open at the end because more text follows it in each result. It is matched at the start of
// a message to recognise results, and counted to tell how many there are.
const QString kResultPrefix = QStringLiteral("[resultado da ferramenta ");

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse otherUser() { return DevResponse::detail(403, QStringLiteral("Usuário divergente da sessão.")); }

// Addresses typed with other capitals still match the session.
bool sameEmail(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// An empty `command` leaves the key out altogether, as for collect_machine_info. The pointer is
// read without a check, so pass "" and not null.
Json action(const char* id, const char* tool, const char* command, const char* reason, int seconds) {
    Json out = Json::object();
    out["id"] = id;
    out["tool"] = tool;
    if (*command) out["command"] = command;
    out["reason"] = reason;
    out["timeout_seconds"] = seconds;
    return out;
}

// The script a question sets off; `none` hands over to the default answers.
enum class ToolScript { none, printer, hostname, endless };

// Matches in any case, and the order decides when several words occur: "hostname sem parar" has to
// give endless, which it would not if "hostname" were tested first.
ToolScript toolScriptOf(const QString& question) {
    const QString q = question.toLower();
    if (q.contains(QStringLiteral("sem parar"))) return ToolScript::endless;
    if (q.contains(QStringLiteral("impressora"))) return ToolScript::printer;
    if (q.contains(QStringLiteral("hostname"))) return ToolScript::hostname;
    return ToolScript::none;
}

Json hostnameAction() {
    return action("call_host_1", "run_powershell", "hostname", "Conferir o nome do computador", 15);
}

// The scripted answers of the trigger words, or null for the default script.
// `question` is the user's last question in the conversation.
Json scriptedToolReply(const QString& message, const QString& question) {
    // Chosen by the question and not by the message, because a round of results need not repeat
    // the trigger word. For a fresh question both texts are the same.
    const ToolScript script = toolScriptOf(question);
    // The null value tells itAssistantReply to go on with its default script.
    if (script == ToolScript::none) return Json();
    Json out = Json::object();
    if (message.startsWith(kResultPrefix)) {
        // One refused command among several is enough, as the whole message is searched. The texts
        // have to match the client's result headers to the letter.
        const bool refused = message.contains(QStringLiteral(" · cancelled]")) ||
                             message.contains(QStringLiteral(" · denied]"));
        QString text = QStringLiteral("Veja o que voltou:\n\n") + message;
        // Every round of results gets another action and no count is kept here, so the exchange
        // goes on until the client stops sending results.
        if (script == ToolScript::endless) {
            out["reply"] = json::fromQString(text + QStringLiteral("\n\nVou conferir mais uma vez."));
            out["actions"] = Json::array({hostnameAction()});
            return out;
        }
        // Only the printer script adds a closing sentence; the hostname one just quotes the
        // results.
        if (script == ToolScript::printer)
            text += refused ? QStringLiteral("\n\nSem reiniciar o spooler não consigo liberar a fila de impressão.")
                            : QStringLiteral("\n\nSe a impressora continuar parada, abro um chamado.");
        out["reply"] = json::fromQString(text);
        // An empty list asks for nothing more, which ends the tool loop.
        out["actions"] = Json::array();
        return out;
    }
    // First round, where the message is the question itself. `none` has already returned above and
    // is listed only to complete the switch.
    switch (script) {
    case ToolScript::printer:
        out["reply"] = "Vou conferir o seu usuário e reiniciar o spooler de impressão.";
        out["actions"] = Json::array(
            {action("call_who_1", "run_powershell", "whoami", "Conferir o usuário conectado", 15),
             action("call_spool_1", "run_powershell", "Restart-Service -Name Spooler",
                    "Reiniciar o spooler de impressão", 30)});
        break;
    case ToolScript::hostname:
    case ToolScript::endless:
        out["reply"] = "Vou conferir o nome do computador.";
        out["actions"] = Json::array({hostnameAction()});
        break;
    case ToolScript::none: break;
    }
    return out;
}

// The IT assistant's scripted answer to one message.
Json itAssistantReply(const QString& message, const QString& question) {
    // Trigger words win over the default script, so "senha da impressora" gets the printer's
    // actions and not the password text.
    if (Json scripted = scriptedToolReply(message, question); !scripted.is_null()) return scripted;
    Json out = Json::object();
    // Tested before the password check, so results that happen to contain "senha" are still
    // answered as results.
    if (message.startsWith(kResultPrefix)) {
        // Each result in the message brings its own prefix: two results joined in one message give
        // 2.
        const qsizetype results = message.count(kResultPrefix);
        const bool refused = message.contains(QStringLiteral(" · cancelled]")) ||
                             message.contains(QStringLiteral(" · denied]"));
        out["reply"] = json::fromQString(
            refused ? QStringLiteral("Sem executar os comandos não consigo concluir o diagnóstico. "
                                     "Posso abrir um chamado para a equipe de infraestrutura.")
                    : QStringLiteral("Analisei %1 resultado(s): a placa de rede está ativa e o gateway responde. "
                                     "Reinicie o navegador e tente novamente.")
                          .arg(results));
        out["actions"] = Json::array();
        return out;
    }
    // The answer has no "actions" key at all, unlike the closing answers, which carry an empty
    // list. A client has to cope with both.
    if (message.toLower().contains(QStringLiteral("senha"))) {
        out["reply"] = "Para redefinir a senha do Outlook, acesse o portal de senhas e siga as instruções. "
                       "Se preferir, abro um chamado para a equipe de suporte.";
        return out;
    }
    out["reply"] = "Vou verificar a rede e coletar as informações da sua máquina.";
    out["actions"] = Json::array(
        {action("call_ps_1", "run_powershell",
                "Get-NetIPConfiguration | Select-Object InterfaceAlias, IPv4Address, IPv4DefaultGateway",
                "Verificar a configuração de rede", 30),
         action("call_info_1", "collect_machine_info", "", "Coletar os dados da máquina", 60)});
    return out;
}

Json summaryOf(const DevAssistantChat& chat) {
    Json out = Json::object();
    out["id"] = json::fromQString(chat.id);
    out["title"] = json::fromQString(chat.title);
    out["agent_id"] = "zarvo";
    return out;
}

// The job title the HR webhook finds for a Microsoft access token.
QString jobDescription(const DevSeed& seed, const QString& graphToken) {
    // An unknown token and a token whose e-mail has no user record end in the same request to sign
    // in again.
    const QString email = seed.msAccessTokens.value(graphToken);
    const DevUser* user = email.isEmpty() ? nullptr : seed.findUser(email);
    if (!user)
        return QStringLiteral("Não consegui consultar o seu cargo no diretório. Entre novamente com a sua conta "
                              "Microsoft e pergunte de novo.");
    // Both values are filled in by one arg() call, so a "%2" inside a name would stay as it is.
    return QStringLiteral("%1, você atua no departamento %2. A descrição do seu cargo reúne as atividades da "
                          "área e os requisitos da função.")
        .arg(user->name, user->department);
}

DevResponse httpsOnly() { return DevResponse::detail(404, QStringLiteral("Webhook disponível apenas por https.")); }

}  // namespace

void registerChatRoutes(DevServer& server) {
    server.route("POST", QStringLiteral("/api/chat"), [&server](DevRequest& r) {
        const QString session = server.seed().sessionEmail(r);
        if (session.isEmpty()) return notSignedIn();
        // A body that can't be read becomes an empty object and then fails the check for chat_id
        // with 422.
        const Json body = r.json().value_or(Json::object());
        const QString message = lenient::text(body, "message");
        const QString chatId = lenient::text(body, "chat_id");
        const QString email = lenient::text(body, "email");
        const bool withImage = !lenient::text(body, "image").isEmpty();
        // An image may stand in for the text, but a conversation id is always needed.
        if ((message.trimmed().isEmpty() && !withImage) || chatId.isEmpty())
            return DevResponse::detail(422, QStringLiteral("Mensagem ou conversa ausente."));
        // The e-mail in the body must be the session's own, so one user can't write into another's
        // conversation.
        if (!sameEmail(email, session)) return otherUser();

        DevChatSeed& chats = server.seed().chat;
        // Null for a conversation not seen before; it is created further down, once the reply is
        // known.
        DevAssistantChat* chat = chats.find(email, chatId);
        // Tool results answer the conversation's last question.
        QString question = message;
        if (message.startsWith(kResultPrefix) && chat) {
            // Goes back from the newest entry past bot replies and earlier results. With
            // "impressora parada", a reply and a first round of results stored, a second round
            // still finds "impressora parada". If nothing fits, the message stands as its own
            // question.
            for (auto it = chat->history.crbegin(); it != chat->history.crend(); ++it) {
                if (it->role == QLatin1String("user") && !it->content.startsWith(kResultPrefix)) {
                    question = it->content;
                    break;
                }
            }
        }
        const Json reply = itAssistantReply(message, question);
        if (!chat) {
            // The title comes from the first message, with runs of white space collapsed and cut
            // at 40 characters. An image without text gets the fixed title.
            const QString title = message.trimmed().isEmpty() ? QStringLiteral("Nova conversa")
                                                              : message.simplified().left(40);
            chats.chats[email.toLower()].append(DevAssistantChat{chatId, title, {}});
            // Points into the list just appended to. It stays valid because only the
            // conversation's own history grows from here on; another append to the list could move
            // it.
            chat = &chats.chats[email.toLower()].last();
        }
        // The pair is stored in this order, which the history call returns unchanged. Only the
        // texts are kept: neither the image nor the actions are in the history.
        chat->history.append({QStringLiteral("user"), message});
        chat->history.append({QStringLiteral("bot"), lenient::text(reply, "reply")});
        return DevResponse::json(reply);
    });

    server.route("GET", QStringLiteral("/api/history/{email}/{chat}"), [&server](DevRequest& r) {
        const QString session = server.seed().sessionEmail(r);
        if (session.isEmpty()) return notSignedIn();
        const QString email = r.params.value(QStringLiteral("email"));
        if (!sameEmail(email, session)) return otherUser();
        Json history = Json::array();
        // An unknown conversation gives an empty history with 200, whereas deleting one gives 404.
        if (const DevAssistantChat* chat = server.seed().chat.find(email, r.params.value(QStringLiteral("chat")))) {
            for (const DevAssistantMessage& m : chat->history) {
                Json entry = Json::object();
                entry["role"] = json::fromQString(m.role);
                entry["content"] = json::fromQString(m.content);
                history.push_back(std::move(entry));
            }
        }
        Json out = Json::object();
        out["history"] = std::move(history);
        return DevResponse::json(out);
    });

    server.route("GET", QStringLiteral("/api/chats/{email}"), [&server](DevRequest& r) {
        const QString session = server.seed().sessionEmail(r);
        if (session.isEmpty()) return notSignedIn();
        const QString email = r.params.value(QStringLiteral("email"));
        if (!sameEmail(email, session)) return otherUser();
        Json list = Json::array();
        const QList<DevAssistantChat> chats = server.seed().chat.chats.value(email.toLower());
        // Conversations are appended when created, so walking backwards lists the newest first. A
        // new message in an old conversation does not move it up.
        for (auto it = chats.crbegin(); it != chats.crend(); ++it) list.push_back(summaryOf(*it));
        Json out = Json::object();
        out["chats"] = std::move(list);
        return DevResponse::json(out);
    });

    server.route("DELETE", QStringLiteral("/api/chat/{email}/{chat}"), [&server](DevRequest& r) {
        const QString session = server.seed().sessionEmail(r);
        if (session.isEmpty()) return notSignedIn();
        const QString email = r.params.value(QStringLiteral("email"));
        if (!sameEmail(email, session)) return otherUser();
        const QString chatId = r.params.value(QStringLiteral("chat"));
        // A reference, so the removal below changes the seed itself and not a copy.
        QList<DevAssistantChat>& chats = server.seed().chat.chats[email.toLower()];
        // The number removed tells an unknown id apart, so a second deletion of the same
        // conversation gets 404.
        if (chats.removeIf([&](const DevAssistantChat& c) { return c.id == chatId; }) == 0)
            return DevResponse::detail(404, QStringLiteral("Conversa não encontrada."));
        Json out = Json::object();
        out["ok"] = true;
        return DevResponse::json(out);
    });

    // The HR assistant's webhook answers as a list of outputs; it reads the
    // directory only with the user's Graph token.
    server.route("POST", QStringLiteral("/webhook/tuli-v2-consulta"), [&server](DevRequest& r) {
        // Checked before the body is read: over plain http the webhook looks as if it did not
        // exist.
        if (!r.tls) return httpsOnly();
        const Json body = r.json().value_or(Json::object());
        Json answer = Json::object();
        // Results are recognised by the "type" field here and not by a text prefix as in the IT
        // assistant. They come first, so a token sent along with them is not looked up.
        if (lenient::text(body, "type") == QLatin1String("tool_results"))
            answer["output"] = "Recebi os resultados.";
        else if (lenient::has(body, "graph_token"))
            answer["output"] = json::fromQString(jobDescription(server.seed(), lenient::text(body, "graph_token")));
        else
            answer["output"] = "Preciso do seu acesso ao diretório para consultar o cargo.";
        // Wrapped in a list of one, the form this webhook answers in; the custom bots return the
        // bare object.
        return DevResponse::json(Json::array({answer}));
    });

    // Custom bots: an echo, with a PowerShell action when asked for a diagnosis.
    server.route("POST", QStringLiteral("/webhook/bots/{bot}"), [](DevRequest& r) {
        if (!r.tls) return httpsOnly();
        const Json body = r.json().value_or(Json::object());
        Json answer = Json::object();
        // The number is the length of the tool_results array.
        if (lenient::text(body, "type") == QLatin1String("tool_results")) {
            answer["reply"] = json::fromQString(QStringLiteral("Analisei %1 resultado(s).")
                                                    .arg(lenient::array(body, "tool_results").size()));
            return DevResponse::json(answer);
        }
        const QString message = lenient::text(body, "chatInput");
        answer["reply"] = json::fromQString(QStringLiteral("Você disse: ") + message);
        // The short stem matches "diagnóstico" with or without its accent, and "diagnosticar".
        // Other messages get the echo without an "actions" key.
        if (message.toLower().contains(QStringLiteral("diagn")))
            answer["actions"] = Json::array({action("bot_ps_1", "run_powershell",
                                                    "Get-Service | Select-Object -First 5 Name, Status",
                                                    "Listar os serviços", 30)});
        return DevResponse::json(answer);
    });
}

#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/request_stop.h"
#include "core/models/chat_message.h"
#include "features/quendra/data/models.h"
#include "features/quendra/data/repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class AuthController;
class Clock;
class Preferences;

// Milliseconds of a clock that only moves forward (never the wall clock).
using MonotonicMs = std::function<qint64()>;

// One user or assistant message of a conversation.
struct MensagemQuendra {
    QString id;
    bool ehUsuario = false;
    QString texto;
    std::optional<QString> imagemBase64;
    QList<FonteQuendra> fontes;
    bool ragEncontrado = false;
    bool exportavel = true;
    std::optional<QString> pergunta;  // for an answer: the question it answers
    std::optional<QString> decorrido;  // "mm:ss" the answer took

    bool podeExportar() const { return exportavel && pergunta && !pergunta->isEmpty(); }
    bool temFontesParaMostrar() const { return ragEncontrado && !fontes.isEmpty(); }
};

// A recognised document request waiting for the user's choice.
struct OfertaDeDocumento {
    QString id;
    DocumentoReconhecido documento;
    QString texto;  // the user's message, trimmed
};

// A failed step shown as a card; without `pergunta` it offers no retry.
struct BlocoDeErro {
    QString id;
    QString mensagem;
    std::optional<QString> pergunta;
};

using ItemDaConversa = std::variant<MensagemQuendra, OfertaDeDocumento, BlocoDeErro>;
QString idDoItem(const ItemDaConversa& item);

// The question running in one conversation. `serial` tells this query from
// any later one of the same conversation.
struct ConsultaEmCurso {
    QString chatId;
    QDateTime inicio;  // wall-clock time, for display
    RequestStop cancelToken;
    QStringList subconsultas;
    bool decomposta = false;
    quint64 serial = 0;
    qint64 monotonicStart = 0;
    MonotonicMs monotonicClock;

    // Whole seconds since the start, on the monotonic clock.
    qint64 segundos() const;
    ConsultaEmCurso withSubqueries(QStringList list) const;
};

struct QuendraChatState {
    QList<ChatSummary> conversas;
    QString chatId;
    bool ehNova = true;
    bool carregandoHistorico = false;
    QHash<QString, QList<MensagemQuendra>> historico;
    QHash<QString, QList<MensagemQuendra>> buffer;
    QHash<QString, ConsultaEmCurso> consultas;
    QHash<QString, OfertaDeDocumento> ofertas;
    QHash<QString, BlocoDeErro> erros;
    bool preparandoSessao = false;
    // Questions being checked for a document request, by conversation: no
    // bubble or query yet, but the conversation is at work.
    QHash<QString, ConsultaEmCurso> recognising;

    const ConsultaEmCurso* consultaAtiva() const;
    // The current conversation's question in that check, or none.
    const ConsultaEmCurso* recognisingNow() const;
    bool ocupado() const { return consultaAtiva() || preparandoSessao; }
    // The current conversation: its history, its buffer, its offer, its error card.
    QList<ItemDaConversa> itens() const;
    // Whether itens() has anything, without building it.
    bool hasItems() const;
};

struct QuendraChatSettings {
    std::chrono::milliseconds tick{1000};          // the shared clock of running questions
    std::chrono::milliseconds loginWait{180000};   // the longest wait for the session check
    std::chrono::milliseconds relistDelay{800};    // list reload after a new conversation's answer
    MonotonicMs monotonic;                         // unset: the system's steady clock
};

// The document assistant's conversations: it keeps every conversation's
// messages, running question, offer and error card, so a question goes on
// (and its answer lands in its own conversation) while the user reads
// another. Every failure ends as state, except those of apagarConversa.
// One per process; it follows the signed-in person and starts over when
// that person changes.
class QuendraChatController final : public QObject {
    Q_OBJECT
public:
    using Settings = QuendraChatSettings;

    // A document request in a message, or none; never throws.
    using DocumentRecogniser = std::function<QCoro::Task<std::optional<DocumentoReconhecido>>(QString)>;

    QuendraChatController(QuendraRepository& repository, Preferences& preferences, Clock& clock,
                          Settings settings = {}, QObject* parent = nullptr);
    ~QuendraChatController() override;

    const QuendraChatState& state() const { return m_state; }

    // The interactive Microsoft login of the session check; the screen sets it.
    QuendraRepository::TokenFetcher pedirLogin;
    // The document recogniser of the send flow; without one no offer is made.
    void setRecogniser(DocumentRecogniser recogniser) { m_recogniser = std::move(recogniser); }

    // Starts over whenever the signed-in person changes; what is on its way
    // stops the moment the person's session ends (a sign-out's start included).
    void followSession(AuthController& auth);
    // Forgets everything of the person signed in so far: running questions
    // are given up and their answers dropped.
    void reset(const QString& email = {});

    QCoro::Task<void> prepararSessao(QuendraRepository::TokenFetcher fetchTokens);
    QCoro::Task<void> iniciar(QString email, std::optional<QString> routeChatId);
    QCoro::Task<void> abrirConversa(QString email, QString chatId);
    // True when the list was read; a failed read keeps the list as it was.
    QCoro::Task<bool> recarregarConversas(QString email);
    // The defaults own nothing: GCC 12 copies a coroutine's default arguments bitwise.
    QCoro::Task<void> enviar(QString email, QString texto, std::optional<QString> imagemBase64 = std::nullopt,
                             bool ignorarDocumento = false);
    // Leaves the offer in place when the conversation cannot take a question
    // now (acceptsQuestion); the screen then keeps its text for later.
    QCoro::Task<void> responderComoPergunta(QString email, OfertaDeDocumento oferta);
    void dispensarErro();
    // A question to the current conversation would be taken now (enviar
    // drops one while that conversation's question runs or is on its way).
    bool acceptsQuestion() const;
    void novaConversa();
    // Removes the conversation here only once the server deleted it (or never
    // had it); its failures reach the caller and change nothing.
    QCoro::Task<void> apagarConversa(QString email, QString chatId);
    // Gives up the current conversation's question, also while it is still
    // checked for a document request.
    void cancelarConsulta();
    void dispensarOferta();
    void dispose();

    // The preference holding a user's current conversation.
    static QString activeChatKey(const QString& email);

Q_SIGNALS:
    void changed(const QuendraChatState& state);
    // A conversation was deleted on the server; emitted right before the
    // state without it, and before another is opened in its place.
    void conversationDeleted(const QString& chatId);

private:
    void publish(QuendraChatState state);
    QString novoId(const char* prefix);
    QString novaChatId();
    void storeActiveChat(const QString& chatId);
    QList<MensagemQuendra> emItens(const QList<ChatMessage>& mensagens);
    QCoro::Task<bool> sessaoPronta(QString chatId, QString pergunta, AnswerTicket round);
    void pendurarErro(const QString& chatId, const QString& mensagem, std::optional<QString> pergunta);
    // Ends the conversation's query only when it is still the one numbered `serial`.
    void encerrarConsulta(const QString& chatId, quint64 serial);
    void limparPendurados(const QString& chatId);
    // Ends the conversation's document check when it is still the one numbered `serial`.
    void endRecognition(const QString& chatId, quint64 serial);
    void garantirRelogio();
    void tick();
    bool isCurrentQuery(const QString& chatId, quint64 serial) const;

    QuendraRepository& m_repository;
    Preferences& m_preferences;
    Clock& m_clock;
    Settings m_settings;
    DocumentRecogniser m_recogniser;
    QuendraChatState m_state;
    QString m_email;
    QTimer m_relogio;
    quint64 m_counter = 0;      // ids of items
    quint64 m_serial = 0;        // queries
    qint64 m_lastChatId = 0;   // so two new ids in one millisecond still differ
    // Conversations whose send is on its way to its query (session check,
    // recognition): a second send to them is dropped.
    QHash<QString, quint64> m_reservations;
    LateAnswerGuard m_resets;  // dropped by every reset; last: goes first
};

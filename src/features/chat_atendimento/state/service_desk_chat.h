#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/request_stop.h"
#include "features/chat_atendimento/state/service_desk_providers.h"
#include "features/chat_atendimento/data/chamado.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "features/chat_atendimento/data/print_imagem.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>
#include <variant>

class ApiClient;
class Clock;
class SignedInPerson;

// What the service-desk panel works with; all of it outlives the panel.
struct ServiceDeskChatDeps {
    ApiClient& api;
    SignedInPerson& person;
    ChatHabilitadoProvider& enabled;
    ChatCarteiraProvider& carteira;
    CronometroController& cronometro;
    Clock& clock;
};

// The service-desk panel without widgets: the conversation with the
// service agent, the screenshots waiting to go, the ticket area (lookup,
// portfolio, the card open) and the stopwatch's actions. The panel draws
// `state()` after every `changed()` and calls the operations; the message
// input is held here (`entrada`) so that citing a ticket or stopping the
// stopwatch can write into it. Requests started here are never cancelled
// but lookups: once this object is gone (the panel closed), the person's
// session ended (a sign-out's start included) or the person changed, their
// answers are dropped and a send goes no further.
class ServiceDeskChat final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::chrono::milliseconds refetch{6000};  // portfolio reload while the back end classifies
        int maxRecargas = 40;                      // per panel
    };

    struct Message {
        bool meu = false;
        QString texto;
    };
    struct Print {
        quint64 id = 0;  // in the order pasted, never reused, so a send removes exactly what it sent
        QByteArray png;
        // Made with the PNG, off the window's thread, at kPrintThumbnail times
        // the highest pixel ratio of the screens: the panel draws it as it is.
        QImage thumbnail;
    };
    struct State {
        QList<Message> mensagens;
        bool enviando = false;
        std::optional<QString> erro;
        QList<Print> prints;
        QString entrada;
        bool areaAberta = false;
        bool buscando = false;
        std::optional<QString> erroBusca;
        std::optional<Chamado> achado;
        std::optional<qint64> expandido;
    };

    // "Trocar o cronômetro?": a stopwatch already runs.
    struct StopwatchSwitch {
        qint64 current = 0;
        std::chrono::milliseconds elapsed{0};
        qint64 novo = 0;
        // The person asked: a switch answered after they left starts nothing.
        AnswerTicket askedFor;
        QString texto() const;
        QString yesText() const;  // "Trocar para #…"
    };

    static constexpr int kMaxPrints = 3;
    static constexpr qint64 kMaxPrintBytes = 8 * 1024 * 1024;
    // The thumbnail's size in logical pixels.
    static constexpr QSize kPrintThumbnail{56, 42};
    static inline const QString kChatId = QStringLiteral("atendimento");

    explicit ServiceDeskChat(ServiceDeskChatDeps deps, QObject* parent = nullptr);
    ServiceDeskChat(ServiceDeskChatDeps deps, Settings settings, QObject* parent = nullptr);
    ~ServiceDeskChat() override;

    const State& state() const { return m_state; }
    const ChatHabilitadoProvider::State& enabled() const;
    const ChatCarteiraProvider::State& carteira() const;
    const std::optional<Cronometro>& cronometro() const;
    int recargasAgendadas() const { return m_recargas; }
    bool refetchPending() const { return m_refetch.isActive(); }
    QString email() const;
    // Somebody is signed in: only then does anything go out.
    bool signedIn() const;
    // Nobody yet, but a session found is being checked.
    bool checkingPerson() const;

    // The panel is shown: the stopwatch is read again (the other process
    // may have changed it), an unanswered check is asked again, and the
    // two providers load when they hold nothing.
    void shown();

    void setEntrada(const QString& text);
    void enviar();
    // Pasted image bytes, in any format the platform reads, or a picture
    // the clipboard decoded itself: converted to PNG on a worker, then
    // taken (or refused with a snack) after a later turn of the event loop.
    void adicionarPrint(const QByteArray& bytes);
    void adicionarPrint(const QImage& image);
    // Pastes still being converted.
    int converting() const { return int(m_converting.size()); }
    void removePrint(quint64 id);

    void setAreaAberta(bool open);
    void buscarNumero(const QString& text);
    void expandir(std::optional<qint64> codigo);
    // Cites the ticket in the message and closes the area.
    void injetar(qint64 codigo);
    // A question to ask before starting, or none to start at once.
    std::optional<StopwatchSwitch> switchTo(qint64 codigo);
    void iniciarCronometro(qint64 codigo);
    void pararCronometro();

    // The text of an answer of the service agent, whatever its shape.
    static QString extrairTexto(const Json& answer);

    static inline const QString kMaxPrintsText = QStringLiteral("Máximo de 3 prints por mensagem.");
    static inline const QString kUnreadablePrint = QStringLiteral("Não consegui ler a imagem da área de transferência.");
    // A picture refused for its pixels before it was decoded.
    static QString printTooLarge(QSize size);
    static inline const QString kEnterNumber = QStringLiteral("Informe o número do chamado.");

Q_SIGNALS:
    void changed();
    // The panel's own snack: a short notice (the ball shows it too).
    void snack(const QString& text);
    // The input's text was rewritten here: the field takes it, caret at the end.
    void inputRewritten();
    // A bubble was added: the list goes to its end after the next frame.
    void rolarAoFim();
    // Only the stopwatch changed: the bar redraws, nothing else.
    void cronometroChanged();

private:
    using PastedPicture = std::variant<QByteArray, QImage>;
    void startPrint(PastedPicture picture);
    QCoro::Task<void> runAddPrint(PastedPicture picture, quint64 id);
    void takePrint(quint64 id, const PngConversion& converted);
    void continueSend();
    QCoro::Task<void> runSend(QString texto, QList<Print> prints);
    QCoro::Task<std::optional<QStringList>> subirPrints(QList<Print> prints, AnswerTicket ticket);
    QCoro::Task<void> runLookup(qint64 codigo, RequestStop stop);
    void carteiraSettled();
    void continuarClassificacao();
    void personChanged();
    void emitChanged() { Q_EMIT changed(); }

    ServiceDeskChatDeps m_deps;
    Settings m_settings;
    State m_state;
    quint64 m_nextPrint = 1;
    QSet<quint64> m_converting;  // ids of the pastes being converted
    // A send that waits for the pictures pasted before it (ids below `pastedBefore`).
    struct WaitingSend {
        QString texto;
        quint64 pastedBefore = 0;
    };
    std::optional<WaitingSend> m_sendWaiting;
    std::optional<RequestStop> m_lookupStop;
    QTimer m_refetch;
    int m_recargas = 0;
    // Both follow the person's session, and are dropped when the person changes.
    LateAnswerGuard m_lookupAnswers;  // dropped by every lookup too
    LateAnswerGuard m_answers;
};

#pragma once

#include "core/async/late_answer_guard.h"
#include "features/avisos/state/announcement_delivery.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/data/tessuro_announcement.h"
#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class AnnouncementList;
class AnnouncementRepository;
class AuthController;

// What is still to be put in front of the user: today's digest, and the
// pop-ups, urgent ones first.
struct EntregaAvisos {
    std::optional<AnnouncementPendencias> resumo;
    QList<TessuroAnnouncement> fila;

    EntregaAvisos copyWith(std::optional<QList<TessuroAnnouncement>> newQueue = std::nullopt,
                           bool limparResumo = false) const;

    bool operator==(const EntregaAvisos&) const = default;
};

// Asks the server what is pending for the signed-in user and records what
// the user saw, closed or acknowledged. Never shows a failure: a failed
// check leaves the state as it was, a failed record leaves the local change.
// What is delivered belongs to its session: from the moment it ends (a
// sign-out's start, an expiry, another sign-in) no answer of it is taken, no
// dialog opens and nothing is posted; the change of person then empties the
// state.
class EntregaAvisosController final : public AnnouncementDelivery {
    Q_OBJECT
public:
    EntregaAvisosController(AnnouncementRepository& repository, AuthController& auth, AnnouncementList& list,
                            QObject* parent = nullptr);

    const EntregaAvisos& state() const { return m_state; }
    bool verificando() const { return m_verificando; }

    // Single-flight: a call while a check runs is dropped.
    QCoro::Task<void> verificar() override;
    // The digest is on screen.
    QCoro::Task<void> resumoExibido();
    // The digest closed: its items leave the queue (urgent ones stay, their
    // acknowledgement is still owed) and are recorded as seen one by one.
    QCoro::Task<void> resumoFechado(QList<TessuroAnnouncement> itens);
    QCoro::Task<void> urgenteExibido(QString id);
    // Both drop the entry at once, record it, then reload the list.
    QCoro::Task<void> fecharPopup(QString id);
    QCoro::Task<void> darCiencia(QString id);

    State pending() const override;
    // The dialogs over `parent`'s window; each reports back here. When the
    // person changes, an open one closes without recording anything.
    QCoro::Task<void> showDigest(QWidget* parent, std::function<void()> verMural) override;
    QCoro::Task<void> showPopup(QWidget* parent, Popup aviso) override;
    QCoro::Task<void> showUrgent(QWidget* parent, Popup aviso) override;

    // What the dialogs' attachments use (not owned); none: shown without actions.
    void setAttachmentServices(AttachmentServices* services) { m_attachments = services; }
    // The delivery dialog open now, if any.
    ModalOverlay* openDialog() const { return m_open.data(); }

private:
    enum class Record { Seen, Acknowledged };
    std::optional<TessuroAnnouncement> queued(const QString& id) const;
    void followUser();
    void publish(EntregaAvisos next);
    void removerDaFila(const QString& id);
    bool isLocal(const QString& id) const;
    QCoro::Task<void> close(QString id, Record record);
    // A close's record was answered (or failed).
    void closeRecorded(const QString& id);

    AnnouncementRepository& m_repository;
    AuthController& m_auth;
    AnnouncementList& m_list;
    EntregaAvisos m_state;
    bool m_verificando = false;
    QString m_userEmail;
    // Orders checks against closes: a check drops what was closed before
    // the close's record was answered.
    quint64 m_tick = 0;
    std::optional<quint64> m_checkSentAt;  // the running check's tick
    // Closed pop-ups and the tick their record was answered at (none while pending).
    QHash<QString, std::optional<quint64>> m_closed;
    QPointer<AttachmentServices> m_attachments;
    QPointer<ModalOverlay> m_open;
    // The signed-in person's session, taken when they arrive: it stops
    // holding the moment that session ends, before the state says so.
    AnswerTicket m_session;
    LateAnswerGuard m_answers;  // follows the sign-in; dropped when the person changes
};

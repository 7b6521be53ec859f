#include "features/avisos/state/entrega_avisos.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/http/http_client.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/data/announcement_repository.h"
#include "platform/logging.h"

#include <QSet>

EntregaAvisos EntregaAvisos::copyWith(std::optional<QList<TessuroAnnouncement>> newQueue, bool limparResumo) const {
    EntregaAvisos copy;
    copy.resumo = limparResumo ? std::nullopt : resumo;
    copy.fila = newQueue ? std::move(*newQueue) : fila;
    return copy;
}

EntregaAvisosController::EntregaAvisosController(AnnouncementRepository& repository, AuthController& auth,
                                                 AnnouncementList& list, QObject* parent)
    : AnnouncementDelivery(parent), m_repository(repository), m_auth(auth), m_list(list) {
    m_userEmail = m_auth.state().user ? m_auth.state().user->email : QString();
    m_answers.followSession(&m_auth);
    m_session = m_answers.ticket();
    connect(&m_auth, &AuthController::stateChanged, this, [this] { followUser(); });
}

void EntregaAvisosController::followUser() {
    const QString now = m_auth.state().user ? m_auth.state().user->email : QString();
    if (now == m_userEmail) return;
    m_userEmail = now;
    m_answers.dropPending();
    m_session = m_answers.ticket();
    // The running check belongs to the session that ended; the next one may start.
    m_verificando = false;
    m_checkSentAt.reset();
    m_closed.clear();
    // An open dialog belongs to the person before: it goes without a record.
    if (m_open) m_open->dismiss();
    if (m_state != EntregaAvisos{}) publish({});
}

void EntregaAvisosController::publish(EntregaAvisos next) {
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

QCoro::Task<void> EntregaAvisosController::verificar() {
    // A check started from another listener of the same sign-in belongs to
    // the new person already: catch up before it counts as the old one's.
    followUser();
    if (m_verificando) co_return;
    if (!m_auth.state().user || !m_session) co_return;
    m_verificando = true;
    const AnswerTicket ticket = m_session;
    const quint64 sentAt = ++m_tick;
    m_checkSentAt = sentAt;
    std::optional<AnnouncementPendencias> reply;
    try {
        reply = co_await m_repository.pendencias();
    } catch (const ApiError&) {
        // Left as it was; the next check asks again.
    } catch (const std::exception& e) {
        qCInfo(lcApp) << "pending announcements unreadable:" << e.what();
    }
    if (!ticket) co_return;  // another session's answer
    m_verificando = false;
    m_checkSentAt.reset();
    if (!reply) co_return;

    // Closed before this check could know it: the server's list is older than the close.
    const auto closedBefore = [&](const QString& id) {
        const auto found = m_closed.constFind(id);
        return found != m_closed.cend() && (!found.value() || *found.value() > sentAt);
    };
    QList<TessuroAnnouncement> fila;
    for (const QList<TessuroAnnouncement>* group : {&reply->urgentes, &reply->popups})
        for (const TessuroAnnouncement& a : *group)
            if (!closedBefore(a.id)) fila << a;
    // Records answered by now: the next check has the server's word on them.
    m_closed.removeIf([](const auto& entry) { return entry.value().has_value(); });
    EntregaAvisos next;
    if (reply->deveExibir) next.resumo = std::move(reply);
    next.fila = std::move(fila);
    publish(std::move(next));
}

QCoro::Task<void> EntregaAvisosController::resumoExibido() {
    publish(m_state.copyWith(std::nullopt, true));
    if (!m_session) co_return;
    try {
        co_await m_repository.marcarResumoExibido();
    } catch (const ApiError&) {
    }
}

QCoro::Task<void> EntregaAvisosController::resumoFechado(QList<TessuroAnnouncement> itens) {
    QSet<QString> ids;
    for (const TessuroAnnouncement& a : std::as_const(itens)) ids.insert(a.id);
    if (!ids.isEmpty()) {
        QList<TessuroAnnouncement> fila;
        for (const TessuroAnnouncement& a : std::as_const(m_state.fila))
            // An urgent one is still to be acknowledged: it stays queued.
            if (!ids.contains(a.id) || a.deliveryMode == AnnouncementMode::popupUrgente) fila << a;
        if (fila.size() != m_state.fila.size()) publish(m_state.copyWith(std::move(fila)));
    }
    const AnswerTicket ticket = m_session;
    AnnouncementRepository& repository = m_repository;
    for (const TessuroAnnouncement& a : std::as_const(itens)) {
        if (!ticket) co_return;
        if (a.localId) continue;
        try {
            co_await repository.marcarVisualizado(a.id);
        } catch (const ApiError&) {
        }
    }
    if (!ticket) co_return;
    detached(m_list.load(), QStringLiteral("announcement reload"));
}

QCoro::Task<void> EntregaAvisosController::urgenteExibido(QString id) {
    if (isLocal(id) || !m_session) co_return;
    try {
        co_await m_repository.marcarUrgenteExibido(id);
    } catch (const ApiError&) {
    }
}

QCoro::Task<void> EntregaAvisosController::fecharPopup(QString id) { return close(std::move(id), Record::Seen); }

QCoro::Task<void> EntregaAvisosController::darCiencia(QString id) {
    return close(std::move(id), Record::Acknowledged);
}

QCoro::Task<void> EntregaAvisosController::close(QString id, Record record) {
    const bool local = isLocal(id);
    removerDaFila(id);
    const AnswerTicket ticket = m_session;
    if (!ticket) co_return;  // the person is leaving: nothing is recorded for them
    if (!local) {
        m_closed.insert(id, std::nullopt);
        AnnouncementRepository& repository = m_repository;
        try {
            if (record == Record::Seen)
                co_await repository.marcarVisualizado(id);
            else
                co_await repository.marcarCiente(id);
        } catch (const ApiError&) {
            // The entry stays out of the queue; a later check brings it back if still pending.
        }
        if (!ticket) co_return;
        closeRecorded(id);
    }
    detached(m_list.load(), QStringLiteral("announcement reload"));
}

void EntregaAvisosController::closeRecorded(const QString& id) {
    if (!m_closed.contains(id)) return;
    // Only a check already on its way needs to know.
    if (m_checkSentAt)
        m_closed[id] = ++m_tick;
    else
        m_closed.remove(id);
}

void EntregaAvisosController::removerDaFila(const QString& id) {
    QList<TessuroAnnouncement> fila;
    for (const TessuroAnnouncement& a : std::as_const(m_state.fila))
        if (a.id != id) fila << a;
    if (fila.size() != m_state.fila.size()) publish(m_state.copyWith(std::move(fila)));
}

bool EntregaAvisosController::isLocal(const QString& id) const {
    for (const TessuroAnnouncement& a : m_state.fila)
        if (a.id == id) return a.localId;
    return false;
}

AnnouncementDelivery::State EntregaAvisosController::pending() const {
    State out;
    if (!m_session) return out;  // nothing more for a person who is leaving
    if (m_state.resumo) out.resumo = Digest{m_state.resumo->dia};
    for (const TessuroAnnouncement& a : m_state.fila)
        out.fila << Popup{a.id, a.deliveryMode == AnnouncementMode::popupUrgente};
    return out;
}

std::optional<TessuroAnnouncement> EntregaAvisosController::queued(const QString& id) const {
    for (const TessuroAnnouncement& a : m_state.fila)
        if (a.id == id) return a;
    return std::nullopt;
}

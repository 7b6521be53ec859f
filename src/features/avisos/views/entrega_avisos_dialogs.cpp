// The delivery's dialogs: the state opens them through these, and only
// these know the views.
#include "features/avisos/state/entrega_avisos.h"

#include "core/async/detached.h"
#include "features/avisos/views/announcement_digest.h"
#include "features/avisos/views/announcement_popups.h"
#include "widgets/await_dialog.h"


// With no parent, no session or no announcements in the digest it ends without a dialog, and
// verMural is not called.
QCoro::Task<void> EntregaAvisosController::showDigest(QWidget* parent, std::function<void()> verMural) {
    if (!parent || !m_session || !m_state.resumo || m_state.resumo->avisos.isEmpty()) co_return;
    // Taken before the wait and tested after it: a ticket that no longer holds by then keeps the
    // mural shut.
    const AnswerTicket ticket = m_session;
    auto* dialog = new AnnouncementDigestDialog(*m_state.resumo, m_attachments, parent);
    // The dismissed handler and this coroutine each hold the flag, so the answer can still be read
    // once the dialog has gone.
    auto wantsMural = std::make_shared<bool>(false);
    connect(dialog, &AnnouncementDigestDialog::shown, this,
            [this] { detached(resumoExibido(), QStringLiteral("digest shown")); });
    connect(dialog, &AnnouncementDigestDialog::dismissed, this,
            [this, dialog, wantsMural](const QList<TessuroAnnouncement>& avisos) {
                *wantsMural = dialog->verMural();
                detached(resumoFechado(avisos), QStringLiteral("digest closed"));
            });
    m_open = dialog;
    dialog->open();
    // Past this point only values kept in the coroutine's own frame are read, neither the dialog
    // nor a member.
    co_await awaitDialog(dialog, &AnnouncementDialogFrame::closed, parent);
    // The mural opens once the digest has gone, and only for the person who asked.
    if (*wantsMural && ticket && verMural) verMural();
}

QCoro::Task<void> EntregaAvisosController::showPopup(QWidget* parent, Popup aviso) {
    // The queue is asked by id, and an id that gives no announcement ends the task before a dialog
    // is made.
    const std::optional<TessuroAnnouncement> a = queued(aviso.id);
    if (!parent || !m_session || !a) co_return;
    auto* dialog = new AnnouncementPopup(*a, m_attachments, parent);
    connect(dialog, &AnnouncementPopup::dismissed, this,
            [this](const QString& id) { detached(fecharPopup(id), QStringLiteral("pop-up closed")); });
    m_open = dialog;
    dialog->open();
    co_await awaitDialog(dialog, &AnnouncementDialogFrame::closed, parent);
}

QCoro::Task<void> EntregaAvisosController::showUrgent(QWidget* parent, Popup aviso) {
    const std::optional<TessuroAnnouncement> a = queued(aviso.id);
    if (!parent || !m_session || !a) co_return;
    auto* dialog = new AnnouncementUrgentePopup(*a, m_attachments, parent);
    connect(dialog, &AnnouncementUrgentePopup::shown, this,
            [this](const QString& id) { detached(urgenteExibido(id), QStringLiteral("urgent shown")); });
    // Showing and acknowledging are reported apart, and the wait below ends on closed, not on this
    // signal.
    connect(dialog, &AnnouncementUrgentePopup::ciencia, this,
            [this](const QString& id) { detached(darCiencia(id), QStringLiteral("acknowledged")); });
    m_open = dialog;
    dialog->open();
    co_await awaitDialog(dialog, &AnnouncementDialogFrame::closed, parent);
}

/*
 * Runs the document dialog: a header, a scrolling body and a footer around one view per
 * PassoDoDocumento. Each change in the controller leads to render(), which gets the view from
 * stepFor(), hands it the state and swaps views when the step differs. The input fields live in
 * m_estado, which the views reach through their StepContext, and hidden() releases them.
 * placeCard() fits the card to its content, and the body's layout requests lead back to
 * coverWindow(). For the keyboard, readingPlace() orders the focus stops, and parkFocus() holds
 * the focus while a control is disabled.
 */
#include "features/quendra/views/quendra_documentos_modal.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/views/first_steps.h"
#include "features/quendra/views/view_parts.h"
#include "widgets/await_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rounded card on the assistant's surface colour.
class Card final : public QWidget {
public:
    Card(QColor surface, QWidget* parent) : QWidget(parent), m_surface(surface) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const qreal r = QuendraDocumentosModal::cornerRadius;
        shape.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(shape, m_surface);
    }

private:
    QColor m_surface;
};

PlainLabel* wrapped(const QString& text, const QColor& color, QWidget* parent) {
    return stepText(text, stepFont(13), color, parent);
}

// Which part of the card a focus stop lies in: the reading order goes header,
// body, footer, and by position inside each.
int partOf(const QWidget* w, const QWidget* header, const QWidget* body) {
    if (header->isAncestorOf(w)) return 0;
    if (body->isAncestorOf(w)) return 1;
    // Whatever lies in neither counts as footer, and readingPlace() then maps its position to the
    // footer, so callers pass widgets from inside one of the three parts.
    return 2;
}

}  // namespace

QuendraDocumentosModal::QuendraDocumentosModal(QWidget* host, QuendraDocsController& controller,
                                               CoresDoQuendra cores)
    : ModalOverlay(host), m_controller(controller), m_cores(cores) {
    setObjectName(QStringLiteral("quendraDocumentosModal"));

    // The dialog's own fields, made now and parked out of sight; the steps
    // place them in their layouts.
    auto* parking = new QWidget(this);
    parking->hide();
    const QuendraDocsState& initial = m_controller.state();
    m_estado.semente = new QLineEdit(parking);
    m_estado.semente->setObjectName(QStringLiteral("campoSemente"));
    // Starts from the seed of the draft the controller already holds, if there is one, so
    // reopening the dialog does not lose it.
    m_estado.produto = new QLineEdit(initial.rascunho ? initial.rascunho->semente : QString(), parking);
    m_estado.produto->setObjectName(QStringLiteral("campoProduto"));
    m_estado.textoDoSeletor = new QPlainTextEdit(parking);
    m_estado.textoDoSeletor->setObjectName(QStringLiteral("campoTextoDoSeletor"));
    m_estado.textoDoSeletor->setPlainText(initial.seletorTexto.value_or(QString()));
    // Tab leaves the field instead of typing a tab, which keeps the dialog's focus order working
    // from here.
    m_estado.textoDoSeletor->setTabChangesFocus(true);
    for (QWidget* field : {static_cast<QWidget*>(m_estado.semente), static_cast<QWidget*>(m_estado.produto),
                           static_cast<QWidget*>(m_estado.textoDoSeletor)})
        styleModalField(field, m_cores);

    auto* card = new Card(m_cores.superficie, this);
    card->setObjectName(QStringLiteral("quendraDocumentosCard"));
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title, the step's subtitle and the close button.
    m_header = new QWidget(card);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(24, 20, 16, 14);
    headerRow->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new PlainLabel(kTitle, m_header);
    m_title->setObjectName(QStringLiteral("tituloDoModal"));
    m_title->setFont(Fonts::font(Fonts::fraunces, 22, 500));
    setTextColor(m_title, m_cores.titulo);
    m_subtitle = new PlainLabel(m_header);
    m_subtitle->setObjectName(QStringLiteral("subtituloDoModal"));
    m_subtitle->setFont(Fonts::font({}, 13));
    m_subtitle->setWordWrap(true);
    setTextColor(m_subtitle, withAlpha(m_cores.texto, 0.6));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    m_close = new QuendraCloseButton(m_header);
    m_close->setObjectName(QStringLiteral("fecharModal"));
    m_close->setColor(withAlpha(m_cores.texto, 0.75));
    m_close->setToolTip(PlainText::toolTip(QStringLiteral("Fechar")));
    m_close->setAccessibleName(QStringLiteral("Fechar"));
    connect(m_close, &QAbstractButton::clicked, this, &QuendraDocumentosModal::fechar);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);
    column->addWidget(m_header);

    auto* topDivider = new QuendraDivider(card);
    topDivider->setColor(withAlpha(m_cores.texto, 0.12));
    column->addWidget(topDivider);

    // Body: the two boxes over the step's view, scrolling when taller than the card.
    m_scroll = new QScrollArea(card);
    m_scroll->setObjectName(QStringLiteral("corpoDoModal"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area itself out of focusStops(); the controls inside it remain stops.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_bodyContent = new QWidget;
    m_bodyContent->setObjectName(QStringLiteral("conteudoDoModal"));
    // The card's surface shows through the scrolling body.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, #conteudoDoModal"
                                           " { background: transparent; }"));
    auto* body = new QVBoxLayout(m_bodyContent);
    body->setContentsMargins(24, 18, 24, 20);
    body->setSpacing(14);

    m_errorBox = new QuendraTintedBox(DialogColors::red, 0.08, 0.30, m_bodyContent);
    m_errorBox->setObjectName(QStringLiteral("caixaDeErros"));
    m_errorLines = new QVBoxLayout(m_errorBox);
    m_errorLines->setContentsMargins(14, 10, 14, 10);
    m_errorLines->setSpacing(4);
    auto* errorHeading = new PlainLabel(QStringLiteral("Corrija antes de continuar:"), m_errorBox);
    errorHeading->setFont(Fonts::font({}, 13, 600));
    setTextColor(errorHeading, DialogColors::red);
    // The heading stays at index 0 for good; showBoxes() removes and adds lines from index 1 on.
    m_errorLines->addWidget(errorHeading);
    m_errorBox->hide();
    body->addWidget(m_errorBox);

    m_noticeBox = new QuendraTintedBox(DialogColors::amber, 0.09, 0.30, m_bodyContent);
    m_noticeBox->setObjectName(QStringLiteral("caixaDeAviso"));
    auto* noticeColumn = new QVBoxLayout(m_noticeBox);
    noticeColumn->setContentsMargins(14, 10, 14, 10);
    m_noticeText = wrapped({}, m_cores.texto, m_noticeBox);
    noticeColumn->addWidget(m_noticeText);
    m_noticeBox->hide();
    body->addWidget(m_noticeBox);

    m_stepsColumn = new QVBoxLayout;
    m_stepsColumn->setSpacing(0);
    body->addLayout(m_stepsColumn);
    // Takes up spare height, so a short step stays at the top of the body.
    body->addStretch(1);
    m_scroll->setWidget(m_bodyContent);
    // Lets eventFilter() see the layout requests of the content, from which the card's new height
    // follows.
    m_bodyContent->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    auto* bottomDivider = new QuendraDivider(card);
    bottomDivider->setColor(withAlpha(m_cores.texto, 0.12));
    column->addWidget(bottomDivider);

    // Footer: the step's buttons, to the right.
    m_footer = new QWidget(card);
    m_footer->setObjectName(QStringLiteral("rodapeDoModal"));
    m_footerRow = new QHBoxLayout(m_footer);
    m_footerRow->setContentsMargins(24, 12, 24, 14);
    m_footerRow->setSpacing(8);
    m_footerRow->addStretch(1);
    column->addWidget(m_footer);

    // The controller can change after the dialog closed, when hidden() has already deleted the
    // shared fields, so such states are not rendered.
    connect(&m_controller, &QuendraDocsController::changed, this, [this](const QuendraDocsState& state) {
        if (!isClosed()) render(state);
    });
    // The focus went elsewhere: the disabled control no longer gets it back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Moving the focus onto the holder does not end the park; leaving the holder does.
        if (m_parkedOn && old == m_parkedOn && now != m_parkedOn) endPark();
    });

    // Builds the first step before the dialog is visible, so render() skips onEntered() here and
    // opened() calls it instead.
    render(m_controller.state());
}

// Called from this destructor because a virtual call still reaches this class's announceClosed()
// here; in the base's destructor it no longer would.
QuendraDocumentosModal::~QuendraDocumentosModal() { closeOnDestruction(); }

void QuendraDocumentosModal::announceClosed() { Q_EMIT closed(true); }

// Finishes when the dialog emits closed(), or at once without a host. The dialog keeps a reference
// to the controller, which therefore has to outlive it.
QCoro::Task<void> QuendraDocumentosModal::abrir(QWidget* host, QuendraDocsController& controller,
                                                CoresDoQuendra cores) {
    if (!host) co_return;
    auto* dialog = new QuendraDocumentosModal(host, controller, cores);
    dialog->open();
    co_await awaitDialog(dialog, &QuendraDocumentosModal::closed, host);
}

// Makes up for the onEntered() that render() left out while the dialog was not yet visible.
void QuendraDocumentosModal::opened() {
    if (DialogStep* step = etapa()) step->onEntered();
}

void QuendraDocumentosModal::hidden() { releaseAllFields(); }

// Null before the first render and for a step that could not be made; callers test for it.
DialogStep* QuendraDocumentosModal::etapa() const { return m_shown ? m_steps.value(*m_shown) : nullptr; }

// Each view is made once and kept, so going back to a step finds the same widgets. A new view and
// its footer buttons start hidden, and render() shows them.
DialogStep* QuendraDocumentosModal::stepFor(PassoDoDocumento passo) {
    if (DialogStep* existing = m_steps.value(passo)) return existing;
    // The callbacks capture the dialog itself. isOpen tests the guard's ticket before it calls
    // isClosed(), so a step can ask it after waiting for something, when the dialog may have gone.
    StepContext context{
        .controller = m_controller,
        .estado = m_estado,
        .cores = m_cores,
        .fechar = [this] { fechar(); },
        .refresh = [this] { if (!isClosed()) render(m_controller.state()); },
        .irASemente =
            [this](const TipoDocumento& tipo) {
                // Emptied before the controller moves on, so a seed typed for another document
                // type is not carried over. The pointer is null once releaseAllFields() has run.
                if (m_estado.semente) m_estado.semente->clear();
                m_controller.irASemente(tipo);
            },
        .isOpen = [this, alive = m_guard.ticket()] { return alive && !isClosed(); },
    };
    DialogStep* step = nullptr;
    switch (passo) {
    case PassoDoDocumento::catalogo: step = makeCatalogueStep(context, m_bodyContent); break;
    case PassoDoDocumento::semente:
        // Reads the controller's state when the callback runs, not when the step is built, so the
        // type chosen last is the one proposed.
        step = makeSeedStep(context, [this] { propor(m_controller.state()); }, m_bodyContent);
        break;
    case PassoDoDocumento::espera: step = makeWaitingStep(context, m_bodyContent); break;
    case PassoDoDocumento::formulario: step = makeFormStep(context, m_bodyContent); break;
    case PassoDoDocumento::checklist: step = makeChecklistStep(context, m_bodyContent); break;
    case PassoDoDocumento::seletor: step = makeSelectorStep(context, m_bodyContent); break;
    case PassoDoDocumento::progresso: step = makeProgressStep(context, m_bodyContent); break;
    case PassoDoDocumento::desfecho: step = makeOutcomeStep(context, m_bodyContent); break;
    }
    if (!step) return nullptr;
    step->hide();
    m_stepsColumn->addWidget(step);
    if (QWidget* buttons = step->rodape()) {
        // Under the footer the buttons no longer follow the step's visibility, which is why
        // render() shows and hides them separately.
        buttons->setParent(m_footer);
        buttons->hide();
        m_footerRow->addWidget(buttons);
    }
    m_steps.insert(passo, step);
    return step;
}

// The step receives the state on every call, while hiding, showing, scrolling to the top and
// onEntered() happen on a change of step alone. An empty m_shown counts as a change, which covers
// the first call.
void QuendraDocumentosModal::render(const QuendraDocsState& state) {
    const PassoDoDocumento passo = state.passo;
    const bool entering = m_shown != passo;
    DialogStep* step = stepFor(passo);

    // The subtitle of the step.
    QString subtitle;
    switch (passo) {
    case PassoDoDocumento::catalogo: subtitle = QStringLiteral("Escolha o tipo"); break;
    case PassoDoDocumento::seletor: subtitle = QStringLiteral("Usar esta resposta no documento"); break;
    case PassoDoDocumento::progresso:
    // Both steps name the job's situation; without a job the subtitle is empty and gets hidden.
    case PassoDoDocumento::desfecho: subtitle = state.trabalho ? rotuloOf(state.trabalho->situacao) : QString(); break;
    default: subtitle = state.tipo ? state.tipo->titulo : QStringLiteral("Preparando"); break;
    }
    if (m_subtitle->text() != subtitle) m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());

    showBoxes(state);

    // Presented before it is shown, so a step does not appear for a moment with the content of its
    // last visit.
    if (step) step->present(state);
    if (entering) {
        for (auto it = m_steps.cbegin(); it != m_steps.cend(); ++it) {
            if (it.value() == step) continue;
            // Asked before hide(), because hiding the focused widget already moves the focus away.
            // Buttons are checked separately, as they live in the footer and not inside the step.
            const bool hadFocus = it.value()->isAncestorOf(QApplication::focusWidget()) ||
                                  (it.value()->rodape() && it.value()->rodape()->isAncestorOf(QApplication::focusWidget()));
            it.value()->hide();
            if (QWidget* buttons = it.value()->rodape()) buttons->hide();
            // The dialog takes the focus itself, which leaves onEntered() of the new step free to
            // place it.
            if (hadFocus && isVisible()) setFocus(Qt::OtherFocusReason);
        }
        if (step) {
            step->show();
            if (QWidget* buttons = step->rodape()) buttons->show();
        }
        // Set before onEntered(), so a render() started from there sees the step as already
        // entered and does not go through this block again.
        m_shown = passo;
        m_scroll->verticalScrollBar()->setValue(0);
        // While the dialog is still hidden, opened() makes this call later.
        if (step && isVisible()) step->onEntered();
    }
    // The new texts, boxes or step may need another height, so the card is placed again.
    coverWindow();
}

void QuendraDocumentosModal::showBoxes(const QuendraDocsState& state) {
    // One line per error after the heading; the lines are rebuilt, the box stays.
    while (m_errorLines->count() > 1) {
        // takeAt() hands over the item but leaves its widget alive, so both are deleted. The later
        // lines move up, which is why the index stays 1: with three errors the count goes 4, 3, 2,
        // 1.
        QLayoutItem* item = m_errorLines->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (const QString& erro : state.erros) {
        PlainLabel* line = wrapped(QStringLiteral("• ") + erro, m_cores.texto, m_errorBox);
        m_errorLines->addWidget(line);
        // A child added to a parent that is already visible stays hidden until it is shown.
        line->show();
    }
    m_errorBox->setVisible(!state.erros.isEmpty());

    const QString aviso = state.aviso.value_or(QString());
    if (m_noticeText->text() != aviso) m_noticeText->setText(aviso);
    // Follows whether a notice is present, not whether its text is empty.
    m_noticeBox->setVisible(state.aviso.has_value());
}

void QuendraDocumentosModal::propor(const QuendraDocsState& state) {
    if (!state.tipo) return;
    // The proposal about to come replaces every field of the form, and
    // earlier ticks no longer apply.
    releaseFormFields();
    // Read after releaseFormFields(), which leaves the seed field alone. A missing field gives an
    // empty seed.
    const QString semente = m_estado.semente ? m_estado.semente->text().trimmed() : QString();
    // Not awaited: the proposal comes back as a state change and reaches the form through
    // render().
    detached(m_controller.preparar(state.tipo->id, semente), QStringLiteral("proposta do documento"));
}

void QuendraDocumentosModal::releaseFormFields() {
    m_estado.confirmados.clear();
    // The form's rows and lines go with their fields; the form builds them again.
    for (QLineEdit* field : std::as_const(m_estado.controladores)) delete field;
    // The fields just deleted leave dangling pointers in the container, so it is emptied before
    // anything can read them.
    m_estado.controladores.clear();
    for (const auto& rows : std::as_const(m_estado.registros))
        for (const auto& row : rows)
            for (QLineEdit* field : row) delete field;
    m_estado.registros.clear();
}

// Each pointer is set to null before its widget is deleted, so code that runs during the deletion
// finds no half-destroyed field. A second call deletes null, which does nothing.
void QuendraDocumentosModal::releaseAllFields() {
    releaseFormFields();
    m_estado.secoesEscolhidas.clear();
    delete std::exchange(m_estado.produto, nullptr);
    delete std::exchange(m_estado.textoDoSeletor, nullptr);
    delete std::exchange(m_estado.semente, nullptr);
    m_estado.baixando = false;
    m_estado.arquivoSalvo.reset();
    m_estado.erroDoDownload.reset();
}

void QuendraDocumentosModal::placeCard(const QRect& area) {
    // Clamped at zero, as a host narrower than both margins together would otherwise give a
    // negative width.
    const int width = std::max(0, std::min(maxWidth, area.width() - 2 * windowMargin));
    const int limit = std::max(0, std::min(maxHeight, area.height() - 2 * windowMargin));
    // Brings the layouts up to date first; the heights asked for below could otherwise still be
    // those of the previous content.
    for (QWidget* part : {m_header, m_bodyContent, m_footer}) part->layout()->activate();
    auto heightAt = [width](const QWidget* w) {
        // Wrapped text gets taller as the card gets narrower, so a part whose height depends on
        // its width is asked at the width just chosen.
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    // The scroll area never makes its content smaller than its minimum.
    const int bodyHeight = std::max(heightAt(m_bodyContent), m_bodyContent->minimumSizeHint().height());
    const int chrome = heightAt(m_header) + heightAt(m_footer) + 2;
    // Grows with the content up to the limit, and beyond that the body scrolls. With 140 of
    // chrome, a body of 500 and a limit of 600, the card is 600 high and not 640.
    const int height = std::min(limit, chrome + std::max(bodyHeight, 0));
    const QRect target((area.width() - width) / 2, (area.height() - height) / 2, width, height);
    // Setting the geometry on a real change alone spares a resize on the many calls that alter
    // nothing.
    if (card()->geometry() != target) card()->setGeometry(target);
    // Lay the card out now, and the scrolling content to its new height,
    // rather than a frame later with the old one.
    card()->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    // Sent and not posted, so the scroll area handles the request before this method returns.
    QCoreApplication::sendEvent(m_scroll, &request);
}

bool QuendraDocumentosModal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_parkedFrom && event->type() == QEvent::EnabledChange && m_parkedFrom->isEnabled()) {
        // Copied because endPark() clears m_parkedFrom; for the same reason the question whether
        // the focus is still parked is settled before that call.
        QWidget* control = m_parkedFrom;
        const bool stillParked = m_parkedOn && QApplication::focusWidget() == m_parkedOn;
        endPark();
        // The control gets the focus back when the user has not moved on, the dialog is open and
        // the control is still on show.
        if (stillParked && !isClosed() && control->isVisibleTo(card())) control->setFocus(Qt::OtherFocusReason);
    }
    // The card follows its content's height.
    if (!isClosed() && watched == m_bodyContent && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { coverWindow(); });
    // Both cases above only watch: the event goes on, as the body still has to handle its own
    // layout request. The card is placed from a zero timer, once control is back in the event
    // loop.
    return ModalOverlay::eventFilter(watched, event);
}

// Tuples compare by part, then height, then distance from the left: a close button at {0, 20, 500}
// comes before a field at {1, 10, 24}. Body positions are taken within the scrolled content, so
// scrolling does not change the order.
std::tuple<int, int, int> QuendraDocumentosModal::readingPlace(const QWidget* w) const {
    const int part = partOf(w, m_header, m_bodyContent);
    const QWidget* root = part == 0 ? m_header : part == 1 ? m_bodyContent : m_footer;
    const QPoint at = w->mapTo(root, QPoint(0, 0));
    return {part, at.y(), at.x()};
}

QList<QWidget*> QuendraDocumentosModal::focusStops() const {
    QList<QWidget*> stops;
    for (QWidget* w : card()->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether anything between the widget and the card is hidden, which
        // drops the controls of steps not on show even before the dialog itself is visible.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(card())) continue;
        // A widget with a proxy passes its focus on, and the proxy is listed in its own right, so
        // counting both would make one stop into two.
        if (w->focusProxy()) continue;
        stops << w;
    }
    // Reading order: header, body, footer; by line, then from the left.
    std::stable_sort(stops.begin(), stops.end(),
                     [this](QWidget* a, QWidget* b) { return readingPlace(a) < readingPlace(b); });
    return stops;
}

bool QuendraDocumentosModal::focusNextPrevChild(bool next) {
    QWidget* current = QApplication::focusWidget();
    // Qt asks for the next stop when the focused control is disabled; the
    // first stop would be the close button, far from where the user was.
    if (current && current != this && card()->isAncestorOf(current) && !current->isEnabled()) {
        // Returning true tells Qt that the move is done, so it does not look for another stop.
        parkFocus(current);
        return true;
    }
    QWidget* target = nullptr;
    if (current && current == m_parkedOn && m_parkedFrom && m_parkedOn->isVisible()) {
        // Tab goes on from where the disabled control stands.
        const auto from = readingPlace(m_parkedFrom);
        const QList<QWidget*> stops = focusStops();
        // Comes after the starting place has been read, since it clears m_parkedFrom.
        endPark();
        // With no stop to go to, the focus stays where it is.
        if (stops.isEmpty()) return true;
        if (next) {
            // From {1, 120, 24}, with stops at {1, 80, 24} and {1, 160, 24}, Tab goes to the one
            // at 160. Past the last stop it wraps round to the first.
            const auto it = std::find_if(stops.cbegin(), stops.cend(), [&](QWidget* w) { return readingPlace(w) > from; });
            target = it != stops.cend() ? *it : stops.front();
        } else {
            // Searched from the end, so the first match is the nearest stop before the control; in
            // the same example that is the one at 80. Before the first stop it wraps to the last.
            const auto it = std::find_if(stops.crbegin(), stops.crend(), [&](QWidget* w) { return readingPlace(w) < from; });
            target = it != stops.crend() ? *it : stops.back();
        }
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
        ModalOverlay::focusNextPrevChild(next);
        target = focusWidget();
    }
    // A stop further down may be scrolled out of sight, so it is brought into view with some
    // margin. Header and footer do not scroll and are left out.
    if (target && m_bodyContent->isAncestorOf(target)) m_scroll->ensureWidgetVisible(target, 8, 24);
    return true;
}

void QuendraDocumentosModal::parkFocus(QWidget* disabled) {
    // Ends an earlier park first, so its control does not keep this dialog's event filter.
    endPark();
    // The nearest part of the step that can hold the focus: a key pressed
    // there does nothing, and Esc still reaches the dialog.
    QWidget* holder = disabled->parentWidget();
    while (holder && holder != this && !(holder->isEnabled() && holder->isVisible())) holder = holder->parentWidget();
    if (!holder) holder = this;
    m_parkedFrom = disabled;
    m_parkedOn = holder;
    // Waits for the control to be enabled again, at which point eventFilter() can give the focus
    // back.
    disabled->installEventFilter(this);
    // Done after m_parkedOn is set: the focusChanged handler then sees the focus arrive at the
    // holder and keeps the park.
    holder->setFocus(Qt::OtherFocusReason);
}

// Also called when nothing is parked, in which case it changes nothing. The filter goes before the
// pointer that leads to it is cleared.
void QuendraDocumentosModal::endPark() {
    if (m_parkedFrom) m_parkedFrom->removeEventFilter(this);
    m_parkedFrom.clear();
    m_parkedOn.clear();
}

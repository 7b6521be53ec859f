/*
 * Shows one suggestion in a modal card where its specification and the IT estimates can be edited,
 * then saved, passed on to the manager or refused. The constructor fills the fields from the
 * suggestion, and each action reads them back and sends them through the SuggestionsNotifier. The
 * three action buttons share run(), which locks them, awaits the action, and then either closes
 * the dialog with a notice on the page's snack bar or keeps it open with the error in its own.
 * Since the dialog can close or the session end during a wait, run() checks its ticket, the closed
 * state and the session before touching the dialog again. showSuggestionDetail opens the dialog
 * and waits for its closed signal.
 */
#include "features/suggestions/screen/suggestion_detail_dialog.h"


#include "core/async/detached.h"
#include "design_system/atoms/drop_down.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/suggestions/views/ef_docx_button.h"
#include "features/suggestions/screen/review_parts.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "widgets/await_dialog.h"
#include "widgets/rounded_card.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using ef_look::Icon;

// The label is what the drop-down shows and the value is what goes into the estimate. Both are
// UTF-8 bytes, so they are read with fromUtf8.
struct Priority {
    const char* label;
    const char* value;
};
// "media" is also written out in the constructor as the fallback; changing that value here means
// changing it there.
const Priority kPriorities[] = {{"Alta", "alta"}, {"Média", "media"}, {"Baixa", "baixa"}};

// The purple-to-cyan band, its top corners rounded with the card, and the status pill.
class HeaderBand final : public QWidget {
public:
    HeaderBand(QString status, QWidget* parent) : QWidget(parent), m_status(std::move(status)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, review::purple);
        gradient.setColorAt(1, review::cyan);
        const qreal r = SuggestionDetailDialog::cornerRadius;
        QPainterPath shape;
        // The shape reaches one radius below the widget and is clipped to it, so the lower rounded
        // corners fall outside and the band meets the body with a straight edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
        p.setClipRect(rect());
        p.fillPath(shape, gradient);
        ef_look::paintIcon(p, Icon::Document, QRectF(20, (height() - 28) / 2.0, 28, 28), 26, Qt::white);
        const QFont font = Fonts::font({}, 12, 600);
        // 12 px of padding on each side of the text. A 70 px label makes a 94 px pill, which on a
        // 600 px band starts at 600 - 20 - 94 = 486.
        const int w = QFontMetrics(font).horizontalAdvance(m_status) + 24;
        const QRectF pill(width() - 20 - w, (height() - 26) / 2.0, w, 26);
        QPainterPath pillShape;
        pillShape.addRoundedRect(pill, 13, 13);
        p.fillPath(pillShape, QColor(255, 255, 255, 51));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, m_status);
    }

private:
    QString m_status;
};

// Colours are written as #AARRGGBB so their alpha survives in the style sheet. The resting border
// is transparent, so an outline is seen only on the focused field.
QString fieldStyle(const ColorScheme& colors) {
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid "
                          "transparent; border-radius: 10px; padding: 6px 8px; } QLineEdit:focus, "
                          "QPlainTextEdit:focus { border: 2px solid %3; }")
        .arg(colors.surfaceContainerHighest.name(QColor::HexArgb), colors.onSurface.name(QColor::HexArgb),
             colors.primary.name(QColor::HexArgb));
}

// Bounds the editor between two line counts, each with 16 px added: at 15 px a line, 2 to 4 lines
// give 46 to 76 px. The lines are measured in the font the editor has now, so a caller that
// changes the font must set the heights again.
QPlainTextEdit* box(const QString& value, int minLines, int maxLines, const QString& hint, QWidget* parent) {
    auto* edit = new QPlainTextEdit(value, parent);
    edit->setPlaceholderText(hint);
    // Tab moves on to the next field instead of typing a tab character, which keeps the dialog
    // usable from the keyboard.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(minLines * line + 16);
    edit->setMaximumHeight(maxLines * line + 16);
    return edit;
}

QWidget* miniField(const QString& label, QWidget* field, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(review::text(label, 12, 700, ds.colors().onSurface, holder));
    // The field was made with another parent; from here on the holder owns it, together with its
    // label.
    field->setParent(holder);
    column->addWidget(field);
    return holder;
}

QLineEdit* line(const QString& value, const QString& hint, QWidget* parent) {
    auto* edit = new QLineEdit(value, parent);
    edit->setPlaceholderText(hint);
    return edit;
}

}  // namespace

SuggestionDetailDialog::SuggestionDetailDialog(const Suggestion& suggestion, const EfReviewDeps& deps,
                                               QPointer<SnackBar> snack, QWidget* parent)
    : ModalOverlay(parent, Covers::Parent), m_suggestion(suggestion), m_deps(deps), m_snack(std::move(snack)),
      m_session(deps.auth) {
    setObjectName(QStringLiteral("suggestionDetailDialog"));
    setTakesEveryKey();
    const auto ds = DornellDesignSystemX::of(parent);
    auto* card = new RoundedCard(cornerRadius, &ColorScheme::surface, this);
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new HeaderBand(review::statusLook(suggestion.status).label, card);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setFixedHeight(84);
    auto* titles = new QVBoxLayout(header);
    // The left margin clears the band's icon, which ends at 48 px, and the right one reserves 160
    // px for the status pill painted there.
    titles->setContentsMargins(64, 14, 160, 14);
    titles->setSpacing(2);
    titles->addWidget(review::text(QStringLiteral("Avaliar Especificação Funcional"), 18, 600, Qt::white, header));
    titles->addWidget(review::text(QStringLiteral("Solicitado por ") + suggestion.createdBy + QStringLiteral(" · ") +
                                       suggestion.company,
                                   13, 400, QColor(255, 255, 255, 220), header));
    column->addWidget(header);

    auto* scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    // Set on the body, so the style reaches every text field placed inside it, those that
    // miniField moves into a holder included.
    body->setStyleSheet(fieldStyle(ds.colors()));
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(24, 20, 24, 20);
    fields->setSpacing(12);

    m_ef = box(suggestion.message, 8, 16, {}, body);
    m_ef->setObjectName(QStringLiteral("detailEf"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_ef->setFont(mono);
    // box() measured with the default font, so both limits are worked out again for the monospaced
    // one: a 14 px line gives 128 to 240 px.
    const int monoLine = m_ef->fontMetrics().lineSpacing();
    m_ef->setMinimumHeight(8 * monoLine + 16);
    m_ef->setMaximumHeight(16 * monoLine + 16);
    fields->addWidget(miniField(QStringLiteral("Especificação Funcional (editável)"), m_ef, body));
    fields->addWidget(review::text(QStringLiteral("ESTIMATIVAS DA TI"), 11, 700, ds.colors().onSurfaceVariant, body));

    const Json& e = suggestion.estimate;
    m_prazo = line(review::estimateText(e, "prazo"), QStringLiteral("Ex: 3 semanas"), body);
    m_valor = line(review::estimateText(e, "valor"), QStringLiteral("Ex: R$ 4.000"), body);
    m_esforco = line(review::estimateText(e, "esforco"), QStringLiteral("Ex: 40h / médio"), body);
    m_parecer = box(review::estimateText(e, "parecer"), 2, 4, QStringLiteral("Observações da TI sobre viabilidade…"), body);
    // Tells a missing or null priority, which becomes "media", from one that is present, which is
    // kept as it stands even if the list does not offer it.
    const bool hasPriority = e.is_object() && !lenient::member(e, "prioridade").is_null();
    m_prioridade = hasPriority ? review::estimateText(e, "prioridade") : QStringLiteral("media");
    m_prioridadeBox = new DropDown(body);
    m_prioridadeBox->setObjectName(QStringLiteral("detailPrioridade"));
    // As tall as the estimate fields beside it.
    m_prioridadeBox->setFixedHeight(m_prazo->sizeHint().height());
    for (const Priority& p : kPriorities) m_prioridadeBox->addItem(QString::fromUtf8(p.label), QString::fromUtf8(p.value));
    // A stored value outside the list, say "urgente", makes findData return -1, so the box shows
    // no choice. m_prioridade still holds "urgente" and is sent back unless the user picks
    // another.
    m_prioridadeBox->setCurrentIndex(m_prioridadeBox->findData(m_prioridade));
    // activated fires for a choice by the user and not for setCurrentIndex, so filling the box
    // leaves a stored priority alone.
    connect(m_prioridadeBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_prioridadeBox->itemData(index).toString();
        m_prioridade = value.isEmpty() ? QStringLiteral("media") : value;
    });

    auto* rowA = new QHBoxLayout;
    rowA->setSpacing(12);
    rowA->addWidget(miniField(QStringLiteral("Prazo de entrega"), m_prazo, body), 1);
    rowA->addWidget(miniField(QStringLiteral("Valor / custo (R$)"), m_valor, body), 1);
    fields->addLayout(rowA);
    auto* rowB = new QHBoxLayout;
    rowB->setSpacing(12);
    rowB->addWidget(miniField(QStringLiteral("Esforço"), m_esforco, body), 1);
    rowB->addWidget(miniField(QStringLiteral("Prioridade"), m_prioridadeBox, body), 1);
    fields->addLayout(rowB);
    fields->addWidget(miniField(QStringLiteral("Parecer técnico"), m_parecer, body));

    // The panel is built only when there is at least one vote, so its heading never stands over an
    // empty list.
    if (!suggestion.approvalsTi.isEmpty() || !suggestion.approvalsManager.isEmpty()) {
        auto* panel = new QWidget(body);
        panel->setObjectName(QStringLiteral("detailVotes"));
        auto* votes = new QVBoxLayout(panel);
        votes->setContentsMargins(0, 4, 0, 0);
        votes->setSpacing(6);
        votes->addWidget(review::text(QStringLiteral("VOTOS REGISTRADOS"), 11, 700, ds.colors().onSurfaceVariant, panel));
        // Adds one row, such as: [TI] X aprovou — "ok", where the quoted part appears only with a
        // comment. The label is also kept in m_votes, from which voteLines() reads the texts.
        // Captures by reference are fine here because the lambda is used only inside the
        // constructor.
        auto addVote = [&](const ApprovalStamp& stamp, const QString& role) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            const bool approved = stamp.decision == QStringLiteral("aprovado");
            row->addWidget(new review::IconPicture(approved ? Icon::CheckCircle : Icon::Block,
                                                   approved ? review::green : ds.colors().error, 16, panel));
            QString line = u'[' + role + QStringLiteral("] ") + stamp.by + u' ' +
                           (stamp.isApproved() ? QStringLiteral("aprovou") : QStringLiteral("recusou"));
            if (!stamp.comment.isEmpty()) line += QStringLiteral(" — \"") + stamp.comment + u'"';
            auto* label = review::text(line, 13, 400, ds.colors().onSurface, panel);
            m_votes << label;
            row->addWidget(label, 1);
            votes->addLayout(row);
        };
        // IT votes come first, then the manager's, each group in its stored order; voteLines()
        // returns the same order.
        for (const ApprovalStamp& s : suggestion.approvalsTi) addVote(s, QStringLiteral("TI"));
        for (const ApprovalStamp& s : suggestion.approvalsManager) addVote(s, QStringLiteral("Gestor"));
        fields->addWidget(panel);
    }
    fields->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* footer = new QWidget(card);
    auto* actions = new QHBoxLayout(footer);
    actions->setContentsMargins(20, 12, 20, 16);
    actions->setSpacing(8);
    // The base look, without outline or fill. The two looks below start as copies of it, so a
    // change of height or radius here reaches all three buttons.
    EfButton::Look text;
    text.ink = ds.colors().error;
    text.height = 40;
    text.radius = 20;
    m_reject = new EfButton(kRefuse, Icon::Close, text, footer);
    m_reject->setObjectName(QStringLiteral("detailReject"));
    // Failures and the download's notices show inside the card, above the scrim.
    m_ownSnack = new SnackBar(card);
    // Made after m_ownSnack because it is handed that snack bar for its messages.
    m_docx = new EfDocxButton(suggestion.id, suggestion.tituloEf(), false, *deps.repository, m_ownSnack, footer);
    EfButton::Look outlined = text;
    outlined.ink = ds.colors().primary;
    outlined.outline = withAlpha(ds.colors().outline, 0.6);
    m_save = new EfButton(kSave, std::nullopt, outlined, footer);
    m_save->setObjectName(QStringLiteral("detailSave"));
    EfButton::Look filled = text;
    filled.ink = Qt::white;
    filled.fill = review::purple;
    m_approve = new EfButton(kApprove, Icon::Send, filled, footer);
    m_approve->setObjectName(QStringLiteral("detailApprove"));
    actions->addWidget(m_reject);
    actions->addWidget(m_docx);
    actions->addStretch(1);
    actions->addWidget(m_save);
    actions->addWidget(m_approve);
    column->addWidget(footer);

    // The download's notice and failures stand clear of the footer's buttons.
    m_ownSnack->keepAbove(footer);
    m_ownSnack->raise();
    // Another person's session is none of this dialog's business: it goes.
    m_session.onEnd(this, [this] { dismiss(); });

    // A click while another action is running is ignored. The inner lambda only calls save() and
    // returns its task, so it is not itself a coroutine with captures to keep alive. The other two
    // buttons follow the same pattern.
    connect(m_save, &PressableWidget::clicked, this,
            [this] { if (!m_busy) detached(run([this] { return save(); }, kSaved), QStringLiteral("EF save")); });
    connect(m_approve, &PressableWidget::clicked, this, [this] {
        if (!m_busy) detached(run([this] { return approveToManager(); }, kVoteRecorded), QStringLiteral("EF IT vote"));
    });
    connect(m_reject, &PressableWidget::clicked, this,
            [this] { if (!m_busy) detached(run([this] { return reject(); }, kRefused), QStringLiteral("EF IT vote")); });
}

SuggestionDetailDialog::~SuggestionDetailDialog() { closeOnDestruction(); }

// Builds the object under the same keys the constructor reads. A field left blank is sent as an
// empty string and not left out.
Json SuggestionDetailDialog::estimate() const {
    Json out = Json::object();
    out["prazo"] = json::fromQString(m_prazo->text().trimmed());
    out["valor"] = json::fromQString(m_valor->text().trimmed());
    out["esforco"] = json::fromQString(m_esforco->text().trimmed());
    // Taken from the member and not from the box, which may show no choice for a stored value
    // outside its list.
    out["prioridade"] = json::fromQString(m_prioridade);
    out["parecer"] = json::fromQString(m_parecer->toPlainText().trimmed());
    return out;
}

QStringList SuggestionDetailDialog::voteLines() const {
    QStringList out;
    for (const PlainLabel* label : m_votes) out << label->text();
    return out;
}

// The approve button carries the busy look whichever action is running. The download button is not
// touched, so it is not locked by a save or a vote.
void SuggestionDetailDialog::setBusy(bool busy) {
    m_busy = busy;
    m_approve->setBusy(busy);
    m_approve->setEnabled(!busy);
    m_save->setEnabled(!busy);
    m_reject->setEnabled(!busy);
}

// Each action reads what it sends before its first wait, so a dialog closed
// meanwhile is never touched.
// Nothing goes out for a session that is over, a second call included.
QCoro::Task<void> SuggestionDetailDialog::save() {
    SuggestionsNotifier& suggestions = *m_deps.suggestions;
    // Saving also sets the status to emAnalise, whatever it was before. estimate() reads the
    // widgets, so this has to happen before the wait.
    SuggestionChanges changes{m_ef->toPlainText().trimmed(), estimate(), SuggestionStatus::emAnalise};
    if (!m_session.holds()) co_return;
    co_await suggestions.update(m_suggestion.id, std::move(changes));
}

// Sends the edited text and estimate first and the IT vote second, so the manager gets what the
// dialog showed. If the update throws, no vote is sent; if the vote throws, the update has already
// gone out.
QCoro::Task<void> SuggestionDetailDialog::approveToManager() {
    SuggestionsNotifier& suggestions = *m_deps.suggestions;
    // Session and id are copied into the coroutine because the dialog may be gone when the first
    // wait ends, and both are needed for the second call.
    const SessionMark session = m_session;
    const QString id = m_suggestion.id;
    // No status is given here, unlike in save(); the vote follows as a separate call.
    SuggestionChanges changes{m_ef->toPlainText().trimmed(), estimate(), std::nullopt};
    if (!session.holds()) co_return;
    co_await suggestions.update(id, std::move(changes));
    // Checked again because the session may have ended during the update, and the vote must not go
    // out under another person's.
    if (!session.holds()) co_return;
    co_await suggestions.approve(id, true, QStringLiteral("ti"), QString());
}

QCoro::Task<void> SuggestionDetailDialog::reject() {
    SuggestionsNotifier& suggestions = *m_deps.suggestions;
    const QString id = m_suggestion.id;
    // The technical opinion becomes the refusal's comment. Edits to the specification and the
    // other estimates are not sent with a refusal.
    const QString comment = m_parecer->toPlainText().trimmed();
    if (!m_session.holds()) co_return;
    co_await suggestions.approve(id, false, QStringLiteral("ti"), comment);
}

// The action and the success text are taken by value, so they live in the coroutine and outlast
// the click handler that passed them.
QCoro::Task<void> SuggestionDetailDialog::run(std::function<QCoro::Task<void>()> action, QString success) {
    const AnswerTicket ticket = m_answers.ticket();
    // A local copy, because the page's snack bar is used after dismiss(), when the dialog's
    // members should no longer be relied on.
    const QPointer<SnackBar> snack = m_snack;
    setBusy(true);
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const std::exception& e) {
        // Only the text is kept, since the exception ends with the handler; what to show is
        // decided after the checks below.
        failure = failureText(e);
    }
    // The ticket has to be tested first: when it no longer holds, the short circuit keeps
    // isClosed() and m_session from being read on a dialog that may be gone. In each of these
    // cases the result is dropped without a message, a failure included.
    if (!ticket || isClosed() || !m_session.holds()) co_return;
    if (failure) {
        // The dialog stays open with the edits in place and the buttons enabled, so the user can
        // try again.
        setBusy(false);
        m_ownSnack->show(review::kErrorPrefix + *failure, SnackLook::ErrorAccent);
        co_return;
    }
    // The buttons are not unlocked on success, because the dialog closes. The notice goes to the
    // page's snack bar, if that still exists, since the dialog's own closes with the card.
    dismiss();
    if (snack) snack->show(success, SnackLook::Success);
}

// The value is always true, so it says only that the dialog closed, not whether something was
// saved or voted.
void SuggestionDetailDialog::announceClosed() { Q_EMIT closed(true); }

// Keeps at least about 24 px free on each side: an area 500 px wide allows a card of at most 452
// px, or maxWidth if that is smaller. The card is centred in the area.
void SuggestionDetailDialog::placeCard(const QRect& area) {
    const int width = std::min(maxWidth, area.width() - 48);
    const int height = std::min(maxHeight, area.height() - 48);
    card()->setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
}

// The order follows the layout: the fields from top to bottom, then the footer from left to right.
// A new field or button has to be added here as well.
QList<QWidget*> SuggestionDetailDialog::focusStops() const {
    QList<QWidget*> stops{m_ef, m_prazo, m_valor, m_esforco, m_prioridadeBox, m_parecer, m_reject};
    // The download button is represented by its child named "efDocxPress", found by object name,
    // so that name must stay the same in both places.
    stops << m_docx->findChildren<QWidget*>(QStringLiteral("efDocxPress")).value(0);
    stops << m_save << m_approve;
    return stops;
}

// The suggestion and deps are taken by value, so the coroutine holds its own copies while it is
// suspended. The task finishes when the dialog emits closed, and a caller can await it before
// going on.
QCoro::Task<void> showSuggestionDetail(QWidget* page, Suggestion suggestion, EfReviewDeps deps,
                                       QPointer<SnackBar> snack) {
    auto* dialog = new SuggestionDetailDialog(suggestion, deps, std::move(snack), page);
    dialog->open();
    co_await awaitDialog(dialog, &SuggestionDetailDialog::closed, page);
}

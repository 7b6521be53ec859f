/*
 * Shows the EFs that wait for a manager as cards and carries a vote from the button to the back
 * end. The page picks EFs by status and builds one card for each, leaving the list itself to
 * EfListPage. A card builds its button row once, and showSuggestion replaces the part above it
 * whenever the EF has to be shown anew. A vote runs through decide: question, session check,
 * request by the shared notifier, then a notice in the snack bar. The flags for an open question
 * and a running vote also feed hasWorkUnderWay.
 */
#include "features/suggestions/screen/approvals_screen.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/suggestions/views/ef_docx_button.h"
#include "features/suggestions/screen/review_parts.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "widgets/question_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// `key` is looked up in the EF's estimate, and `label` is UTF-8 text, which is why it is read with
// fromUtf8.
struct InfoRow {
    const char* label;
    const char* key;
    ef_look::Icon icon;
};
// The order here is the order of the chips and of infoTexts().
const InfoRow kInfo[] = {
    {"Prazo", "prazo", ef_look::Icon::Clock},
    {"Valor", "valor", ef_look::Icon::Money},
    {"Esforço", "esforco", ef_look::Icon::Wrench},
    {"Prioridade", "prioridade", ef_look::Icon::Flag},
};

}  // namespace

ApprovalCard::ApprovalCard(const Suggestion& suggestion, const EfReviewDeps& deps, QPointer<SnackBar> snack,
                           QWidget* parent)
    : EfCard(suggestion, parent), m_deps(deps), m_snack(std::move(snack)) {
    setObjectName(QStringLiteral("approvalCard"));
    const auto ds = DornellDesignSystemX::of(parent ? parent : this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 18, 20, 18);
    m_layout->setSpacing(12);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The button belongs to the fixed row and outlives refreshes, so showSuggestion hands it later
    // titles. It receives the repository by dereference, so `deps.repository` must not be null.
    m_docx = new EfDocxButton(suggestion.id, suggestion.tituloEf(), false, *deps.repository, m_snack, this);
    actions->addWidget(m_docx);
    actions->addStretch(1);
    EfButton::Look outlined;
    outlined.ink = ds.colors().error;
    outlined.outline = withAlpha(ds.colors().error, 0.6);
    outlined.height = 38;
    outlined.radius = 19;
    outlined.iconSize = 18;
    m_refuse = new EfButton(kRefuse, ef_look::Icon::Close, outlined, this);
    m_refuse->setObjectName(QStringLiteral("approvalRefuse"));
    // Starting from the outlined look keeps both vote buttons the same size: height 38 with radius
    // 19, half of it, gives round ends.
    EfButton::Look filled = outlined;
    filled.ink = Qt::white;
    filled.fill = review::green;
    filled.outline = Qt::transparent;
    m_approve = new EfButton(kApprove, ef_look::Icon::Check, filled, this);
    m_approve->setObjectName(QStringLiteral("approvalApprove"));
    actions->addWidget(m_refuse);
    actions->addWidget(m_approve);
    m_layout->addLayout(actions);

    connect(m_approve, &PressableWidget::clicked, this, [this] {
        // A click while a vote is being sent is dropped, so one card does not send two votes at
        // once.
        if (!m_busy) detached(decide(true), QStringLiteral("EF vote"));
    });
    connect(m_refuse, &PressableWidget::clicked, this, [this] {
        if (!m_busy) detached(decide(false), QStringLiteral("EF vote"));
    });
    // Must come last: it uses `m_layout` and `m_docx`, which have no value before the lines above.
    showSuggestion();
}

// Above the card's own buttons: who asked, the document and IT's evaluation.
void ApprovalCard::showSuggestion() {
    const Suggestion& suggestion = this->suggestion();
    const auto ds = DornellDesignSystemX::of(parentWidget() ? parentWidget() : this);
    // Hiding takes the old part out of the layout's reckoning at once, while its deletion waits
    // for the event loop, in case one of its own events is still running.
    if (m_shown) {
        m_shown->hide();
        m_shown->deleteLater();
    }
    // Both describe the part being dropped; without the reset, parecer() would return a label
    // about to be deleted when the new estimate has no parecer.
    m_info.clear();
    m_parecer = nullptr;
    m_docx->setTitle(suggestion.tituloEf());
    auto* shown = new QWidget(this);
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(new review::IconLine(ef_look::Icon::Robot, review::purple, 20, 8,
                                           {QStringLiteral("Solicitado por ") + suggestion.createdBy +
                                                QStringLiteral(" · ") + suggestion.company,
                                            Fonts::font({}, 14, 600), ds.colors().onSurface},
                                           {}, shown));

    auto* document = new QPlainTextEdit(shown);
    document->setObjectName(QStringLiteral("approvalDocument"));
    document->setPlainText(suggestion.message);
    document->setReadOnly(true);
    document->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without this, Tab could be taken by the text box and keyboard users would not get on to the
    // buttons.
    document->setTabChangesFocus(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    document->setFont(mono);
    // The height follows the line breaks, within bounds: a message of one line gets room for 3,
    // one of 40 lines gets 14 and scrolls. Wrapped lines are not counted.
    const int lines = std::clamp(int(suggestion.message.count(u'\n')) + 1, 3, 14);
    document->setFixedHeight(lines * document->fontMetrics().lineSpacing() + 20);
    document->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 10px; padding: 4px; }")
                                .arg(ds.colors().surfaceContainerHighest.name(QColor::HexArgb),
                                     ds.colors().onSurface.name(QColor::HexArgb),
                                     withAlpha(ds.colors().outline, 0.3).name(QColor::HexArgb)));
    column->addWidget(document);

    column->addWidget(review::text(QStringLiteral("AVALIAÇÃO DA TI"), 11, 700, ds.colors().onSurfaceVariant, shown));
    QList<review::ChipRow::Item> info;
    for (const InfoRow& row : kInfo) {
        QString value = review::estimateText(suggestion.estimate, row.key);
        // A missing estimate still gets its chip, with a dash, so there are four chips whatever IT
        // filled in.
        if (value.isEmpty()) value = QStringLiteral("—");
        info.append({QString::fromUtf8(row.label) + QStringLiteral(": ") + value, row.icon,
                     ds.colors().onSurfaceVariant});
    }
    auto* chips = new review::ChipRow(shown);
    chips->setChips(std::move(info));
    m_info = chips->texts();
    column->addWidget(chips, 0, Qt::AlignLeft);

    const QString parecer = review::estimateText(suggestion.estimate, "parecer");
    // Without a parecer no line is added and `m_parecer` stays null.
    if (!parecer.isEmpty()) {
        m_parecer = review::text(QStringLiteral("Parecer da TI: ") + parecer, 13, 400, ds.colors().onSurfaceVariant, shown);
        QFont italic = m_parecer->font();
        italic.setItalic(true);
        m_parecer->setFont(italic);
        m_parecer->setObjectName(QStringLiteral("approvalParecer"));
        column->addWidget(m_parecer);
    }
    // Index 0 keeps this part above the button row, which is already in the layout when it is
    // first shown.
    m_layout->insertWidget(0, shown);
    m_shown = shown;
    // In place of the old part at once, not a turn later with a frame between.
    shown->show();
    m_layout->activate();
}

QStringList ApprovalCard::infoTexts() const { return m_info; }

// Both buttons are disabled during a vote, but only the approve button shows the busy look, for a
// refusal too.
void ApprovalCard::setBusy(bool busy) {
    m_busy = busy;
    m_approve->setBusy(busy);
    m_approve->setEnabled(!busy);
    m_refuse->setEnabled(!busy);
}

// Covers the whole span of a vote, from the open question to the reply, and a running download.
bool ApprovalCard::hasWorkUnderWay() const { return m_busy || m_asking || m_docx->isBusy(); }

QCoro::Task<void> ApprovalCard::decide(bool approved) {
    // Tells after each wait whether the card may still be used. Past a co_await, members are
    // touched only when the ticket holds.
    const AnswerTicket ticket = m_answers.ticket();
    QuestionDialog::Question question;
    question.title = approved ? QStringLiteral("Aprovar EF?") : QStringLiteral("Recusar EF?");
    question.text = approved ? QStringLiteral("A TI será notificada de que o assistente foi aprovado para desenvolvimento.")
                             : QStringLiteral("Informe o motivo da recusa (opcional).");
    question.yesLabel = approved ? kApprove : kRefuse;
    question.tone = approved ? ActionTone::approveGreen : ActionTone::accentRed;
    if (!approved) question.yes = QuestionDialog::Yes::Harmful;
    question.commentHint = QStringLiteral("Comentário (opcional)");
    // Taken before the question opens, so that a change of user while it is open is noticed.
    const SessionMark session(m_deps.auth);
    m_asking = true;
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    if (ticket) m_asking = false;
    // A vote is the signed-in person's: none goes once the person changed.
    if (!ticket || !answer.yes || !session.holds()) co_return;
    setBusy(true);
    // The notifier, the snack bar and the id are taken into locals because the card may be gone
    // before the request ends.
    SuggestionsNotifier& suggestions = *m_deps.suggestions;
    const QPointer<SnackBar> snack = m_snack;
    const QString id = this->id();
    std::optional<QString> failure;
    try {
        // The notifier takes the stage before the comment, the repository's approve the other way
        // round. Both are QString, so swapping them would compile and send the wrong body.
        co_await suggestions.approve(id, approved, QStringLiteral("manager"), answer.comment);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (ticket) setBusy(false);
    if (failure) {
        // A failure is told only while its card stands; a success is told even after the card has
        // gone.
        if (!ticket) co_return;
        SnackOptions options;
        options.docked = true;
        if (snack) snack->show(review::kErrorPrefix + *failure, SnackLook::ErrorAccent, options);
        co_return;
    }
    // The page's notice: the card goes when its EF no longer waits for the managers.
    if (!snack) co_return;
    SnackOptions options;
    snack->show(approved ? kApproved : kRefused, approved ? SnackLook::Success : SnackLook::ErrorAccent, options);
}

void ApprovalCard::paintEvent(QPaintEvent*) { ef_look::paintCardGround(this); }

ApprovalsScreen::ApprovalsScreen(EfReviewDeps deps, QWidget* parent)
    : EfListPage(std::move(deps), ef_look::Icon::Seal, kTitle,
                 review::Banner{ef_look::Icon::Seal, review::purple, QStringLiteral("Aprovações pendentes"),
                                QStringLiteral("EFs avaliadas pela TI que aguardam seu aval como gestor")},
                 parent) {
    setObjectName(QStringLiteral("approvalsScreen"));
    // Called from this body and not from the base constructor, because only here do virtual calls
    // reach this class's listed() and makeCard().
    follow(QStringLiteral("approvalsList"));
}

QWidget* ApprovalsScreen::failureView(bool serverNotUpdated) {
    return review::centredMessage(std::nullopt, {}, serverNotUpdated ? kServerNotUpdated : kFailed, {}, this);
}

QWidget* ApprovalsScreen::emptyView() {
    const auto ds = DornellDesignSystemX::of(this);
    return review::centredMessage(ef_look::Icon::Inbox, withAlpha(ds.colors().onSurfaceVariant, 0.5), kEmpty, {}, this);
}

// The status alone decides, so an EF leaves the page once its status moves on, not simply because
// a vote was cast.
bool ApprovalsScreen::listed(const Suggestion& suggestion) const {
    return suggestion.status == SuggestionStatus::aguardandoGestor;
}

EfCard* ApprovalsScreen::makeCard(const Suggestion& suggestion, QWidget* column) {
    // `column` becomes the Qt parent and so deletes the card with itself.
    return new ApprovalCard(suggestion, m_deps, m_snack, column);
}

/*
 * Asks a yes/no question on a card over the window and reports the answer through one signal. A
 * button stores the answer in `m_answer` and dismisses the overlay; announceClosed() then emits
 * whatever is stored. Since `m_answer` starts as "no", a closing that didn't come from a button
 * reports no as well. ask() wraps all this in a coroutine.
 */
#include "widgets/confirm_dialog.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "widgets/await_dialog.h"
#include "widgets/rounded_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 20;
constexpr int kMargin = 24;

PlainLabel* label(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
    auto* out = new PlainLabel(text, parent);
    out->setFont(Fonts::font({}, size, weight));
    out->setWordWrap(true);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

}  // namespace

ConfirmDialog::ConfirmDialog(const Question& question, QWidget* parent) : ModalOverlay(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    const auto ds = DornellDesignSystemX::of(parent);
    auto* card = new RoundedCard(kRadius, &ColorScheme::surfaceContainerHigh, this);
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kMargin, kMargin, kMargin, 16);
    column->setSpacing(14);
    m_title = label(question.title, 20, 600, ds.colors().onSurface, card);
    m_text = label(question.text, 14, 400, ds.colors().onSurfaceVariant, card);
    column->addWidget(m_title);
    column->addWidget(m_text);
    if (!question.commentHint.isEmpty()) {
        m_comment = new QPlainTextEdit(card);
        m_comment->setObjectName(QStringLiteral("confirmComment"));
        m_comment->setPlaceholderText(question.commentHint);
        m_comment->setTabChangesFocus(true);
        m_comment->setFont(Fonts::font({}, 14, 400));
        const int line = m_comment->fontMetrics().lineSpacing();
        // Room for two to four lines: with a line spacing of 17 the field is between 50 and 84 px
        // high.
        m_comment->setMinimumHeight(2 * line + 16);
        m_comment->setMaximumHeight(4 * line + 16);
        // HexArgb writes the colours as #AARRGGBB, which style sheets read, so any transparency
        // survives.
        m_comment->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: 1px "
                                                "solid %2; border-radius: 8px; padding: 4px 6px; } "
                                                "QPlainTextEdit:focus { border: 2px solid %3; }")
                                     .arg(ds.colors().onSurface.name(QColor::HexArgb),
                                          ds.colors().outline.name(QColor::HexArgb),
                                          ds.colors().primary.name(QColor::HexArgb)));
        column->addWidget(m_comment);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    ChatButton::Look plain;
    plain.ink = ds.colors().primary;
    plain.padX = 16;
    plain.radius = 20;
    m_cancel = new ChatButton(kCancelar, plain, card);
    m_cancel->setObjectName(QStringLiteral("confirmCancel"));
    ChatButton::Look filled = plain;
    filled.fill = question.confirmColor;
    filled.ink = Qt::white;
    filled.textWeight = 600;
    m_confirm = new ChatButton(question.confirmLabel, filled, card);
    m_confirm->setObjectName(QStringLiteral("confirmAccept"));
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    column->addLayout(actions);
    connect(m_cancel, &PressableWidget::clicked, this, [this] { answer(false); });
    connect(m_confirm, &PressableWidget::clicked, this, [this] { answer(true); });
}

// Has to run here and not in the base destructor: by then `m_answer` is gone and virtual calls no
// longer reach this class's overrides.
ConfirmDialog::~ConfirmDialog() { closeOnDestruction(); }

// Waits for `answered` through awaitDialog, which also schedules the dialog's deletion. When the
// dialog or `parent` is destroyed before an answer, the wait yields nothing and that becomes a
// default Answer: not confirmed, no comment.
QCoro::Task<ConfirmDialog::Answer> ConfirmDialog::ask(QWidget* parent, Question question) {
    auto* dialog = new ConfirmDialog(question, parent);
    dialog->open();
    const std::optional<Answer> got = co_await awaitDialog(dialog, &ConfirmDialog::answered, parent);
    Answer out = got.value_or(Answer{});
    co_return out;
}

void ConfirmDialog::answer(bool confirmed) {
    // A second press after closing must not change an answer already given.
    if (isClosed()) return;
    m_answer.confirmed = confirmed;
    if (m_comment) m_answer.comment = m_comment->toPlainText().trimmed();
    // Comes last, because the closing sends `m_answer` as it stands.
    dismiss();
}

void ConfirmDialog::announceClosed() { Q_EMIT answered(m_answer); }

void ConfirmDialog::placeCard(const QRect& area) {
    // Leaves 24 px on each side in a narrow window: an area 400 wide gives a card of 352, one 800
    // wide the full 440.
    const int width = std::min(kMaxWidth, area.width() - 2 * kMargin);
    card()->setFixedWidth(width);
    // The texts wrap, so the height depends on the width chosen above. heightForWidth gives -1
    // when the layout has no such dependence; the size hint steps in then.
    const int height = card()->heightForWidth(width) > 0 ? card()->heightForWidth(width) : card()->sizeHint().height();
    card()->setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
}

// `m_comment` is null when the question had no hint, and must stay out of the list. "Cancelar"
// comes before the confirm button, as on screen.
QList<QWidget*> ConfirmDialog::focusStops() const {
    QList<QWidget*> stops;
    if (m_comment) stops << m_comment;
    stops << m_cancel << m_confirm;
    return stops;
}

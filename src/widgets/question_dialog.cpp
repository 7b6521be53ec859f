#include "widgets/question_dialog.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "widgets/await_dialog.h"
#include "widgets/dialog_pieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// White where it reads on the fill, else a near-black.
QColor inkOn(const QColor& fill) {
    const QColor white(Qt::white);
    return contrastRatio(white, fill) >= 4.5 ? white : QColor::fromRgba(0xFF1B2226);
}

}  // namespace

QuestionDialog::QuestionDialog(const Question& question, QWidget* parent)
    : ModalOverlay(parent), m_width(question.width), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("questionDialog"));
    const auto ds = DornellDesignSystemX::of(parent);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 22, 20, 14);
    column->setSpacing(14);
    m_title = dialog_pieces::titleLabel(question.title, m_panel);
    column->addWidget(m_title);
    if (!question.text.isEmpty()) {
        m_text = new PlainLabel(question.text, m_panel);
        m_text->setObjectName(QStringLiteral("questionText"));
        m_text->setWordWrap(true);
        m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ds.colors().onSurfaceVariant.name()));
        column->addWidget(m_text);
    }
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    column->addLayout(m_content);
    if (!question.commentHint.isEmpty()) {
        m_comment = new QPlainTextEdit(m_panel);
        m_comment->setObjectName(QStringLiteral("questionComment"));
        m_comment->setPlaceholderText(question.commentHint);
        m_comment->setTabChangesFocus(true);
        m_comment->setFont(Fonts::font({}, 14, 400));
        const int line = m_comment->fontMetrics().lineSpacing();
        m_comment->setMinimumHeight(2 * line + 16);
        m_comment->setMaximumHeight(4 * line + 16);
        m_comment->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: 1px "
                                                "solid %2; border-radius: 8px; padding: 4px 6px; } "
                                                "QPlainTextEdit:focus { border: 2px solid %3; }")
                                     .arg(ds.colors().onSurface.name(QColor::HexArgb),
                                          ds.colors().outline.name(QColor::HexArgb),
                                          ds.colors().primary.name(QColor::HexArgb)));
        column->addWidget(m_comment);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_no = dialog_pieces::textButton(question.noLabel, m_panel);
    m_no->setObjectName(QStringLiteral("questionNo"));
    const bool harmful = question.yes == Yes::Harmful;
    const QColor fill = harmful ? ds.colors().error : question.yesColor.value_or(ds.colors().primary);
    const QColor ink = harmful                ? ds.colors().onError
                       : question.yesColor ? inkOn(fill)
                                           : ds.colors().onPrimary;
    m_yes = dialog_pieces::filledButton(question.yesLabel, fill, ink, std::nullopt, m_panel);
    m_yes->setObjectName(QStringLiteral("questionYes"));
    connect(m_no, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(m_yes, &QAbstractButton::clicked, this, [this] { answer(true); });
    buttons->addWidget(m_no);
    buttons->addWidget(m_yes);
    column->addLayout(buttons);
    setCard(m_panel);
}

QuestionDialog::~QuestionDialog() { closeOnDestruction(); }

QCoro::Task<QuestionDialog::Answer> QuestionDialog::ask(QWidget* parent, Question question) {
    auto* dialog = new QuestionDialog(question, parent);
    const Answer answer = co_await dialog->askFrom(parent);
    co_return answer;
}

QCoro::Task<QuestionDialog::Answer> QuestionDialog::askFrom(QWidget* context) {
    open();
    const std::optional<Answer> got = co_await awaitDialog(this, &QuestionDialog::answered, context);
    co_return got.value_or(Answer{});
}

void QuestionDialog::setYesEnabled(bool enabled) { m_yes->setEnabled(enabled); }

void QuestionDialog::answer(bool yes) {
    if (isClosed() || (yes && !m_yes->isEnabled())) return;
    m_answer.yes = yes;
    if (m_comment) m_answer.comment = m_comment->toPlainText().trimmed();
    dismiss();
}

// The no always comes before the yes, so a harmful yes is never where the
// focus starts.
QList<QWidget*> QuestionDialog::focusStops() const {
    QList<QWidget*> stops = m_stops;
    if (m_comment) stops << m_comment;
    stops << m_no << m_yes;
    return stops;
}

void QuestionDialog::placeCard(const QRect& area) { dialog_pieces::placeCentred(m_panel, area, m_width); }

void QuestionDialog::paintEvent(QPaintEvent* event) {
    ModalOverlay::paintEvent(event);
    QPainter p(this);
    dialog_pieces::paintCard(p, m_panel->geometry(), DornellDesignSystemX::of(this));
}

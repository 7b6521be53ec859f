/*
 * Builds a yes-or-no card on ModalOverlay and reduces however it closes to one Answer. The
 * constructor lays the card out once and restyle() colours it, then again at each theme change.
 * The two buttons go through answer(), which fills m_answer before calling dismiss(); Escape or a
 * press beside the card reaches dismiss() directly, so m_answer still holds its default no and an
 * empty comment. Either way announceClosed() emits answered, the signal askFrom() is suspended on.
 */
#include "widgets/question_dialog.h"

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/typography.h"
#include "widgets/await_dialog.h"
#include "widgets/dialog_pieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The sign before the title, drawn in the theme's colour of what it says.
class SignMark final : public QWidget {
public:
    SignMark(QuestionDialog::Sign sign, QWidget* parent) : QWidget(parent), m_sign(sign) {
        setObjectName(QStringLiteral("questionSign"));
        setFixedSize(kSize, kSize);
    }

protected:
    // The palette is looked up at each paint, so no colour is stored here that a theme switch
    // would make stale.
    void paintEvent(QPaintEvent*) override {
        const StatusPalette& status = DornellDesignSystemX::of(this).status();
        const bool warning = m_sign == QuestionDialog::Sign::Warning;
        QPainter p(this);
        ChatIcons::paint(p, warning ? ChatIcons::Glyph::Warning : ChatIcons::Glyph::Info, QRectF(rect()), kSize,
                         warning ? status.danger.strong : status.info.strong);
    }

private:
    static constexpr int kSize = 24;
    QuestionDialog::Sign m_sign;
};

}  // namespace

QuestionDialog::QuestionDialog(const Question& question, QWidget* parent)
    : ModalOverlay(parent),
      m_width(question.width),
      m_yesKind(question.yes),
      m_tone(question.tone),
      m_yesColor(question.yesColor),
      m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("questionDialog"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 22, 20, 14);
    column->setSpacing(14);
    m_title = dialog_pieces::titleLabel(question.title, m_panel);
    if (question.sign == Sign::None) {
        column->addWidget(m_title);
    } else {
        auto* first = new QHBoxLayout;
        first->setSpacing(10);
        m_sign = new SignMark(question.sign, m_panel);
        first->addWidget(m_sign, 0, Qt::AlignTop);
        first->addWidget(m_title, 1);
        column->addLayout(first);
    }
    // Without a sentence m_text stays null, which restyle() checks before styling it; the comment
    // field below follows the same rule.
    if (!question.text.isEmpty()) {
        m_text = new PlainLabel(question.text, m_panel);
        m_text->setObjectName(QStringLiteral("questionText"));
        m_text->setWordWrap(true);
        column->addWidget(m_text);
    }
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    column->addLayout(m_content);
    if (!question.commentHint.isEmpty()) {
        m_comment = new QPlainTextEdit(m_panel);
        m_comment->setObjectName(QStringLiteral("questionComment"));
        m_comment->setPlaceholderText(question.commentHint);
        // A plain text edit would otherwise insert a tab character, and the keyboard could not
        // leave the field for the buttons.
        m_comment->setTabChangesFocus(true);
        m_comment->setFont(Fonts::font({}, 14, 400));
        // The field grows between two and four lines of its own font: with a line spacing of 20 it
        // is 56 to 96 pixels high. The font has to be set first, or the metrics would be those of
        // another one.
        const int line = m_comment->fontMetrics().lineSpacing();
        m_comment->setMinimumHeight(2 * line + 16);
        m_comment->setMaximumHeight(4 * line + 16);
        column->addWidget(m_comment);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_no = dialog_pieces::textButton(question.noLabel, m_panel);
    m_no->setObjectName(QStringLiteral("questionNo"));
    // The transparent colours only fill the arguments: restyle() sets the real fill and ink before
    // the constructor ends.
    m_yes = dialog_pieces::filledButton(question.yesLabel, Qt::transparent, Qt::transparent, std::nullopt, m_panel);
    m_yes->setObjectName(QStringLiteral("questionYes"));
    connect(m_no, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(m_yes, &QAbstractButton::clicked, this, [this] { answer(true); });
    buttons->addWidget(m_no);
    buttons->addWidget(m_yes);
    column->addLayout(buttons);
    setCard(m_panel);
    // Has to follow the creation of both buttons, which restyle() uses without a null check.
    restyle();
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, &QuestionDialog::restyle);
}

void QuestionDialog::restyle() {
    const auto ds = DornellDesignSystemX::of(this);
    dialog_pieces::styleTitle(m_title);
    if (m_text)
        m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ds.colors().onSurfaceVariant.name()));
    if (m_comment)
        m_comment->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: 1px "
                                                "solid %2; border-radius: 8px; padding: 4px 6px; } "
                                                "QPlainTextEdit:focus { border: 2px solid %3; }")
                                     .arg(ds.colors().onSurface.name(QColor::HexArgb),
                                          ds.colors().outline.name(QColor::HexArgb),
                                          ds.colors().primary.name(QColor::HexArgb)));
    // Works on a copy of the current look and changes the ink alone, so the rest of the button's
    // look is kept.
    ChatButton::Look no = m_no->look();
    no.ink = ds.colors().primary;
    m_no->setLook(no);
    ChatButton::Look yes = m_yes->look();
    // The caller's fixed colour wins, then its tone, then the kind of yes. A harmful yes given the
    // primary tone is therefore painted primary, and turns to the error tone only when no tone was
    // given.
    if (m_yesColor) {
        yes.fill = *m_yesColor;
        yes.ink = readableInkOn(*m_yesColor);
    } else {
        const ActionTone tone = m_tone.value_or(m_yesKind == Yes::Harmful ? ActionTone::error : ActionTone::primary);
        yes.fill = actionFill(ds.theme(), tone);
        yes.ink = actionInk(ds.theme(), tone);
    }
    m_yes->setLook(yes);
}

// Must run here and not in the base destructor: by then this class's announceClosed() could no
// longer be reached and m_answer would be gone. A dialog destroyed while unanswered thus still
// emits a no.
QuestionDialog::~QuestionDialog() { closeOnDestruction(); }

QCoro::Task<QuestionDialog::Answer> QuestionDialog::ask(QWidget* parent, Question question) {
    auto* dialog = new QuestionDialog(question, parent);
    const Answer answer = co_await dialog->askFrom(parent);
    co_return answer;
}

QCoro::Task<QuestionDialog::Answer> QuestionDialog::askFrom(QWidget* context) {
    open();
    const std::optional<Answer> got = co_await awaitDialog(this, &QuestionDialog::answered, context);
    // A wait that ends without a signal gives no value, which becomes the default Answer: not yes,
    // no comment.
    co_return got.value_or(Answer{});
}

void QuestionDialog::setYesEnabled(bool enabled) { m_yes->setEnabled(enabled); }

void QuestionDialog::answer(bool yes) {
    // After dismiss() the card stays on screen until the next turn of the event loop, so a second
    // click can still arrive; it must not change the answer already sent.
    if (isClosed() || (yes && !m_yes->isEnabled())) return;
    // Filled before dismiss(), which emits m_answer before it returns. The comment goes along with
    // a no as well.
    m_answer.yes = yes;
    if (m_comment) m_answer.comment = m_comment->toPlainText().trimmed();
    dismiss();
}

// The no always comes before the yes, so a harmful yes is never where the
// focus starts.
QList<QWidget*> QuestionDialog::focusStops() const {
    // A yes that is disabled stays in the list; reachableStops() skips it when the focus moves.
    QList<QWidget*> stops = m_stops;
    if (m_comment) stops << m_comment;
    stops << m_no << m_yes;
    return stops;
}

void QuestionDialog::placeCard(const QRect& area) { dialog_pieces::placeCentred(m_panel, area, m_width); }

void QuestionDialog::paintEvent(QPaintEvent* event) {
    // The scrim goes first, or it would dim the card too. The card's background is painted here on
    // the overlay, under m_panel's children; m_panel is a direct child, so its geometry is already
    // in the overlay's coordinates.
    ModalOverlay::paintEvent(event);
    QPainter p(this);
    dialog_pieces::paintCard(p, m_panel->geometry(), DornellDesignSystemX::of(this));
}

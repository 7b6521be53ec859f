/*
 * Builds the row of an assistant's chat screen once, in the constructor, and afterwards only
 * changes what is shown in it. The two variants share one path and differ by the `documents` flag:
 * title size, who takes the free width, the dot's glow and the painted ground. The actions given
 * in the options become buttons filed in `m_buttons`; showing, hiding and menu placement look them
 * up there, so an action the header was built without has no effect or a fallback. Clicks leave as
 * `backRequested` and `actionRequested`, so the screen decides what they do.
 */
#include "widgets/assistant_header.h"

#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/glow_dot.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using Glyph = ChatIcons::Glyph;

namespace {

constexpr QRgb kOnlineGreen = 0xFF3CC97A;

// The green "online" dot; the document assistant's has a soft glow.
class OnlineDot final : public QWidget {
public:
    // The sides go with the figures in paintEvent: 14 is twice the 7 passed when it glows, 8 twice
    // the 4 passed for the dot. Change one and the other has to follow, or the painting is cut at
    // the widget's edge.
    OnlineDot(bool glows, QWidget* parent) : QWidget(parent), m_glows(glows) { setFixedSize(glows ? 14 : 8, glows ? 14 : 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor green = QColor::fromRgba(kOnlineGreen);
        // The centre is taken in floating point: for the 8 px widget it is (4, 4), where
        // QRect::center() would round to (3, 3) and set the dot off centre.
        paintGlowDot(p, QRectF(rect()).center(), 4, m_glows ? 7 : 0, green);
    }

private:
    bool m_glows;
};

// The busy pill's ground, in its colour at 12 %.
class PillGround final : public QWidget {
public:
    PillGround(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.12));
        const QRectF r(rect());
        // A radius of half the height rounds the ends fully: 14 at the pill's fixed height of 28.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    QColor m_color;
};

// Changes one role in a copy of the label's palette and sets it back, so the other roles keep
// their colours.
void paintText(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

struct ActionLook {
    Glyph glyph;
    const char* tip;
    const char* objectName;
};

// The tips are UTF-8 bytes and have to be read with QString::fromUtf8, as the constructor does;
// "Histórico" would come out garbled as Latin-1.
ActionLook lookOf(AssistantHeader::Action action) {
    using A = AssistantHeader::Action;
    switch (action) {
    case A::NewChat: return {Glyph::Add, "Nova conversa", "newChatButton"};
    case A::History: return {Glyph::History, "Histórico de conversas", "historyButton"};
    case A::GenerateDocument: return {Glyph::Description, "Gerar documento", "generateButton"};
    case A::VoiceSettings: return {Glyph::Tune, "Configurações de voz", "voiceSettingsButton"};
    case A::AdminMenu: return {Glyph::MoreVert, "Opções do assistente", "adminMenuButton"};
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new action has no case.
    return {Glyph::MoreVert, "", ""};
}

}  // namespace

// The order of the addWidget calls is the order on screen, left to right. `options.avatar` and the
// widgets in `besideTitle` become children of the header, which then deletes them with itself.
AssistantHeader::AssistantHeader(const Options& options, QWidget* parent)
    : QWidget(parent), m_variant(options.variant), m_colors(options.colors) {
    const bool documents = m_variant == Variant::Documents;
    setObjectName(QStringLiteral("assistantHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);

    m_back = ChatButton::headerIcon(this, Glyph::ArrowBack, m_colors.ink, QStringLiteral("Voltar"), "backButton");
    connect(m_back, &QAbstractButton::clicked, this, &AssistantHeader::backRequested);
    row->addWidget(m_back);
    if (options.avatar) {
        options.avatar->setParent(this);
        row->addWidget(options.avatar);
    }

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // This stretch and its twin below the online line share the spare height, which keeps the two
    // lines centred in the row.
    titles->addStretch(1);
    m_name = new PlainLabel(options.title, this);
    m_name->setObjectName(QStringLiteral("agentName"));
    m_name->setFont(Fonts::font(Fonts::fraunces, documents ? 24 : 22, 500));
    if (documents) {
        m_name->setMinimumWidth(40);
        // Ignored makes the layout disregard the width of the text, so a long title can't force
        // the header wider; the label may shrink to the 40 px minimum.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    paintText(m_name, m_colors.title);
    titles->addWidget(m_name);
    auto* online = new QHBoxLayout;
    online->setSpacing(documents ? 4 : 6);
    online->addWidget(new OnlineDot(documents, this), 0, Qt::AlignVCenter);
    m_subtitle = new PlainLabel(options.subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("agentSubtitle"));
    QFont sub = Fonts::font(Fonts::inter, 11, 600);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_subtitle->setFont(sub);
    paintText(m_subtitle, m_colors.subtitle);
    online->addWidget(m_subtitle);
    online->addStretch(1);
    titles->addLayout(online);
    titles->addStretch(1);
    // With stretch 1 the titles take the free width and push the rest right; with 0 the stretch
    // added further down, before the actions, does that.
    row->addLayout(titles, documents ? 1 : 0);

    m_busy = new PillGround(m_colors.subtitle, this);
    m_busy->setObjectName(QStringLiteral("processingSeal"));
    m_busy->setFixedHeight(28);
    auto* busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(10, 0, 12, 0);
    busyRow->setSpacing(8);
    busyRow->addWidget(new SmallSpinner(12, m_colors.subtitle, m_busy), 0, Qt::AlignVCenter);
    m_busyText = new ElidedText(m_busy);
    m_busyText->setColor(m_colors.title);
    QFont busyFont = Fonts::font(Fonts::inter, 11, 700);
    busyFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    m_busyText->setFont(busyFont);
    busyRow->addWidget(m_busyText, 0, Qt::AlignVCenter);
    // Hidden explicitly, so that showing the header doesn't show the pill too; it waits for
    // setBusyText.
    m_busy->hide();
    row->addWidget(m_busy, 0, Qt::AlignVCenter);

    for (QWidget* extra : options.besideTitle) {
        extra->setParent(this);
        row->addWidget(extra, 0, Qt::AlignVCenter);
    }
    // The chat's name keeps its width, so what stands beside it stays beside it.
    if (!documents) row->addStretch(1);

    for (const Action action : options.actions) {
        const ActionLook look = lookOf(action);
        ChatButton* button =
            ChatButton::headerIcon(this, look.glyph, m_colors.ink, QString::fromUtf8(look.tip), look.objectName);
        // `action` is captured by value, since the loop variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT actionRequested(action); });
        row->addWidget(button);
        // An action listed twice gets two buttons, but the map keeps the later one, which is what
        // button() then returns.
        m_buttons.insert(action, button);
    }
}

// With no text the label keeps its old words behind the hidden pill; busyText() therefore goes by
// the pill's visibility, not by the label.
void AssistantHeader::setBusyText(const std::optional<QString>& text) {
    if (text) m_busyText->setText(*text);
    m_busy->setVisible(text.has_value());
}

// isVisibleTo asks whether the pill would show if the header did, so the answer is right even
// while the window itself is hidden.
QString AssistantHeader::busyText() const { return m_busy->isVisibleTo(this) ? m_busyText->text() : QString(); }

void AssistantHeader::setActionShown(Action action, bool shown) {
    if (ChatButton* b = button(action)) b->setVisible(shown);
}

// popup() returns at once, so the menu must live on the heap: it is deleted when it closes. An
// action without a button opens the menu at the header's lower left corner.
void AssistantHeader::popUpUnder(Action action, QMenu* menu) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* at = button(action);
    if (!at) at = this;
    menu->popup(at->mapToGlobal(QPoint(0, at->height())));
}

void AssistantHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_variant == Variant::Chat) {
        p.fillRect(rect(), m_colors.tint);
        return;
    }
    p.fillRect(rect(), withAlpha(m_colors.tint, 0.92));
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(m_colors.line, 0.35));
}

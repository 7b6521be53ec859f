/*
 * Shows the opening of a new conversation: two greeting lines and a wrapping row of suggestion
 * buttons, which appear one after the other. riseIn animates opacity and position on top of
 * whatever place the layout gives a widget, so layout and animation can run at the same time. Both
 * widgets report their height for a given width, since wrapping makes it depend on the width. A
 * clicked chip leaves as a signal carrying its text.
 */
#include "features/agent_chat/views/chat_intro.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/typography.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

void riseIn(QWidget* widget, int rise, int delayMs, int durationMs) {
    const int duration = Motion::scaled(durationMs);
    const int delay = Motion::scaled(delayMs);
    // With both times scaled to zero the widget is left as it is, fully visible and in place.
    if (duration <= 0 && delay <= 0) return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Set before the delay starts, so the widget is invisible while it waits its turn instead of
    // showing and then vanishing.
    effect->setOpacity(0);
    // The widget owns the effect, and setting another one deletes it. Nothing else may set a
    // graphics effect while this runs, because the animation's callback keeps the pointer.
    widget->setGraphicsEffect(effect);
    auto* anim = new QVariantAnimation(widget);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(qMax(1, duration));
    anim->setEasingCurve(Motion::easeOutCubic());
    // The offset is added to the widget's own place. A layout pass that moves
    // the widget meanwhile (the list scrolled, a view above grew) gives the
    // new place: it is taken as the base instead of being undone.
    struct Track {
        std::optional<QPoint> base;
        QPoint lastSet;
    };
    auto track = std::make_shared<Track>();
    QObject::connect(anim, &QVariantAnimation::valueChanged, widget, [widget, effect, rise, track](const QVariant& v) {
        const double t = v.toDouble();
        effect->setOpacity(t);
        // A position other than the last one set here means a layout has moved the widget. With
        // rise 12 and base y 100 it goes from 112 through 106 at half opacity to 100; if a layout
        // puts it at 80 meanwhile, the next step counts from 80.
        if (!track->base || widget->pos() != track->lastSet) track->base = widget->pos();
        track->lastSet = QPoint(track->base->x(), track->base->y() + qRound(rise * (1 - t)));
        widget->move(track->lastSet);
    });
    QObject::connect(anim, &QVariantAnimation::finished, widget, [widget, track] {
        // Deletes the effect, so the widget is painted directly again.
        widget->setGraphicsEffect(nullptr);
        if (track->base && widget->pos() == track->lastSet) widget->move(*track->base);
    });
    // With the animation as context, the timer does nothing if the widget, and its child animation
    // with it, is destroyed during the delay.
    QTimer::singleShot(delay, anim, [anim] { anim->start(QAbstractAnimation::DeleteWhenStopped); });
}

namespace {
void colour(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}
}  // namespace

ChatIntro::ChatIntro(const QString& firstName, const QString& greeting, const ChatColors& colors, QWidget* parent)
    : QWidget(parent), m_hello(new PlainLabel(QStringLiteral("Olá, ") + firstName + QLatin1Char('.'), this)),
      m_greeting(new PlainLabel(greeting, this)) {
    setObjectName(QStringLiteral("chatIntro"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth; otherwise wrapped lines could be given too little
    // height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 8);
    layout->setSpacing(2);
    m_hello->setObjectName(QStringLiteral("introHello"));
    m_hello->setFont(Fonts::font(Fonts::fraunces, 34, 400));
    m_hello->setWordWrap(true);
    colour(m_hello, colors.text);
    QFont italic = Fonts::font(Fonts::fraunces, 30, 300);
    italic.setItalic(true);
    m_greeting->setObjectName(QStringLiteral("introGreeting"));
    m_greeting->setFont(italic);
    m_greeting->setWordWrap(true);
    colour(m_greeting, colors.accent);
    layout->addWidget(m_hello);
    layout->addWidget(m_greeting);
    riseIn(m_hello, 12, 0);
    riseIn(m_greeting, 12, 120);
}

int ChatIntro::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }
QSize ChatIntro::sizeHint() const { return QSize(600, heightForWidth(600)); }

SuggestionChips::SuggestionChips(const QStringList& suggestions, const ChatColors& colors, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("suggestionChips"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ChatButton::Look look;
    look.ink = colors.text;
    look.outline = colors.dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40);
    look.height = 36;
    look.padX = 16;
    look.textSize = 13;
    // Continues the greeting's rhythm (0 and 120 ms): the chips start at 240, 300, 360 and so on.
    int delay = 240;
    for (const QString& text : suggestions) {
        auto* chip = new ChatButton(text, look, this);
        chip->setObjectName(QStringLiteral("suggestionChip"));
        // The text is captured by value, because the loop's reference is gone by the time of a
        // click.
        connect(chip, &QAbstractButton::clicked, this, [this, text] { Q_EMIT chipClicked(text); });
        m_chips.append(chip);
        riseIn(chip, 10, delay);
        delay += 60;
    }
}

// Measures and places with the same steps, so the reported height fits the real rows. At width
// 300, chips 140, 140 and 100 wide and 36 high start at x 0 and 148; the third would end at 396,
// so it opens a row at y 44, and the height is 80.
int SuggestionChips::flow(int width, bool place) const {
    int x = 0, y = 0, rowHeight = 0;
    for (ChatButton* chip : m_chips) {
        // A chip wider than the row is narrowed to fit it.
        const QSize size = chip->sizeHint().boundedTo(QSize(qMax(40, width), 1000));
        // The x > 0 test keeps a chip that fills the row from leaving an empty row above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        if (place) chip->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + kSpacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    return m_chips.isEmpty() ? 0 : y + rowHeight;
}

int SuggestionChips::heightForWidth(int width) const { return flow(width, false); }
QSize SuggestionChips::sizeHint() const { return QSize(600, heightForWidth(600)); }
void SuggestionChips::resizeEvent(QResizeEvent*) { flow(width(), true); }

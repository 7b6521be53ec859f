/*
 * Shows a short notice over a host widget, sizes it to its text and hides it when a timer runs out
 * or its action is pressed. Each show() stores the look, sign and action, then place() measures
 * the label and button and sets the geometry. The event filter calls place() again when the host
 * resizes or the widget to keep clear of changes. Painting reads the stored look, docking and
 * sign.
 */
#include "design_system/molecules/snack_bar.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/status_colors.h"
#include "design_system/tokens/typography.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kMaxWidth = 560;
constexpr int kActionGap = 8;
constexpr int kSignGap = 12;
constexpr qreal kRadius = 8;

QRgb groundOf(SnackLook look) {
    switch (look) {
    case SnackLook::Success: return StatusColors::snackSuccess;
    case SnackLook::Error: return StatusColors::snackError;
    case SnackLook::ErrorAccent: return StatusColors::snackErrorAccent;
    case SnackLook::Neutral: break;
    }
    return StatusColors::snackNeutral;
}
}  // namespace

SnackBar::SnackBar(QWidget* host)
    : QWidget(host), m_label(new PlainLabel(this)), m_action(new ChatButton(this)), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setObjectName(QStringLiteral("snackText"));
    m_label->setWordWrap(true);
    m_label->setFont(Fonts::font(Fonts::inter, 14));
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(pal);

    m_action->setObjectName(QStringLiteral("snackAction"));
    ChatButton::Look look;
    look.ink = Qt::white;
    look.height = 32;
    look.padX = 12;
    look.radius = 6;
    look.textWeight = 600;
    // The grounds are dark in both themes.
    look.ring = Qt::white;
    m_action->setLook(look);
    m_action->hide();
    connect(m_action, &QAbstractButton::clicked, this, &SnackBar::runAction);

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    // Child widgets get no event when their parent resizes, so the bar listens on the host, which
    // must not be null.
    host->installEventFilter(this);
    hide();
}

void SnackBar::show(const QString& text, SnackLook look) { show(text, look, SnackOptions{}); }

void SnackBar::show(const QString& text, SnackLook look, const SnackOptions& options) {
    m_look = look;
    m_docked = options.docked;
    m_sign = options.sign;
    m_label->setText(text);
    const bool hasAction = !options.actionLabel.isEmpty();
    // Without a label there is no button to press, so a callback given alone is dropped, and so is
    // the one from the previous notice.
    m_onAction = hasAction ? options.onAction : std::function<void()>{};
    m_action->setText(options.actionLabel);
    m_action->setAccessibleName(options.actionLabel);
    m_action->setVisible(hasAction);
    // Without an action the notice lets clicks through to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !hasAction);
    // Text, sign, docking and button visibility must be set by now, because place() measures them.
    // Placing before showing keeps the notice from appearing at its old spot.
    place();
    QWidget::show();
    raise();
    update();
    // Starting a running timer restarts it, so a replacing notice gets its full duration.
    m_timer->start(options.durationMs);
}

void SnackBar::showMessage(const QString& text, bool error, int durationMs) {
    SnackOptions options;
    options.durationMs = durationMs;
    show(text, error ? SnackLook::ErrorAccent : SnackLook::Neutral, options);
}

QAbstractButton* SnackBar::actionButton() const { return m_action; }

void SnackBar::runAction() {
    // Taken first: the action may show another notice on this bar.
    std::function<void()> action = std::exchange(m_onAction, {});
    // Both steps come before the call: hiding afterwards would take away a notice the action had
    // just shown, and stop its timer.
    m_timer->stop();
    hide();
    if (action) action();
}

void SnackBar::keepAbove(QWidget* widget) {
    if (widget == m_clearOf) return;
    // The pointer is a QPointer, so it is null here if the old widget was destroyed meanwhile.
    if (m_clearOf) m_clearOf->removeEventFilter(this);
    m_clearOf = widget;
    if (widget) widget->installEventFilter(this);
    if (isVisible()) place();
}

// The label keeps its last text after hiding, so visibility decides whether there is a notice to
// report.
QString SnackBar::text() const { return isVisible() ? m_label->text() : QString(); }

void SnackBar::place() {
    QWidget* host = parentWidget();
    // Floating in a host 1000 wide, the card is 560 with its left edge at 220; in one 400 wide it
    // is 352, leaving 24 on each side.
    const int width = m_docked ? host->width() : qMin(kMaxWidth, host->width() - 48);
    // isHidden() reads the button's own flag. isVisible() would be false here while the bar itself
    // is still hidden, and the button would get no room.
    const bool hasAction = !m_action->isHidden();
    const QSize actionSize = hasAction ? m_action->sizeHint() : QSize();
    const int signRoom = m_sign ? kSignSize + kSignGap : 0;
    // At width 560 with a sign and an 80 wide action: 560 - 32 - 32 - 88 = 408. The floor of 1
    // keeps the width positive in a very narrow host.
    const int textWidth =
        qMax(1, width - 2 * kPadX - signRoom - (hasAction ? actionSize.width() + kActionGap : 0));
    const int textHeight = m_label->heightForWidth(textWidth);
    const int height = qMax(textHeight, actionSize.height()) + 2 * kPadY;
    int bottom = host->height();
    if (m_clearOf && m_clearOf->isVisibleTo(host))
        bottom = qMin(bottom, m_clearOf->mapTo(host, QPoint(0, 0)).y());
    const int gap = m_docked ? 0 : kBottomGap;
    // With the limit at 620 and a height of 44, a floating card starts at 620 - 44 - 24 = 552. In
    // a host too short for that, it is held at the top edge.
    setGeometry((host->width() - width) / 2, qMax(0, bottom - height - gap), width, height);
    m_label->setGeometry(kPadX + signRoom, (height - textHeight) / 2, textWidth, textHeight);
    if (hasAction)
        m_action->setGeometry(width - kPadX - actionSize.width(), (height - actionSize.height()) / 2,
                              actionSize.width(), actionSize.height());
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    if (watched == m_clearOf && isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        // On Hide the widget no longer counts as visible to the host, so place() falls back to the
        // host's bottom.
        case QEvent::Hide: place(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRect SnackBar::signRect() const {
    if (!m_sign) return {};
    // Uses the same left inset and size that place() reserves, so the text starts at 16 + 20 + 12
    // = 48, clear of the sign.
    return {kPadX, (height() - kSignSize) / 2, kSignSize, kSignSize};
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ground = QColor::fromRgba(groundOf(m_look));
    if (m_docked) {
        p.fillRect(rect(), ground);
    } else {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(path, ground);
    }
    if (m_sign) ChatIcons::paint(p, *m_sign, QRectF(signRect()), kSignSize, Qt::white);
}

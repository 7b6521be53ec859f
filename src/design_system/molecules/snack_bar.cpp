#include "design_system/molecules/snack_bar.h"

#include "design_system/atoms/plain_label.h"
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
}  // namespace

SnackBar::SnackBar(QWidget* host) : QWidget(host), m_label(new PlainLabel(this)), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setObjectName(QStringLiteral("snackText"));
    m_label->setWordWrap(true);
    m_label->setFont(Fonts::font(Fonts::inter, 14));
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(pal);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
    hide();
}

void SnackBar::showMessage(const QString& text, bool error, int durationMs) {
    m_error = error;
    m_label->setText(text);
    place();
    show();
    raise();
    update();
    m_timer->start(durationMs);
}

void SnackBar::keepAbove(QWidget* widget) {
    if (widget == m_clearOf) return;
    if (m_clearOf) m_clearOf->removeEventFilter(this);
    m_clearOf = widget;
    if (widget) widget->installEventFilter(this);
    if (isVisible()) place();
}

QString SnackBar::text() const { return isVisible() ? m_label->text() : QString(); }

void SnackBar::place() {
    QWidget* host = parentWidget();
    const int width = qMin(kMaxWidth, host->width() - 48);
    const int textHeight = m_label->heightForWidth(width - 2 * kPadX);
    const int height = textHeight + 2 * kPadY;
    int bottom = host->height();
    if (m_clearOf && m_clearOf->isVisibleTo(host))
        bottom = qMin(bottom, m_clearOf->mapTo(host, QPoint(0, 0)).y());
    setGeometry((host->width() - width) / 2, qMax(0, bottom - height - kBottomGap), width, height);
    m_label->setGeometry(kPadX, kPadY, width - 2 * kPadX, textHeight);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    if (watched == m_clearOf && isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: place(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, QColor::fromRgba(m_error ? StatusColors::snackError : StatusColors::snackNeutral));
}

/*
 * Paints a picture of the page below and, over it, the incoming page at the animation's current
 * value. Any call to playBackwards comes before start; from then on each tick stores its value and
 * requests a repaint, which passes it to the painter function. A run's natural end and a
 * zero-length start both go through finish.
 */
#include "features/transition/page_transition_overlay.h"

#include "design_system/tokens/motion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

PageTransitionOverlay::PageTransitionOverlay(PageTransitionKind kind, QPixmap below, QPixmap page,
                                             PageTransitionPainter painter, std::chrono::milliseconds duration,
                                             QWidget* parent)
    : QWidget(parent),
      m_kind(kind),
      m_below(std::move(below)),
      m_page(std::move(page)),
      m_painter(std::move(painter)),
      m_animation(new QVariantAnimation(this)) {
    // paintEvent covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(Motion::scaled(duration));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_value = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PageTransitionOverlay::finish);
}

bool PageTransitionOverlay::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

void PageTransitionOverlay::playBackwards(double from) {
    m_reversed = true;
    m_from = std::clamp(from, 0.0, 1.0);
    m_animation->setStartValue(m_from);
    m_animation->setEndValue(0.0);
    // Only the remaining share of the time is used: 300 ms from 0.5 gives 150 ms. A second call
    // would shorten it again.
    m_animation->setDuration(int(std::lround(m_animation->duration() * m_from)));
}

void PageTransitionOverlay::start() {
    m_value = m_from;
    // A zero-length animation would end without showing its last value.
    if (m_animation->duration() == 0) {
        // This emits finished before start returns, so listeners must be connected beforehand.
        finish();
        return;
    }
    m_animation->start();
}

void PageTransitionOverlay::setValue(double v) {
    // Stopping early does not emit the animation's own finished signal, so the overlay stays at v.
    m_animation->stop();
    m_value = v;
    update();
}

void PageTransitionOverlay::finish() {
    // Keeps the signal to one emission per overlay.
    if (m_done) return;
    m_done = true;
    m_animation->stop();
    m_value = m_reversed ? 0 : 1;
    update();
    Q_EMIT finished();
}

void PageTransitionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    if (m_below.isNull())
        painter.fillRect(area, palette().window());
    else
        painter.drawPixmap(area, m_below, QRectF(m_below.rect()));
    m_painter(painter, area, m_page, m_value);
}

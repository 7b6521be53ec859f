/*
 * Drives a repeating animation whose current value is the phase of a looping drawing. Calls to
 * setWanted() and the host's show and hide events both end in sync(), the one place that starts,
 * resumes or pauses it.
 */
#include "design_system/atoms/animation_loop.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

AnimationLoop::AnimationLoop(QWidget* host, int periodMs, std::function<void()> onFrame)
    : QObject(host), m_host(host), m_animation(new QVariantAnimation(this)) {
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(periodMs);
    // -1 repeats without end, so the loop does not run out by itself.
    m_animation->setLoopCount(-1);
    if (!onFrame) onFrame = [host] { host->update(); };
    connect(m_animation, &QVariantAnimation::valueChanged, this, std::move(onFrame));
    host->installEventFilter(this);
}

void AnimationLoop::setWanted(bool wanted) {
    m_wanted = wanted;
    sync();
}

bool AnimationLoop::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

double AnimationLoop::phase() const { return m_animation->currentValue().toDouble(); }

int AnimationLoop::periodMs() const { return m_animation->duration(); }

void AnimationLoop::sync() {
    // Paused rather than stopped, so that it resumes where it stood.
    const bool run = m_wanted && m_host->isVisible();
    // A loop that already runs matches no branch, so calling sync() again leaves its phase alone.
    if (run && m_animation->state() == QAbstractAnimation::Paused) m_animation->resume();
    else if (run && m_animation->state() == QAbstractAnimation::Stopped) m_animation->start();
    else if (!run && isRunning()) m_animation->pause();
}

bool AnimationLoop::eventFilter(QObject* watched, QEvent* event) {
    // Shown or hidden, itself or with a parent.
    if (watched == m_host && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) sync();
    // false lets the host still handle the event itself.
    return false;
}

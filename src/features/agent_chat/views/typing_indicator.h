#pragma once

#include <QColor>
#include <QWidget>

class AgentPhotoCache;
class AnimationLoop;
struct DornellAgent;

// "The assistant is writing": the small avatar and a white bubble with three
// dots in the accent that rise and brighten one after another, on a loop of
// 1200 ms that runs while the indicator is on screen.
class TypingIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1200;
    static constexpr int kBubbleWidth = 64;
    static constexpr int kBubbleHeight = 36;
    static constexpr int kDotRadius = 3;
    static constexpr int kDotSpacing = 12;

    TypingIndicator(const DornellAgent& agent, QWidget* parent = nullptr, AgentPhotoCache* photos = nullptr);

    // How far dot `index` (0..2) is moved up at phase `t` (0..1), in pixels,
    // and its opacity.
    static double dotRise(double t, int index);
    static double dotOpacity(double t, int index);

    AnimationLoop* loop() const { return m_loop; }
    QRect bubbleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
    AnimationLoop* m_loop;
};

#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPoint>

#include <optional>

class QVariantAnimation;

// The home screen's round button that docks the service-desk chat: the
// floating ball's face, 56 by 56, with a soft shadow. Hiding shrinks it to
// 0.35 and fades it out; hidden, it lets clicks through to what lies under it.
class ChatApontamentoFab final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kBall = 56;
    // Room around the ball for its shadow and focus ring.
    static constexpr int kMargin = 10;
    static constexpr int kScaleMs = 200;
    static constexpr int kFadeMs = 150;

    explicit ChatApontamentoFab(QWidget* parent = nullptr);

    bool isShown() const { return m_shown; }
    // The `visible` of the home screen: whether the button offers itself.
    void setShown(bool shown);
    double scaleValue() const { return m_scale; }
    double opacityValue() const { return m_opacity; }
    // The ball's square inside the widget.
    QRect ballRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The shadow and the ball at full size, without the press or hover tint.
    void paintResting(QPainter& painter) const;

    bool m_shown = true;
    double m_scale = 1;
    double m_opacity = 1;
    QVariantAnimation* m_scaleAnimation;
    QVariantAnimation* m_fadeAnimation;
    // It lies over the scrolling grid and is painted again with every frame
    // of it: at rest it is one picture, not six antialiased discs.
    QPixmap m_resting;
};

// Where the chat button stands on the screen: the top-left corner of its
// 56 by 56 square, 24 from the right and bottom edges of the window whose
// bounds (in screen coordinates) are given.
QPoint buttonPositionInWindow(const QRect& windowBounds);
// The same for the main window, from the window system; none without one.
std::optional<QPoint> posicaoDoBotaoNaTela(const QWidget* mainWindow);

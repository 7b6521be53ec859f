#pragma once

#include "core/async/late_answer_guard.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class BolinhaController;
class BolinhaServices;
class ChatAtendimentoPanel;
class QTcpServer;
class QVariantAnimation;

// Entry of the floating-ball process mode ("--bolinha"). Completes once the
// ball's own window is set up; the process then lives in its loop.
QCoro::Task<void> runBolinhaApp(QStringList arguments);

// Starts runBolinhaApp and keeps it running without an awaiting caller.
void startBolinhaMode(const QStringList& arguments);

// The ball's port: a show request brings the ball to the front; a liveness
// probe (the main window sends one when its stored session changes, and
// its home screen every 1.5 s) makes an open panel read the stored session
// again, so a sign-out there reaches a ball nobody touches. Null when
// another process holds the port.
QTcpServer* listenAsBall(BolinhaServices& services, QObject* parent = nullptr);

// Whether the ball process is quitting; set once. Its quit animation plays on it.
class BolinhaQuit final : public QObject {
    Q_OBJECT
public:
    static BolinhaQuit& instance();
    bool value() const { return m_value; }
    void set();
    // Tests start over.
    void resetForTests() { m_value = false; }

Q_SIGNALS:
    void changed(bool quitting);

private:
    bool m_value = false;
};

// The quit animation: the content drawn from a picture (widgets do not
// scale), shrinking about its centre to 0.55 and fading out in 150 ms.
class BolinhaAparicao final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMs = 150;
    explicit BolinhaAparicao(QWidget* parent = nullptr);
    void setContent(QWidget* content);
    // Without a compositor a fade would darken towards black: the content
    // then only shrinks (the window's mask follows it).
    void setFades(bool fades) { m_fades = fades; }
    double value() const { return m_value; }
    // The content's scale at the present value (1 at rest).
    double scale() const { return 0.55 + 0.45 * m_value; }
    // Jumps to a point of the animation (tests look at it half-way).
    void setValueForTests(double value);

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void setValue(double value);

    QWidget* m_content = nullptr;
    QVariantAnimation* m_animation = nullptr;
    QPixmap m_picture;
    double m_value = 1;
    bool m_fades = true;
};

// The frame of the panel in the ball's window: 16 rounded corners on the
// surface colour with an outline, holding the service-desk panel.
class BolinhaPainel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;
    explicit BolinhaPainel(ChatAtendimentoPanel* panel, QWidget* parent = nullptr);
    ChatAtendimentoPanel* panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ChatAtendimentoPanel* m_panel;
};

// The ball's face as a control: drags go to the controller, a press and
// release under the threshold is a tap, a lost grab a cancel; Enter and
// Space open the panel.
class BolinhaFace final : public QWidget {
    Q_OBJECT
public:
    explicit BolinhaFace(BolinhaController& controller, QWidget* parent = nullptr);

Q_SIGNALS:
    // Once, a turn after the face was first drawn in a window on screen.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointF local(const QPointF& global) const;
    void cancelPress();

    BolinhaController& m_controller;
    bool m_pressed = false;
    bool m_systemMove = false;
    bool m_drawnOnScreen = false;
};

// The ball process's window and root view: the page (`Superficie`) of the
// panel frame, kept alive and hidden while the window is the ball, and the
// ball face over it, in the quit animation. The window's mask follows the
// shape on screen, since without a compositor a translucent window is black.
class BolinhaApp final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Tessuro Bolinha");
    struct Actions {
        std::function<void()> abrirTessuro;
        std::function<void(int)> quit;  // ends the process with a code
    };

    BolinhaApp(BolinhaServices& services, Actions actions, QWidget* parent = nullptr);
    ~BolinhaApp() override;

    // The window's options, the opening place and the tool-window style.
    QCoro::Task<void> prepararJanela(std::optional<QPointF> startAt);
    // The page and the face, after the window is set up (the panel comes
    // with the first opening).
    void mount();
    // After the first frame: 56 by 56, at most five tries 120 ms apart.
    QCoro::Task<void> encolherParaBolinha();
    // The quit: fade, then hide and leave with code 0.
    void encerrar();

    ChatAtendimentoPanel* panel() const;
    BolinhaPainel* painel() const { return m_painel; }  // null until first opened
    BolinhaFace* face() const { return m_face; }
    BolinhaAparicao* aparicao() const { return m_aparicao; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    void buildPanel();
    // The window's shape: the ball's circle or the panel's rounded
    // rectangle, shrunk with the quit animation.
    void applyMask();

    BolinhaServices& m_services;
    BolinhaController& m_controller;
    Actions m_actions;
    BolinhaAparicao* m_aparicao = nullptr;
    QWidget* m_surface = nullptr;
    BolinhaPainel* m_painel = nullptr;
    BolinhaFace* m_face = nullptr;
    bool m_headerSystemMove = false;
    bool m_quitting = false;
    bool m_composited = true;
    LateAnswerGuard m_guard;  // last: goes first
};

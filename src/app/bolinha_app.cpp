#include "app/bolinha_app.h"

#include "core/async/detached.h"
#include "core/config/config.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/typography.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/chat_atendimento/state/service_desk_chat.h"
#include "features/bolinha/views/bolinha_bola.h"
#include "features/bolinha/state/bolinha_controller.h"
#include "features/bolinha/state/bolinha_geometria.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "app/bolinha_services.h"
#include "features/bolinha/data/stored_session_person.h"
#include "platform/ball_window.h"
#include "platform/first_frame_report.h"
#include "platform/logging.h"

#include <QApplication>
#include <QCoroTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>

using namespace std::chrono_literals;

namespace {
QRegion regionOf(const QPainterPath& path) { return QRegion(path.toFillPolygon().toPolygon()); }

QRegion roundedRegion(const QRect& rect, int radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return regionOf(path);
}

// Without a window manager that moves windows for us (Wayland without
// XWayland), the face hands a drag to the system instead.
bool systemMovesOnly() { return QGuiApplication::platformName() == QLatin1String("wayland"); }
}  // namespace

// --- quitting ---------------------------------------------------------------

BolinhaQuit& BolinhaQuit::instance() {
    static BolinhaQuit quitting;
    return quitting;
}

void BolinhaQuit::set() {
    if (m_value) return;
    m_value = true;
    Q_EMIT changed(true);
}

BolinhaAparicao::BolinhaAparicao(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toDouble()); });
    connect(&BolinhaQuit::instance(), &BolinhaQuit::changed, this, [this](bool quitting) {
        if (quitting) start();
    });
}

void BolinhaAparicao::setContent(QWidget* content) {
    m_content = content;
    content->setParent(this);
    content->move(0, 0);
}

void BolinhaAparicao::resizeEvent(QResizeEvent*) {}

void BolinhaAparicao::start() {
    if (m_animation->state() == QAbstractAnimation::Running) return;
    const int ms = Motion::scaled(kMs);
    if (ms <= 0) {
        setValue(0);
        return;
    }
    m_animation->setDuration(ms);
    setValue(1.0 - 1e-9);
    m_animation->start();
}

void BolinhaAparicao::setValueForTests(double value) {
    m_animation->stop();
    setValue(value);
}

void BolinhaAparicao::setValue(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value < 1 && m_picture.isNull() && m_content) {
        m_picture = m_content->grab();
        m_content->hide();
    }
    m_value = value;
    update();
    Q_EMIT valueChanged(value);
}

void BolinhaAparicao::paintEvent(QPaintEvent*) {
    if (m_value >= 1 || m_picture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(m_fades ? m_value : 1.0);
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale(), scale());
    p.translate(-centre);
    p.drawPixmap(0, 0, m_picture);
}

// --- the panel's frame ------------------------------------------------------

BolinhaPainel::BolinhaPainel(ChatAtendimentoPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel) {
    panel->setParent(this);
    setFixedSize(bolinha::kPanelSize);
}

void BolinhaPainel::resizeEvent(QResizeEvent*) {
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    m_panel->setGeometry(inside);
    // The panel is clipped to the rounded shape inside the outline.
    m_panel->setMask(roundedRegion(QRect(QPoint(0, 0), inside.size()), kRadius - 1));
}

void BolinhaPainel::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

namespace {
// The ball's face draws no text: the fonts wait for the first that does (the
// panel, the face's tooltip).
void loadFontsForText() {
    if (Fonts::loadDeferred()) ThemeHost::instance().reapply();
}
}  // namespace

// --- the ball's face --------------------------------------------------------

BolinhaFace::BolinhaFace(BolinhaController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setFixedSize(bolinha::kBallSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Moves without a button reach the face too: one during a press is a
    // release the window never saw.
    setMouseTracking(true);
    setAccessibleName(ChatAtendimentoPanel::kBallTitle);
    setToolTip(ChatAtendimentoPanel::kBallTitle);
}

QPointF BolinhaFace::local(const QPointF& global) const {
    // The face lies at the window's top-left corner: the pointer in the
    // face is the pointer in the window, read against where the window is now.
    return global - QPointF(window()->geometry().topLeft());
}

void BolinhaFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BolinhaBola::paint(p, QRectF(rect()));
    if (FocusRing::shows(this)) FocusRing::paintWithin(p, QRectF(rect()), width() / 2.0, FocusRing::color(this));
    if (!m_drawnOnScreen && window()->windowHandle() && window()->windowHandle()->isExposed()) {
        m_drawnOnScreen = true;
        // After the frame is flushed and whatever the loop holds.
        QTimer::singleShot(0, this, &BolinhaFace::firstFrameShown);
    }
}

void BolinhaFace::cancelPress() {
    if (!m_pressed) return;
    m_pressed = false;
    m_controller.onPanCancel();
}

void BolinhaFace::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    cancelPress();  // the release of the last press never came
    m_pressed = true;
    m_systemMove = false;
    m_controller.onPanStart(local(event->globalPosition()));
}

void BolinhaFace::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) return;
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        cancelPress();  // released where this window did not see it
        return;
    }
    const QPointF at = local(event->globalPosition());
    if (systemMovesOnly()) {
        if (!m_systemMove && window()->windowHandle()) {
            m_systemMove = true;
            window()->windowHandle()->startSystemMove();
        }
        return;
    }
    m_controller.onPanUpdate(at);
}

void BolinhaFace::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    if (m_systemMove) {
        m_controller.onPanCancel();
        return;
    }
    m_controller.onPanEnd();
}

bool BolinhaFace::event(QEvent* event) {
    // A grab lost before the release (another program took the pointer, the
    // window went away): a cancel, never a tap.
    switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::Hide:
    case QEvent::WindowDeactivate: cancelPress(); break;
    case QEvent::ToolTip: loadFontsForText(); break;
    default: break;
    }
    return QWidget::event(event);
}

void BolinhaFace::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            detached(m_controller.expandir(), QStringLiteral("floating ball expand"));
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// --- the window -------------------------------------------------------------

BolinhaApp::BolinhaApp(BolinhaServices& services, Actions actions, QWidget* parent)
    : QWidget(parent, QtBallWindow::flags()), m_services(services), m_controller(services.bolinha()),
      m_actions(std::move(actions)) {
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    ThemeHost::instance().follow(services.themeMode());
    connect(&m_controller, &BolinhaController::changed, this, [this](BolinhaEstado state) {
        qCInfo(lcApp) << (state == BolinhaEstado::painel ? "floating ball opened" : "floating ball collapsed");
        showState();
    });
}

BolinhaApp::~BolinhaApp() = default;

ChatAtendimentoPanel* BolinhaApp::panel() const { return m_painel ? m_painel->panel() : nullptr; }

QCoro::Task<void> BolinhaApp::prepararJanela(std::optional<QPointF> startAt) {
    const AnswerTicket alive = m_guard.ticket();
    setMinimumSize(1, 1);
    const QRect opening = co_await m_controller.posicaoDeAbertura(startAt);
    if (!alive) co_return;
    co_await m_services.window().move(opening.topLeft());
    if (!alive) co_return;
    m_controller.setUltimaBolinha(opening);
    m_services.window().definirToolWindow();
}

void BolinhaApp::mount() {
    m_composited = m_services.window().composited();
    m_aparicao = new BolinhaAparicao(this);
    m_aparicao->setFades(m_composited);
    connect(m_aparicao, &BolinhaAparicao::valueChanged, this, [this] { applyMask(); });
    // The page is always the panel's size, stacked from the window's corner;
    // the window shows as much of it as its state asks.
    m_surface = new QWidget;
    m_surface->setFixedSize(bolinha::kPanelSize);
    m_aparicao->setContent(m_surface);

    m_face = new BolinhaFace(m_controller, m_surface);
    m_face->move(0, 0);
    // The face shows without waiting for the store (it shows nobody's data);
    // the store is read once it is on screen, so the first opening finds
    // the person checked.
    connect(m_face, &BolinhaFace::firstFrameShown, this, [this] { m_services.signedInPerson().recheck(); });
    m_aparicao->setGeometry(rect());
    showState();
}

// The panel and the service desk behind it are made at the first opening: a
// ball that is only shown collapsed never pays for them.
void BolinhaApp::buildPanel() {
    if (m_painel || !m_surface) return;
    loadFontsForText();
    ChatAtendimentoPanel::Params params;
    BolinhaController& controller = m_controller;
    params.onFechar = [&controller] { detached(controller.colapsar(), QStringLiteral("floating ball collapse")); };
    params.largura = bolinha::kPanelSize.width() - 2;
    params.onAbrirHub = [this] {
        if (m_actions.abrirTessuro) m_actions.abrirTessuro();
    };
    params.onEncerrar = [this] { encerrar(); };
    const auto local = [this](QPointF global) { return global - QPointF(geometry().topLeft()); };
    params.onCabecalhoPanStart = [this, &controller, local](QPointF g) {
        m_headerSystemMove = false;
        controller.onPainelPanStart(local(g));
    };
    params.onCabecalhoPanUpdate = [this, &controller, local](QPointF g) {
        if (!systemMovesOnly()) {
            controller.onPanUpdate(local(g));
        } else if (windowHandle() && !m_headerSystemMove) {
            m_headerSystemMove = true;
            windowHandle()->startSystemMove();
        }
    };
    params.onCabecalhoPanEnd = [&controller](QPointF) { controller.onPainelPanEnd(); };
    params.onCabecalhoPanCancel = [&controller] { controller.onPainelPanCancel(); };
    auto* chat = new ChatAtendimentoPanel(std::move(params), m_services.serviceDesk());
    m_painel = new BolinhaPainel(chat, m_surface);
    m_painel->move(0, 0);
    m_painel->hide();
    m_face->raise();
}

void BolinhaApp::showState() {
    if (!m_face) return;
    const bool panelOpen = m_controller.state() == BolinhaEstado::painel;
    const bool hadFocus = isAncestorOf(focusWidget());
    if (panelOpen) buildPanel();
    if (m_painel) m_painel->setVisible(panelOpen);
    m_face->setVisible(!panelOpen);
    m_face->raise();
    applyMask();
    if (hadFocus || isActiveWindow()) {
        if (panelOpen)
            m_painel->panel()->setFocus(Qt::OtherFocusReason);
        else
            m_face->setFocus(Qt::OtherFocusReason);
    }
}

void BolinhaApp::applyMask() {
    // The window is as big as the panel only once the panel shows; the
    // mask keeps the rest of it off the screen.
    const bool panelOpen = m_controller.state() == BolinhaEstado::painel;
    QRectF shape(QPointF(0, 0), panelOpen ? bolinha::kPanelSize : bolinha::kBallSize);
    double scale = 1;
    if (m_aparicao && m_aparicao->value() < 1) {
        // Whatever the shrinking picture leaves uncovered is off the window
        // too, or a display without a compositor shows it black.
        scale = m_aparicao->scale();
        const QPointF centre = QRectF(rect()).center();
        shape = QRectF(centre + (shape.topLeft() - centre) * scale, shape.size() * scale);
    }
    if (panelOpen) {
        QPainterPath rounded;
        rounded.addRoundedRect(shape, BolinhaPainel::kRadius * scale, BolinhaPainel::kRadius * scale);
        setMask(regionOf(rounded));
    } else {
        setMask(QRegion(shape.toRect(), QRegion::Ellipse));
    }
}

void BolinhaApp::paintEvent(QPaintEvent*) {
    if (m_composited || !m_face) return;
    // Without a compositor a pixel the soft edge of the ball or of the frame
    // leaves partly transparent shows dark, and one of the mask's own edge
    // beyond it black: under the drawing, the mask is filled with the edge's
    // colour.
    const bool panelOpen = m_controller.state() == BolinhaEstado::painel;
    QPainter p(this);
    p.setClipRegion(mask());
    p.fillRect(rect(), panelOpen ? DornellDesignSystemX::of(this).colors().outlineVariant : BolinhaBola::edgeColor());
}

void BolinhaApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_aparicao) m_aparicao->setGeometry(rect());
}

void BolinhaApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qCInfo(lcApp) << "floating ball shown at" << geometry();
}

void BolinhaApp::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_controller.state() == BolinhaEstado::painel) {
        detached(m_controller.colapsar(), QStringLiteral("floating ball collapse"));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> BolinhaApp::encolherParaBolinha() {
    const AnswerTicket alive = m_guard.ticket();
    for (int attempt = 0; attempt < 5 && alive && m_controller.state() == BolinhaEstado::bolinha; ++attempt) {
        try {
            co_await m_services.window().resize(bolinha::kBallSize);
            if (!alive) co_return;
            const QRect bounds = co_await m_services.window().bounds();
            if (bounds.width() <= 57 && bounds.height() <= 57) co_return;
        } catch (...) {
        }
        co_await QCoro::sleepFor(120ms);
    }
}

void BolinhaApp::encerrar() {
    if (m_quitting) return;
    m_quitting = true;
    BolinhaQuit::instance().set();
    QTimer::singleShot(Motion::scaled(BolinhaAparicao::kMs), this, [this] {
        hide();
        if (m_actions.quit) m_actions.quit(0);
    });
}

// --- the process ------------------------------------------------------------

namespace {
struct BallProcess {
    std::unique_ptr<BolinhaServices> services;
    QPointer<BolinhaApp> window;
};

BallProcess& ballProcess() {
    static BallProcess process;
    return process;
}
}  // namespace

QTcpServer* listenAsBall(BolinhaServices& services, QObject* parent) {
    BolinhaController& controller = services.bolinha();
    // Collapsed, the ball shows nobody's data, and an expand reads the store
    // anyway. The person is taken only then: the port is bound before the
    // configuration that the back-end client is made with is read.
    const auto alive = [&controller, &services] {
        if (controller.state() == BolinhaEstado::painel) services.signedInPerson().recheck();
    };
    return ouvir(
        loopback::ballPort(), [&controller] { return controller.trazerParaFrente(); }, parent, {}, alive);
}

QCoro::Task<void> runBolinhaApp(QStringList arguments) {
    // Until the panel or a tooltip, nothing the ball draws is text.
    Fonts::deferLoading();
    BallProcess& process = ballProcess();
    auto window = std::make_shared<QtBallWindow>();
    BolinhaServices::Parts parts{PlatformServices::system(), window, std::make_shared<QtDisplays>()};
    process.services = std::make_unique<BolinhaServices>(std::move(parts));
    BolinhaServices& services = *process.services;
    BolinhaController& controller = services.bolinha();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        delete ballProcess().window.data();
        ballProcess().services.reset();
    });

    QTcpServer* server = listenAsBall(services, qApp);
    if (!server) {
        // Another ball holds the port: bring it forward and leave.
        const bool answered = co_await pedir(loopback::ballPort());
        if (answered) {
            qCInfo(lcApp) << "floating ball: another one answered; leaving";
            QCoreApplication::exit(0);
            co_return;
        }
        qCWarning(lcApp) << "port" << loopback::ballPort()
                         << "is held by a program that did not answer as Tessuro; starting without it";
    }
    Config::load(Config::defaultPath());

    controller.setBeforeShow([&services] { return services.signedInPerson().refresh(); });
    const QString program = QCoreApplication::applicationFilePath();
    BolinhaApp::Actions actions{
        [&services, program] {
            detached(abrirTessuro(*services.platform().processControl, program), QStringLiteral("open Tessuro"));
        },
        [](int code) { QCoreApplication::exit(code); }};
    auto* app = new BolinhaApp(services, std::move(actions));
    process.window = app;
    window->attach(app);
    co_await app->prepararJanela(readSpawnAt(arguments));
    if (!process.window) co_return;
    app->mount();
    // The start-up benchmark's mark: the face on screen.
    FirstFrameReport::watch(app->face());
    co_await app->encolherParaBolinha();
    if (!process.window) co_return;
    controller.markReady();
    qCInfo(lcApp) << "floating ball ready at" << app->geometry();
    if (systemMovesOnly())
        qCWarning(lcApp) << "floating ball: the window system moves the ball itself; snapping and rescue are off";
    // Without a server of its own nobody can ask it to show: it shows itself.
    if (!server) co_await controller.trazerParaFrente();
}

void startBolinhaMode(const QStringList& arguments) {
    auto task = [](QStringList args) -> QCoro::Task<void> {
        try {
            co_await runBolinhaApp(std::move(args));
        } catch (const std::exception& e) {
            qCWarning(lcApp) << "floating ball failed to start:" << e.what();
            QCoreApplication::exit(1);
        }
    };
    detached(task(arguments), QStringLiteral("floating ball start"));
}

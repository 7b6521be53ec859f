#include "features/bolinha/state/bolinha_controller.h"

#include "core/async/detached.h"
#include "features/bolinha/state/bolinha_geometria.h"
#include "platform/ball_window.h"

#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>
#include <cmath>

using namespace bolinha;

namespace {
// Overlap of two rectangles with a positive width and height, else 0.
qint64 overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.width() > 0 && both.height() > 0 ? qint64(both.width()) * both.height() : 0;
}
}  // namespace

BolinhaController::BolinhaController(BallWindow& janela, Displays& telas, Settings settings, QObject* parent)
    : QObject(parent), m_janela(janela), m_telas(telas), m_settings(settings) {}

BolinhaController::~BolinhaController() = default;

void BolinhaController::setEstado(BolinhaEstado estado) {
    if (m_estado == estado) return;
    m_estado = estado;
    Q_EMIT changed(estado);
}

void BolinhaController::marcarPreparada() {
    if (m_preparada) return;
    m_preparada = true;
    Q_EMIT preparadaAgora();
}

// --- displays ---------------------------------------------------------------

QCoro::Task<QList<QRect>> BolinhaController::todasAsAreas() {
    QList<QRect> areas;
    try {
        areas = co_await m_telas.workAreas();
    } catch (...) {
        areas.clear();
    }
    co_return areas;
}

QCoro::Task<QRect> BolinhaController::areaUtil(QRect rect) {
    QRect chosen = kAreaPadrao;
    try {
        const QList<QRect> areas = co_await m_telas.workAreas();
        std::optional<QRect> best;
        qint64 bestOverlap = 0;
        for (const QRect& area : areas) {
            const qint64 o = overlap(area, rect);
            if (o > bestOverlap) {
                best = area;
                bestOverlap = o;
            }
        }
        if (best) {
            chosen = *best;
        } else {
            chosen = co_await m_telas.primaryWorkArea();
        }
    } catch (...) {
        chosen = kAreaPadrao;
    }
    co_return chosen;
}

QCoro::Task<bool> BolinhaController::dentroDeAlgumMonitor(QRect rect) {
    bool inside = false;
    try {
        const QList<QRect> areas = co_await m_telas.workAreas();
        for (const QRect& area : areas)
            if (overlap(area, rect) > 0) inside = true;
    } catch (...) {
        inside = false;
    }
    co_return inside;
}

// --- gestures ---------------------------------------------------------------

QCoro::Task<void> BolinhaController::buscarAreasDoGesto() {
    const AnswerTicket ticket = m_gestureAnswers.ticket();
    QList<QRect> areas = co_await todasAsAreas();
    if (ticket) m_areasDoGesto = std::move(areas);
}

void BolinhaController::onPanStart(QPointF local) {
    m_pontoDePega = local;
    m_arrastando = false;
    m_moveEmVoo = false;
    m_areasDoGesto.reset();
    m_gestureAnswers.dropPending();
    detached(buscarAreasDoGesto(), QStringLiteral("floating ball displays"));
}

void BolinhaController::onPanUpdate(QPointF local) {
    if (!m_arrastando) {
        const QPointF d = local - m_pontoDePega;
        if (std::hypot(d.x(), d.y()) < kLimiarArraste) return;
        m_arrastando = true;
    }
    if (m_moveEmVoo) return;
    if (m_ultimoMove.isValid() && m_ultimoMove.elapsed() < m_settings.intervaloMinimo.count()) return;
    m_moveEmVoo = true;
    m_ultimoMove.start();
    detached(moverNoArraste(local), QStringLiteral("floating ball move"));
}

QCoro::Task<void> BolinhaController::moverNoArraste(QPointF) {
    const AnswerTicket ticket = m_answers.ticket();
    try {
        const QPoint cursor = co_await m_telas.cursorPosition();
        if (!ticket) co_return;
        QList<QRect> areas;
        if (m_areasDoGesto) {
            areas = *m_areasDoGesto;
        } else {
            areas = co_await todasAsAreas();
            if (!ticket) co_return;
            m_areasDoGesto = areas;
        }
        const QSize size = m_estado == BolinhaEstado::painel ? kPainel : kBola;
        const QRect target = posicaoNoArraste(m_pontoDePega, areas, cursor, size);
        co_await m_janela.move(target.topLeft());
    } catch (...) {
        // A failed move is only a move that did not happen.
    }
    if (ticket) m_moveEmVoo = false;
}

void BolinhaController::fimDeGesto(QCoro::Task<void> fim) {
    ++m_gestosPendentes;
    auto run = [](BolinhaController* owner, AnswerTicket ticket, QCoro::Task<void> fim) -> QCoro::Task<void> {
        try {
            co_await fim;
        } catch (...) {
            if (ticket) {
                --owner->m_gestosPendentes;
                Q_EMIT owner->gestoTerminado();
            }
            throw;
        }
        if (ticket) {
            --owner->m_gestosPendentes;
            Q_EMIT owner->gestoTerminado();
        }
    };
    detached(run(this, m_answers.ticket(), std::move(fim)), QStringLiteral("floating ball gesture"));
}

void BolinhaController::onPanEnd() { fimDeGesto(terminarGesto(m_arrastando, true)); }

void BolinhaController::onPanCancel() { fimDeGesto(terminarGesto(m_arrastando, false)); }

void BolinhaController::onPainelPanEnd() { fimDeGesto(terminarArrastePainel()); }

QCoro::Task<void> BolinhaController::esperarMoveEmVoo() {
    const AnswerTicket ticket = m_answers.ticket();
    QElapsedTimer waited;
    waited.start();
    while (ticket && m_moveEmVoo && waited.elapsed() < m_settings.esperaMaxima.count())
        co_await QCoro::sleepFor(m_settings.consulta);
}

QCoro::Task<void> BolinhaController::acoplarNaBordaMaisProxima() {
    const AnswerTicket ticket = m_answers.ticket();
    const QRect bounds = co_await m_janela.bounds();
    const QRect area = co_await areaUtil(bounds);
    const QRect snapped = acoplarNaBorda(bounds, area);
    co_await m_janela.move(snapped.topLeft());
    if (ticket) m_ultimaBolinha = snapped;
}

QCoro::Task<void> BolinhaController::terminarGesto(bool eraArraste, bool abreNoToque) {
    const AnswerTicket ticket = m_answers.ticket();
    m_arrastando = false;
    if (eraArraste) {
        co_await esperarMoveEmVoo();
        if (!ticket) co_return;
        co_await acoplarNaBordaMaisProxima();
    } else if (abreNoToque) {
        co_await expandir();
    }
}

QCoro::Task<void> BolinhaController::terminarArrastePainel() {
    const AnswerTicket ticket = m_answers.ticket();
    m_arrastando = false;
    co_await esperarMoveEmVoo();
    if (!ticket) co_return;
    co_await garantirDentroDaTela();
    if (!ticket) co_return;
    const QRect bounds = co_await m_janela.bounds();
    if (ticket) m_ultimaBolinha = QRect(bounds.topLeft(), kBola);
}

// --- expand, collapse, show -------------------------------------------------

QCoro::Task<QPoint> BolinhaController::cantoDaBolinha() {
    if (m_ultimaBolinha) co_return m_ultimaBolinha->topLeft();
    const QRect bounds = co_await m_janela.bounds();
    co_return bounds.topLeft();
}

QCoro::Task<void> BolinhaController::expandir() {
    if (m_ocupado) co_return;
    m_ocupado = true;
    const AnswerTicket ticket = m_answers.ticket();
    try {
        if (m_antesDeMostrar) co_await m_antesDeMostrar();
        if (!ticket) co_return;
        const QPoint corner = co_await cantoDaBolinha();
        const QRect bola(corner, kBola);
        if (ticket) m_ultimaBolinha = bola;
        const QRect area = co_await areaUtil(bola);
        const QRect painel = ancorarPainel(bola, area);
        co_await m_janela.setBounds(painel);
        if (!ticket) co_return;
        setEstado(BolinhaEstado::painel);
        co_await garantirDentroDaTela();
        co_await m_janela.setAlwaysOnTop();
        co_await m_janela.focus();
    } catch (...) {
        if (ticket) m_ocupado = false;
        throw;
    }
    if (ticket) m_ocupado = false;
}

QCoro::Task<void> BolinhaController::colapsar() {
    if (m_ocupado) co_return;
    m_ocupado = true;
    const AnswerTicket ticket = m_answers.ticket();
    try {
        const QPoint corner = co_await cantoDaBolinha();
        const QRect bola(corner, kBola);
        const QRect area = co_await areaUtil(bola);
        const QRect snapped = acoplarNaBorda(bola, area);
        if (!ticket) co_return;
        setEstado(BolinhaEstado::bolinha);
        co_await m_janela.setBounds(snapped);
        co_await m_janela.setAlwaysOnTop();
        if (ticket) m_ultimaBolinha = snapped;
    } catch (...) {
        if (ticket) m_ocupado = false;
        throw;
    }
    if (ticket) m_ocupado = false;
}

QCoro::Task<void> BolinhaController::garantirDentroDaTela() {
    const QRect bounds = co_await m_janela.bounds();
    const QRect area = co_await areaUtil(bounds);
    const QRect target = clampDentro(bounds, comMargem(area, bounds.size()));
    if (target.topLeft() != bounds.topLeft()) co_await m_janela.move(target.topLeft());
}

QCoro::Task<void> BolinhaController::resgatarSeForaDaTela() {
    const AnswerTicket ticket = m_answers.ticket();
    const QRect bounds = co_await m_janela.bounds();
    if (m_janela.estaEmAlgumMonitor()) {
        const bool inside = co_await dentroDeAlgumMonitor(bounds);
        if (inside) co_return;
    }
    const QRect area = co_await areaUtil(QRect());
    const QRect bola = posicaoInicial(area);
    if (!ticket) co_return;
    const QRect target = m_estado == BolinhaEstado::painel ? ancorarPainel(bola, area) : bola;
    co_await m_janela.setBounds(target);
    if (ticket) m_ultimaBolinha = bola;
}

QCoro::Task<void> BolinhaController::trazerParaFrente() {
    const AnswerTicket ticket = m_answers.ticket();
    // Requests are coalesced: one runs, later ones wait for it.
    if (m_mostrando) {
        co_await qCoro(this, &BolinhaController::mostrado);
        co_return;
    }
    m_mostrando = true;
    try {
        if (!m_preparada) co_await qCoro(this, &BolinhaController::preparadaAgora);
        if (!ticket) co_return;
        co_await mostrar();
    } catch (...) {
        if (ticket) {
            m_mostrando = false;
            Q_EMIT mostrado();
        }
        throw;
    }
    if (ticket) {
        m_mostrando = false;
        Q_EMIT mostrado();
    }
}

QCoro::Task<void> BolinhaController::mostrar() {
    const AnswerTicket ticket = m_answers.ticket();
    if (m_antesDeMostrar) co_await m_antesDeMostrar();
    if (!ticket) co_return;
    if (m_janela.estaMinimizada()) m_janela.restaurar();
    // An expand or collapse places the window itself; a rescue now would
    // fight it.
    if (!m_ocupado) {
        co_await resgatarSeForaDaTela();
        if (!ticket) co_return;
        if (!m_ocupado) co_await garantirDentroDaTela();
    }
    co_await m_janela.setAlwaysOnTop();
    co_await m_janela.show();
    co_await m_janela.focus();
}

QCoro::Task<QRect> BolinhaController::posicaoDeAbertura(std::optional<QPointF> inicio) {
    if (!inicio) {
        const QRect primary = co_await areaUtil(QRect());
        co_return posicaoInicial(primary);
    }
    // Any finite number may come on the command line; far off is far off.
    const auto coordinate = [](double v) { return int(std::lround(std::clamp(v, -1e7, 1e7))); };
    const QRect rect(QPoint(coordinate(inicio->x()), coordinate(inicio->y())), kBola);
    const QRect area = co_await areaUtil(rect);
    co_return clampDentro(rect, comMargem(area, kBola));
}

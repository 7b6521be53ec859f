/*
 * Draws the framed card that the error and generation cards fill with a Valores: kicker, title,
 * lines, progress bar, action buttons and a close button. mostrar() stores the new values and
 * apply() brings the existing widgets in line with them, reusing lines and buttons by position and
 * hiding the spare ones. Clicks go through press(), which looks the action up in the current
 * values. An action with a task blocks its own position until the task ends.
 */
#include "features/quendra/quendra_cartao.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/text_block.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/quendra_view_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 14;
constexpr double kLineSize = 12.5;
constexpr double kLineHeight = 1.5;
// Out of 255, so about 70 % opaque.
constexpr int kLineAlpha = 179;

QFont kickerFont() {
    QFont f = Fonts::font({}, 10, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return f;
}

QString colorSheet(const QColor& c) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QuendraTextButton::Kind kindOf(QuendraCartao::Acao::Tipo tipo) {
    return tipo == QuendraCartao::Acao::Tipo::cheia ? QuendraTextButton::Kind::filled : QuendraTextButton::Kind::text;
}

// Awaits a card action's task and then lets its button be pressed again.
QCoro::Task<void> runThenRelease(std::function<QCoro::Task<void>()> tarefa, std::function<void()> release) {
    try {
        // The parameters are taken by value and so live in the coroutine's frame: the function
        // outlasts the suspension even if the card gets other values or is destroyed meanwhile.
        co_await tarefa();
    } catch (...) {
        // A task that throws must free its button too; the exception then goes on to the caller.
        release();
        throw;
    }
    release();
}

}  // namespace

// ---- progress pill ----

QuendraProgressPill::QuendraProgressPill(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Values outside 0 to 1 are clamped, and an unchanged value costs no repaint.
void QuendraProgressPill::setValor(double valor) {
    valor = std::clamp(valor, 0.0, 1.0);
    if (valor == m_valor) return;
    m_valor = valor;
    update();
}

void QuendraProgressPill::setCor(const QColor& cor) {
    m_cor = cor;
    update();
}

void QuendraProgressPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal r = track.height() / 2;
    p.setBrush(withAlpha(m_cor, 0.13));
    p.drawRoundedRect(track, r, r);
    if (m_valor <= 0) return;
    p.setBrush(m_cor);
    // The filled part is never narrower than the pill is high, so its ends stay round: at a width
    // of 200, a value of 0.01 would give 2 pixels and is drawn as 5.
    p.drawRoundedRect(QRectF(track.left(), track.top(), std::max(track.height(), track.width() * m_valor),
                             track.height()),
                      r, r);
}

// ---- the card ----

QuendraCartao::QuendraCartao(CoresDoQuendra cores, Valores valores, QWidget* parent)
    : QWidget(parent), m_cores(std::move(cores)), m_valores(std::move(valores)) {
    // Preferred, not Maximum: a Maximum height would cap the card at its size
    // hint and cut lines that wrap at the width it is given.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* outer = new QHBoxLayout(this);
    // paintEvent() starts the frame at kIndent, which puts the content 18 pixels inside its left
    // edge. The two must change together.
    outer->setContentsMargins(kIndent + 18, 14, 10, 14);
    outer->setSpacing(6);

    m_column = new QVBoxLayout;
    m_column->setSpacing(8);
    m_kicker = new QuendraElidedText(this);
    m_kicker->setFont(kickerFont());
    m_column->addWidget(m_kicker);

    m_titulo = new PlainLabel(this);
    m_titulo->setWordWrap(true);
    m_titulo->setFont(Fonts::font(Fonts::fraunces, 16, 500));
    m_column->addWidget(m_titulo);

    m_linesHost = new QWidget(this);
    m_lines = new QVBoxLayout(m_linesHost);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    m_column->addWidget(m_linesHost);

    m_barra = new QuendraProgressPill(this);
    m_column->addSpacing(2);
    m_column->addWidget(m_barra);

    m_actionsHost = new QWidget(this);
    m_actions = new QuendraWrapRow(m_actionsHost, 8, 6);
    m_column->addSpacing(2);
    m_column->addWidget(m_actionsHost);
    outer->addLayout(m_column, 1);

    m_fechar = new QuendraCloseButton(this);
    m_fechar->setToolTip(PlainText::toolTip(kDicaDispensar));
    m_fechar->setAccessibleName(kDicaDispensar);
    connect(m_fechar, &QAbstractButton::clicked, this, [this] {
        // Reads the callback at the time of the click, so mostrar() can replace it without a new
        // connection.
        if (m_valores.aoDispensar) m_valores.aoDispensar();
    });
    outer->addWidget(m_fechar, 0, Qt::AlignTop);

    // Nothing has a colour yet, so the first pass must set them all.
    apply(true);
}

void QuendraCartao::mostrar(const CoresDoQuendra& cores, const Valores& valores) {
    // Compared before the assignments below, which overwrite the old values.
    const bool coloursChanged = !(cores == m_cores) || valores.cor != m_valores.cor;
    m_cores = cores;
    m_valores = valores;
    apply(coloursChanged);
}

// Gives the blocks in layout order, hidden spare ones included; apply() relies on this to match
// block i with line i.
QList<TextBlock*> QuendraCartao::linhas() const {
    QList<TextBlock*> out;
    for (int i = 0; i < m_lines->count(); ++i)
        if (auto* block = qobject_cast<TextBlock*>(m_lines->itemAt(i)->widget())) out << block;
    return out;
}

// m_buttons can be longer than the current actions, as spare buttons are kept hidden; those are
// left out here.
QList<QuendraTextButton*> QuendraCartao::botoes() const { return m_buttons.mid(0, m_valores.acoes.size()); }

void QuendraCartao::apply(bool coloursChanged) {
    const Valores& v = m_valores;
    m_kicker->setText(v.rotulo);

    m_titulo->setVisible(v.titulo.has_value());
    if (m_titulo->text() != v.titulo.value_or(QString())) m_titulo->setText(v.titulo.value_or(QString()));

    // Lines are reused by position; only a changed text is laid out again.
    QList<TextBlock*> blocks = linhas();
    const QColor lineColor = [&] {
        QColor c = m_cores.texto;
        c.setAlpha(kLineAlpha);
        return c;
    }();
    QFont lineFont = Fonts::font({}, qRound(kLineSize), 400);
    // Blocks are added but not removed: going from three lines to one hides two, which serve again
    // later.
    for (qsizetype i = blocks.size(); i < v.linhas.size(); ++i) {
        auto* block = new TextBlock(lineFont, kLineSize * kLineHeight, m_linesHost);
        m_lines->addWidget(block);
        blocks << block;
        // A new block has no coloured text yet; this makes the loop below set it even when its
        // line is empty.
        coloursChanged = true;
    }
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        TextBlock* block = blocks[i];
        const bool used = i < v.linhas.size();
        block->setVisible(used);
        // The colour travels with the text, so a change of colour sends the same text again.
        if (used && (block->text() != v.linhas[i] || coloursChanged)) block->setText(v.linhas[i], lineColor);
    }
    m_linesHost->setVisible(!v.linhas.isEmpty());

    m_barra->setVisible(v.progresso.has_value());
    m_barra->setValor(v.progresso.value_or(0));

    // Buttons are reused by position, so a focused one keeps the focus.
    for (qsizetype i = m_buttons.size(); i < v.acoes.size(); ++i) {
        auto* button = new QuendraTextButton(kindOf(v.acoes[i].tipo), v.acoes[i].rotulo, v.cor, {}, m_actionsHost);
        const int index = int(i);
        // Captures the position and not the action, so a reused button runs whatever action stands
        // there when it is clicked.
        connect(button, &QAbstractButton::clicked, this, [this, index] { press(index); });
        m_actions->addWidget(button);
        m_buttons << button;
    }
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QuendraTextButton* button = m_buttons[i];
        if (i >= v.acoes.size()) {
            button->hide();
            continue;
        }
        const Acao& acao = v.acoes[i];
        if (button->kind() != kindOf(acao.tipo)) {
            // A button of another kind takes the place; the old one goes.
            const bool focused = button->hasFocus();
            auto* other = new QuendraTextButton(kindOf(acao.tipo), acao.rotulo, v.cor, {}, m_actionsHost);
            const int index = int(i);
            connect(other, &QAbstractButton::clicked, this, [this, index] { press(index); });
            m_actions->replaceInPlace(button, other);
            button->hide();
            // Deleted later and not at once, because this can run inside the old button's own
            // click. Its focus was read before hide(), which takes the focus away.
            button->deleteLater();
            m_buttons[i] = button = other;
            if (focused) other->setFocus(Qt::OtherFocusReason);
        }
        button->setRotulo(acao.rotulo);
        button->setCor(v.cor);
        // An action with neither a callback nor a task stays visible but disabled.
        const bool pressable = bool(acao.aoTocar) || bool(acao.tarefa);
        button->setEnabled(pressable);
        button->setVisible(true);
    }
    m_actionsHost->setVisible(!v.acoes.isEmpty());
    m_actions->invalidate();

    m_fechar->setVisible(bool(v.aoDispensar));

    if (coloursChanged) applyColours();
    updateGeometry();
}

// Leaves out the lines, whose colour apply() passes along with their text.
void QuendraCartao::applyColours() {
    m_kicker->setColor(m_valores.cor);
    m_titulo->setStyleSheet(colorSheet(m_cores.texto));
    m_barra->setCor(m_cores.acento);
    m_fechar->setColor(withAlpha(m_cores.texto, 0.6));
    update();
}

void QuendraCartao::press(int index) {
    // m_running holds positions: while the task of button 0 runs, button 1 still works. The range
    // check must come before the access below.
    if (index >= m_valores.acoes.size() || m_running.contains(index)) return;
    // A copy, because the action may call mostrar() and replace m_valores while it runs.
    const Acao acao = m_valores.acoes[index];
    // When an action has both, the task wins and aoTocar is not called.
    if (acao.tarefa) {
        m_running.insert(index);
        // The card can be destroyed before the task ends; the release then does nothing.
        QPointer<QuendraCartao> self(this);
        detached(runThenRelease(acao.tarefa,
                                [self, index] {
                                    if (self) self->m_running.remove(index);
                                }),
                 QStringLiteral("card action"));
    } else if (acao.aoTocar) {
        acao.aoTocar();
    }
}

void QuendraCartao::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the one-pixel border on pixel centres, which keeps it sharp.
    const QRectF card = QRectF(rect()).adjusted(kIndent + 0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(m_valores.cor, 0.35), 1));
    p.setBrush(m_cores.superficie);
    p.drawRoundedRect(card, kRadius, kRadius);
}

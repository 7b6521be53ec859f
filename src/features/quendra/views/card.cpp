/*
 * Lays out and paints the conversation's card and its progress pill, and keeps one widget tree in
 * step with the values last given. The constructor builds the fixed parts and ends in apply();
 * present() stores new colours and values and goes through the same apply(), which matches lines
 * and buttons to the values by position and hides the surplus. A button's handler holds just its
 * index and looks the action up in m_valores at the press, so new values also change what an
 * existing button does. While a task runs, its index stays in m_running.
 */
#include "features/quendra/views/card.h"

#include "core/async/detached.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/text_block.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 14;
constexpr double kLineSize = 12.5;
// A multiple of the size, not pixels: 12.5 × 1.5 gives the 18.75 passed to a TextBlock.
constexpr double kLineHeight = 1.5;
constexpr int kLineAlpha = 179;

QFont kickerFont() {
    QFont f = Fonts::font({}, 10, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return f;
}


QuendraTextButton::Kind kindOf(QuendraCard::Action::Style style) {
    return style == QuendraCard::Action::Style::filled ? QuendraTextButton::Kind::filled : QuendraTextButton::Kind::text;
}

// Awaits a card action's task and then lets its button be pressed again.
QCoro::Task<void> runThenRelease(std::function<QCoro::Task<void>()> task, std::function<void()> release) {
    // Both functions are taken by value, so the coroutine's frame keeps them alive while it is
    // suspended, even if the card's own copy of the action is replaced meanwhile.
    try {
        co_await task();
    } catch (...) {
        // A failed task releases its button too; the exception then goes on to whoever runs this
        // coroutine.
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

void QuendraProgressPill::setValue(double valor) {
    // 1.4 is stored as 1 and -0.2 as 0, so the fill cannot run past the track. An unchanged value
    // costs no repaint.
    valor = std::clamp(valor, 0.0, 1.0);
    if (valor == m_valor) return;
    m_valor = valor;
    update();
}

void QuendraProgressPill::setColor(const QColor& color) {
    m_color = color;
    update();
}

void QuendraProgressPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal r = track.height() / 2;
    p.setBrush(withAlpha(m_color, 0.13));
    p.drawRoundedRect(track, r, r);
    // At zero the track stands alone; going on would draw the minimum fill below as a dot.
    if (m_valor <= 0) return;
    p.setBrush(m_color);
    // The fill is at least as wide as it is high, so its round ends keep their shape: on a track
    // 200 wide and 5 high, 0.01 would give 2 pixels, and 5 are drawn.
    p.drawRoundedRect(QRectF(track.left(), track.top(), std::max(track.height(), track.width() * m_valor),
                             track.height()),
                      r, r);
}

// ---- the card ----

QuendraCard::QuendraCard(CoresDoQuendra cores, Values valores, QWidget* parent)
    : QWidget(parent), m_cores(std::move(cores)), m_valores(std::move(valores)) {
    // Preferred, not Maximum: a Maximum height would cap the card at its size
    // hint and cut lines that wrap at the width it is given.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The title and lines wrap, so the card's height depends on the width it gets and layouts have
    // to ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* outer = new QHBoxLayout(this);
    // The widget spans the indent too, but paintEvent() starts the card after it: 44 + 18 = 62
    // puts the text 18 pixels inside the painted edge.
    outer->setContentsMargins(kIndent + 18, 14, 10, 14);
    outer->setSpacing(6);

    m_column = new QVBoxLayout;
    m_column->setSpacing(8);
    m_kicker = new ElidedText(this);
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
    m_fechar->setToolTip(PlainText::toolTip(kDismissHint));
    m_fechar->setAccessibleName(kDismissHint);
    // Reads m_valores at the click, so a dismissal given by a later present() needs no new
    // connection.
    connect(m_fechar, &QAbstractButton::clicked, this, [this] {
        if (m_valores.aoDispensar) m_valores.aoDispensar();
    });
    outer->addWidget(m_fechar, 0, Qt::AlignTop);

    // The flag is true because no part has its colour yet, although m_cores is already set.
    apply(true);
}

void QuendraCard::present(const CoresDoQuendra& cores, const Values& valores) {
    // Must be worked out before the two assignments below, which overwrite the old side of the
    // comparison.
    const bool coloursChanged = !(cores == m_cores) || valores.color != m_valores.color;
    m_cores = cores;
    m_valores = valores;
    apply(coloursChanged);
}

// Returns hidden blocks as well: after three lines shrink to one, the list still has three, and
// apply() counts on that to reuse them.
QList<TextBlock*> QuendraCard::linhas() const {
    QList<TextBlock*> out;
    for (int i = 0; i < m_lines->count(); ++i)
        if (auto* block = qobject_cast<TextBlock*>(m_lines->itemAt(i)->widget())) out << block;
    return out;
}

// m_buttons may be longer than the actions, as surplus buttons are hidden and kept; the cut leaves
// those in use.
QList<QuendraTextButton*> QuendraCard::buttons() const { return m_buttons.mid(0, m_valores.acoes.size()); }

void QuendraCard::apply(bool coloursChanged) {
    const Values& v = m_valores;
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
    for (qsizetype i = blocks.size(); i < v.linhas.size(); ++i) {
        auto* block = new TextBlock(lineFont, kLineSize * kLineHeight, m_linesHost);
        m_lines->addWidget(block);
        blocks << block;
        // A new block is built without a colour. Raising the flag sets its text and colour below,
        // and refreshes the other lines in use along with it.
        coloursChanged = true;
    }
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        TextBlock* block = blocks[i];
        const bool used = i < v.linhas.size();
        block->setVisible(used);
        if (used && (block->text() != v.linhas[i] || coloursChanged)) block->setText(v.linhas[i], lineColor);
    }
    m_linesHost->setVisible(!v.linhas.isEmpty());

    m_barra->setVisible(v.progresso.has_value());
    m_barra->setValue(v.progresso.value_or(0));

    // Buttons are reused by position, so a focused one keeps the focus.
    for (qsizetype i = m_buttons.size(); i < v.acoes.size(); ++i) {
        auto* button = new QuendraTextButton(kindOf(v.acoes[i].style), v.acoes[i].rotulo, v.color, {}, m_actionsHost);
        // The position is fixed for the button's life; press() checks it against the actions of
        // the moment.
        const int index = int(i);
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
        const Action& action = v.acoes[i];
        if (button->kind() != kindOf(action.style)) {
            // A button of another kind takes the place; the old one goes.
            const bool focused = button->hasFocus();
            auto* other = new QuendraTextButton(kindOf(action.style), action.rotulo, v.color, {}, m_actionsHost);
            const int index = int(i);
            connect(other, &QAbstractButton::clicked, this, [this, index] { press(index); });
            m_actions->replaceInPlace(button, other);
            // Hidden at once because deleteLater() leaves it alive until the event loop runs. It
            // is not deleted directly, since this code can be reached from that button's own
            // click.
            button->hide();
            button->deleteLater();
            // The list and the local pointer both move to the new button, so the updates after
            // this block reach it and not the old one.
            m_buttons[i] = button = other;
            if (focused) other->setFocus(Qt::OtherFocusReason);
        }
        button->setLabel(action.rotulo);
        button->setColor(v.color);
        // Either kind of action will do; with neither, the button stays visible but disabled.
        const bool pressable = bool(action.aoTocar) || bool(action.task);
        button->setEnabled(pressable);
        button->setVisible(true);
    }
    m_actionsHost->setVisible(!v.acoes.isEmpty());
    // Hiding, showing or relabelling buttons changes how they wrap, so the row must drop its
    // earlier measurements.
    m_actions->invalidate();

    m_fechar->setVisible(bool(v.aoDispensar));

    if (coloursChanged) applyColours();
    // Lines or buttons may have come or gone, so the parent layout is told to ask for the size
    // again.
    updateGeometry();
}

void QuendraCard::applyColours() {
    m_kicker->setColor(m_valores.color);
    setTextColor(m_titulo, m_cores.texto);
    m_barra->setColor(m_cores.acento);
    m_fechar->setColor(withAlpha(m_cores.texto, 0.6));
    update();
}

void QuendraCard::press(int index) {
    // Drops a press whose action is no longer in the list, and a second press while the first
    // one's task is still running.
    if (index >= m_valores.acoes.size() || m_running.contains(index)) return;
    // A copy, because the action may lead to present(), which replaces m_valores while the action
    // is still being called.
    const Action action = m_valores.acoes[index];
    if (action.task) {
        // Marked before the task starts: a task that finishes without suspending runs its release
        // at once, and marking afterwards would leave the index in the set. When an action has
        // both a task and a plain call, the task is the one run.
        m_running.insert(index);
        detached(runThenRelease(action.task,
                                [this, alive = m_guard.ticket(), index] {
                                    // The task can end after the card is gone, so the ticket is
                                    // tested before any member is touched.
                                    if (alive) m_running.remove(index);
                                }),
                 QStringLiteral("card action"));
    } else if (action.aoTocar) {
        action.aoTocar();
    }
}

void QuendraCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the 1 pixel outline on whole pixels, so it stays sharp and inside the
    // widget; the left edge lies at 44.5.
    const QRectF card = QRectF(rect()).adjusted(kIndent + 0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(m_valores.color, 0.35), 1));
    p.setBrush(m_cores.superficie);
    p.drawRoundedRect(card, kRadius, kRadius);
}

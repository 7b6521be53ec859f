/*
 * Shows the conversation history as a bottom sheet, with a row for a new chat, a row per
 * conversation and a confirmation before a delete. linhasDoHistorico() turns the chat state into
 * plain row data, and QuendraHistorico::mostrar() matches that data by id with the existing rows,
 * so widgets and focus survive a refresh. Choosing a row dismisses the sheet and then emits a
 * signal. Deleting goes from askToDelete() into a coroutine that awaits the confirmation and then
 * the caller's Apagar callback. m_deleting and m_confirming tell the refresh and the delete path
 * about each other.
 */
#include "features/quendra/quendra_historico.h"

#include "core/async/detached.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/quendra_stages.h"
#include "features/quendra/quendra_view_parts.h"
#include "widgets/await_dialog.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kVermelho(0xB0, 0x4A, 0x3F);
constexpr int kSheetRadius = 24;
// Top margin of the sheet that holds the painted grip; the constructor and place() must both use
// it.
constexpr int kHandleArea = 22;
constexpr int kDeleteSize = 36;

// Writes a colour as a style sheet rule, with alpha as a fraction: kVermelho becomes "color:
// rgba(176, 74, 63, 1);".
QString colorSheet(const QColor& c) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

}  // namespace

// Keeps the order of state.conversas. The open chat is marked as selected, and a chat with an
// entry in consultas gets a subtitle with its elapsed time; for the others that field stays empty,
// which later means the row can be deleted.
QList<LinhaDoHistorico> linhasDoHistorico(const QuendraChatState& state) {
    QList<LinhaDoHistorico> out;
    for (const ChatSummary& chat : state.conversas) {
        LinhaDoHistorico linha{chat.id, chat.title, chat.id == state.chatId, std::nullopt};
        if (auto it = state.consultas.constFind(chat.id); it != state.consultas.constEnd())
            linha.consultando = QStringLiteral("consultando · ") + relogio(it->segundos());
        out << linha;
    }
    return out;
}

// ---- a row ----

// The row's main control: its icon, the title on one line and the subtitle.
class QuendraHistoricoRow::Open final : public PressableWidget {
public:
    explicit Open(QWidget* parent) : PressableWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void set(Icone icone, const LinhaDoHistorico& linha, const CoresDoQuendra& cores) {
        m_icone = icone;
        m_linha = linha;
        m_cores = cores;
        setAccessibleName(linha.titulo);
        update();
    }
    // A selected row has 12 % of the accent, or 18 % when hovered or pressed. Other rows are
    // transparent, with 5 % of the text colour on hover and 10 % when pressed.
    QColor targetBackground() const override {
        const bool active = isHovered() || isPressed();
        if (m_linha.selecionada) return withAlpha(m_cores.acento, active ? 0.18 : 0.12);
        return active ? withAlpha(m_cores.texto, isPressed() ? 0.10 : 0.05) : QColor(Qt::transparent);
    }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentBackground());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The accent marks the new-chat and querying icons and the selected chat; a plain chat's
        // icon is faded.
        const bool accentIcon = m_icone != Icone::conversa || m_linha.selecionada;
        const QuendraIcon icon = m_icone == Icone::nova          ? QuendraIcon::plus
                                 : m_icone == Icone::consultando ? QuendraIcon::hourglass
                                                                 : QuendraIcon::chat;
        paintQuendraIcon(p, icon, QRectF(14, (height() - 18) / 2.0, 18, 18),
                         accentIcon ? m_cores.acento : withAlpha(m_cores.texto, 0.55));
        // The icon spans x = 14 to 32, so the text starts 14 px after it and ends 8 px before the
        // right edge.
        const qreal left = 46;
        const qreal textWidth = width() - left - 8;
        const QFont title = Fonts::font({}, 14, m_linha.selecionada ? 600 : 400);
        const QFontMetricsF tm(title);
        const QFont sub = Fonts::font({}, 12, 400);
        const QFontMetricsF sm(sub);
        const bool hasSub = m_linha.consultando.has_value();
        // Title and subtitle are centred as one block. In a row 60 px high, lines of 18 and 15 px
        // make a block of 33 that starts at 13.5; without a subtitle the title is centred alone.
        const qreal block = tm.height() + (hasSub ? sm.height() : 0);
        const qreal top = (height() - block) / 2;
        p.setFont(title);
        p.setPen(m_linha.selecionada ? m_cores.titulo : m_cores.texto);
        // Overrides the pen chosen above, because the new-chat row is never selected yet takes the
        // accent.
        if (m_icone == Icone::nova) p.setPen(m_cores.acento);
        p.drawText(QRectF(left, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(m_linha.titulo, Qt::ElideRight, textWidth));
        if (hasSub) {
            p.setFont(sub);
            p.setPen(withAlpha(m_cores.texto, 0.6));
            p.drawText(QRectF(left, top + tm.height(), textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(*m_linha.consultando, Qt::ElideRight, textWidth));
        }
    }
    RingShape focusRingShape() const override { return {QRectF(rect()), 10, FocusRing::color(this), true}; }

private:
    Icone m_icone = Icone::conversa;
    LinhaDoHistorico m_linha;
    CoresDoQuendra m_cores;
};

// The row's trash button. It also remembers whether its last press came from the keyboard, which
// decides if the confirmation opens with a visible focus ring.
class QuendraHistoricoRow::Delete final : public PressableWidget {
public:
    explicit Delete(QWidget* parent) : PressableWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kDeleteSize, kDeleteSize);
        setToolTip(PlainText::toolTip(QuendraHistorico::kDicaApagar));
        setAccessibleName(QuendraHistorico::kDicaApagar);
        // Ahead of the Enter handler, which takes Return for itself.
        installEventFilter(this);
    }
    // The last press came from a key rather than the pointer.
    bool pressedByKeyboard() const { return m_byKeyboard; }
    void setCor(const QColor& cor) {
        m_cor = cor;
        update();
    }
    QColor targetBackground() const override {
        return isHovered() || isPressed() ? withAlpha(m_cor, 0.10) : QColor(Qt::transparent);
    }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentBackground());
        p.drawEllipse(QRectF(rect()));
        paintQuendraIcon(p, QuendraIcon::trash, QRectF(rect()).adjusted(9, 9, -9, -9), m_cor);
    }
    RingShape focusRingShape() const override {
        return {QRectF(rect()), kDeleteSize / 2.0, FocusRing::color(this), true};
    }
    // Only notes where the press came from and passes the event on. The filter runs before the
    // button handles the event, so the flag is already right when clicked() is emitted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == this && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) m_byKeyboard = true;
        } else if (watched == this && event->type() == QEvent::MouseButtonPress) {
            m_byKeyboard = false;
        }
        return PressableWidget::eventFilter(watched, event);
    }

private:
    QColor m_cor;
    bool m_byKeyboard = false;
};

QuendraHistoricoRow::QuendraHistoricoRow(QWidget* parent)
    : QWidget(parent), m_open(new Open(this)), m_delete(new Delete(this)) {
    setFixedHeight(kHeight);
    connect(m_open, &QAbstractButton::clicked, this, &QuendraHistoricoRow::abrir);
    connect(m_delete, &QAbstractButton::clicked, this, &QuendraHistoricoRow::apagar);
}

// Gives the row new content in place, which keeps its widgets and their focus. apagavel decides
// whether the trash button is shown.
void QuendraHistoricoRow::setLinha(Icone icone, const LinhaDoHistorico& linha, bool apagavel,
                                   const CoresDoQuendra& cores) {
    m_icone = icone;
    m_linha = linha;
    m_open->set(icone, linha, cores);
    m_delete->setCor(withAlpha(cores.texto, 0.6));
    // Hiding the focused delete button would drop the focus; it moves to the row instead.
    if (!apagavel && m_delete->hasFocus()) m_open->setFocus(Qt::OtherFocusReason);
    m_delete->setVisible(apagavel);
    setFixedHeight(linha.consultando ? kHeightWithSubtitle : kHeight);
    // Showing or hiding the button does not resize the row, and an unchanged height sends no
    // resize event, so the children are placed by hand. The null event is fine because
    // resizeEvent() ignores its argument.
    resizeEvent(nullptr);
}

QAbstractButton* QuendraHistoricoRow::botaoAbrir() const { return m_open; }
QAbstractButton* QuendraHistoricoRow::botaoApagar() const { return m_delete; }
bool QuendraHistoricoRow::deletePressedByKeyboard() const { return m_delete->pressedByKeyboard(); }

void QuendraHistoricoRow::resizeEvent(QResizeEvent*) {
    // The main control leaves room only for a trash button that is shown. At a row width of 400 it
    // covers x = 4 to 352, and the button starts at 360; when hidden, the control reaches 396.
    // isVisibleTo() gives the right answer before the row is on screen.
    const int deleteRoom = m_delete->isVisibleTo(this) ? kDeleteSize + 8 : 0;
    m_open->setGeometry(4, 2, width() - 8 - deleteRoom, height() - 4);
    m_delete->move(width() - kDeleteSize - 4, (height() - kDeleteSize) / 2);
}

// ---- the confirmation ----

QuendraConfirmacao::QuendraConfirmacao(CoresDoQuendra cores, QWidget* host, bool byKeyboard)
    : QuendraOverlay(host), m_cores(std::move(cores)), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("quendraConfirmacao"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 22, 20, 14);
    column->setSpacing(18);
    m_pergunta = new PlainLabel(kPergunta, m_panel);
    m_pergunta->setFont(Fonts::font({}, 16, 500));
    m_pergunta->setStyleSheet(colorSheet(m_cores.texto));
    m_pergunta->setWordWrap(true);
    column->addWidget(m_pergunta);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancelar = new QuendraTextButton(QuendraTextButton::Kind::text, kCancelar, m_cores.acento,
                                       [this] { answer(false); }, m_panel, 14);
    m_apagar = new QuendraTextButton(QuendraTextButton::Kind::text, kApagar, kVermelho, [this] { answer(true); },
                                     m_panel, 14);
    buttons->addWidget(m_cancelar);
    buttons->addWidget(m_apagar);
    column->addLayout(buttons);
    // Cancel gets the first focus, so pressing Enter straight away does not delete.
    open(m_cancelar);
    // Asked from the keyboard: the keyboard moved the focus here, so the ring shows.
    if (byKeyboard) {
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        m_cancelar->update();
    }
}

// Opens the dialog and waits for its answer. The arguments are taken by value where the coroutine
// needs them, and ending without an answer counts as no.
QCoro::Task<bool> QuendraConfirmacao::confirmar(QWidget* host, CoresDoQuendra cores, bool byKeyboard) {
    auto* dialog = new QuendraConfirmacao(std::move(cores), host, byKeyboard);
    const std::optional<bool> yes = co_await awaitDialog(dialog, &QuendraConfirmacao::respondida, host);
    co_return yes.value_or(false);
}

// The flag is set before the signal and before dismiss(), so aboutToClose() finds the question
// answered and does not add a "no" after a "yes".
void QuendraConfirmacao::answer(bool apagar) {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT respondida(apagar);
    dismiss();
}

// Closing without a button press answers no, which lets a waiting confirmar() finish. mostrar()
// relies on this when it dismisses a pending question.
void QuendraConfirmacao::aboutToClose() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT respondida(false);
}

QRect QuendraConfirmacao::panelRect() const { return m_panel->geometry(); }

QList<QWidget*> QuendraConfirmacao::focusables() const { return {m_cancelar, m_apagar}; }

void QuendraConfirmacao::place() {
    // At most 360 px wide, with 16 px free on each side of a narrow host: a width of 300 gives
    // 268.
    const int w = std::min(360, width() - 32);
    // The question wraps, so its height depends on the width. The size hint serves when the layout
    // reports no height for that width.
    const int h = m_panel->layout()->heightForWidth(w) > 0 ? m_panel->layout()->heightForWidth(w)
                                                           : m_panel->sizeHint().height();
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void QuendraConfirmacao::paintEvent(QPaintEvent* event) {
    // The base class paints first, and the panel's surface goes over it; the panel widget's labels
    // and buttons then appear on top.
    QuendraOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(m_cores.acento, 0.18), 1));
    p.setBrush(m_cores.superficie);
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps it sharp.
    p.drawRoundedRect(QRectF(m_panel->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// ---- the sheet ----

QuendraHistorico::QuendraHistorico(const QuendraChatState& state, CoresDoQuendra cores, Apagar apagar,
                                   QWidget* host)
    : QuendraOverlay(host), m_cores(std::move(cores)), m_apagar(std::move(apagar)), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("quendraHistorico"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(12, kHandleArea, 12, 12);
    column->setSpacing(4);

    m_nova = new QuendraHistoricoRow(m_panel);
    // This row has an empty id and is kept out of m_rows, so a lookup by chat id does not return
    // it.
    m_nova->setLinha(QuendraHistoricoRow::Icone::nova, {QString(), kNovaConversa, false, std::nullopt}, false,
                     m_cores);
    connect(m_nova, &QuendraHistoricoRow::abrir, this, [this] {
        // A sheet already being dismissed ignores further presses, so one opening yields at most
        // one choice.
        if (isDismissed()) return;
        dismiss();
        Q_EMIT novaConversaPedida();
    });
    column->addWidget(m_nova);
    m_divider = new QuendraDivider(m_panel);
    column->addWidget(m_divider);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    // The stretch stays last, because mostrar() inserts rows before it, and it keeps a short list
    // at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(m_listHost);
    column->addWidget(m_scroll, 1);

    // Colours and rows are in place before open() runs, so the sheet already has its content and
    // size when it opens.
    setCores(m_cores);
    mostrar(state);
    open(m_nova->botaoAbrir());
}

// Returns null for an id without a row; mostrar() uses that to tell a new conversation from a
// known one.
QuendraHistoricoRow* QuendraHistorico::linha(const QString& chatId) const {
    for (QuendraHistoricoRow* row : m_rows)
        if (row->linha().id == chatId) return row;
    return nullptr;
}

// A dismissed confirmation can still be among the children, so it is skipped.
QuendraConfirmacao* QuendraHistorico::confirmacao() const {
    for (auto* c : findChildren<QuendraConfirmacao*>(Qt::FindDirectChildrenOnly))
        if (!c->isDismissed()) return c;
    return nullptr;
}

// Brings the rows in line with the state: reuse or create a row per conversation, drop those that
// are gone, then put the rest in order.
void QuendraHistorico::mostrar(const QuendraChatState& state) {
    const QList<LinhaDoHistorico> linhas = linhasDoHistorico(state);
    QList<QuendraHistoricoRow*> kept;
    for (const LinhaDoHistorico& l : linhas) {
        QuendraHistoricoRow* row = linha(l.id);
        if (!row) {
            row = new QuendraHistoricoRow(m_listHost);
            // The callbacks keep their own copy of the id. It stays right for the row's whole
            // life, since rows are matched by id and not handed to another conversation.
            const QString id = l.id;
            connect(row, &QuendraHistoricoRow::abrir, this, [this, id] { choose(id); });
            connect(row, &QuendraHistoricoRow::apagar, this, [this, id] { askToDelete(id); });
        }
        const auto icone = l.consultando ? QuendraHistoricoRow::Icone::consultando
                                         : QuendraHistoricoRow::Icone::conversa;
        // A question started while its delete was being confirmed: it may no longer go.
        if (l.consultando && l.id == m_confirming)
            if (QuendraConfirmacao* pending = confirmacao()) pending->dismiss();
        // A conversation with a question running loses its trash button until the question ends.
        row->setLinha(icone, l, !l.consultando.has_value(), m_cores);
        kept << row;
    }
    for (QuendraHistoricoRow* row : m_rows) {
        if (kept.contains(row)) continue;
        // Focus moves to the new-chat row before the hide, since hiding the focused widget would
        // leave Qt to pick another.
        if (row->isAncestorOf(QApplication::focusWidget())) m_nova->botaoAbrir()->setFocus(Qt::OtherFocusReason);
        m_deleting.remove(row->linha().id);
        m_list->removeWidget(row);
        row->hide();
        // Deferred, because a refresh may be running inside a signal that this row emitted.
        row->deleteLater();
    }
    // Keep the server's order; moving a widget in the layout does not take its focus.
    for (int i = 0; i < kept.size(); ++i) {
        // Rows before i are already settled, so only misplaced ones move. Going from A, B, C to C,
        // A, B moves C to the front, after which A and B are already in place. A new row has index
        // -1 and is inserted the same way.
        if (m_list->indexOf(kept[i]) != i) {
            m_list->removeWidget(kept[i]);
            m_list->insertWidget(i, kept[i]);
        }
        kept[i]->show();
    }
    // Must come before place(), which adds up the heights of m_rows.
    m_rows = kept;
    place();
}

// Recolours by giving each row its own data again. Whether it can be deleted is derived from its
// icon, following the same rule as mostrar().
void QuendraHistorico::setCores(const CoresDoQuendra& cores) {
    m_cores = cores;
    m_divider->setColor(withAlpha(cores.texto, 0.12));
    m_nova->setLinha(QuendraHistoricoRow::Icone::nova, m_nova->linha(), false, cores);
    for (QuendraHistoricoRow* row : m_rows)
        row->setLinha(row->icone(), row->linha(), row->icone() != QuendraHistoricoRow::Icone::consultando, cores);
    update();
}

void QuendraHistorico::choose(const QString& chatId) {
    if (isDismissed()) return;
    dismiss();
    Q_EMIT conversaEscolhida(chatId);
}

void QuendraHistorico::askToDelete(const QString& chatId) {
    if (isDismissed() || m_deleting.contains(chatId)) return;
    // Marked before the coroutine starts, so a second press on the same conversation is ignored
    // until the first request has ended.
    m_deleting.insert(chatId);
    const QuendraHistoricoRow* row = linha(chatId);
    QCoro::connect(confirmThenDelete(chatId, row && row->deletePressedByKeyboard()), this, [] {});
}

// chatId is taken by value because the coroutine outlives the caller's reference.
QCoro::Task<void> QuendraHistorico::confirmThenDelete(QString chatId, bool byKeyboard) {
    // The sheet can be destroyed during either wait, so members are touched after a co_await only
    // once self has been checked.
    QPointer<QuendraHistorico> self(this);
    // Lets mostrar() recognise the conversation being asked about and withdraw the question if a
    // query starts on it.
    m_confirming = chatId;
    const bool yes = co_await QuendraConfirmacao::confirmar(this, m_cores, byKeyboard);
    if (!self) co_return;
    m_confirming.clear();
    if (yes && m_apagar) {
        const Apagar apagar = m_apagar;  // the sheet may close while it runs
        // A failed delete is logged and goes no further, so the mark in m_deleting is still
        // cleared and the user can try again.
        try {
            co_await apagar(chatId);
        } catch (const std::exception& e) {
            qWarning("conversation delete: %s", e.what());
        }
    }
    if (self) self->m_deleting.remove(chatId);
}

QRect QuendraHistorico::panelRect() const { return m_panel->geometry(); }

// The order runs from top to bottom, with each row's main control before its trash button.
QList<QWidget*> QuendraHistorico::focusables() const {
    QList<QWidget*> out{m_nova->botaoAbrir()};
    for (QuendraHistoricoRow* row : m_rows) out << row->botaoAbrir() << row->botaoApagar();
    return out;
}

void QuendraHistorico::place() {
    const int w = std::min(kMaxWidth, width());
    // Adds up the top and bottom margins, the new-chat row, the divider and the 4 px gaps around
    // it. It must follow the layout values set in the constructor.
    int content = kHandleArea + 12 + QuendraHistoricoRow::kHeight + 4 + 1 + 4;
    // The extra 2 px is the list's spacing between rows.
    for (QuendraHistoricoRow* row : m_rows) content += row->height() + 2;
    // The sheet grows with its rows up to 9/16 of the overlay's height, which is 450 px out of
    // 800; past that the list scrolls.
    const int h = std::min(content + 4, height() * 9 / 16);
    // Centred across the overlay and resting on its bottom edge.
    m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
    update();
}

void QuendraHistorico::paintEvent(QPaintEvent* event) {
    QuendraOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(m_panel->geometry());
    QPainterPath sheet;
    // The rounded shape reaches 24 px below the panel and is cut off at the panel's edge, so only
    // the top corners look round.
    sheet.addRoundedRect(r.adjusted(0, 0, 0, kSheetRadius), kSheetRadius, kSheetRadius);
    QPainterPath clip;
    clip.addRect(r);
    p.fillPath(sheet.intersected(clip), m_cores.superficie);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(m_cores.texto, 0.25));
    // The grip is 32 by 4 px and sits 9 px below the top edge, which leaves 9 px under it within
    // the 22 px handle area.
    p.drawRoundedRect(QRectF(r.center().x() - 16, r.top() + 9, 32, 4), 2, 2);
}

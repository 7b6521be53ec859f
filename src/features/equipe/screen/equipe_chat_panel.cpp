/*
 * Draws the team assistant's conversation and passes questions to an EquipeChatNotifier, which
 * holds the state. A question comes from the field, by Enter or the send button, or from an
 * example button, and all of them go through enviar. When the notifier signals a change, render
 * rebuilds the whole conversation from its state, updates the busy row and scrolls to the end.
 * Widgets in the list are therefore short-lived: nothing may keep a pointer to one across a
 * rebuild, and focus has to be carried over by hand.
 */
#include "features/equipe/screen/equipe_chat_panel.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/spinner.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/equipe/screen/equipe_parts.h"
#include "widgets/composer_field.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using service_desk_views::themeFont;
using service_desk_views::tint;
using equipe_parts::Icon;

namespace {

constexpr int kBubbleWidth = 300;

// An example question: a north-east arrow and the text, in the primary colour.
class ExampleButton final : public PressableWidget {
public:
    ExampleButton(QString texto, QWidget* parent) : PressableWidget(parent), m_texto(std::move(texto)) {
        setObjectName(QStringLiteral("exemploDePergunta"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_texto);
        // paintContent draws m_texto itself, because a long question has to be elided to the
        // width.
        setText(m_texto);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(30);
    }

protected:
    void paintContent(QPainter& p) override {
        const auto ds = DornellDesignSystemX::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isHovered() ? withAlpha(ds.colors().primary, 0.08) : QColor(Qt::transparent));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.drawPixmap(6, 7, equipe_parts::iconPixmap(Icon::northEast, 16, ds.colors().primary, this));
        p.setFont(themeFont(13, 500));
        p.setPen(ds.colors().primary);
        const QFontMetrics fm(p.font());
        // Starts after the arrow and leaves 6 pixels at the right: in a button 300 wide the text
        // has 266, from 28 to 294. Eliding uses the same width as the rectangle, or the end would
        // be clipped.
        p.drawText(QRect(28, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(m_texto, Qt::ElideRight, width() - 34));
    }
    RingShape focusRingShape() const override {
        return {QRectF(rect()), 8, DornellDesignSystemX::of(this).colors().primary, true};
    }
    void interactionChanged() override { update(); }

private:
    QString m_texto;
};

RoundIconButton* iconButton(Icon icon, const QString& tip, const char* name, QWidget* parent, int diameter = 34) {
    auto* b = new RoundIconButton(equipe_parts::iconPath(icon), diameter, 20, parent);
    b->setTip(tip);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

EquipeChatPanel::EquipeChatPanel(EquipeChatNotifier* chat, std::function<void()> onFechar, QWidget* parent)
    : QWidget(parent), m_chat(chat), m_onFechar(std::move(onFechar)) {
    // The panel takes the notifier over, so it is destroyed with the panel and the caller must not
    // delete it.
    m_chat->setParent(this);
    setObjectName(QStringLiteral("equipeChatPanel"));
    setFixedWidth(kWidth);
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    // One pixel at the left for the dividing line that paintEvent draws; children would cover it
    // otherwise.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(header);
    icon->setPixmap(equipe_parts::iconPixmap(Icon::chatFilled, 20, ds.colors().primary, this));
    row->addWidget(icon);
    auto* title = new PlainLabel(QStringLiteral("Perguntar sobre a equipe"), header);
    title->setObjectName(QStringLiteral("tituloDoChat"));
    title->setFont(themeFont(15, 700));
    tint(title, ds.colors().onSurface);
    row->addWidget(title, 1);
    m_closeButton = iconButton(Icon::close, QStringLiteral("Fechar"), "fecharChat", header);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_onFechar) m_onFechar();
    });
    row->addWidget(m_closeButton);
    column->addWidget(header);

    m_conversation = new QScrollArea(this);
    m_conversation->setObjectName(QStringLiteral("conversaDaEquipe"));
    m_conversation->setWidgetResizable(true);
    m_conversation->setFrameShape(QFrame::NoFrame);
    m_conversation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_conversation->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_items = new QVBoxLayout(m_list);
    m_items->setContentsMargins(14, 8, 14, 8);
    m_items->setSpacing(8);
    m_conversation->setWidget(m_list);
    column->addWidget(m_conversation, 1);

    m_asking = new QWidget(this);
    m_asking->setObjectName(QStringLiteral("consultando"));
    auto* busy = new QHBoxLayout(m_asking);
    busy->setContentsMargins(0, 4, 0, 4);
    busy->addStretch(1);
    m_spinner = new SmallSpinner(14, ds.colors().primary, m_asking);
    busy->addWidget(m_spinner);
    auto* busyText = new PlainLabel(QStringLiteral("consultando…"), m_asking);
    busyText->setFont(themeFont(12));
    tint(busyText, ds.colors().onSurfaceVariant);
    busy->addWidget(busyText);
    busy->addStretch(1);
    m_asking->hide();
    column->addWidget(m_asking);

    auto* input = new QWidget(this);
    auto* inputRow = new QHBoxLayout(input);
    inputRow->setContentsMargins(12, 8, 8, 12);
    inputRow->setSpacing(6);
    m_input = new ComposerField(4, input);
    m_input->setObjectName(QStringLiteral("campoDaPergunta"));
    m_input->setPlaceholderText(QStringLiteral("Perguntar…  (Shift+Enter para quebrar linha)"));
    // The panel has to see Enter before the field does, as the field would take it as a line
    // break.
    m_input->installEventFilter(this);
    inputRow->addWidget(m_input, 1);
    m_sendButton = iconButton(Icon::send, QStringLiteral("Enviar"), "enviarPergunta", input, 38);
    m_sendButton->setInk(ds.colors().primary);
    connect(m_sendButton, &QAbstractButton::clicked, this, &EquipeChatPanel::enviar);
    inputRow->addWidget(m_sendButton, 0, Qt::AlignBottom);
    column->addWidget(input);

    // Focus given to the panel lands in the question field.
    setFocusProxy(m_input);
    // Bubbles and examples take their colours when they are built, so a new theme needs a rebuild.
    // The scroll to the end is left out, as no new speech has arrived.
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        buildConversation();
        update();
    });
    connect(m_chat, &EquipeChatNotifier::changed, this, &EquipeChatPanel::render);
    // The notifier may already hold speeches or a running question, so the first picture is drawn
    // from its state without waiting for a signal.
    buildConversation();
    refresh();
}

void EquipeChatPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each showing, so a reopened panel is ready for typing.
    m_input->setFocus(Qt::OtherFocusReason);
}

void EquipeChatPanel::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.fillRect(rect(), ds.colors().surface);
    p.fillRect(QRect(0, 0, 1, height()), ds.colors().outlineVariant);
}

// Return and the keypad's Enter both send. With Shift the event falls through to the field, which
// then breaks the line.
bool EquipeChatPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            // Consumed even when nothing goes: Enter never breaks the line.
            if (!key->isAutoRepeat()) enviar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EquipeChatPanel::enviar() {
    // The input empties only when the question goes.
    if (m_chat->send(m_input->text())) m_input->clear();
}

// The rebuild comes first, since aoFim has to scroll to the end of the new list and not of the old
// one.
void EquipeChatPanel::render() {
    buildConversation();
    refresh();
    aoFim();
}

// Ties the busy row, its spinner and the send button to the one flag, so they cannot disagree. The
// field stays open for typing during a request.
void EquipeChatPanel::refresh() {
    const bool enviando = m_chat->state().enviando;
    m_asking->setVisible(enviando);
    m_spinner->spinner()->setRunning(enviando);
    m_sendButton->setEnabled(!enviando);
}

void EquipeChatPanel::aoFim() {
    // Waits for one turn of the event loop, so that the rebuilt list can be laid out before its
    // end is known. With the panel as context, the call is dropped if the panel is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        if (!m_conversation->isVisible()) return;
        // Brings the list to its new size before the maximum is read; an old maximum would stop
        // short of the last bubble.
        m_list->adjustSize();
        m_conversation->verticalScrollBar()->setValue(m_conversation->verticalScrollBar()->maximum());
    });
}

void EquipeChatPanel::buildConversation() {
    // Asked before the old widgets are hidden, since hiding a focused button takes its focus away.
    const bool focusOnExample =
        std::any_of(m_examples.begin(), m_examples.end(), [](QWidget* w) { return w->hasFocus(); });
    // takeAt gives up the layout item, which is deleted here; its widget is a separate object. The
    // widget goes by deleteLater because a rebuild can start inside a handler of that same widget.
    // Spacings and the stretch have no widget.
    while (QLayoutItem* item = m_items->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The widgets are on their way to deletion, so the pointers are dropped before the new ones
    // are added.
    m_examples.clear();
    m_bubbles.clear();
    const auto ds = DornellDesignSystemX::of(this);
    if (falas().isEmpty()) {
        auto* intro = new PlainLabel(QStringLiteral("Pergunte sobre a fila do time. Por exemplo:"), m_list);
        intro->setObjectName(QStringLiteral("introDoChat"));
        intro->setWordWrap(true);
        intro->setFont(themeFont(13));
        tint(intro, ds.colors().onSurface);
        m_items->addWidget(intro);
        for (const QString& example : kExamples) {
            auto* b = new ExampleButton(example, m_list);
            // The question is captured by value, as the button outlives this loop.
            connect(b, &QAbstractButton::clicked, this, [this, example] {
                m_input->setPlainText(example);
                // Queued because sending can change the conversation, and the rebuild disposes of
                // the very button being clicked. The click finishes first, and enviar then reads
                // the text from the field.
                QMetaObject::invokeMethod(this, &EquipeChatPanel::enviar, Qt::QueuedConnection);
            });
            m_examples.append(b);
            m_items->addWidget(b);
        }
        auto* note = new PlainLabel(QStringLiteral("Ele responde; não escreve. Apontar e encerrar continuam no Chat de "
                                                   "Apontamento, com o analista dono do chamado."),
                                    m_list);
        note->setObjectName(QStringLiteral("notaDoChat"));
        note->setWordWrap(true);
        note->setFont(themeFont(11.5));
        tint(note, ds.colors().onSurfaceVariant);
        m_items->addSpacing(6);
        m_items->addWidget(note);
        // A rebuild with no speeches yet, as after a theme change, puts the focus back on the
        // examples. It lands on the first one, whichever had it before.
        if (focusOnExample && !m_examples.isEmpty()) m_examples.front()->setFocus();
    } else {
        // The examples are gone once there is a speech, so keyboard focus moves to the field.
        if (focusOnExample) m_input->setFocus();
        for (const FalaDaEquipe& fala : falas()) {
            QColor background = ds.colors().surfaceContainerHigh;
            QColor ink = ds.colors().onSurface;
            // An error overrides the person's own colour, here and in the object name below. The
            // side depends on minha alone, so a failed speech of the person's stays at the right.
            if (fala.minha) background = blend(ds.colors().primary, ds.colors().surface, 0.16);
            if (fala.erro) {
                background = ds.status().danger.ground;
                ink = ds.status().danger.ink;
            }
            auto* frame = new equipe_parts::TintedGround(background, Qt::transparent, 12, m_list);
            frame->setObjectName(QStringLiteral("bolha"));
            auto* inner = new QVBoxLayout(frame);
            inner->setContentsMargins(11, 8, 11, 8);
            auto* bolha = new PlainLabel(fala.texto, frame);
            bolha->setObjectName(fala.erro ? QStringLiteral("bolhaDeErro")
                                           : fala.minha ? QStringLiteral("bolhaMinha")
                                                        : QStringLiteral("bolhaDoAgente"));
            bolha->setWordWrap(true);
            bolha->setTextInteractionFlags(Qt::TextSelectableByMouse);
            bolha->setFont(themeFont(13));
            tint(bolha, ink);
            // Sized here: a wrapped label beside a layout's alignment would take a guessed width.
            const int innerWidth = kBubbleWidth - 22;
            const QFontMetrics fm(bolha->font());
            // Measures the wrapped text in a rectangle tall enough not to limit it. A text 40 wide
            // gives a label of 42 and a bubble of 64; a long one stops at 278 and wraps; an empty
            // one gets the minimum of 8.
            const int bubbleWidth =
                std::min(innerWidth, fm.boundingRect(QRect(0, 0, innerWidth, 1 << 20), Qt::TextWordWrap, fala.texto).width() + 2);
            bolha->setFixedWidth(std::max(bubbleWidth, 8));
            // Must follow the fixed width, since the height is worked out from it.
            bolha->setFixedHeight(bolha->heightForWidth(bolha->width()));
            inner->addWidget(bolha);
            m_bubbles.append(bolha);
            m_items->addWidget(frame, 0, fala.minha ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
    // Keeps a short conversation at the top; without it the rows would spread over the free
    // height.
    m_items->addStretch(1);
    // Children created under a list that is already visible start hidden, and a layout ignores
    // hidden widgets. Showing them now lets aoFim count their height.
    for (int i = 0; i < m_items->count(); ++i)
        if (QWidget* w = m_items->itemAt(i)->widget()) w->show();
}

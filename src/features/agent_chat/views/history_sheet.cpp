/*
 * Shows the past conversations with an assistant in a panel at the bottom of an overlay. The sheet
 * opens itself in its loading state; the owner then calls showChats, which replaces the rows, and
 * each change of content ends in place() to fit the panel's height. Choosing a chat or starting a
 * new one dismisses the sheet and then emits a signal, while a delete request leaves it open. The
 * overlay itself paints the panel's ground and handle, so the panel's geometry and the painting
 * have to stay in step.
 */
#include "features/agent_chat/views/history_sheet.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/typography.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using Glyph = ChatIcons::Glyph;

namespace {

constexpr int kPanelRadius = 28;
constexpr int kHandleArea = 22;

// The row's main control: the icon and the title, cut with an ellipsis.
class RowButton final : public ChatButton {
public:
    RowButton(const QString& title, bool selected, const ChatColors& colors, QWidget* parent)
        : ChatButton(parent), m_title(title), m_selected(selected), m_colors(colors) {
        setObjectName(QStringLiteral("historyRowOpen"));
        // The title is painted by hand and may be cut, so assistive tools get the full text from
        // here.
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ChatButton::Look look;
        look.ink = colors.text;
        look.radius = 10;
        look.height = HistoryRow::kHeight - 4;
        setLook(look);
        setCheckable(false);
    }
    // A fixed hint, whatever the title's length: long titles are cut in paintContent and do not
    // widen the list.
    QSize sizeHint() const override { return QSize(200, look().height); }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 10, 10);
        // The selection is filled first and the hover or press tint goes over it, so a selected
        // row still reacts to the mouse.
        if (m_selected) {
            QColor sel = m_colors.accent;
            sel.setAlphaF(0.14);
            p.fillPath(path, sel);
        }
        if (isHovered() || isDown()) {
            QColor hover = m_colors.text;
            hover.setAlphaF(isDown() ? 0.12 : 0.06);
            p.fillPath(path, hover);
        }
        ChatIcons::paint(p, Glyph::ChatBubble, QRectF(12, 0, 20, height()), 18,
                         m_selected ? m_colors.accent : m_colors.muted);
        const QFont font = Fonts::font(Fonts::inter, 14, m_selected ? 600 : 400);
        p.setFont(font);
        // The deep accent is too dark to read on the dark sheet.
        p.setPen(m_selected ? (m_colors.dark ? m_colors.accent : m_colors.accentDeep) : m_colors.text);
        // The text starts at 44, after the icon, and ends 8 pixels before the right edge (44 + 8 =
        // 52). It is measured in the same font it is drawn in, as the bolder selected title is cut
        // earlier.
        const QRect textRect(44, 0, width() - 52, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(m_title, Qt::ElideRight, textRect.width()));
    }

private:
    QString m_title;
    bool m_selected;
    ChatColors m_colors;
};

}  // namespace

HistoryRow::HistoryRow(const ChatSummary& chat, bool selected, const ChatColors& colors, QWidget* parent)
    : QWidget(parent), m_chat(chat), m_selected(selected),
      m_open(new RowButton(chat.title, selected, colors, this)), m_delete(new ChatButton(this)) {
    setObjectName(QStringLiteral("historyRow"));
    setFixedHeight(kHeight);
    ChatButton::Look del;
    del.icon = Glyph::Delete;
    del.ink = colors.muted;
    del.height = 36;
    del.iconSize = 18;
    m_delete->setObjectName(QStringLiteral("historyRowDelete"));
    m_delete->setLook(del);
    m_delete->setTip(QStringLiteral("Excluir conversa"));
    // The row sends its chat's id, not itself, so receivers need not keep a pointer to a row that
    // may be replaced.
    connect(m_open, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(m_chat.id); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { Q_EMIT deleteRequested(m_chat.id); });
}

void HistoryRow::resizeEvent(QResizeEvent*) {
    // The two buttons lie side by side, so a click on delete does not also open the chat. In a row
    // 400 wide, the open button covers 4 to 356 and the delete button 360 to 396, with 4 pixels
    // between and at each end.
    m_open->setGeometry(4, 2, width() - 4 - 36 - 8, kHeight - 4);
    m_delete->setGeometry(width() - 36 - 4, (kHeight - 36) / 2, 36, 36);
}

HistorySheet::HistorySheet(const QString& agentName, const ChatColors& colors, QWidget* host)
    : ModalOverlay(host, Covers::Parent), m_colors(colors), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("historySheet"));
    setAttribute(Qt::WA_StyledBackground, false);
    setScrim(QColor(0, 0, 0, 0x73));
    setClosesAtOnce();
    setCard(m_panel);

    m_panel->setObjectName(QStringLiteral("historyPanel"));
    auto* column = new QVBoxLayout(m_panel);
    // The top margin leaves room for the handle, which the overlay paints and not the panel.
    // place() adds up the same margins and spacing, so a change here has to be made there too.
    column->setContentsMargins(20, kHandleArea, 20, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new ChatButton(m_panel);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    ChatButton::Look iconLook;
    iconLook.icon = Glyph::History;
    iconLook.ink = colors.accent;
    iconLook.height = 28;
    iconLook.iconSize = 22;
    icon->setLook(iconLook);
    header->addWidget(icon);
    m_title = new PlainLabel(QStringLiteral("Conversas com ") + agentName, m_panel);
    m_title->setObjectName(QStringLiteral("historyTitle"));
    m_title->setFont(Fonts::font(Fonts::inter, 16, 600));
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, colors.text);
    m_title->setPalette(tp);
    // A long name gives way to the new-chat button instead of widening the header.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_title, 1);
    ChatButton::Look newLook;
    newLook.icon = Glyph::Add;
    newLook.ink = colors.accent;
    newLook.height = 36;
    newLook.padX = 12;
    newLook.iconSize = 18;
    m_newChat = new ChatButton(QStringLiteral("Nova conversa"), newLook, m_panel);
    m_newChat->setObjectName(QStringLiteral("newChatButton"));
    connect(m_newChat, &QAbstractButton::clicked, this, [this] {
        // The sheet closes before listeners hear of it, so whatever they show does not open
        // beneath it. The signal is emitted from the sheet after dismiss() returns, so dismiss()
        // must not destroy it on the spot.
        dismiss();
        Q_EMIT newChatRequested();
    });
    header->addWidget(m_newChat);
    column->addLayout(header);

    auto* divider = new QFrame(m_panel);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, colors.dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 24));
    divider->setPalette(dp);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(m_panel);
    scroll->setObjectName(QStringLiteral("historyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral(
        // The viewport and the list by name: a rule that reached the scroll
        // bar would draw it in the style sheet's way, not the program's.
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    m_listHost = new QWidget;
    m_listHost->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    m_spinner = new SmallSpinner(20, colors.accent, m_listHost);
    m_spinner->setObjectName(QStringLiteral("historySpinner"));
    m_list->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_empty = new PlainLabel(QStringLiteral("Nenhuma conversa ainda."), m_listHost);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Fonts::font(Fonts::inter, 14));
    QPalette ep = m_empty->palette();
    ep.setColor(QPalette::WindowText, colors.muted);
    m_empty->setPalette(ep);
    m_empty->setMinimumHeight(48);
    m_list->addWidget(m_empty);
    // Keeps the rows at the top when they do not fill the height.
    m_list->addStretch(1);
    // The list's layout is installed before this call, as QScrollArea requires; the scroll area
    // takes ownership of the list.
    scroll->setWidget(m_listHost);
    column->addWidget(scroll, 1);

    // Needs the spinner, the empty label and the list to exist, and sizes the panel before the
    // sheet opens.
    showLoading();
    open();
}

QList<HistoryRow*> HistorySheet::rows() const { return m_listHost->findChildren<HistoryRow*>(Qt::FindDirectChildrenOnly); }

void HistorySheet::clearList() {
    for (HistoryRow* row : rows()) {
        // Moves the focus to a button that stays, before the row is hidden; otherwise Qt would
        // pick the next stop itself.
        if (row->isAncestorOf(focusWidget())) m_newChat->setFocus(Qt::OtherFocusReason);
        row->hide();
        // Deletion waits for the event loop, because a row's own click signal may still be running
        // when the list is rebuilt.
        row->deleteLater();
        m_list->removeWidget(row);
    }
}

void HistorySheet::showLoading() {
    clearList();
    m_spinner->show();
    m_empty->hide();
    place();
}

void HistorySheet::showChats(const QList<ChatSummary>& chats, const QString& openChatId) {
    clearList();
    m_spinner->hide();
    m_empty->setVisible(chats.isEmpty());
    int at = 0;
    for (const ChatSummary& chat : chats) {
        // The selection is fixed when a row is made, so a change of the open chat shows after
        // another showChats call.
        auto* row = new HistoryRow(chat, chat.id == openChatId, m_colors, m_listHost);
        connect(row, &HistoryRow::chosen, this, [this](const QString& id) {
            dismiss();
            Q_EMIT chatChosen(id);
        });
        // The row stays until the owner calls showChats with the new list.
        connect(row, &HistoryRow::deleteRequested, this, &HistorySheet::deleteRequested);
        // Rows go in front of the spinner, the empty label and the stretch, in the order given:
        // the first chat gets index 0, the second 1.
        m_list->insertWidget(at++, row);
        // A child added to a visible parent stays hidden until shown, and focusStops skips hidden
        // rows.
        row->show();
    }
    place();
}

void HistorySheet::place() {
    const int width = qMin(kMaxWidth, this->width());
    // The fixed parts, as the constructor sets them: handle area 22, bottom margin 16, header 36,
    // gap 8, divider 1, gap 8, together 91. With the empty text, 48 high, and the 4 spare pixels
    // below, the panel is 143 high.
    int content = kHandleArea + 16 + 36 + 8 + 1 + 8;
    const int rowsCount = rows().size();
    if (rowsCount > 0) content += rowsCount * HistoryRow::kHeight + (rowsCount - 1) * 2;
    else content += m_empty->isVisibleTo(m_listHost) ? m_empty->minimumHeight() : 28;
    // Capped by both kMaxHeight and the overlay's height; beyond that the list scrolls.
    const int height = qMin(kMaxHeight, qMin(content + 4, this->height()));
    m_panel->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
    // The ground and the handle belong to the overlay, so moving the panel alone would not
    // reliably redraw them.
    update();
}

void HistorySheet::placeCard(const QRect&) { place(); }

void HistorySheet::paintEvent(QPaintEvent* event) {
    ModalOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(m_panel->geometry());
    QPainterPath path;
    // The shape is made 28 pixels taller than the panel and cut back to it, so the lower corners
    // fall away: the top is round and the bottom edge straight.
    path.addRoundedRect(r.adjusted(0, 0, 0, kPanelRadius), kPanelRadius, kPanelRadius);
    const QColor ground = m_colors.dark ? QColor(0xFF1E2428) : QColor(0xFFFBFAF8);
    p.fillPath(path.intersected([&] {
        QPainterPath clip;
        clip.addRect(r);
        return clip;
    }()), ground);
    // The drag handle.
    QColor handle = m_colors.muted;
    handle.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(handle);
    // Centred, 32 by 4 pixels and 10 below the top, so it ends at 14, within the 22 pixels the
    // panel keeps free.
    p.drawRoundedRect(QRectF(r.center().x() - 16, r.top() + 10, 32, 4), 2, 2);
}

QList<QWidget*> HistorySheet::focusStops() const {
    QList<QWidget*> out;
    out.append(m_newChat);
    for (HistoryRow* row : rows()) {
        // Cleared rows are hidden but remain children until they are deleted; this keeps the focus
        // from landing on one.
        if (row->isHidden()) continue;
        out.append(row->openButton());
        out.append(row->deleteButton());
    }
    return out;
}

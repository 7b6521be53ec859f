/*
 * Draws the service-desk chat and passes what the person does on to ServiceDeskChat, which holds
 * the state. buildFrame makes the header and buildBody the rest, once; after that refresh reads
 * the state anew at each change and goes down through refreshArea and refreshPortfolio to
 * placeRows. Two counters, one for the theme and one for the portfolio, tell these steps which
 * views are out of date. Heights are settled apart: refreshArea works out what the ticket area
 * wants, and fitTicketArea grants what the other parts leave at each layout pass. Without deps
 * there is only the header.
 */
#include "features/chat_atendimento/views/chat_atendimento_panel.h"

#include "core/async/detached.h"
#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/icon_mark.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/text_block.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/chat_atendimento/data/signed_in_person.h"
#include "platform/clock.h"
#include "widgets/composer_field.h"
#include "widgets/lazy_card_column.h"
#include "widgets/message_list.h"
#include "widgets/question_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using service_desk_views::themeFont;
using service_desk_views::tint;

namespace {
const QString kCloseIcon = QStringLiteral(
    "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z");
// A small window inside a larger one.
const QString kDetachIcon = QStringLiteral(
    "M19 11h-8v6h8v-6zm4 8V4.98C23 3.88 22.1 3 21 3H3c-1.1 0-2 .88-2 1.98V19c0 1.1.9 2 2 2h18c1.1 0 2-.9 "
    "2-2zm-2 .02H3V4.97h18v14.05z");
const QString kHeadsetIcon = QStringLiteral(
    "M12 1c-4.97 0-9 4.03-9 9v7c0 1.66 1.34 3 3 3h3v-8H5v-2c0-3.87 3.13-7 7-7s7 3.13 7 7v2h-4v8h4v1h-7v2h6c1.66 0 "
    "3-1.34 3-3V10c0-4.97-4.03-9-9-9z");
const QString kMinusIcon = QStringLiteral("M19 13H5v-2h14v2z");
const QString kOpenInNewIcon = QStringLiteral(
    "M19 19H5V5h7V3H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2v-7h-2v7zM14 3v2h3.59l-9.83 9.83 1.41 "
    "1.41L19 6.41V10h2V3h-7z");
const QString kExpandLess = QStringLiteral("M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14z");
const QString kManageSearch = QStringLiteral(
    "M7 9H2V7h5v2zm0 3H2v2h5v-2zm13.59 7l-3.83-3.83c-.8.52-1.74.83-2.76.83-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 "
    "5c0 1.02-.31 1.96-.83 2.75L21 17.59 19.59 19zM17 11c0-1.65-1.35-3-3-3s-3 1.35-3 3 1.35 3 3 3 3-1.35 3-3zM2 "
    "19h10v-2H2v2z");
const QString kPasteIcon = QStringLiteral(
    "M19 2h-4.18C14.4.84 13.3 0 12 0c-1.3 0-2.4.84-2.82 2H5c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h14c1.1 0 2-.9 "
    "2-2V4c0-1.1-.9-2-2-2zm-7 0c.55 0 1 .45 1 1s-.45 1-1 1-1-.45-1-1 .45-1 1-1zm7 18H5V4h2v3h10V4h2v16z");
const QString kSendIcon = QStringLiteral("M2.01 21L23 12 2.01 3 2 10l15 2-15 2z");
const QString kSearchIcon = ChatIcons::svgPath(ChatIcons::Glyph::Search);
const QString kSep = QStringLiteral("  ·  ");
const QString kHelp = QStringLiteral(
    "Diga o que você fez no atendimento e eu preparo o registro para você confirmar antes de gravar.\n\n"
    "Ex.: \"apontar 50 min no #212145\".\n"
    "Sempre cite o número do chamado — é o que garante que a ação vai para o lugar certo.");

RoundIconButton* headerButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* b = new RoundIconButton(icon, 30, 18, parent);
    b->setTip(tip);
    return b;
}

// The part of the panel that paints a band of colour behind its children.
class Band final : public QWidget {
public:
    // The colour is a function called at each paint, not a stored value, so after a theme change a
    // repaint is enough and no one has to hand the band its new colour.
    explicit Band(std::function<QColor()> color, QWidget* parent = nullptr) : QWidget(parent), m_color(std::move(color)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_color());
    }

private:
    std::function<QColor()> m_color;
};

// The classification's progress: 3 high, rounded, filled to its fraction.
class ProgressLine final : public QWidget {
public:
    explicit ProgressLine(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }
    void setFraction(double fraction) {
        // The property check lets the very first call through even when its fraction equals the
        // initial 0; otherwise the property would stay unset until the progress first moved.
        if (fraction == m_fraction && property("fraction").isValid()) return;
        m_fraction = fraction;
        setProperty("fraction", fraction);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        const qreal r = qMin<qreal>(8, track.height() / 2);
        p.setBrush(ds.colors().surfaceContainerHighest);
        p.drawRoundedRect(track, r, r);
        if (m_fraction <= 0) return;
        p.setBrush(ds.sem().info);
        p.drawRoundedRect(QRectF(0, 0, track.width() * m_fraction, track.height()), r, r);
    }

private:
    double m_fraction = 0;
};

// The ticket area asks for all it holds, up to the maximum the panel gives
// it, and can be made as short as the panel needs: past that it scrolls.
class TicketAreaScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Asks for the maximum whatever the content is. The maximum height set by fitTicketArea then
    // cuts this down to the wanted height, so the area's real size is decided there and not by
    // QScrollArea's own hint.
    QSize sizeHint() const override {
        return {QScrollArea::sizeHint().width(), ChatAtendimentoPanel::kAreaMaxHeight};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// The conversation takes what the panel leaves it; its least height is
// the panel's to set (its pages' own would push the parts below it down
// over the panel's edge).
class ConversationStack final : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    // With height-for-width denied and both hints at 0, the minimum height that fitTicketArea sets
    // is the one floor the column sees for the conversation.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return {QStackedWidget::sizeHint().width(), 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// The panel's column, which lets the panel fit the ticket area to the
// height each time it lays the parts out.
class PanelColumn final : public QVBoxLayout {
public:
    PanelColumn(QWidget* parent, std::function<void(const QRect&)> beforeLaying)
        : QVBoxLayout(parent), m_beforeLaying(std::move(beforeLaying)) {}
    void setGeometry(const QRect& rect) override {
        // Must run before the base class divides the rectangle: it sets the height limits of the
        // ticket area and the conversation, and a later call would leave this pass working with
        // the limits of the previous one.
        m_beforeLaying(rect);
        QVBoxLayout::setGeometry(rect);
    }

private:
    std::function<void(const QRect&)> m_beforeLaying;
};

// Rows give the height the rows not made yet are estimated by; the open
// ticket's card is taller.
class TicketColumn final : public LazyCardColumn {
public:
    using LazyCardColumn::LazyCardColumn;

protected:
    bool isTypical(QWidget* card) const override { return qobject_cast<TicketRow*>(card) != nullptr; }
};

// A spinner in the theme's info colour, made again for another theme.
void renewSpinner(SmallSpinner*& spinner, int side, QWidget* owner) {
    // The colour is fixed when a spinner is made, so a new theme needs a new spinner in the same
    // place. The pointer comes in by reference so that the member names the new one before
    // anything uses it again; the old one is deleted here.
    auto* fresh = new SmallSpinner(side, DornellDesignSystemX::of(owner).sem().info, spinner->parentWidget());
    // isHidden reads the spinner's own flag. isVisible would be false for each spinner inside a
    // closed area, and a running one would come back hidden when the area opens.
    fresh->setVisible(!spinner->isHidden());
    // replaceWidget hands back the layout item of the old widget, which the caller must delete;
    // the widget itself is deleted on the next line. The search is recursive because some spinners
    // stand in a row nested in their parent's layout.
    if (QLayout* layout = spinner->parentWidget()->layout()) delete layout->replaceWidget(spinner, fresh, Qt::FindChildrenRecursively);
    delete spinner;
    spinner = fresh;
}

// One bubble of the conversation: the user's on the right, the agent's on the left.
class Bubble final : public QWidget {
public:
    // The text's line height, a multiple of its size.
    static constexpr double kLineHeight = 1.45;

    Bubble(const ServiceDeskChat::Message& m, QWidget* parent) : QWidget(parent), m_meu(m.meu) {
        const auto ds = DornellDesignSystemX::of(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        m_text = new LazyPlainText(m.texto, this);
        m_text->setObjectName(QStringLiteral("bubbleText"));
        m_text->setFont(themeFont(12.5));
        // The label takes a height in pixels: 12.5 times 1.45 is 18.125 per line.
        m_text->setLineHeight(12.5 * kLineHeight);
        m_text->setKeyboardSelectable(12);
        m_text->setAccessibleName(m.texto);
        m_text->setContentsMargins(12, 8, 12, 8);
        // As wide as its longest line, up to 330.
        m_text->setMaximumWidth(330);
        // The minimum keeps the stretch beside the label from squeezing it. A text whose hint is
        // 120 wide stays at 120, while one of 800 gets 330 as both minimum and maximum and has to
        // wrap.
        m_text->setMinimumWidth(std::min(330, m_text->sizeHint().width()));
        tint();
        if (m_meu) row->addStretch(1);
        row->addWidget(m_text);
        if (!m_meu) row->addStretch(1);
    }
    QString text() const { return m_text->text(); }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) tint();
    }
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_meu ? ds.sem().infoContainer : ds.colors().surfaceContainerHighest);
        // Painted from the label's geometry, not from this widget's rectangle: the bubble widget
        // also holds the stretch that pushes the text to its side, and that part must stay empty.
        p.drawRoundedRect(QRectF(m_text->geometry()), 12, 12);
    }

private:
    // The text's colour is its own; the theme's change reaches it here.
    void tint() {
        const auto ds = DornellDesignSystemX::of(this);
        m_text->setTextColor(m_meu ? ds.sem().onInfoContainer : ds.colors().onSurface);
    }

    bool m_meu;
    LazyPlainText* m_text;
};

// Views go after the current event: a row or card may be the one whose
// press is being handled.
void discard(QWidget* w) {
    // Unparenting takes the view out of its old parent's layout and child searches at once, while
    // the object lives until control returns to the event loop. Whoever calls this must also drop
    // its own pointer or map entry, since the view is gone soon after.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}
}  // namespace

// The docked form: the callbacks for the hub, for ending and for dragging the header stay empty,
// and buildFrame reads their absence as no such button, no drag and the docked title.
ChatAtendimentoPanel::ChatAtendimentoPanel(std::function<void()> onFechar, int largura, std::function<void()> onSoltar,
                                           std::optional<ServiceDeskChatDeps> deps, QWidget* parent)
    : ChatAtendimentoPanel(Params{std::move(onFechar), largura, {}, {}, std::move(onSoltar), {}, {}, {}, {}},
                           std::move(deps), parent) {}

ChatAtendimentoPanel::ChatAtendimentoPanel(Params params, std::optional<ServiceDeskChatDeps> deps, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("chatAtendimentoPanel"));
    setFixedWidth(m_params.largura);
    setFocusPolicy(Qt::StrongFocus);
    // Goes first because it creates the column layout that buildBody and the stretch below fetch
    // through layout().
    buildFrame();
    if (m_deps) buildBody();
    else static_cast<QVBoxLayout*>(layout())->addStretch(1);

    // Esc closes wherever the focus is inside the panel.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    // onFechar is called without a test here, by the close button and by keyPressEvent, so it must
    // be given; the other callbacks are optional and are tested before use or before their button
    // is made.
    connect(esc, &QShortcut::activated, this, [this] { m_params.onFechar(); });
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        // Raised before refresh, which compares it with the versions the spinners and cards were
        // made for. With the ticket area closed, its own version stays behind, and its cards and
        // spinners are renewed at the next refreshArea.
        ++m_themeVersion;
        update();
        if (m_chat) refresh();
    });
}

// The rows' column asks this panel for rows: it goes before the members do.
ChatAtendimentoPanel::~ChatAtendimentoPanel() { delete m_rowsColumn; }

void ChatAtendimentoPanel::buildFrame() {
    const auto ds = DornellDesignSystemX::of(this);
    // The callback also runs while only the header exists; fitTicketArea returns at once as long
    // as there is no ticket area.
    auto* column = new PanelColumn(this, [this](const QRect& rect) { fitTicketArea(rect); });
    // The one pixel at the left is room for the border line that paintEvent draws in the docked
    // form. With onAbrirHub set there is no line, and so no margin.
    column->setContentsMargins(m_params.onAbrirHub ? 0 : 1, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("atendimentoHeader"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(ds.space().md, ds.space().sm, ds.space().sm, ds.space().sm);
    row->setSpacing(2);
    auto* icon = new RoundIconButton(kHeadsetIcon, 30, 18, m_header);
    // Serves as a mark and not as an action: disabled and without focus, so neither a click nor
    // Tab gets anything from it.
    icon->setEnabled(false);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setInk(ds.sem().info);
    row->addWidget(icon);

    m_titleBlock = new QWidget(m_header);
    auto* titles = new QVBoxLayout(m_titleBlock);
    titles->setContentsMargins(4, 0, 4, 0);
    titles->setSpacing(0);
    m_title = new PlainLabel(m_params.onAbrirHub ? kBallTitle : kTitle, m_titleBlock);
    m_title->setFont(themeFont(14, 700));
    m_subtitle = new PlainLabel(m_titleBlock);
    m_subtitle->setFont(themeFont(11));
    m_subtitle->hide();
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addWidget(m_titleBlock, 1);
    // The start callback decides for the whole drag: without it the event filter is not installed,
    // and the update, end and cancel callbacks are not reached either.
    if (m_params.onCabecalhoPanStart) {
        m_titleBlock->setCursor(Qt::SizeAllCursor);
        m_titleBlock->installEventFilter(this);
    }

    if (m_deps) {
        m_areaToggle = headerButton(kManageSearch, kAreaClosedTip, m_header);
        m_areaToggle->setObjectName(QStringLiteral("areaToggle"));
        // m_chat does not exist yet at this point. The handler reads it at the click, by when
        // buildBody, which depends on the same m_deps, has made it.
        connect(m_areaToggle, &QAbstractButton::clicked, this,
                [this] { m_chat->setAreaAberta(!m_chat->state().areaAberta); });
        row->addWidget(m_areaToggle);
    }
    if (m_params.onSoltar) {
        m_detach = headerButton(kDetachIcon, kDetachTip, m_header);
        connect(m_detach, &QAbstractButton::clicked, this, [this] { m_params.onSoltar(); });
        row->addWidget(m_detach);
    }
    if (m_params.onAbrirHub) {
        m_openHub = headerButton(kOpenInNewIcon, kOpenHubTip, m_header);
        connect(m_openHub, &QAbstractButton::clicked, this, [this] { m_params.onAbrirHub(); });
        row->addWidget(m_openHub);
    }
    m_close = headerButton(kMinusIcon, m_params.onAbrirHub ? kCollapseTip : kCloseTip, m_header);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_params.onFechar(); });
    row->addWidget(m_close);
    if (m_params.onEncerrar) {
        m_end = headerButton(kCloseIcon, kEndTip, m_header);
        connect(m_end, &QAbstractButton::clicked, this, [this] { m_params.onEncerrar(); });
        row->addWidget(m_end);
    }
    column->addWidget(m_header);
}

void ChatAtendimentoPanel::buildBody() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    const auto ds = DornellDesignSystemX::of(this);
    // Before the chat's own connections, whose change signal redraws: the
    // redraw then knows the portfolio may hold another list.
    const auto portfolioMoved = [this] { ++m_carteiraVersion; };
    connect(&m_deps->carteira, &CachedFetchSignals::changed, this, portfolioMoved);
    connect(&m_deps->carteira, &CachedFetchSignals::settled, this, portfolioMoved);
    connect(&m_deps->person, &SignedInPerson::changed, this, [this] {
        ++m_carteiraVersion;
        m_personChanged = true;
    });
    // Qt runs the slots of a signal in the order they were connected. Moving this above the
    // connections would let the chat's own handlers cause a redraw while m_carteiraVersion still
    // has its old value, and placeRows would then skip the new list.
    m_chat = new ServiceDeskChat(*m_deps, this);

    // Not-enabled banner.
    m_banner = new Band([this] { return DornellDesignSystemX::of(this).status().warning.ground; }, this);
    m_banner->setObjectName(QStringLiteral("notEnabledBanner"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 8, 16, 8);
    bannerRow->setSpacing(8);
    m_bannerIcon = new IconMark(ChatIcons::svgPath(ChatIcons::Glyph::Info), 14,
                                [this] { return DornellDesignSystemX::of(this).status().warning.ink; }, m_banner);
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    m_bannerText = new TextBlock(themeFont(11), 11 * 1.4, m_banner);
    m_bannerText->setObjectName(QStringLiteral("bannerText"));
    bannerRow->addWidget(m_bannerText, 1);
    m_banner->hide();
    column->addWidget(m_banner);

    m_bar = new CronometroBar(m_deps->cronometro, m_deps->clock, this);
    m_bar->setVisible(m_deps->cronometro.state().has_value());
    connect(m_bar, &CronometroBar::parar, this, [this] { m_chat->pararCronometro(); });
    column->addWidget(m_bar);

    // Ticket area.
    m_area = new TicketAreaScroll(this);
    m_area->setObjectName(QStringLiteral("ticketArea"));
    // The content takes the viewport's width and has its own height, so long notes wrap and the
    // area scrolls up and down only.
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_areaContent = new Band([this] { return DornellDesignSystemX::of(this).colors().surfaceContainerLow; });
    m_areaColumn = new QVBoxLayout(m_areaContent);
    m_areaColumn->setContentsMargins(0, 10, 0, 10);
    m_areaColumn->setSpacing(8);
    auto* lookup = new QHBoxLayout;
    lookup->setContentsMargins(16, 0, 12, 0);
    m_numberField = new QLineEdit(m_areaContent);
    m_numberField->setObjectName(QStringLiteral("numeroChamado"));
    m_numberField->setPlaceholderText(kNumberHint);
    // This steers on-screen keyboards and does not stop letters typed on a real one, so
    // buscarNumero receives the text as it was entered.
    m_numberField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_numberField->setFont(themeFont(12));
    m_numberField->setMaxLength(32);
    m_numberField->setAccessibleName(kNumberHint);
    // Starts without a picture; refreshArea draws the icon in the theme's colour together with the
    // field's style.
    m_hashAction = m_numberField->addAction(QIcon(), QLineEdit::LeadingPosition);
    FocusRing::attach(m_numberField, 8);
    connect(m_numberField, &QLineEdit::returnPressed, this, [this] { m_chat->buscarNumero(m_numberField->text()); });
    lookup->addWidget(m_numberField, 1);
    m_search = new RoundIconButton(kSearchIcon, 30, 17, m_areaContent);
    m_search->setTip(QStringLiteral("Buscar chamado"));
    connect(m_search, &QAbstractButton::clicked, this, [this] { m_chat->buscarNumero(m_numberField->text()); });
    lookup->addWidget(m_search);
    m_searchSpinner = new SmallSpinner(15, ds.sem().info, m_areaContent);
    m_searchSpinner->hide();
    lookup->addWidget(m_searchSpinner);
    m_areaColumn->addLayout(lookup);
    m_erroBusca = new PlainLabel(m_areaContent);
    m_erroBusca->setFont(themeFont(11));
    m_erroBusca->setContentsMargins(16, 0, 16, 0);
    m_erroBusca->setWordWrap(true);
    m_erroBusca->hide();
    m_areaColumn->addWidget(m_erroBusca);
    m_achadoSlot = new QWidget(m_areaContent);
    new QVBoxLayout(m_achadoSlot);
    m_achadoSlot->layout()->setContentsMargins(16, 0, 16, 4);
    m_areaColumn->addWidget(m_achadoSlot);
    auto* divider = new Band([this] { return DornellDesignSystemX::of(this).colors().outlineVariant; }, m_areaContent);
    divider->setFixedHeight(1);
    m_areaColumn->addWidget(divider);
    // The portfolio: its notes are made once and shown by state; its rows
    // stand on a column that makes only those near the area's view.
    m_portfolio = new QWidget(m_areaContent);
    auto* portfolioColumn = new QVBoxLayout(m_portfolio);
    portfolioColumn->setContentsMargins(0, 0, 0, 0);
    portfolioColumn->setSpacing(0);
    // Makes a note that starts hidden and is shown by refreshPortfolio. The areaNote property is
    // what areaText searches for, so a note added without it is missing from that text.
    const auto note = [this, portfolioColumn](const QString& text, double px) {
        auto* l = new PlainLabel(text, m_portfolio);
        l->setFont(themeFont(px));
        l->setWordWrap(true);
        l->setContentsMargins(16, 6, 16, 6);
        l->setProperty("areaNote", true);
        l->hide();
        portfolioColumn->addWidget(l);
        return l;
    };
    m_portfolioSpinner = new SmallSpinner(18, ds.sem().info, m_portfolio);
    m_portfolioSpinner->hide();
    portfolioColumn->addWidget(m_portfolioSpinner, 0, Qt::AlignHCenter);
    m_listFailure = note(kListFailure, 12);
    m_listFailure->setObjectName(QStringLiteral("falhaCarteira"));

    // The back end is still classifying: a spinner, "i de N" and a thin bar.
    m_progress = new QWidget(m_portfolio);
    m_progress->setObjectName(QStringLiteral("filaProgresso"));
    auto* progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(16, 8, 16, 4);
    progressColumn->setSpacing(6);
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    m_progressSpinner = new SmallSpinner(11, ds.sem().info, m_progress);
    progressRow->addWidget(m_progressSpinner, 0, Qt::AlignVCenter);
    m_progressText = new PlainLabel(m_progress);
    m_progressText->setProperty("areaNote", true);
    m_progressText->setFont(themeFont(10.5, 600));
    progressRow->addWidget(m_progressText, 1);
    progressColumn->addLayout(progressRow);
    m_progressBar = new ProgressLine(m_progress);
    m_progressBar->setObjectName(QStringLiteral("filaBarra"));
    progressColumn->addWidget(m_progressBar);
    m_progress->hide();
    portfolioColumn->addWidget(m_progress);

    m_rowsColumn = new TicketColumn([this](qsizetype index) { return entryAt(index); }, m_portfolio);
    m_rowsColumn->setObjectName(QStringLiteral("chamadosDaCarteira"));
    // The column itself is no stop for Tab; the focus goes to its rows. Below, neither its
    // viewport nor its inner widget fills its ground, so the area's band of colour shows through.
    m_rowsColumn->setFocusPolicy(Qt::NoFocus);
    m_rowsColumn->viewport()->setAutoFillBackground(false);
    m_rowsColumn->column()->setAutoFillBackground(false);
    m_rowsColumn->setPrepareAhead(1);
    // Tab enters the rows after the search button for as long as there is no found card;
    // refreshArea ties the chain again whenever that card comes or goes.
    m_rowsColumn->chainFocusFrom(m_search);
    m_rowsColumn->hide();
    portfolioColumn->addWidget(m_rowsColumn);
    m_empty = note(kEmpty, 12);

    m_notice = new QWidget(m_portfolio);
    m_notice->setObjectName(QStringLiteral("avisoCarteira"));
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(16, 8, 16, 6);
    noticeRow->setSpacing(6);
    noticeRow->addWidget(new IconMark(ChatIcons::svgPath(ChatIcons::Glyph::Info), 13,
                                     [this] { return withAlpha(DornellDesignSystemX::of(this).colors().onSurface, 0.45); },
                                     m_notice),
                        0, Qt::AlignTop);
    m_noticeText = new TextBlock(themeFont(10), 10 * 1.35, m_notice);
    m_noticeText->setProperty("areaNote", true);
    noticeRow->addWidget(m_noticeText, 1);
    m_notice->hide();
    portfolioColumn->addWidget(m_notice);
    m_areaColumn->addWidget(m_portfolio);
    m_areaColumn->addStretch(1);
    // The scroll area becomes the owner of the content, which was made without a parent. The rows'
    // column is then tied to this outer scrolling, so that the lookup, the notes and the rows move
    // as one page.
    m_area->setWidget(m_areaContent);
    m_rowsColumn->scrollWith(m_area);
    m_area->hide();
    column->addWidget(m_area);
    m_areaBorder = new Band([this] { return DornellDesignSystemX::of(this).colors().outlineVariant; }, this);
    m_areaBorder->setFixedHeight(1);
    m_areaBorder->hide();
    column->addWidget(m_areaBorder);

    m_erro = new PlainLabel(this);
    m_erro->setObjectName(QStringLiteral("errorBanner"));
    m_erro->setWordWrap(true);
    m_erro->setFont(themeFont(11.5));
    m_erro->setContentsMargins(16, 8, 16, 8);
    // Makes the label fill itself with its palette's Window colour, which refresh sets to the
    // theme's error colour before showing it.
    m_erro->setAutoFillBackground(true);
    m_erro->hide();
    column->addWidget(m_erro);

    m_conversa = new ConversationStack(this);
    auto* helpPage = new QWidget;
    auto* helpColumn = new QVBoxLayout(helpPage);
    helpColumn->setContentsMargins(28, 0, 28, 0);
    m_help = new TextBlock(themeFont(12.5), 12.5 * 1.6, helpPage);
    m_help->setObjectName(QStringLiteral("emptyHelp"));
    m_help->setAlignment(Qt::AlignHCenter);
    m_checkingSpinner = new SmallSpinner(18, ds.sem().info, helpPage);
    m_checkingSpinner->hide();
    helpColumn->addStretch(1);
    helpColumn->addWidget(m_help);
    helpColumn->addWidget(m_checkingSpinner, 0, Qt::AlignHCenter);
    helpColumn->addStretch(1);
    m_conversa->addWidget(helpPage);
    m_list = new MessageList([this](quint64 key, QWidget* parent) { return buildBubble(key, parent); },
                             [](quint64, int) { return 48; });
    m_conversa->addWidget(m_list);
    column->addWidget(m_conversa, 1);

    m_thumbs = new QWidget(this);
    m_thumbs->setObjectName(QStringLiteral("thumbnails"));
    auto* thumbsRow = new QHBoxLayout(m_thumbs);
    thumbsRow->setContentsMargins(16, 4, 16, 0);
    thumbsRow->setSpacing(6);
    m_printsNote = new PlainLabel(m_thumbs);
    m_printsNote->setFont(themeFont(10.5));
    m_thumbs->hide();
    column->addWidget(m_thumbs);

    auto* inputBand = new QWidget(this);
    m_inputBand = inputBand;
    auto* inputRow = new QHBoxLayout(inputBand);
    inputRow->setContentsMargins(12, 8, 8, 12);
    inputRow->setSpacing(4);
    m_input = new ComposerField(4, inputBand);
    m_input->setObjectName(QStringLiteral("atendimentoInput"));
    m_input->setPlaceholderText(kInputHint);
    m_input->setFont(themeFont(12.5));
    m_input->setTextMargin(6);
    // Filled, rounded, no border line; the ring shows the keyboard's focus.
    FocusRing::attach(m_input, 8);
    m_input->setMimeHandler([this](const QMimeData* mime) { return pasteMime(mime); });
    connect(m_input, &ComposerField::enterPressed, this, [this] { m_chat->enviar(); });
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        // setEntrada gets what the person typed or pasted. Text written by the inputRewritten
        // handler came from the state and must not be sent back to it as if it were typed.
        if (!m_writingInput) m_chat->setEntrada(m_input->toPlainText());
    });
    inputRow->addWidget(m_input, 1);
    m_paste = new RoundIconButton(kPasteIcon, 32, 17, inputBand);
    m_paste->setTip(kPasteTip);
    connect(m_paste, &QAbstractButton::clicked, this, [this] { colar(); });
    inputRow->addWidget(m_paste, 0, Qt::AlignBottom);
    m_send = new RoundIconButton(kSendIcon, 32, 18, inputBand);
    m_send->setTip(kSendTip);
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_chat->enviar(); });
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    m_sending = new SmallSpinner(16, ds.sem().info, inputBand);
    m_sending->hide();
    inputRow->addWidget(m_sending, 0, Qt::AlignBottom);
    column->addWidget(inputBand);

    m_snack = new SnackBar(this);
    m_snack->keepAbove(inputBand);

    connect(m_chat, &ServiceDeskChat::changed, this, &ChatAtendimentoPanel::refresh);
    connect(m_chat, &ServiceDeskChat::cronometroChanged, this, &ChatAtendimentoPanel::refreshStopwatch);
    connect(m_chat, &ServiceDeskChat::snack, this, [this](const QString& text) {
        SnackOptions options;
        options.durationMs = 5000;
        m_snack->show(text, SnackLook::Neutral, options);
    });
    connect(m_chat, &ServiceDeskChat::inputRewritten, this, [this] {
        // setPlainText emits textChanged before it returns, so the flag has to be up around the
        // call and down again right after, or the next keystroke would not reach the chat.
        m_writingInput = true;
        m_input->setPlainText(m_chat->state().entrada);
        m_input->moveCursor(QTextCursor::End);
        m_writingInput = false;
    });
    connect(m_chat, &ServiceDeskChat::rolarAoFim, this, [this] {
        // Put off to a later turn of the event loop, since the new bubble has no place yet when
        // the signal comes. The list is the timer's context and is also held by a QPointer, so a
        // list deleted meanwhile is not touched; one that is not on screen is not scrolled.
        QTimer::singleShot(0, m_list, [list = QPointer<MessageList>(m_list)] {
            if (list && list->isVisible()) list->scrollToEnd(false);
        });
    });

    // The tick moves the stopwatch bar only.
    m_relogio = new QTimer(this);
    m_relogio->setInterval(kTickMs);
    // The timer runs as long as the panel lives, and a tick without a running stopwatch does
    // nothing. Showing and hiding the bar is left to refreshStopwatch.
    connect(m_relogio, &QTimer::timeout, this, [this] {
        if (m_deps->cronometro.state()) m_bar->refresh();
    });
    m_relogio->start();
    // The parts were made hidden or without text; this first pass brings them in line with the
    // state the chat already has, without waiting for a signal.
    refresh();
}

// Keys are places in the conversation counted from 1, as refresh hands them out, so key 3 is
// mensagens[2]. A key outside the conversation gets an empty widget and not null, which leaves the
// list something to place.
QWidget* ChatAtendimentoPanel::buildBubble(quint64 key, QWidget* parent) {
    const auto& mensagens = m_chat->state().mensagens;
    const qsizetype i = qsizetype(key) - 1;
    if (i < 0 || i >= mensagens.size()) return new QWidget(parent);
    return new Bubble(mensagens[i], parent);
}

void ChatAtendimentoPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs each time the panel comes up and not just the first, so one that was hidden for a while
    // reads the stopwatch again.
    if (m_chat) m_chat->shown();
}

// Turns presses on the title block into a drag. Press, move and release are consumed here; losing
// the mouse grab reports a cancel and goes on to normal handling. Positions are global because
// local ones would shift along with a window that moves under the pointer.
bool ChatAtendimentoPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_titleBlock) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (m_params.onCabecalhoPanStart)
                m_params.onCabecalhoPanStart(static_cast<QMouseEvent*>(event)->globalPosition());
            return true;
        case QEvent::MouseMove:
            if (m_params.onCabecalhoPanUpdate)
                m_params.onCabecalhoPanUpdate(static_cast<QMouseEvent*>(event)->globalPosition());
            return true;
        case QEvent::MouseButtonRelease:
            if (m_params.onCabecalhoPanEnd) m_params.onCabecalhoPanEnd(static_cast<QMouseEvent*>(event)->globalPosition());
            return true;
        case QEvent::UngrabMouse:
            if (m_params.onCabecalhoPanCancel) m_params.onCabecalhoPanCancel();
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

QString ChatAtendimentoPanel::title() const { return m_title->text(); }
// These readers answer for the panel's own parts even when the panel is not on screen:
// isVisibleTo(this) and isHidden do not look at what lies above it. The banner and the sending
// spinner are tested for null because a panel without deps never makes them.
QString ChatAtendimentoPanel::subtitle() const { return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString(); }
QString ChatAtendimentoPanel::bannerText() const { return m_banner && !m_banner->isHidden() ? m_bannerText->text() : QString(); }
bool ChatAtendimentoPanel::sendingShown() const { return m_sending && !m_sending->isHidden(); }

// Gives the rows the column has placed, not one for each ticket: a long portfolio yields those
// near the view. The open ticket is left out, as its holder is not a TicketRow.
QList<TicketRow*> ChatAtendimentoPanel::rows() const {
    QList<TicketRow*> out;
    if (!m_rowsColumn || m_rowsColumn->isHidden()) return out;
    for (QWidget* card : m_rowsColumn->placedCards())
        if (auto* row = qobject_cast<TicketRow*>(card)) out << row;
    return out;
}

QString ChatAtendimentoPanel::areaText() const {
    QStringList out;
    if (!m_portfolio) return {};
    for (const QWidget* w : m_portfolio->findChildren<QWidget*>()) {
        // Visibility is judged against the portfolio and not the screen, so the notes can be read
        // while the area is closed. Both kinds of text widget carry the property and need their
        // own cast.
        if (!w->property("areaNote").toBool() || !w->isVisibleTo(m_portfolio)) continue;
        if (const auto* l = qobject_cast<const PlainLabel*>(w)) out << l->text();
        else if (const auto* b = qobject_cast<const TextBlock*>(w)) out << b->text();
    }
    return out.join(QLatin1Char('\n'));
}

QStringList ChatAtendimentoPanel::bubbleTexts() const {
    QStringList out;
    if (!m_chat) return out;
    // Read from the state and not from the widgets, so the answer does not depend on which bubbles
    // the list has made.
    for (const auto& m : m_chat->state().mensagens) out << m.texto;
    return out;
}

QList<QWidget*> ChatAtendimentoPanel::thumbnails() const {
    QList<QWidget*> out;
    if (!m_thumbs) return out;
    for (PrintThumb* t : m_thumbs->findChildren<PrintThumb*>()) out << t;
    return out;
}

// ---------------------------------------------------------------------------

void ChatAtendimentoPanel::refresh() {
    // Needs m_chat, which the theme handler tests before calling. Each run sets all texts and
    // visibility from the state again; the costly parts, such as style sheets, thumbnails, cards
    // and rows, compare first and are left alone when nothing about them changed.
    const auto ds = DornellDesignSystemX::of(this);
    const auto& s = m_chat->state();
    const QColor ink = ds.colors().onSurface;

    // Header's subtitle: the agent's name and the open count.
    QStringList sub;
    const auto& enabledState = m_chat->enabled();
    if (enabledState.value && !enabledState.value->nome.isEmpty()) sub << enabledState.value->nome;
    const auto& carteira = m_chat->carteira();
    // With 12 open tickets and 3 still to classify this reads "12 em aberto…"; the dots go once
    // faltam is 0. The count comes from the value alone, whereas refreshPortfolio shows no list
    // when there is an error.
    if (carteira.value)
        sub << QString::number(carteira.value->total) + QStringLiteral(" em aberto") +
                   (carteira.value->faltam >= 1 ? QStringLiteral("…") : QString());
    m_subtitle->setText(sub.join(kSep));
    m_subtitle->setVisible(!sub.isEmpty());
    tint(m_title, ink);
    tint(m_subtitle, withAlpha(ink, 0.55));

    // Not-enabled banner: only once the check answered no.
    const bool notEnabled = enabledState.value && !enabledState.value->ok && !enabledState.loading;
    if (notEnabled) {
        QString text = enabledState.value->motivo + kBannerTail;
        if (const QString email = m_chat->email(); !email.isEmpty()) text += QStringLiteral("\nVerificado com: ") + email;
        m_bannerText->setText(text, ds.status().warning.ink);
        m_bannerIcon->update();
    }
    m_banner->setVisible(notEnabled);

    // Without a person nothing can go out: no ticket area, no input.
    const bool signedIn = m_chat->signedIn();
    m_areaToggle->setVisible(signedIn);
    m_areaToggle->setSvgPath(s.areaAberta ? kExpandLess : kManageSearch);
    m_areaToggle->setTip(s.areaAberta ? kAreaOpenTip : kAreaClosedTip);
    m_area->setVisible(s.areaAberta);
    m_areaBorder->setVisible(s.areaAberta);
    // Another person: the closed area's rows and found card go too.
    if (s.areaAberta || m_personChanged) refreshArea();
    // Lowered after the pass above, so a change of person costs one extra refreshArea on a closed
    // area and later refreshes skip it again.
    m_personChanged = false;

    if (s.erro) {
        m_erro->setText(*s.erro);
        QPalette pal = m_erro->palette();
        pal.setColor(QPalette::Window, ds.colors().errorContainer);
        pal.setColor(QPalette::WindowText, ds.colors().onErrorContainer);
        m_erro->setPalette(pal);
    }
    m_erro->setVisible(s.erro.has_value());

    const bool checking = m_chat->checkingPerson();
    // Three cases share this block: the help for somebody signed in, nothing while a session is
    // still being checked (the spinner stands in its place), and otherwise the note about signing
    // in.
    m_help->setText(signedIn ? kHelp : checking ? QString() : kSignInElsewhere, withAlpha(ink, 0.55));
    m_help->setVisible(!checking);
    // This spinner keeps a theme version of its own because it stands outside the ticket area,
    // whose version moves on only when refreshArea runs.
    if (m_checkingTheme != m_themeVersion) {
        renewSpinner(m_checkingSpinner, 18, this);
        m_checkingTheme = m_themeVersion;
    }
    m_checkingSpinner->setVisible(checking);
    m_inputBand->setVisible(signedIn);
    m_conversa->setCurrentWidget(s.mensagens.isEmpty() ? m_help->parentWidget() : static_cast<QWidget*>(m_list));
    // Keys run from 1 to the number of messages, so a fourth message adds key 4 and leaves 1, 2
    // and 3 as they were. A refresh with the same count sends no keys, and the bubbles stay
    // untouched.
    if (m_list->keys().size() != s.mensagens.size()) {
        QList<MessageList::Key> keys;
        for (qsizetype i = 0; i < s.mensagens.size(); ++i) keys << MessageList::Key(i + 1);
        m_list->setKeys(keys);
    }

    const QString inputStyle = QStringLiteral("QPlainTextEdit#atendimentoInput { background: %1; color: %2; border: none; "
                                              "border-radius: 8px; }")
                                   .arg(css(ds.colors().surfaceContainerHighest), css(ink));
    // Setting a style sheet makes Qt style the widget again even when the text is the same, so it
    // is compared first; in practice it changes with the theme's colours.
    if (m_input->styleSheet() != inputStyle) m_input->setStyleSheet(inputStyle);
    refreshPrints();
    m_send->setVisible(!s.enviando);
    m_sending->setVisible(s.enviando);
    refreshStopwatch();
    // Laid out now, so the area opens at its height (and makes the rows it
    // shows) before anything looks at it.
    if (isVisible()) layout()->activate();
}

void ChatAtendimentoPanel::refreshStopwatch() {
    const bool running = m_deps->cronometro.state().has_value();
    // Compares the bar's own flag within the panel, so setVisible is called just when the
    // stopwatch started or stopped and an ordinary change does not disturb the layout.
    if (m_bar->isVisibleTo(this) != running) m_bar->setVisible(running);
    m_bar->refresh();
}

void ChatAtendimentoPanel::refreshPrints() {
    const auto& prints = m_chat->state().prints;
    QList<quint64> ids;
    for (const auto& p : prints) ids << p.id;
    // Print ids are not reused, so the same ids in the same order mean the same pictures and the
    // thumbnails can stay. An empty list at the start also ends here, with the strip hidden as
    // buildBody left it.
    if (ids == m_thumbIds) return;
    m_thumbIds = ids;
    auto* row = static_cast<QHBoxLayout*>(m_thumbs->layout());
    for (PrintThumb* t : m_thumbs->findChildren<PrintThumb*>()) delete t;
    // The note is a single label used again each time, so it is taken out and not deleted. The
    // loop after it clears the leftover layout items, such as the old stretch; deleting an item
    // does not delete a widget.
    row->removeWidget(m_printsNote);
    while (QLayoutItem* item = row->takeAt(0)) delete item;
    for (const auto& p : prints) {
        auto* thumb = new PrintThumb(p.thumbnail, m_thumbs);
        // The id is copied into the handler, so the button removes its own picture even when
        // others before it have gone and the places have shifted.
        const quint64 id = p.id;
        connect(thumb, &PrintThumb::remove, this, [this, id] { m_chat->removePrint(id); });
        row->addWidget(thumb);
    }
    m_printsNote->setText(QString::number(prints.size()) + QStringLiteral(" print(s) — vão com a mensagem"));
    tint(m_printsNote, withAlpha(DornellDesignSystemX::of(this).colors().onSurface, 0.55));
    row->addWidget(m_printsNote);
    row->addStretch(1);
    m_thumbs->setVisible(!prints.isEmpty());
}

void ChatAtendimentoPanel::refreshArea() {
    const auto ds = DornellDesignSystemX::of(this);
    const auto& s = m_chat->state();
    const QColor ink = ds.colors().onSurface;

    m_search->setVisible(!s.buscando);
    m_searchSpinner->setVisible(s.buscando);
    if (s.erroBusca) {
        m_erroBusca->setText(*s.erroBusca);
        tint(m_erroBusca, ds.colors().error);
    }
    m_erroBusca->setVisible(s.erroBusca.has_value());
    if (m_cardsTheme != m_themeVersion) {
        renewSpinner(m_searchSpinner, 15, this);
        renewSpinner(m_portfolioSpinner, 18, this);
        renewSpinner(m_progressSpinner, 11, this);
    }

    // Noted before any card is replaced, because hiding a focused view makes Qt move the focus
    // away. The number field is left out: it is not made again here and keeps its focus by itself.
    const bool focusInArea = m_areaContent->isAncestorOf(QApplication::focusWidget()) &&
                             QApplication::focusWidget() != m_numberField;
    // The found ticket's card is made again only for another answer or theme.
    if (s.achado != m_achadoShown || (m_achado && m_cardsTheme != m_themeVersion)) {
        if (m_achado) discard(m_achado);
        m_achado = nullptr;
        m_achadoShown = s.achado;
        if (s.achado) {
            m_achado = new TicketCard(*s.achado, false, false, m_deps->clock.now(), m_achadoSlot);
            m_achadoSlot->layout()->addWidget(m_achado);
            // Copied into both handlers, so the card's buttons act on the ticket it shows even if
            // the state has since found another. A record without a number leaves them without
            // effect.
            const std::optional<qint64> codigo = ticketNumber(*s.achado);
            connect(m_achado, &TicketCard::use, this, [this, codigo] {
                if (codigo) m_chat->injetar(*codigo);
            });
            connect(m_achado, &TicketCard::iniciar, this, [this, codigo] {
                if (codigo) iniciarCronometro(*codigo);
            });
            m_achado->show();
        }
        m_achadoSlot->setVisible(m_achado != nullptr);
        // Tab runs from the lookup through the found card into the rows.
        m_rowsColumn->chainFocusFrom(m_achado ? static_cast<QWidget*>(m_achado->useButton()) : m_search);
    }

    // Runs before the version is stored on the next line: the spinners, the found card and the
    // open ticket's card all compare against m_cardsTheme, and storing it sooner would leave the
    // open card in the old colours.
    refreshPortfolio();
    m_cardsTheme = m_themeVersion;
    // If the focus was on a view that has just gone and ended up outside the area, the area's
    // toggle takes it, so somebody using the keyboard stays next to where they were.
    if (focusInArea && !m_areaContent->isAncestorOf(QApplication::focusWidget())) m_areaToggle->setFocus();
    // As tall as what it holds, up to 320 and to what the rest of the
    // panel leaves (fitTicketArea); past that it scrolls.
    m_areaColumn->activate();
    const int inner = m_params.largura - 1;
    const int tall = m_areaColumn->hasHeightForWidth() ? m_areaColumn->totalHeightForWidth(inner)
                                                        : m_areaColumn->totalSizeHint().height();
    // A content of 180 asks for 180, and one of 500 is held at kAreaMaxHeight. The minimum is
    // included because the wrapped height alone can be less than what the parts insist on.
    const int wanted = qMin(kAreaMaxHeight, qMax(tall, m_areaColumn->totalMinimumSize().height()));
    if (wanted != m_areaWanted) {
        m_areaWanted = wanted;
        // Storing the new height moves nothing by itself. The invalidated layout runs again, and
        // that pass calls fitTicketArea, which applies it.
        layout()->invalidate();
    }
    const QString numberStyle = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                               "border-radius: 8px; padding: 5px 8px 5px 2px; }")
                                    .arg(css(ds.colors().surface), css(ink), css(ds.colors().outlineVariant));
    // The style text holds the theme's colours, so a difference here also marks the moment to
    // renew the placeholder's colour and the icon, neither of which the style sheet covers.
    if (m_numberField->styleSheet() != numberStyle) {
        m_numberField->setStyleSheet(numberStyle);
        QPalette numberPalette = m_numberField->palette();
        numberPalette.setColor(QPalette::PlaceholderText, withAlpha(ink, 0.40));
        m_numberField->setPalette(numberPalette);
        m_hashAction->setIcon(
            QIcon(ChatIcons::pixmap(ChatIcons::Glyph::Tag, 15, withAlpha(ink, 0.55), devicePixelRatioF())));
    }
}

// Shares out the height before each layout pass. In a panel 700 high whose other parts take 200,
// 500 are left; if the help page needs 220, the conversation is assured 220 and an area that wants
// 320 gets 280. With 150 left, the conversation takes all of it and the area gets 0 and disappears
// until there is room.
void ChatAtendimentoPanel::fitTicketArea(const QRect& rect) {
    if (!m_area) return;
    // What every other part needs at this width: the parts above and below
    // keep their heights, the conversation keeps room for its help text,
    // and the area has at most what is left.
    auto* column = static_cast<QVBoxLayout*>(layout());
    int rest = 0;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        // A hidden widget's layout item counts as empty, so a banner that is not shown takes
        // nothing from the sum.
        if (item->isEmpty() || item->widget() == m_area || item->widget() == m_conversa) continue;
        // Adds bare heights: buildFrame sets the column's spacing and its top and bottom margins
        // to 0, and any other value there would have to be added here too. Wrapped texts must be
        // asked for their height at this width.
        rest += item->hasHeightForWidth() ? item->heightForWidth(rect.width()) : item->sizeHint().height();
    }
    const int left = qMax(0, rect.height() - rest);
    const int conversa = qMin(m_help->parentWidget()->heightForWidth(rect.width()), left);
    m_conversa->setMinimumHeight(conversa);
    m_area->setMaximumHeight(qBound(0, m_areaWanted, left - conversa));
}

void ChatAtendimentoPanel::refreshPortfolio() {
    const auto ds = DornellDesignSystemX::of(this);
    const QColor ink = ds.colors().onSurface;
    const auto& carteira = m_chat->carteira();
    // Null both before the first answer and after a failure, so each test on c below covers the
    // two. The spinner and the failure note tell them apart.
    const Carteira* c = !carteira.error && carteira.value ? &*carteira.value : nullptr;

    m_portfolioSpinner->setVisible(!carteira.error && !carteira.value);
    m_listFailure->setVisible(carteira.error.has_value());
    tint(m_listFailure, ds.colors().error);
    m_progress->setVisible(c && c->faltam > 0);
    if (c && c->faltam > 0) {
        m_progressText->setText(QStringLiteral("Montando sua carteira — ") + QString::number(c->classificados) +
                             QStringLiteral(" de ") + QString::number(c->candidatos));
        tint(m_progressText, withAlpha(ink, 0.70));
        // With 3 of 12 classified the bar stands at 0.25. No candidates divides by 1 and gives a
        // number instead of a division by zero, and the bounds hold back counts that do not agree
        // with each other.
        static_cast<ProgressLine*>(m_progressBar)
            ->setFraction(qBound(0.0, double(c->classificados) / double(c->candidatos == 0 ? 1 : c->candidatos), 1.0));
    }
    // An empty list with tickets still to classify is not an empty portfolio: the rows' column is
    // shown and the "empty" note waits until faltam is 0.
    const bool hasTickets = c && (!c->chamados.isEmpty() || c->faltam != 0);
    // Called with an empty list as well, so that the rows and the open card of an earlier
    // portfolio are taken away and not just hidden.
    placeRows(hasTickets ? c->chamados : QList<Chamado>{}, m_chat->state().expandido);
    m_rowsColumn->setVisible(hasTickets);
    m_empty->setVisible(c && !hasTickets);
    tint(m_empty, withAlpha(ink, 0.55));
    m_notice->setVisible(c && !c->aviso.isEmpty());
    if (c && !c->aviso.isEmpty()) m_noticeText->setText(c->aviso, withAlpha(ink, 0.45));
}

// Brings the keys, the tickets, the rows already made and the open ticket's card into step with
// the list; entryAt then serves the column from them. No row is made here. The order matters: the
// list first, then the card, which looks its ticket up by key, then the column, and the focus
// last.
void ChatAtendimentoPanel::placeRows(const QList<Chamado>& chamados, std::optional<qint64> expandido) {
    bool entriesChanged = false;
    QList<QWidget*> regrown;
    // The list is gone through only when the portfolio may have moved. Opening or closing a
    // ticket, or a refresh for another reason, skips this and keeps the rows as they are.
    if (m_carteiraPlaced != m_carteiraVersion) {
        m_carteiraPlaced = m_carteiraVersion;
        QList<qint64> keys;
        keys.reserve(chamados.size());
        QHash<qint64, qsizetype> at;
        at.reserve(chamados.size());
        for (qsizetype i = 0; i < chamados.size(); ++i) {
            // The key is the ticket's number, or else its place as a negative: numbers 501, none
            // and 501 again give 501, -2 and -3. Keying by number lets a row follow its ticket
            // when the order changes.
            qint64 key = ticketNumber(chamados[i]).value_or(-(i + 1));
            if (at.contains(key)) key = -(i + 1);  // the same number twice: the second by its place
            at.insert(key, i);
            keys << key;
        }
        // Rows of tickets gone go; the others take their ticket as it is now.
        for (auto it = m_rowOf.begin(); it != m_rowOf.end();) {
            TicketRow* row = it.value();
            const auto found = at.constFind(it.key());
            if (!row || found == at.constEnd()) {
                if (row) discard(row);
                // erase returns the next entry, hence the continue past the increment at the end
                // of the loop.
                it = m_rowOf.erase(it);
                continue;
            }
            // The height is taken at the same width before and after the new record. Rows that
            // grew or shrank are gathered and measured again at the end, once setCount has given
            // the column the new list.
            const int before = row->heightForWidth(row->width());
            row->setChamado(chamados[*found]);
            if (row->heightForWidth(row->width()) != before) regrown << row;
            ++it;
        }
        m_rowKeys = std::move(keys);
        m_rowTickets = chamados;
        entriesChanged = true;
    }

    // The open ticket's card, made again for another ticket, its new record or a theme.
    const qsizetype openAt = expandido ? m_rowKeys.indexOf(*expandido) : -1;
    bool focusWasInCard = false;
    // Kept because opening another ticket in this same call overwrites m_expandedKey, and the end
    // of the method still needs to know whose row gets the focus back.
    const qint64 closedKey = m_expandedKey;
    // openAt is tested first, which guards both the access to expandido and the index into
    // m_rowTickets further on in the condition.
    if (m_expandedHolder && (openAt < 0 || m_expandedKey != *expandido ||
                              m_rowTickets[openAt] != m_expandedTicket || m_cardsTheme != m_themeVersion)) {
        // Asked before discard, which hides the card and so takes the focus from it. The card is a
        // child of the holder and goes with it, which is why both pointers are cleared.
        focusWasInCard = m_expandedHolder->isAncestorOf(QApplication::focusWidget());
        discard(m_expandedHolder);
        m_expandedHolder = nullptr;
        m_expandido = nullptr;
        entriesChanged = true;
    }
    if (!m_expandedHolder && openAt >= 0) {
        m_expandedKey = *expandido;
        // A copy and not a reference, since the next pass compares it with the new record to see
        // whether the card is out of date.
        m_expandedTicket = m_rowTickets[openAt];
        const qint64 codigo = *expandido;
        // Made without a parent; adding it to the holder's layout below gives it one.
        m_expandido = new TicketCard(m_expandedTicket, true, true, m_deps->clock.now());
        connect(m_expandido, &TicketCard::collapse, this, [this] { m_chat->expandir(std::nullopt); });
        connect(m_expandido, &TicketCard::use, this, [this, codigo] { m_chat->injetar(codigo); });
        connect(m_expandido, &TicketCard::iniciar, this, [this, codigo] { iniciarCronometro(codigo); });
        m_expandedHolder = new QWidget(m_rowsColumn->column());
        m_expandedHolder->setObjectName(QStringLiteral("chamadoAberto"));
        auto* h = new QHBoxLayout(m_expandedHolder);
        h->setContentsMargins(16, 4, 16, 12);
        h->addWidget(m_expandido);
        entriesChanged = true;
    }
    // A row opened from the keyboard or the pointer hands the focus to its
    // card, where it stood, rather than to whatever follows the hidden row.
    QWidget* focus = QApplication::focusWidget();
    // Read before setCount, which puts the card in the row's place; once the row is hidden, Qt has
    // already moved the focus and there is no telling where it was.
    const bool focusOnOpened = m_expandedHolder && focus && focus == m_rowOf.value(m_expandedKey);
    const int scrolled = m_area->verticalScrollBar()->value();
    if (entriesChanged) m_rowsColumn->setCount(m_rowKeys.size());
    if (focusOnOpened && m_expandido && m_expandedHolder->isVisible()) {
        // The scroll position goes back before the focus is set, so the swap of a row for its
        // taller card does not make the area jump away from the ticket just opened.
        m_area->verticalScrollBar()->setValue(scrolled);
        m_expandido->collapseButton()->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* row : std::as_const(regrown)) m_rowsColumn->remeasure(row);
    // A card closed from the keyboard leaves the focus on its ticket's row.
    if (focusWasInCard)
        if (TicketRow* row = m_rowOf.value(closedKey); row && m_rowsColumn->placedCards().contains(row))
            row->setFocus(Qt::OtherFocusReason);
}

// Answers the column's request for the view at a place. The open ticket's card takes the index of
// its row, so the count stays the same whether a ticket is open or not. A row is made at its first
// request and kept in m_rowOf until placeRows finds its ticket gone.
QWidget* ChatAtendimentoPanel::entryAt(qsizetype index) {
    if (index < 0 || index >= m_rowKeys.size()) return nullptr;
    const qint64 key = m_rowKeys[index];
    if (m_expandedHolder && key == m_expandedKey) return m_expandedHolder;
    // The lookup inserts a null entry for a new key, and the reference lets the assignment below
    // fill that same entry.
    TicketRow*& row = m_rowOf[key];
    if (!row) {
        row = new TicketRow(m_rowTickets[index], m_deps->clock, m_rowsColumn->column());
        TicketRow* made = row;
        // The number is read from the row at the press and not captured when the row is made,
        // because placeRows may have given the row a newer record since.
        connect(made, &QAbstractButton::clicked, this, [this, made] {
            if (const std::optional<qint64> codigo = ticketNumber(made->chamado())) m_chat->expandir(codigo);
        });
        connect(made, &TicketRow::playRequested, this, [this, made] {
            if (const std::optional<qint64> codigo = ticketNumber(made->chamado())) iniciarCronometro(*codigo);
        });
    }
    return row;
}

// ---------------------------------------------------------------------------

void ChatAtendimentoPanel::iniciarCronometro(qint64 codigo) {
    // The one way in for the rows, the open card and the found card. No offer means nothing has to
    // be asked and the stopwatch starts at once; otherwise the question comes first.
    const std::optional<ServiceDeskChat::StopwatchSwitch> switchOffer = m_chat->switchTo(codigo);
    if (!switchOffer) {
        m_chat->iniciarCronometro(codigo);
        return;
    }
    // One question at a time: a further request while the dialog is up is dropped, and the open
    // question keeps the ticket it was asked for.
    if (m_dialog) return;
    // The lambda captures nothing on purpose: the coroutine outlives the lambda object, and
    // captures would die with it at the first wait. Parameters are copied into the coroutine's
    // frame, so the ticket and the offer stay valid until the answer.
    auto ask = [](ChatAtendimentoPanel* panel, AnswerTicket ticket,
                  ServiceDeskChat::StopwatchSwitch switchOffer) -> QCoro::Task<void> {
        // Keeping the running stopwatch is the no.
        QuestionDialog::Question question;
        question.title = QStringLiteral("Trocar o cronômetro?");
        question.text = switchOffer.texto();
        question.yesLabel = switchOffer.yesText();
        question.noLabel = QStringLiteral("Manter");
        question.width = 360;
        auto* dialog = new QuestionDialog(question, panel);
        panel->m_dialog = dialog;
        const QuestionDialog::Answer answer = co_await dialog->askFrom(panel);
        // Answered after a sign-out or another person's sign-in: not theirs to switch.
        if (!ticket || !switchOffer.askedFor || !answer.yes) co_return;
        panel->m_chat->iniciarCronometro(switchOffer.novo);
    };
    detached(ask(this, m_answers.ticket(), *switchOffer), QStringLiteral("asking to switch the stopwatch"));
}

void ChatAtendimentoPanel::colar() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // A picture wins over text when the clipboard offers both. The text goes in at the cursor,
    // replacing a selection, and reaches the chat through the field's textChanged like typing
    // does.
    if (mime && pasteMime(mime)) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) m_input->insertPlainText(text);
}

// True means that a picture was found and handed over, not that it was accepted: the conversion
// runs later and may still refuse it with a snack. False leaves the caller to treat the clipboard
// as text.
bool ChatAtendimentoPanel::pasteMime(const QMimeData* mime) {
    if (!mime) return false;
    // The encoded bytes when the source offers them, else the picture the
    // clipboard decoded; either is converted on a worker.
    for (const QString& format : mime->formats()) {
        if (!format.startsWith(QLatin1String("image/"))) continue;
        const QByteArray bytes = mime->data(format);
        // A format can be announced and still come without bytes; the next one is tried then. The
        // first with content ends the search, so a picture offered in several formats is added
        // once.
        if (bytes.isEmpty()) continue;
        m_chat->adicionarPrint(bytes);
        return true;
    }
    if (mime->hasImage()) {
        m_chat->adicionarPrint(qvariant_cast<QImage>(mime->imageData()));
        return true;
    }
    return false;
}

void ChatAtendimentoPanel::keyPressEvent(QKeyEvent* event) {
    // Takes an Esc that reaches the panel as a plain key press and closes as the shortcut does.
    // Other keys go to the base class, which leaves them for the parent to handle.
    if (event->key() == Qt::Key_Escape) {
        m_params.onFechar();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatAtendimentoPanel::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.fillRect(rect(), ds.colors().surface);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    // The half pixel puts a pen 1 wide exactly over one column of pixels, the one buildFrame keeps
    // free with its left margin; at 0 it would straddle two.
    if (!m_params.onAbrirHub) p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
    if (m_header) {
        // bottom() is the last row inside the header, not the one after it: a header 46 high at
        // the top gives 45, and the line at 45.5 covers that last row.
        const qreal y = m_header->geometry().bottom() + 0.5;
        p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

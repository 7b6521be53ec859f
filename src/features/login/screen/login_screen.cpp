/*
 * Assembles the sign-in page and joins it to the authentication controller. The constructor lays a
 * hexagon field under a content widget that holds a header, a scrolling body and a footer, and
 * setWide rearranges the body's two columns as resizeEvent reports new widths. Controller states
 * flow through apply into the button and the error row; a click flows the other way, through
 * signIn and attemptSignIn, and ends in two signals. The backdrop picture is shared: paintEvent
 * draws it and the frosted card blurs the same one. The field has to exist before buildCard, and
 * the button before the first apply.
 */
#include "features/login/screen/login_screen.h"

#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "core/auth/auth_controller.h"
#include "platform/logging.h"
#include "features/login/views/login_art.h"
#include "features/login/views/sign_in_button.h"
#include "design_system/atoms/text_block.h"
#include "widgets/hex_field.h"
#include "widgets/tessuro_mark.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtMath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr int hexCount = 36;

constexpr int pageSide = 40;
constexpr int pageTop = 32;
constexpr int pageBottom = 28;
constexpr int bodyGap = 32;      // above and below the content
constexpr int stackedBodyGap = 12;  // the same, stacked: a 960 x 800 window holds the card
constexpr int stackedGap = 28;   // editorial column above the card
constexpr int editorialGutter = 48;
constexpr int paragraphWidth = 500;
constexpr int cardPadding = 32;
constexpr int brandNameWeight = 500;

const QString kTagline = QStringLiteral("PLATAFORMA DE INTELIGÊNCIA CORPORATIVA");
const QString kIntro = QStringLiteral(
    "Um único acesso para todos os assistentes de inteligência artificial do Grupo Dornell. "
    "Atendimento, regulatório, gestão de pessoas — tudo em um só lugar.");

TextBlock* text(const QFont& font, qreal lineHeight, const QString& s, const QColor& color,
                QWidget* parent) {
    auto* block = new TextBlock(font, lineHeight, parent);
    block->setText(s, color);
    return block;
}

// The gold square with the white padlock at the head of the card.
class GoldTile final : public QWidget {
public:
    static constexpr int side = 44;
    explicit GoldTile(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(tile, LoginArt::gold());
        constexpr int icon = 22;
        p.drawPixmap((side - icon) / 2, (side - icon) / 2,
                     LoginArt::lockIcon(LoginArt::Lock::Solid, icon, Qt::white, devicePixelRatioF()));
    }
};

// The gold pill above the heading: a glowing dot and the tagline.
class TaglinePill final : public QWidget {
public:
    // Inside this class `height` is this constant and hides QWidget::height(), just as the static
    // font() below hides the widget's own font. Painting and size hint both read them, so they
    // agree on the geometry.
    static constexpr int height = 30;
    static constexpr int padLeft = 14;
    static constexpr int padRight = 16;
    static constexpr int dot = 6;
    static constexpr int dotGap = 10;

    explicit TaglinePill(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    static QFont font() { return LoginArt::inter(11, 600, 1.6); }
    QSize sizeHint() const override {
        // Measured with the font that paintEvent sets, and rounded up so that a fractional width
        // does not cut the last letter. Around the text go 14 + 6 + 10 + 16 = 46 pixels.
        const int textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(kTagline));
        return QSize(padLeft + dot + dotGap + textWidth + padRight, height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide straddles the outline by half a pixel on either side; the inset of 0.5 puts
        // it on whole pixels and keeps it inside the widget. The height left is 29, and a radius
        // of 14.5 rounds the ends to half circles.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(LoginArt::gold(), 0.40), 1));
        p.setBrush(withAlpha(LoginArt::gold(), 0.12));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

        // The dot's centre is at x = 14 + 3 = 17 and y = 15. The glow reaches 9 around it, three
        // times the dot's radius, so it begins at x = 8, clear of the left edge.
        const QPointF c(padLeft + dot / 2.0, height / 2.0);
        QRadialGradient glow(c, 3 * dot / 2.0);
        glow.setColorAt(0, withAlpha(LoginArt::gold(), 0.55));
        glow.setColorAt(1, withAlpha(LoginArt::gold(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 3 * dot / 2.0, 3 * dot / 2.0);
        p.setBrush(LoginArt::gold());
        p.drawEllipse(c, dot / 2.0, dot / 2.0);

        p.setFont(font());
        p.setPen(LoginArt::gold());
        p.drawText(QRectF(padLeft + dot + dotGap, 0, width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                   kTagline);
    }
};

// A hairline across the card.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), LoginArt::white(0.12)); }
};

QLabel* icon(const QPixmap& pixmap, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFixedSize(pixmap.deviceIndependentSize().toSize());
    return label;
}

// One company of the footer, upper-cased.
TextBlock* bottomTag(const QString& label, QWidget* parent) {
    return text(LoginArt::inter(11, 600, 2.0), 0, label.toUpper(), LoginArt::white(0.42), parent);
}

// Runs one sign-in and turns an exception into false, so the continuation in signIn needs no
// handling of its own. The context is a copy kept in the coroutine's frame, whereas `auth` is a
// reference, so the controller has to outlive the sign-in.
QCoro::Task<bool> attemptSignIn(AuthController& auth, QPointer<QWidget> context) {
    bool signedIn = false;
    try {
        signedIn = co_await auth.signIn(context.data());
    } catch (const std::exception& e) {
        // The controller reports failures in its state; anything else is a bug.
        qCWarning(lcApp) << "sign-in failed outside the controller:" << e.what();
    } catch (...) {
        qCWarning(lcApp) << "sign-in failed outside the controller";
    }
    co_return signedIn;
}
}  // namespace

QList<Fonts::Face> LoginScreen::faces() {
    const TextStyle& heading = buildTheme(Brightness::Light).text.displayLarge;  // alike in both themes
    return {{heading.family, heading.weight}, {Fonts::fraunces, brandNameWeight}};
}

LoginScreen::LoginScreen(AuthController& auth, QWidget* parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("loginScreen"));
    // The backdrop covers every pixel; nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_field = new HexField(hexCount, LoginArt::gold(), this);
    m_field->setObjectName(QStringLiteral("loginHexField"));

    // Created after the field, so it is stacked above it. No layout holds the two, since they
    // overlap; resizeEvent stretches both over the page.
    m_content = new QWidget(this);
    auto* page = new QVBoxLayout(m_content);
    page->setContentsMargins(pageSide, pageTop, pageSide, pageBottom);
    page->setSpacing(0);
    page->addWidget(buildHeader());

    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("loginScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own on the way to the button.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The body takes the viewport's width and, with the horizontal bar off, long text wraps
    // instead of scrolling sideways. Height that does not fit scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget turns on the automatic background fill of the widget it is given, so
    // the rule also names the viewport's child. Without it the body would cover the backdrop and
    // the hexagons with a plain colour.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    // The program's scroll bar, in white on the dark brand page.
    m_scroll->verticalScrollBar()->setProperty("scrollBarInk", QColor(Qt::white));
    m_scroll->viewport()->setAutoFillBackground(false);
    page->addWidget(m_scroll, 1);
    page->addWidget(buildFooter());

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("loginBody"));
    body->setAutoFillBackground(false);
    auto* bodyLayout = m_body = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, bodyGap, 0, bodyGap);
    bodyLayout->setSpacing(0);
    // Given to the scroll area while empty: it sizes what it is given to its
    // size hint, which full would lay every text out at widths never shown.
    m_scroll->setWidget(body);
    bodyLayout->addStretch(1);
    // Centring is done with stretches, never with alignment flags: an aligned
    // item is asked its height for the whole row's width, and wrapped text
    // then comes out too short.
    m_row = new QHBoxLayout;
    m_row->setSpacing(0);
    // The row's items are stretch 0, holder 1 and stretch 2, and setWide changes their factors by
    // these indexes. An item added between them would shift the numbers.
    m_row->addStretch(0);
    m_columnsHolder = new QWidget(body);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, m_columnsHolder);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    m_row->addWidget(m_columnsHolder);
    m_row->addStretch(0);
    bodyLayout->addLayout(m_row);
    bodyLayout->addStretch(1);

    m_editorial = buildEditorial();
    m_cardColumn = new QWidget(m_columnsHolder);
    auto* cardColumn = new QHBoxLayout(m_cardColumn);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->addStretch(1);
    cardColumn->addWidget(buildCard(), 0, Qt::AlignVCenter);
    cardColumn->addStretch(1);
    m_columns->addWidget(m_editorial);
    m_columns->addWidget(m_cardColumn);

    m_wide = false;  // so the first setWide lays out
    setWide(true);

    connect(&m_auth, &AuthController::stateChanged, this, &LoginScreen::apply);
    connect(m_button, &QAbstractButton::clicked, this, &LoginScreen::signIn);
    // The signal reports later changes alone. A silent start already running when the page is
    // built shows its spinner through this call.
    apply(m_auth.state());
}

QWidget* LoginScreen::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* mark = new TessuroMark(36, QColor(Qt::white), header);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(text(Fonts::font(Fonts::fraunces, 22, brandNameWeight), 26, QStringLiteral("Tessuro"),
                          Qt::white, header));
    names->addWidget(text(LoginArt::inter(10, 600, 2.4), 14, QStringLiteral("GRUPO DORNELL"),
                          LoginArt::white(0.55), header));
    row->addLayout(names);
    row->addStretch(1);

    row->addWidget(text(LoginArt::inter(13, 400), 20, QStringLiteral("Precisa de ajuda?"),
                        LoginArt::white(0.62), header),
                   0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(text(LoginArt::inter(13, 600), 20, QStringLiteral("Suporte TI"), LoginArt::gold(), header),
                   0, Qt::AlignVCenter);
    return header;
}

QWidget* LoginScreen::buildEditorial() {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("loginEditorial"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(new TaglinePill(column), 0, Qt::AlignLeft);
    layout->addSpacing(28);

    const TextStyle& display = ds.text().displayLarge;
    QFont serif = display.font();
    QFont italic = serif;
    italic.setItalic(true);
    auto* heading = new TextBlock(serif, display.lineHeight(), column);
    heading->setObjectName(QStringLiteral("loginHeading"));
    heading->setSpans({{QStringLiteral("Bem-vindo"), Qt::white, {}},
                       {QString(QChar::LineSeparator), Qt::white, {}},
                       {QStringLiteral("ao Tessuro"), LoginArt::gold(), italic}});
    layout->addWidget(heading);
    layout->addSpacing(24);

    const TextStyle& bodyLarge = ds.text().bodyLarge;
    auto* intro = text(bodyLarge.font(), bodyLarge.lineHeight(), kIntro, LoginArt::white(0.74), column);
    intro->setMaximumWidth(paragraphWidth);
    layout->addWidget(intro);
    layout->addSpacing(32);

    auto* sso = new QHBoxLayout;
    sso->setSpacing(8);
    sso->addWidget(icon(LoginArt::lockIcon(LoginArt::Lock::Outline, 14, LoginArt::white(0.6),
                                           devicePixelRatioF()),
                        column));
    sso->addWidget(text(LoginArt::inter(11, 600, 1.6), 16, QStringLiteral("SSO MICROSOFT 365"),
                        LoginArt::white(0.6), column));
    sso->addStretch(1);
    layout->addLayout(sso);
    return column;
}

QWidget* LoginScreen::buildCard() {
    // The panel blurs what lies beneath it from the screen's own backdrop and field, both held by
    // reference, so the field has to be made first. It has no parent until the card column's
    // layout takes it.
    m_card = new FrostedPanel(m_backdrop, *m_field);
    m_card->setObjectName(QStringLiteral("loginCard"));
    // 420 wide; narrower only in a window that cannot hold that.
    m_card->setMaximumWidth(cardWidth);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new GoldTile(m_card), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(LoginArt::inter(18, 600, -0.2), 24, QStringLiteral("Acesso corporativo"),
                           Qt::white, m_card));
    titles->addWidget(text(LoginArt::inter(13, 400), 18, QStringLiteral("Use a sua conta corporativa"),
                           LoginArt::white(0.65), m_card));
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addSpacing(28);

    // The button draws its shadow beyond its own rectangle, so it floats over
    // this placeholder instead of living in the layout.
    m_buttonSlot = new QWidget(m_card);
    m_buttonSlot->setFixedHeight(SignInButton::bodyHeight);
    // The layout moves the slot, and eventFilter passes each new place on to the button. Both are
    // children of the card, so the slot's geometry is valid for the button unchanged.
    m_buttonSlot->installEventFilter(this);
    layout->addWidget(m_buttonSlot);

    m_errorRow = new QWidget(m_card);
    auto* errorLayout = new QVBoxLayout(m_errorRow);
    // The gap of 14 above the text belongs to the row. A hidden row takes no room in the layout,
    // so the gap goes away with the error.
    errorLayout->setContentsMargins(0, 14, 0, 0);
    m_error = new TextBlock(LoginArt::inter(13, 500), 19, m_errorRow);
    m_error->setObjectName(QStringLiteral("loginError"));
    errorLayout->addWidget(m_error);
    m_errorRow->hide();
    layout->addWidget(m_errorRow);

    layout->addSpacing(24);
    layout->addWidget(new Divider(m_card));
    layout->addSpacing(20);

    const QColor quiet = LoginArt::white(0.55);
    auto* consent = new TextBlock(LoginArt::inter(12, 400), 18, m_card);
    consent->setObjectName(QStringLiteral("loginConsent"));
    consent->setAlignment(Qt::AlignHCenter);
    consent->setSpans({{QStringLiteral("Ao continuar você aceita nossa "), quiet, {}},
                       {QStringLiteral("Política de Privacidade"), LoginArt::gold(), {}},
                       {QStringLiteral(" e os "), quiet, {}},
                       {QStringLiteral("Termos de Uso"), LoginArt::gold(), {}},
                       {QStringLiteral(" da plataforma."), quiet, {}}});
    layout->addWidget(consent);

    m_button = new SignInButton(m_card);
    // Its rectangle reaches beyond the slot into the rows around it, so it has to lie above its
    // siblings.
    m_button->raise();
    m_button->installEventFilter(this);
    return m_card;
}

QWidget* LoginScreen::buildFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    row->addWidget(text(LoginArt::inter(11, 500, 1.5), 16, QStringLiteral("V2.0 · BUILD 2026.05"),
                        LoginArt::white(0.42), footer));
    row->addStretch(1);
    for (const char* company : {"Telmora", "Dunter", "Quellon", "Ykon"})
        row->addWidget(bottomTag(QString::fromUtf8(company), footer));
    return footer;
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buttonSlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_button->placeOver(m_buttonSlot->geometry());
    // Stacked and scrolled away, the button comes into view when Tab reaches it.
    if (watched == m_button && event->type() == QEvent::FocusIn) m_scroll->ensureWidgetVisible(m_button, 0, 0);
    return QWidget::eventFilter(watched, event);
}

// Rearranges the existing widgets, so their state survives a change of layout. Each branch sets
// every property that the other one changes; a property set in one branch alone would keep its old
// value after switching back. The early return makes the call from each resize cheap.
void LoginScreen::setWide(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    if (wide) {
        // Side by side the two columns share the whole width 11 : 10, whatever
        // their contents ask for.
        m_columns->setDirection(QBoxLayout::LeftToRight);
        m_columns->setSpacing(0);
        // At 980 wide the page margins leave 900, which splits into about 471 and 429, so the
        // card's 420 still fits its column.
        m_columns->setStretch(0, 11);
        m_columns->setStretch(1, 10);
        m_columns->setAlignment(m_editorial, Qt::AlignVCenter);
        m_columnsHolder->setMaximumWidth(QWIDGETSIZE_MAX);
        m_row->setStretch(0, 0);
        m_row->setStretch(1, 1);
        m_row->setStretch(2, 0);
    } else {
        // Stacked: one column as wide as the card, centred.
        m_columns->setDirection(QBoxLayout::TopToBottom);
        m_columns->setSpacing(stackedGap);
        m_columns->setStretch(0, 0);
        m_columns->setStretch(1, 0);
        m_columns->setAlignment(m_editorial, Qt::Alignment());
        m_columnsHolder->setMaximumWidth(cardWidth);
        m_row->setStretch(0, 1);
        m_row->setStretch(1, 0);
        m_row->setStretch(2, 1);
    }
    // Ignored makes the layout disregard the columns' width hints, which would otherwise act as
    // minimums and bend the 11 : 10 split. Stacked, the hints count again.
    const QSizePolicy::Policy across = wide ? QSizePolicy::Ignored : QSizePolicy::Preferred;
    for (QWidget* w : {m_editorial, m_cardColumn}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setHorizontalPolicy(across);
        w->setSizePolicy(policy);
    }
    // The gutter is taken from within the editorial column, so it does not disturb the split: of
    // 471 pixels 423 remain for the text.
    m_editorial->setContentsMargins(0, 0, wide ? editorialGutter : 0, 0);
    const int gap = wide ? bodyGap : stackedBodyGap;
    m_body->setContentsMargins(0, gap, 0, gap);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_field->setGeometry(rect());
    m_content->setGeometry(rect());
    setWide(width() >= wideFrom);
}

// Has to fill every exposed pixel, because WA_OpaquePaintEvent stops Qt from clearing them first.
// Later sizes skip the gradient step: once m_backdropDrawn is set, a missing picture is made on
// the spot by picture() below.
void LoginScreen::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (!m_backdropDrawn && !m_backdrop.pictureIfDrawn(size(), ratio)) {
        // The first frame does not wait for the dithered picture: the
        // gradient goes straight on screen and the picture replaces it
        // right after that frame.
        QPainter p(this);
        p.setClipRegion(event->region());
        BrandBackdrop::paint(p, size());
        // Several paints can come before the timer fires; the flag keeps them from queuing the
        // work twice. The size is read when the timer fires, so a resize in between is honoured.
        if (!m_backdropPending) {
            m_backdropPending = true;
            // With `this` as the context the call is dropped if the page is deleted first.
            QTimer::singleShot(0, this, [this] {
                m_backdropPending = false;
                // Set before repaint(), which enters paintEvent at once and has to take the lower
                // branch by then.
                m_backdropDrawn = true;
                m_backdrop.picture(size(), devicePixelRatioF());
                repaint();
#if defined(__GLIBC__)
                // The start's transient pictures (the backdrop's 16-bit draft,
                // the card's colour shapes) and set-up leave free pages in
                // the heap; the screen may stay shown for long, so return them.
                malloc_trim(0);
#endif
            });
        }
        return;
    }
    // Returns the kept picture while size and ratio match, and redraws it otherwise. The page is
    // painted before its children, so the frosted card finds the same picture in this frame.
    const QImage& picture = m_backdrop.picture(size(), ratio);
    QPainter p(this);
    const qreal dpr = picture.devicePixelRatio();
    // Copies the exposed rectangles alone. The source is in the picture's own pixels: at a ratio
    // of 2 a rectangle of 100 x 50 at (10, 20) reads 200 x 100 from (20, 40).
    for (const QRect& r : event->region())
        p.drawImage(r, picture, QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize()));
}

// A missing error and an empty one look the same here: the text is cleared and the row hidden. A
// new attempt therefore removes the old message as soon as its state carries no error.
void LoginScreen::apply(const AuthState& state) {
    m_button->setLoading(state.loading);
    const QString error = state.error.value_or(QString());
    m_error->setText(error, LoginArt::errorText());
    m_errorRow->setVisible(!error.isEmpty());
}

// The spinner does not disable the button, so clicks during loading still arrive here and the
// guard drops them.
void LoginScreen::signIn() {
    // Neither a second sign-in nor one during the silent start.
    if (m_auth.state().loading) return;
    // With `this` as the context the continuation is skipped if the page is deleted while the
    // sign-in is running.
    QCoro::connect(attemptSignIn(m_auth, this), this, [this](bool signedIn) {
        if (!signedIn) return;  // the new state carries the error text
        Q_EMIT loginRevealRequested();
        Q_EMIT goRequested(hubLocation);
    });
}

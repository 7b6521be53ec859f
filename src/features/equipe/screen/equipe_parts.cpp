/*
 * Draws the pieces of a support team's screen (icons, notices, number cards, a bar chart, person
 * and ticket rows) and assembles the last three into one block per team. BlocoTime drives it:
 * build() lays out the header, the chart and a row per person, and under the expanded person a
 * lazy list that asks ticketAt() for ticket rows by index. A click on a person queues toggle(),
 * which changes the expanded name and builds the body anew; a click on a ticket hands its code to
 * the callback given at construction. Since the body is replaced whole, the pointers into it are
 * reset before new widgets are made, and a build counter makes the old list's requests come to
 * nothing. The age colours of chart and rows come from one function, ageClassColor(), which reads
 * the theme when asked.
 */
#include "features/equipe/screen/equipe_parts.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "widgets/lazy_card_column.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <utility>

using service_desk_views::themeFont;
using service_desk_views::tint;

namespace equipe_parts {

// Gives the SVG path data of an icon, either written out here or taken from the shared glyph set.
// The switch has no default label, so a compiler that checks enum switches can point out a new
// icon that has no path yet.
QString iconPath(Icon icon) {
    switch (icon) {
    case Icon::back: return QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z");
    case Icon::group:
        return QStringLiteral(
            "M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 "
            "2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5z"
            "m8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z");
    case Icon::refresh:
        return QStringLiteral(
            "M17.65 6.35C16.2 4.9 14.21 4 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 6.84-2.55 "
            "7.73-6h-2.08c-.82 2.33-3.04 4-5.65 4-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 3.14.69 4.22 1.78L13 11h7V4"
            "l-2.35 2.35z");
    case Icon::chatFilled: return DornellIcons::svgPath(DornellIcons::Glyph::Forum);
    case Icon::chatEmpty:
        return QStringLiteral(
            "M15 4v7H5.17L4 12.17V4h11m1-2H3c-.55 0-1 .45-1 1v14l4-4h10c.55 0 1-.45 1-1V3c0-.55-.45-1-1-1zm5 4h-2v9H6"
            "v2c0 .55.45 1 1 1h11l4 4V7c0-.55-.45-1-1-1z");
    case Icon::close:
        return QStringLiteral(
            "M19 6.41 17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z");
    case Icon::send: return QStringLiteral("M2.01 21 23 12 2.01 3 2 10l15 2-15 2z");
    case Icon::northEast: return QStringLiteral("M9 5v2h6.59L4 18.59 5.41 20 17 8.41V15h2V5z");
    case Icon::chevronRight: return QStringLiteral("M10 6 8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z");
    case Icon::chevronDown: return QStringLiteral("M16.59 8.59 12 13.17 7.41 8.59 6 10l6 6 6-6z");
    case Icon::cloudSyncing:
        return QStringLiteral(
            "M19.35 10.04C18.67 6.59 15.64 4 12 4 9.11 4 6.6 5.64 5.35 8.04 2.34 8.36 0 10.91 0 14c0 3.31 2.69 6 6 6h13"
            "c2.76 0 5-2.24 5-5 0-2.64-2.05-4.78-4.65-4.96zM12 18c-2.21 0-4-1.79-4-4h2l-3-3-3 3h2c0 2.76 2.24 5 5 5"
            "zm5-4c0-2.76-2.24-5-5-5v2c1.65 0 3 1.35 3 3h-2l3 3 3-3h-2z");
    case Icon::cloudOff:
        return QStringLiteral(
            "M19.35 10.04C18.67 6.59 15.64 4 12 4c-1.48 0-2.85.43-4.01 1.17l1.46 1.46C10.21 6.23 11.08 6 12 6c3.04 0 "
            "5.5 2.46 5.5 5.5v.5H19c1.66 0 3 1.34 3 3 0 1.13-.64 2.11-1.56 2.62l1.45 1.45C23.16 18.16 24 16.68 24 15"
            "c0-2.64-2.05-4.78-4.65-4.96zM3 5.27l2.75 2.74C2.56 8.15 0 10.77 0 14c0 3.31 2.69 6 6 6h11.73l2 2L21 "
            "20.73 4.27 4 3 5.27zM7.73 10l8 8H6c-2.21 0-4-1.79-4-4s1.79-4 4-4h1.73z");
    case Icon::lock: return DornellIcons::svgPath(DornellIcons::Glyph::Lock);
    case Icon::question:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2.07-7.75-.9.92C13.45 "
            "12.9 13 13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-.36.59-.86.59-1.41 0-1.1-.9-2-2-2s-2 .9-2 "
            "2H8c0-2.21 1.79-4 4-4s4 1.79 4 4c0 .88-.36 1.68-.93 2.25z");
    case Icon::error:
        return QStringLiteral(
            "M11 15h2v2h-2zm0-8h2v6h-2zm.99-5C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 "
            "2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z");
    case Icon::personOff:
        return QStringLiteral(
            "M8.65 5.82C9.36 4.72 10.6 4 12 4c2.21 0 4 1.79 4 4 0 1.4-.72 2.64-1.82 3.35L8.65 5.82zM20 17.17c-.02-1.1"
            "-.63-2.11-1.61-2.62-.54-.28-1.13-.54-1.77-.76L20 17.17zm1.19 4.02L2.81 2.81 1.39 4.22l8.89 8.89c-1.81.23"
            "-3.39.79-4.67 1.45C4.63 15.08 4 16.11 4 17.22V20h13.17l2.61 2.61 1.41-1.42z");
    case Icon::warning: return QStringLiteral("M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z");
    case Icon::clock:
        return QStringLiteral(
            "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58"
            "-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z");
    }
    // Reached only with a value outside the listed cases; the caller then gets an empty path.
    return {};
}

// `size` is in logical pixels; the screen's pixel ratio is passed along so the icon can be
// rendered sharp on a scaled display. Without a widget to ask, the ratio is taken as 1.
QPixmap iconPixmap(Icon icon, int size, const QColor& color, const QWidget* on) {
    return DornellIcons::pathPixmap(iconPath(icon), size, color, on ? on->devicePixelRatioF() : 1.0);
}

Icon iconFor(equipe_texts::NoticeIcon icon) {
    using I = equipe_texts::NoticeIcon;
    switch (icon) {
    case I::cloudSyncing: return Icon::cloudSyncing;
    case I::cloudOff: return Icon::cloudOff;
    case I::lock: return Icon::lock;
    case I::question: return Icon::question;
    case I::group: return Icon::group;
    case I::error: return Icon::error;
    }
    // A value that matches no case shows the error icon instead of leaving the notice without one.
    return Icon::error;
}

// Picks the colour for an age class. The ordinary class has no tone of its own: the caller passes
// the colour to use, so the chart can keep its primary bars while the rows keep their plain text
// colour. For the other two classes, text gets the tone's ink and bars its strong shade.
QColor ageClassColor(AgeClass ageClass, AgeUse use, const QWidget* on, const QColor& normal) {
    const StatusPalette& status = DornellDesignSystemX::of(on).status();
    // Stays null for the ordinary class, which is what selects the caller's colour below.
    const StatusTone* tone = nullptr;
    switch (ageClass) {
    case AgeClass::danger: tone = &status.danger; break;
    case AgeClass::warning: tone = &status.warning; break;
    case AgeClass::normal: break;
    }
    if (!tone) return normal;
    return use == AgeUse::text ? tone->ink : tone->strong;
}

// An edge with alpha 0 means no border: no margin is reserved here, and paintEvent() draws without
// a pen or an inset. The body tests m_edge and not `edge`, which has been moved from by then.
TintedGround::TintedGround(QColor fill, QColor edge, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_edge(std::move(edge)), m_radius(radius) {
    // The hairline takes a pixel of its own, as a framed box's border did.
    if (m_edge.alpha() > 0) setContentsMargins(1, 1, 1, 1);
}

void TintedGround::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_edge.alpha() > 0 ? QPen(m_edge, 1) : QPen(Qt::NoPen));
    p.setBrush(m_fill);
    // Half a pixel in, so the hairline lies on whole pixels.
    const qreal inset = m_edge.alpha() > 0 ? 0.5 : 0;
    // A pen of width 1 is centred on the outline. On a widget 100 wide the outline runs from 0.5
    // to 99.5, so the stroke covers exactly the first and the last pixel column and is not cut off
    // by the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}

// The line is an empty widget one pixel high, filled through its palette. The colour is taken from
// the parent's theme once, at creation.
QWidget* hairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // Without this a plain child widget leaves its background unpainted, and the Window colour set
    // below would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DornellDesignSystemX::of(parent).colors().outlineVariant);
    line->setPalette(palette);
    return line;
}

namespace {

// The dimmed colour of secondary texts.
QColor dimmed(const QWidget* on) { return DornellDesignSystemX::of(on).colors().onSurfaceVariant; }

// The box should be square: its width alone gives the icon's size, and the icon is placed at its
// top left corner.
void drawIcon(QPainter& p, Icon icon, const QRect& box, const QColor& color, const QWidget* on) {
    const QPixmap pm = iconPixmap(icon, box.width(), color, on);
    p.drawPixmap(box.topLeft(), pm);
}

// A framed box of the theme, with an optional tint.
QWidget* framedBox(QWidget* parent, const char* name, bool tinted) {
    const auto ds = DornellDesignSystemX::of(parent);
    const QColor background = tinted ? ds.colors().surfaceContainerLow : ds.colors().surface;
    auto* frame = new TintedGround(background, ds.colors().outlineVariant, 12, parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

}  // namespace

// Builds a centred notice of icon, title and text. The box belongs to `parent`; all sizes are
// worked out here once, for the texts given.
QWidget* aviso(const equipe_texts::Aviso& a, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("equipeAviso"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("avisoIcone"));
    icon->setPixmap(iconPixmap(iconFor(a.icon), 44, dimmed(parent), parent));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new PlainLabel(a.titulo, box);
    title->setObjectName(QStringLiteral("avisoTitulo"));
    title->setFont(themeFont(16, 700));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    title->setFixedWidth(420);
    // The height is measured for the fixed width of 420, so font and word wrap must be set before
    // this line. Measured earlier, the label would get the height of another font or of unwrapped
    // text, and longer titles could be cut.
    title->setFixedHeight(title->heightForWidth(420));
    tint(title, ds.colors().onSurface);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new PlainLabel(a.texto, box);
    text->setObjectName(QStringLiteral("avisoTexto"));
    text->setFont(themeFont(13));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    text->setFixedWidth(420);
    // Same order as for the title: font and wrap first, then the measured height.
    text->setFixedHeight(text->heightForWidth(420));
    tint(text, dimmed(parent));
    column->addWidget(text, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the notice stays at the top of a tall page instead of
    // spreading out.
    column->addStretch(1);
    return box;
}

// ---------------------------------------------------------------------------

Cartao::Cartao(QString label, qint64 numero, bool destaque, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_numero(numero), m_destaque(destaque) {
    // The number's line starts at 30 and is 36 high, so it ends at 66; 76 leaves 10 pixels below
    // it, as many as there are above the label.
    setMinimumHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Label and number are only painted, so a screen reader would find no text here without this
    // name.
    setAccessibleName(m_label + QStringLiteral(": ") + QString::number(m_numero));
}

// The emphasis depends on the flag alone, not on the number: a highlighted card showing 0 is in
// the danger ink as well.
QColor Cartao::numberColor() const {
    const auto ds = DornellDesignSystemX::of(this);
    return m_destaque ? ds.status().danger.ink : ds.colors().onSurface;
}

void Cartao::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerLow);
    p.drawRoundedRect(box, 12, 12);
    p.setFont(themeFont(12, 500));
    p.setPen(dimmed(this));
    // The label is shortened to the same width as its rectangle, the card less 14 pixels on either
    // side, so a long one ends in an ellipsis instead of being clipped.
    p.drawText(QRect(14, 10, width() - 28, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(m_label, Qt::ElideRight, width() - 28));
    p.setFont(themeFont(26, 700));
    p.setPen(numberColor());
    p.drawText(QRect(14, 30, width() - 28, 36), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_numero));
}

// ---------------------------------------------------------------------------

namespace {
constexpr int kChartPadding = 14;
// The title and legend line occupies 10 to 30; the bars begin below it.
constexpr int kBarsTop = 44;
constexpr int kBarStep = 22;
}  // namespace

// Keeps the people with at least one open ticket, in the order porVolume() gives. The indexes
// taken by barra(), barColor() and nameColor() count these kept bars, not the people of the team.
Grafico::Grafico(const TimeDaEquipe& time, QWidget* parent) : QWidget(parent), m_maiorFila(time.maiorFila()) {
    setObjectName(QStringLiteral("equipeGrafico"));
    for (const FilaDoAtendente& f : time.porVolume())
        if (f.abertos > 0) m_bars.append(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height follows from the number of bars, so it can be fixed only after the loop above has
    // filled m_bars.
    setFixedHeight(sizeHint().height());
}

QSize Grafico::sizeHint() const {
    // Three bars give 44 + 3 * 22 + 14 - 4 = 120 pixels of height. The width of 400 is only a
    // wish, as the horizontal policy is expanding.
    return {400, kBarsTop + int(m_bars.size()) * kBarStep + kChartPadding - 4};
}

double Grafico::freeWidth() const {
    // The 16 are the 8-pixel gaps on both sides of the bar, the first of which barra() adds to its
    // left edge. In a widget narrower than its fixed columns the result is held at 0, so no
    // negative length is passed on.
    return std::max(0.0, double(width() - 2 * kChartPadding - kNameColumn - kNumberColumn - 16));
}

// The bar's rectangle in widget coordinates, centred vertically in its step. `index` must lie
// within m_bars; it is not checked here.
QRectF Grafico::barra(int index) const {
    const double x = kChartPadding + kNameColumn + 8;
    const double y = kBarsTop + index * kBarStep + (kBarStep - kBarHeight) / 2.0;
    // The length is worked out against the team's largest queue and the free width at the moment,
    // so the bars follow a resize without stored geometry.
    const double len = equipe_texts::barLength(m_bars[index].abertos, m_maiorFila, freeWidth());
    return {x, y, len, double(kBarHeight)};
}

QColor Grafico::barColor(int index) const {
    // The colour tells the median age of the queue, not its size: a short bar can be in the danger
    // tone while the longest one is in the primary colour.
    return ageClassColor(medianAgeClass(m_bars[index].medianaDias), AgeUse::bar, this,
                         DornellDesignSystemX::of(this).colors().primary);
}

QColor Grafico::nameColor(int index) const {
    const auto ds = DornellDesignSystemX::of(this);
    return m_bars[index].semAtendente() ? ds.status().danger.ink : ds.colors().onSurface;
}

void Grafico::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ds.colors().primary, 0.05));
    // There is no pen here, so the ground can fill the whole rectangle without the half-pixel
    // inset that framed boxes need.
    p.drawRoundedRect(QRectF(rect()), 12, 12);

    const int inner = width() - 2 * kChartPadding;
    p.setFont(themeFont(13, 600));
    p.setPen(ds.colors().onSurface);
    p.drawText(QRect(kChartPadding, 10, inner, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Chamados abertos por pessoa"));
    // The legend, right-aligned on the title's line.
    const std::pair<QString, QColor> legend[] = {{QStringLiteral("até 30 d"), ds.colors().primary},
                                                  {QStringLiteral("30+"), ds.status().warning.strong},
                                                  {QStringLiteral("60+"), ds.status().danger.strong}};
    p.setFont(themeFont(11));
    const QFontMetrics fm(p.font());
    int x = width() - kChartPadding;
    // The legend is laid out from its last entry backwards, so it ends at the right padding
    // without its total width being measured first. In a chart 400 wide `x` starts at 386; a text
    // 20 wide lands at 366, its swatch covers 352 to 362, and the next text ends at 340.
    for (int i = 2; i >= 0; --i) {
        const int w = fm.horizontalAdvance(legend[i].first);
        x -= w;
        p.setPen(dimmed(this));
        p.drawText(QRect(x, 10, w, 20), Qt::AlignLeft | Qt::AlignVCenter, legend[i].first);
        // Ten pixels for the swatch and four between it and its text.
        x -= 14;
        p.setPen(Qt::NoPen);
        // These must stay the shades that barColor() gets through ageClassColor() for bars
        // (primary, and the strong warning and danger tones), or the legend would no longer
        // explain the chart.
        p.setBrush(legend[i].second);
        p.drawRoundedRect(QRectF(x, 15, 10, 10), 2, 2);
        x -= 12;
    }

    for (int i = 0; i < m_bars.size(); ++i) {
        const int top = kBarsTop + i * kBarStep;
        p.setFont(themeFont(12));
        p.setPen(nameColor(i));
        const QFontMetrics nm(p.font());
        p.drawText(QRect(kChartPadding, top, kNameColumn, kBarStep), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(m_bars[i].nomeCurto(), Qt::ElideRight, kNameColumn));
        p.setPen(Qt::NoPen);
        p.setBrush(barColor(i));
        p.drawRoundedRect(barra(i), 3, 3);
        // The bar was drawn with the pen switched off; text is drawn with the pen, so one has to
        // be set again before the number.
        p.setPen(ds.colors().onSurface);
        p.drawText(QRect(width() - kChartPadding - kNumberColumn, top, kNumberColumn, kBarStep),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(m_bars[i].abertos));
    }
}

// ---------------------------------------------------------------------------

AgentRow::AgentRow(FilaDoAtendente fila, bool expandido, QWidget* parent)
    : PressableWidget(parent), m_fila(std::move(fila)), m_expandido(expandido && expandable()) {
    setObjectName(QStringLiteral("linhaDoAtendente"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintContent() places its two lines of text at fixed offsets, the lower one ending at 50; a
    // change of height needs those offsets changed too.
    setFixedHeight(60);
    setAccessibleName(m_fila.nomeCurto() + QStringLiteral(", ") + resumo());
    if (expandable()) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    } else {
        setFocusPolicy(Qt::NoFocus);
        // A row that cannot expand is still a button by type. Disabled, it emits no click and
        // takes no focus, so it acts as plain text.
        setEnabled(false);
    }
}

QString AgentRow::resumo() const { return equipe_texts::agentSummary(m_fila); }

QColor AgentRow::medianColor() const {
    return ageClassColor(medianAgeClass(m_fila.medianaDias), AgeUse::text, this,
                         DornellDesignSystemX::of(this).colors().onSurface);
}

QColor AgentRow::nameColor() const {
    const auto ds = DornellDesignSystemX::of(this);
    return m_fila.semAtendente() ? ds.status().danger.ink : ds.colors().onSurface;
}

// The background the row should have in its present state; painting itself uses
// currentBackground().
QColor AgentRow::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!expandable()) return Qt::transparent;
    // Tested before hover, because a row pressed with the mouse is normally hovered too and the
    // stronger tint should win.
    if (isPressed()) return withAlpha(ds.colors().onSurface, 0.10);
    if (isHovered()) return withAlpha(ds.colors().onSurface, 0.05);
    return Qt::transparent;
}

void AgentRow::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), currentBackground());
    int x = 12;
    if (expandable())
        drawIcon(p, m_expandido ? Icon::chevronDown : Icon::chevronRight, QRect(x, (height() - 20) / 2, 20, 20),
                 dimmed(this), this);
    // The room for the arrow is skipped even when none was drawn, so names start at the same place
    // in rows with and without one.
    x += 26;
    // The two number columns at the right.
    const int colW = 70;
    const int right = width() - 14;
    p.setFont(themeFont(16, 700));
    p.setPen(medianColor());
    // In a row 400 wide `right` is 386: the median column covers 238 to 308 and the oldest-ticket
    // column 316 to 386, 8 pixels apart. The captions below use the same two columns.
    p.drawText(QRect(right - 2 * colW - 8, 10, colW, 22), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(m_fila.medianaDias) + QStringLiteral(" d"));
    p.setFont(themeFont(13));
    p.setPen(dimmed(this));
    p.drawText(QRect(right - colW, 10, colW, 22), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(m_fila.maisVelhoDias) + QStringLiteral(" d"));
    p.setFont(themeFont(10.5));
    p.drawText(QRect(right - 2 * colW - 8, 32, colW, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("mediana"));
    p.drawText(QRect(right - colW, 32, colW, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("mais velho"));

    // Width 400 leaves 386 - 140 - 16 - 38 = 192 pixels for the texts, which end at 230, 8 before
    // the median column. The lower bound of 0 covers rows too narrow for any text.
    const int textW = std::max(0, right - 2 * colW - 16 - x);
    int nameX = x;
    if (m_fila.semAtendente()) {
        drawIcon(p, Icon::personOff, QRect(x, 10, 18, 18), ds.status().danger.strong, this);
        // The name moves past the 18-pixel icon and a gap of 4, and its width shrinks by the same
        // 22 below. The summary line keeps starting at `x`.
        nameX += 22;
        p.setFont(themeFont(14, 600));
    } else {
        p.setFont(themeFont(14, 700));
    }
    p.setPen(nameColor());
    const QFontMetrics fm(p.font());
    p.drawText(QRect(nameX, 8, std::max(0, textW - (nameX - x)), 22), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_fila.nomeCurto(), Qt::ElideRight, std::max(0, textW - (nameX - x))));
    p.setFont(themeFont(12));
    p.setPen(dimmed(this));
    const QFontMetrics sm(p.font());
    p.drawText(QRect(x, 32, textW, 18), Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(resumo(), Qt::ElideRight, textW));
}

PressableWidget::RingShape AgentRow::focusRingShape() const {
    const QColor ring = DornellDesignSystemX::of(this).colors().primary;
    // The inset takes 8 pixels of width and 6 of height. A row 16 wide would be left with 8, less
    // than two corners of radius 8, so small rows get the plain rectangle.
    if (width() <= 16 || height() <= 12) return {QRectF(rect()), 0, ring, false};
    return {QRectF(rect()).adjusted(4, 3, -4, -3), 8, ring, true};
}

// ---------------------------------------------------------------------------

namespace {
constexpr int kCodeColumn = 52;
constexpr int kDaysColumn = 56;
// One source for the font: titleLines() breaks the text with it, heightForWidth() counts its lines
// and paintContent() draws them. If the three differed, lines would overflow or overlap.
QFont titleFont() { return themeFont(13, 500); }
QFont detailFont() { return themeFont(11.5); }
}  // namespace

QueueTicketRow::QueueTicketRow(ChamadoDaFila chamado, QWidget* parent)
    : PressableWidget(parent), m_chamado(std::move(chamado)), m_detail(equipe_texts::ticketDetailLine(m_chamado)) {
    setObjectName(QStringLiteral("linhaDoChamado"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("#") + QString::number(m_chamado.codigo) + QStringLiteral(" ") + shownTitle());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The title takes one or two lines depending on the width, so the layout has to ask
    // heightForWidth() instead of relying on one fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The placeholder is put in here so that measuring, painting and the accessible name all use the
// same text.
QString QueueTicketRow::shownTitle() const {
    return m_chamado.titulo.isEmpty() ? QStringLiteral("(sem título)") : m_chamado.titulo;
}

QColor QueueTicketRow::daysColor() const {
    return ageClassColor(ticketAgeClass(m_chamado.dias), AgeUse::text, this,
                         DornellDesignSystemX::of(this).colors().onSurface);
}

// Only left, top and width count; the height is 0 because the number of lines is not known yet.
// For a row 400 wide, left is 10 + 52 + 8 = 70 and the width 400 - 70 - 56 - 10 = 264. The minimum
// of 10 keeps the text layout from getting a zero or negative width.
QRect QueueTicketRow::titleRect(int width) const {
    const int left = 10 + kCodeColumn + 8;
    return {left, 8, std::max(10, width - left - kDaysColumn - 10), 0};
}

// Splits the title into at most two lines, the second shortened with an ellipsis if the text goes
// on. The result is kept for the last width used, since both layout and painting ask for it.
QStringList QueueTicketRow::titleLines(int width) const {
    const int w = titleRect(width).width();
    // The width is the only key of the stored lines, so code that changed the title or its font
    // would have to reset m_rowsWidth as well.
    if (w == m_rowsWidth) return m_lines;
    const QString texto = shownTitle();
    const QFontMetrics fm(titleFont());
    // A title that fits on one line needs no text layout.
    if (fm.horizontalAdvance(texto) <= w) {
        m_rowsWidth = w;
        m_lines = QStringList{texto};
        return m_lines;
    }
    QTextLayout layout(texto, titleFont());
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than the line by itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        // The width decides how much text the first line takes, so it must be set before the
        // second line is created, which starts where the first one ends.
        first.setLineWidth(w);
        QTextLine second = layout.createLine();
        if (!second.isValid()) {
            // The layout can still fit all the text on one line although the measured width was
            // greater, for instance when the excess is trailing spaces.
            out << texto;
        } else {
            out << texto.mid(first.textStart(), first.textLength()).trimmed();
            // Takes everything from the start of the second line to the end of the title, not just
            // what that line would hold. Cut at the line's own end, the text would fit and no
            // ellipsis would show that more follows.
            const QString rest = texto.mid(second.textStart()).simplified();
            out << QFontMetrics(titleFont()).elidedText(rest, Qt::ElideRight, w);
        }
    }
    layout.endLayout();
    m_rowsWidth = w;
    m_lines = out;
    return out;
}

// Adds up the same steps that paintContent() takes, so the two must change together. With a title
// line of 17 and a detail line of 15, two title lines and a detail make 8 + 34 + 2 + 15 + 8 = 67;
// one title line alone makes 33 and is raised to 36.
int QueueTicketRow::heightForWidth(int width) const {
    const int line = QFontMetrics(titleFont()).height();
    int h = 8 + int(titleLines(width).size()) * line;
    if (!m_detail.isEmpty()) h += 2 + QFontMetrics(detailFont()).height();
    return std::max(h + 8, 36);
}

QColor QueueTicketRow::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (isPressed()) return withAlpha(ds.colors().onSurface, 0.10);
    if (isHovered()) return withAlpha(ds.colors().onSurface, 0.06);
    return Qt::transparent;
}

void QueueTicketRow::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), currentBackground());
    // The title's line height is also used for the code and the days, so these smaller or bolder
    // texts are centred on the title's first line.
    const QFontMetrics tm(titleFont());
    p.setFont(themeFont(11, 600));
    p.setPen(ds.colors().primary);
    const QFontMetrics cm(p.font());
    p.drawText(QRect(10, 8, kCodeColumn, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(QStringLiteral("#") + QString::number(m_chamado.codigo), Qt::ElideRight, kCodeColumn));
    const QRect area = titleRect(width());
    p.setFont(titleFont());
    p.setPen(ds.colors().onSurface);
    int y = area.top();
    // The same lines that heightForWidth() counted. Afterwards `y` is just below the last one,
    // where the detail line follows after a gap of 2.
    for (const QString& line : titleLines(width())) {
        p.drawText(QRect(area.left(), y, area.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += tm.height();
    }
    if (!m_detail.isEmpty()) {
        p.setFont(detailFont());
        p.setPen(dimmed(this));
        const QFontMetrics dm(p.font());
        p.drawText(QRect(area.left(), y + 2, area.width(), dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   dm.elidedText(m_detail, Qt::ElideRight, area.width()));
    }
    p.setFont(themeFont(13, boldDays() ? 700 : 400));
    p.setPen(daysColor());
    p.drawText(QRect(width() - kDaysColumn - 10, 8, kDaysColumn, tm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(m_chamado.dias) + QStringLiteral(" d"));
}

PressableWidget::RingShape QueueTicketRow::focusRingShape() const {
    const QColor ring = DornellDesignSystemX::of(this).colors().primary;
    // As in the person rows: when the inset of 3 and 2 pixels would leave too little room for
    // corners of radius 6, the ring is the plain rectangle.
    if (width() <= 16 || height() <= 12) return {QRectF(rect()), 0, ring, false};
    return {QRectF(rect()).adjusted(3, 2, -3, -2), 6, ring, true};
}

// ---------------------------------------------------------------------------

BlocoTime::BlocoTime(TimeDaEquipe time, bool mostrarNome, std::function<void(qint64)> openTicket,
                     QAbstractScrollArea* pageScroll, QWidget* parent)
    : QWidget(parent), m_time(std::move(time)), m_mostrarNome(mostrarNome), m_openTicket(std::move(openTicket)),
      m_pageScroll(pageScroll) {
    setObjectName(QStringLiteral("blocoTime"));
    // This outer layout holds the body that build() replaces; the block itself stays in place in
    // the page.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    build();
}

// The expanded name is kept, so after new data the same person is still open, even at another
// position. If nobody has that name any more, no row is open, but the name is remembered.
void BlocoTime::setTime(TimeDaEquipe time, bool mostrarNome) {
    m_time = std::move(time);
    m_mostrarNome = mostrarNome;
    build();
}

void BlocoTime::toggle(const QString& nome) {
    // Holds one name at a time: pressing the open person closes them, pressing another moves the
    // expansion there.
    if (m_expandido == nome) m_expandido.reset();
    else m_expandido = nome;
    // The row pressed goes with the rebuild; the keyboard's place moves to its new one.
    const bool hadFocus = std::any_of(m_rows.begin(), m_rows.end(), [](QWidget* w) { return w->hasFocus(); });
    // The focus had to be read before this call, which empties m_rows and hides the old body along
    // with the focused row.
    build();
    if (!hadFocus) return;
    // The new row is found by name, since the pointer to the pressed one is no longer in the list.
    for (AgentRow* linha : m_rows)
        if (linha->fila().nome == nome) {
            linha->setFocus(Qt::TabFocusReason);
            break;
        }
}

// The ticket columns ask this block for rows: they go before its members do.
BlocoTime::~BlocoTime() { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

// Returns only the rows made so far; the slots of tickets the list has not asked for are null and
// are left out.
QList<QueueTicketRow*> BlocoTime::chamados() const {
    QList<QueueTicketRow*> found;
    for (QueueTicketRow* row : m_chamados)
        if (row) found << row;
    return found;
}

// Makes the row for a ticket at the first request and returns the same one afterwards. It needs
// m_ticketList and a slot at `index`, both of which build() prepares.
QWidget* BlocoTime::ticketAt(const FilaDoAtendente& fila, qsizetype index) {
    // A reference to the slot, so the assignment below stores the new row there for the next
    // request.
    QueueTicketRow*& row = m_chamados[index];
    if (row) return row;
    row = new QueueTicketRow(fila.chamados.at(index), m_ticketList->column());
    // The code is copied into the click handler, which then does not have to reach back into the
    // row.
    const qint64 codigo = row->chamado().codigo;
    connect(row, &QAbstractButton::clicked, this, [this, codigo] {
        // Calling an empty std::function throws, so a block made without a callback ignores the
        // click.
        if (m_openTicket) m_openTicket(codigo);
    });
    return row;
}

// Replaces the whole body from m_time, m_mostrarNome and m_expandido. It serves the constructor,
// setTime() and toggle() alike, so anything that should survive a change has to live in the block
// and not in the widgets made here.
void BlocoTime::build() {
    if (m_corpo) {
        // The deletion waits for the event loop. Hidden at once, the old body takes no room in the
        // layout and is not seen beside the new one.
        m_corpo->hide();
        m_corpo->deleteLater();
    }
    // These pointers lead into the old body, so they are dropped now and not when it is finally
    // deleted.
    m_rows.clear();
    m_chamados.clear();
    m_ticketList = nullptr;
    // Marks the rounds apart: the old ticket list exists until its deletion and may still ask for
    // rows.
    ++m_built;
    m_cabecalho = nullptr;
    m_grafico = nullptr;
    const auto ds = DornellDesignSystemX::of(this);

    m_corpo = new QWidget(this);
    auto* column = new QVBoxLayout(m_corpo);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (m_mostrarNome) {
        m_cabecalho = new QWidget(m_corpo);
        m_cabecalho->setObjectName(QStringLiteral("cabecalhoDoTime"));
        auto* row = new QHBoxLayout(m_cabecalho);
        row->setContentsMargins(2, 6, 2, 0);
        row->setSpacing(10);
        auto* nome = new PlainLabel(m_time.nome, m_cabecalho);
        nome->setObjectName(QStringLiteral("nomeDoTime"));
        nome->setFont(themeFont(16, 700));
        tint(nome, ds.colors().onSurface);
        row->addWidget(nome);
        auto* abertos = new PlainLabel(equipe_texts::teamOpenText(m_time.abertos()), m_cabecalho);
        abertos->setObjectName(QStringLiteral("abertosDoTime"));
        abertos->setFont(themeFont(12.5));
        tint(abertos, dimmed(this));
        row->addWidget(abertos);
        row->addStretch(1);
        column->addWidget(m_cabecalho);
    }
    // With no open tickets there would be no bar to draw; the chart is left out and m_grafico
    // stays null.
    if (m_time.maiorFila() > 0) {
        m_grafico = new Grafico(m_time, m_corpo);
        column->addWidget(m_grafico);
    }
    QWidget* box = framedBox(m_corpo, "filaDoTime", false);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // The rows go by urgency while the chart goes by volume, so a position in one does not match
    // the same position in the other.
    const QList<FilaDoAtendente> pessoas = m_time.porUrgencia();
    for (int i = 0; i < pessoas.size(); ++i) {
        if (i > 0) {
            rows->addWidget(hairline(box));
        }
        const FilaDoAtendente& fila = pessoas[i];
        // Compared by name, which holds across rebuilds; an index would point to someone else once
        // the order changes.
        const bool isOpen = m_expandido && *m_expandido == fila.nome;
        auto* linha = new AgentRow(fila, isOpen, box);
        m_rows.append(linha);
        rows->addWidget(linha);
        if (linha->expandable()) {
            // A copy for the handler: `fila` refers into a list that ends with this function.
            const QString nome = fila.nome;
            connect(linha, &QAbstractButton::clicked, this, [this, nome] {
                // After the press has ended: the row is rebuilt.
                QMetaObject::invokeMethod(this, [this, nome] { toggle(nome); }, Qt::QueuedConnection);
            });
        }
        // Asks the row and not isOpen, because a row that cannot expand refuses the flag even when
        // its name is the remembered one.
        if (!linha->expandido()) continue;
        auto* ticketList = new TintedGround(ds.colors().surfaceContainerLow, Qt::transparent, 10, box);
        ticketList->setObjectName(QStringLiteral("chamadosDoAtendente"));
        auto* items = new QVBoxLayout(ticketList);
        items->setContentsMargins(4, 4, 4, 4);
        items->setSpacing(0);
        // One empty slot per ticket, which ticketAt() fills on request; it indexes this list
        // directly, so the size must match the count given below.
        m_chamados.fill(nullptr, fila.chamados.size());
        const int buildRound = m_built;
        // The queue is captured by value, since the list calls back long after the local one is
        // gone.
        m_ticketList = new LazyCardColumn(
            [this, fila, buildRound](qsizetype index) -> QWidget* {
                // A request from an earlier round gets no row. Let through, it would use an old
                // index on the new slots, or a list pointer that is null when nobody is expanded
                // now.
                return buildRound == m_built ? ticketAt(fila, index) : nullptr;
            },
            ticketList);
        m_ticketList->setFocusPolicy(Qt::NoFocus);
        // List and column stay unfilled so that the tinted, rounded ground behind them shows
        // through.
        m_ticketList->viewport()->setAutoFillBackground(false);
        m_ticketList->column()->setAutoFillBackground(false);
        m_ticketList->chainFocusFrom(linha);
        if (m_pageScroll) m_ticketList->scrollWith(m_pageScroll);
        items->addWidget(m_ticketList);
        // Comes after m_ticketList and the slots are set, because from here on the list can ask
        // for rows and ticketAt() uses both.
        m_ticketList->setCount(fila.chamados.size());
        auto* indent = new QHBoxLayout;
        // The left margin of 38 is where the person row starts its text, 12 + 26, so the tickets
        // line up under the name.
        indent->setContentsMargins(38, 0, 12, 10);
        indent->addWidget(ticketList);
        rows->addLayout(indent);
    }
    column->addWidget(box);
    m_column->addWidget(m_corpo);
    // At once, not a turn later: the focus may move into it right away.
    m_corpo->show();
}

}  // namespace equipe_parts

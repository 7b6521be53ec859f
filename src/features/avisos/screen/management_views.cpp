/*
 * Lays out and paints the pieces of a notice-management form: page header, titled sections, fields
 * and dropdowns, filter chips, mode cards, the reach and info banners, attachment chips, summary
 * rows and the publish button. Content goes in through setters such as setValue, setOptions,
 * present and setLook, which store it and ask for a repaint. User actions come out as signals such
 * as chosen, recountRequested and removeRequested; a dropdown or filter that emits chosen does not
 * change its own text, so its owner has to answer with the setter. Icons go through the shared
 * drawSign helper, and several sit over empty child widgets that only hold a place in the layout.
 */
#include "features/avisos/screen/management_views.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/screen/management_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace avisos_admin {

namespace {

// Centres the icon in `box` without scaling it to fit: a 28 px sign in a 52 px tile starts 12 px
// in from each edge. `size` is in logical pixels.
void drawSign(QPainter& p, const QWidget* on, const QString& path, const QRectF& box, int size, const QColor& color) {
    // The pixel ratio of the widget painted on is passed along so the pixmap can be made sharp for
    // that screen.
    const QPixmap pixmap = DornellIcons::pathPixmap(path, size, color, on->devicePixelRatioF());
    p.drawPixmap(QPointF(box.center().x() - size / 2.0, box.center().y() - size / 2.0), pixmap);
}

// A menu of `labels` under `anchor`; the chosen position, or -1.
int chooseFrom(QWidget* anchor, const QStringList& labels, const QString& current) {
    // The menu lives on the stack, which works because exec() below blocks until a choice is made
    // or the menu is dismissed.
    QMenu menu(anchor);
    QList<QAction*> actions;
    for (const QString& label : labels) {
        // "&" would be read as a shortcut mark.
        QAction* action = menu.addAction(QString(label).replace(u'&', QStringLiteral("&&")));
        action->setCheckable(true);
        // The match is by text, so nothing is ticked when `current` is a placeholder or some other
        // text that is not among the labels.
        action->setChecked(label == current);
        actions << action;
    }
    // Starts keyboard navigation at the current entry; with no match indexOf gives -1 and the menu
    // opens with no active entry.
    if (const qsizetype at = labels.indexOf(current); at >= 0) menu.setActiveAction(actions[at]);
    // The point is the anchor's bottom left corner in screen coordinates, so the menu drops down
    // right below it.
    QAction* picked = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // exec() returns null when the menu is dismissed, hence the -1. The position is looked up by
    // action, not by text, so doubled ampersands and repeated labels cannot lead to the wrong
    // index.
    return picked ? int(actions.indexOf(picked)) : -1;
}

}  // namespace

// Sets both roles because labels draw with WindowText while text inputs draw with Text. The
// palette is copied first, so the widget's other colours stay as they are.
void paintTextIn(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Gives the strong colour of a mode, used for the outline and radio of a selected ModeCard;
// fundoDoModo gives the matching ground. A new mode needs a case in both.
QColor corDoModo(const QWidget* widget, AnnouncementMode mode) {
    const auto ds = DornellDesignSystemX::of(widget);
    switch (mode) {
    case AnnouncementMode::mural: return ds.colors().onSurfaceVariant;
    case AnnouncementMode::popup: return ds.status().info.strong;
    case AnnouncementMode::popupUrgente: return ds.status().danger.strong;
    }
    // Reached only by a value outside the listed modes. With no default label in the switch, the
    // compiler can still warn when a new enumerator is not handled.
    return ds.colors().onSurface;
}

QColor fundoDoModo(const QWidget* widget, AnnouncementMode mode) {
    const auto ds = DornellDesignSystemX::of(widget);
    switch (mode) {
    case AnnouncementMode::mural: return ds.colors().surfaceContainerHighest;
    case AnnouncementMode::popup: return ds.status().info.ground;
    case AnnouncementMode::popupUrgente: return ds.status().danger.ground;
    }
    return ds.colors().surface;
}

// Returns a reference, so each branch has to name a string that outlives the call, not a
// temporary.
const QString& iconPathFor(AttachIcon icon) {
    switch (icon) {
    case AttachIcon::image: return management_icons::kImage;
    case AttachIcon::pdf: return announcement_icons::kPdf;
    case AttachIcon::document: return announcement_icons::kTextDocument;
    case AttachIcon::table: return announcement_icons::kTable;
    // Shares the fallback below, so a clip and an unlisted value both get the paper clip.
    case AttachIcon::clip: break;
    }
    return announcement_icons::kPaperClip;
}

// --- page header ------------------------------------------------------------

PageHeader::PageHeader(QWidget* parent) : QWidget(parent), m_tile(new QWidget(this)) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 22, 28, 22);
    row->setSpacing(16);
    // The tile stays an empty widget: it reserves 52 by 52 in the row, and paintEvent reads its
    // geometry to know where to draw the megaphone.
    m_tile->setFixedSize(52, 52);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new PlainLabel(QStringLiteral("Central de Comunicados"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setFont(Fonts::font(Fonts::fraunces, 28, 500));
    auto* subtitle = new PlainLabel(QStringLiteral("Crie e gerencie avisos para as empresas do grupo"), this);
    subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    subtitle->setFont(ds.text().bodyMedium.font());
    // Set once, at construction: the label keeps this colour, while paintEvent looks the theme up
    // again at each paint.
    paintTextIn(subtitle, ds.colors().onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
}

// Paints the ground, the bottom line and the tile beneath the child widgets, which Qt draws after
// their parent.
void PageHeader::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, ds.colors().primaryContainer);
    gradient.setColorAt(1, ds.colors().surfaceContainerLow);
    p.fillRect(rect(), gradient);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    // The half pixel puts the 1 px pen exactly over the last row; on a whole coordinate,
    // antialiasing would smear the line over two rows.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    const QRectF tile(m_tile->geometry());
    QPainterPath path;
    path.addRoundedRect(tile, 14, 14);
    p.fillPath(path, ds.colors().primary);
    drawSign(p, this, announcement_icons::kMegaphone, tile, 28, Qt::white);
}

// --- section ----------------------------------------------------------------

Section::Section(const QString& sign, const QColor& accent, const QString& title, QWidget* parent)
    : QWidget(parent), m_sign(sign), m_accent(accent), m_tile(new QWidget(this)), m_content(new QVBoxLayout) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    // Holds the place of the section's sign, which paintEvent draws at this widget's geometry.
    m_tile->setFixedSize(32, 32);
    heading->addWidget(m_tile);
    auto* label = new PlainLabel(title, this);
    label->setObjectName(QStringLiteral("sectionTitle"));
    QFont font = ds.text().titleSmall.font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    heading->addWidget(label, 1);
    column->addLayout(heading);
    m_content->setSpacing(12);
    // m_content was made without a parent; addLayout hands it to the column, which owns it from
    // here on. It starts empty, under the heading.
    column->addLayout(m_content);
}

// Changes only colours, so a repaint is enough and the layout is left alone. An equal accent
// returns early and costs no repaint.
void Section::setAccent(const QColor& accent) {
    if (accent == m_accent) return;
    m_accent = accent;
    update();
}

void Section::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Inset by half a pixel so that the 1 px outline falls on whole pixels inside the widget and
    // is not cut at its edges.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(box, blend(ds.colors().primary, ds.colors().surfaceContainerLow, 0.025));
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.drawPath(box);
    const QRectF tile(m_tile->geometry());
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 9, 9);
    // The same accent serves twice: at 14% opacity as the tile's ground and at full strength for
    // the sign on it, so setAccent recolours both together.
    p.fillPath(tilePath, withAlpha(m_accent, 0.14));
    drawSign(p, this, m_sign, tile, 18, m_accent);
}

// --- fields -----------------------------------------------------------------

FieldBox::FieldBox(const QString& label, const QString& sign, QWidget* parent)
    : PressableWidget(parent), m_label(label), m_sign(sign) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FieldBox::setValue(const std::optional<QString>& value, const QString& placeholder) {
    // Both have to match before the repaint is skipped, since the placeholder is what shows while
    // there is no value.
    if (value == m_value && placeholder == m_placeholder) return;
    m_value = value;
    m_placeholder = placeholder;
    // Keeps the button's own text equal to what is painted, value or placeholder; the field's
    // label is the accessible name instead.
    setText(shownText());
    update();
}

// Only a missing value falls back to the placeholder. A value that holds an empty string counts as
// set and shows as blank.
QString FieldBox::shownText() const { return m_value.value_or(m_placeholder); }

void FieldBox::setArrow(bool arrow) {
    m_arrow = arrow;
    update();
}

QSize FieldBox::sizeHint() const { return {220, 58}; }
QSize FieldBox::minimumSizeHint() const { return {120, 58}; }

// Draws the box, the sign on the left, the small label above the value and, when asked for, the
// arrow. At the hinted 220 by 58 the box spans x 2 to 218, the sign ends at 36 and the text starts
// at 48.
void FieldBox::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    QColor fill = ds.colors().surfaceContainerHighest;
    // Hover is mixed into the fill before it is painted, so the outline and the text keep their
    // colours.
    if (isHovered()) fill = blend(ds.colors().onSurface, fill, 0.05);
    p.fillPath(path, fill);
    p.setPen(QPen(hasFocus() ? ds.colors().primary : ds.colors().outlineVariant, 1));
    p.drawPath(path);
    const QRectF sign(box.left() + 12, box.center().y() - 11, 22, 22);
    drawSign(p, this, m_sign, sign, 20, ds.colors().onSurfaceVariant);
    const qreal textLeft = sign.right() + 12;
    // Keeps the text clear of the arrow. In a 220 px field it ends at 206 without the arrow and at
    // 182 with it, leaving 158 or 134 px before eliding.
    const qreal textRight = box.right() - (m_arrow ? 36 : 12);
    QFont small = ds.text().labelSmall.font();
    p.setFont(small);
    p.setPen(ds.colors().onSurfaceVariant);
    const QRectF labelBox(textLeft, box.top() + 7, textRight - textLeft, 16);
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(m_label, Qt::ElideRight, int(labelBox.width())));
    QFont body = ds.text().bodyLarge.font();
    p.setFont(body);
    // Tests whether a value is present, not what it says, so a placeholder is drawn faded even
    // when its text looks like a real value.
    p.setPen(m_value ? ds.colors().onSurface : withAlpha(ds.colors().onSurfaceVariant, 0.7));
    const QRectF valueBox(textLeft, box.top() + 24, textRight - textLeft, 24);
    p.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(body).elidedText(shownText(), Qt::ElideRight, int(valueBox.width())));
    if (m_arrow)
        drawSign(p, this, management_icons::kDropDown, QRectF(box.right() - 32, box.center().y() - 12, 24, 24), 22,
                 ds.colors().onSurfaceVariant);
}

// Repeats the inset of 2 and the radius of 12 used in paintContent; change them together or the
// focus ring leaves the box.
PressableWidget::RingShape FieldBox::focusRingShape() const {
    return {QRectF(rect()).adjusted(2, 2, -2, -2), 12, DornellDesignSystemX::of(this).colors().primary, true};
}

StyledDropdown::StyledDropdown(const QString& label, const QString& sign, QStringList items, QWidget* parent)
    : FieldBox(label, sign, parent), m_items(std::move(items)) {
    setArrow(true);
    connect(this, &QAbstractButton::clicked, this, &StyledDropdown::openMenu);
}

// Passes the shown text as the current entry, then reports the position in m_items. The field
// keeps its old text until setValue is called, and a dismissed menu emits nothing.
void StyledDropdown::openMenu() {
    const int at = chooseFrom(this, m_items, shownText());
    if (at >= 0) Q_EMIT chosen(at);
}

// --- filter chip ------------------------------------------------------------

MenuFiltro::MenuFiltro(const QString& sign, QStringList labels, int current, QWidget* parent)
    : PressableWidget(parent), m_sign(sign) {
    setCursor(Qt::PointingHandCursor);
    // Goes through setOptions so that text, accessible name and size are set in one place. The
    // empty fallback means an out-of-range `current` starts with a blank chip.
    setOptions(std::move(labels), current, QString());
    connect(this, &QAbstractButton::clicked, this, &MenuFiltro::openMenu);
}

// Replaces the entries and the shown text together. `currentText` covers a selection that is not
// in the list: with `current` at -1 the chip shows that text, and the menu ticks nothing unless a
// label equals it.
void MenuFiltro::setOptions(QStringList labels, int current, const QString& currentText) {
    m_labels = std::move(labels);
    // Reads m_labels, not `labels`, which has just been moved from.
    m_text = current >= 0 && current < m_labels.size() ? m_labels[current] : currentText;
    setText(m_text);
    setAccessibleName(m_text);
    // sizeHint depends on the text's width, so the layout has to ask for it again; update() alone
    // would repaint at the old size.
    updateGeometry();
    update();
}

void MenuFiltro::openMenu() {
    const int at = chooseFrom(this, m_labels, m_text);
    if (at >= 0) Q_EMIT chosen(at);
}

// The fixed parts add up to 72 px and the text counts for at most 220, so the chip asks for no
// more than 292; longer text is elided in paintContent.
QSize MenuFiltro::sizeHint() const {
    const QFont font = DornellDesignSystemX::of(this).text().labelLarge.font();
    const int text = std::min(220, QFontMetrics(font).horizontalAdvance(m_text));
    return {12 + 18 + 6 + text + 4 + 20 + 8 + 4, 36};
}

void MenuFiltro::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath path;
    // A radius of half the height gives round ends: 16 for the hinted height of 36, less the inset
    // of 2 on either side.
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor fill = ds.colors().surfaceContainerHigh;
    if (isHovered()) fill = blend(ds.colors().onSurface, fill, 0.06);
    p.fillPath(path, fill);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.drawPath(path);
    drawSign(p, this, m_sign, QRectF(box.left() + 10, box.center().y() - 9, 18, 18), 16, ds.colors().primary);
    const QFont font = ds.text().labelLarge.font();
    p.setFont(font);
    p.setPen(ds.colors().onSurface);
    // Takes 34 px for the sign and 26 for the arrow. For a text 100 px wide the hint is 172, the
    // box 168 and this rectangle 108, so the text fits with 8 px to spare.
    const QRectF textBox(box.left() + 34, box.top(), box.width() - 34 - 26, box.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(m_text, Qt::ElideRight, int(textBox.width())));
    drawSign(p, this, management_icons::kDropDown, QRectF(box.right() - 24, box.center().y() - 10, 20, 20), 18,
             ds.colors().onSurfaceVariant);
}

// Uses the same inset and half-height radius as paintContent, so the ring follows the pill at
// whatever height it gets.
PressableWidget::RingShape MenuFiltro::focusRingShape() const {
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    return {box, box.height() / 2, DornellDesignSystemX::of(this).colors().primary, true};
}

// --- mode card --------------------------------------------------------------

ModeCard::ModeCard(AnnouncementMode mode, QWidget* parent) : PressableWidget(parent), m_mode(mode) {
    setText(AnnouncementModeX::label(mode));
    setAccessibleName(AnnouncementModeX::label(mode));
    setAccessibleDescription(modeDescription(mode));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth, and a narrow card would have no room
    // for its wrapped description.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ModeCard::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

// Shared by heightForWidth and paintContent so that measuring and drawing wrap at the same width.
// A 320 px card leaves 252 for text; the floor of 40 keeps the width positive on very narrow
// cards. The height of 0 is a filler that callers replace.
QRectF ModeCard::textRect(int width) const { return QRectF(52, 14, std::max(40, width - 52 - 16), 0); }

// Stacks a 14 px margin, the label, a 4 px gap, the wrapped description and another 14 px. A label
// 20 high over a description 32 high gives 84; short texts stop at the minimum of 64.
int ModeCard::heightForWidth(int width) const {
    const auto ds = DornellDesignSystemX::of(this);
    const QRectF text = textRect(width);
    const QFontMetrics label(ds.text().titleSmall.font());
    const QFontMetrics description(ds.text().bodySmall.font());
    // Despite its name this is a height in pixels, not a count of lines. The 10000 only gives the
    // wrapped text room to grow downwards.
    const int lines = description.boundingRect(QRect(0, 0, int(text.width()), 10000), Qt::TextWordWrap,
                                               modeDescription(m_mode)).height();
    return std::max(64, 14 + label.height() + 4 + lines + 14);
}

QSize ModeCard::sizeHint() const { return {320, heightForWidth(320)}; }
// The height of 64 matches the floor in heightForWidth.
QSize ModeCard::minimumSizeHint() const { return {200, 64}; }

void ModeCard::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    const QColor accent = corDoModo(this, m_mode);
    // A selected card mixes its mode's ground into the plain surface; hover is then applied on top
    // of either result, so both states can show at once.
    QColor fill = m_selected ? blend(fundoDoModo(this, m_mode), ds.colors().surface, 0.45)
                             : ds.colors().surface;
    if (isHovered()) fill = blend(ds.colors().onSurface, fill, 0.04);
    p.fillPath(path, fill);
    p.setPen(QPen(m_selected ? accent : withAlpha(ds.colors().outlineVariant, 0.6), m_selected ? 1.5 : 1));
    p.drawPath(path);
    // The radio sign.
    const QPointF centre(box.left() + 24, box.top() + 24);
    const QColor radio = m_selected ? accent : ds.colors().onSurfaceVariant;
    p.setPen(QPen(radio, 2));
    // The painter comes from the caller, so the brush is cleared to keep the ring hollow; the dot
    // of radius 5 is drawn inside it only when selected.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 9, 9);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(radio);
        p.drawEllipse(centre, 5, 5);
    }
    const QRectF text = textRect(width());
    const QFont labelFont = ds.text().titleSmall.font();
    p.setFont(labelFont);
    p.setPen(ds.colors().onSurface);
    const int labelHeight = QFontMetrics(labelFont).height();
    p.drawText(QRectF(text.left(), text.top(), text.width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               AnnouncementModeX::label(m_mode));
    p.setFont(ds.text().bodySmall.font());
    p.setPen(ds.colors().onSurfaceVariant);
    // The rectangle is as tall as the whole card and so reaches below it. That is harmless with
    // top alignment, as heightForWidth has already made room for the text.
    p.drawText(QRectF(text.left(), text.top() + labelHeight + 4, text.width(), height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, modeDescription(m_mode));
}

PressableWidget::RingShape ModeCard::focusRingShape() const {
    return {QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14, DornellDesignSystemX::of(this).colors().primary, true};
}

// --- reach banner -----------------------------------------------------------

AlcanceAviso::AlcanceAviso(QWidget* parent)
    : QWidget(parent), m_sign(new QWidget(this)), m_spinner(new SmallSpinner(18, DornellDesignSystemX::of(parent).colors().onSurfaceVariant, this)),
      m_text(new PlainLabel(this)), m_recount(new RoundIconButton(management_icons::kRefresh, 32, 18, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    m_sign->setFixedSize(22, 22);
    row->addWidget(m_sign, 0, Qt::AlignVCenter);
    // The spinner stands right after the sign in the row. present() shows one and hides the other,
    // and since layouts skip hidden widgets they appear to share one place.
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_text->setObjectName(QStringLiteral("alcanceTexto"));
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_recount->setObjectName(QStringLiteral("alcanceRecontar"));
    m_recount->setTip(QStringLiteral("Recontar"));
    row->addWidget(m_recount, 0, Qt::AlignVCenter);
    connect(m_recount, &QAbstractButton::clicked, this, &AlcanceAviso::recountRequested);
}

// Sets the whole look of the banner in one call. The urgent mode takes the danger tone and a
// heavier font, the other modes the warning tone.
void AlcanceAviso::present(AnnouncementMode mode, bool counting, const std::optional<int>& total, bool failed,
                        const QString& target) {
    const auto ds = DornellDesignSystemX::of(this);
    const bool urgent = mode == AnnouncementMode::popupUrgente;
    const StatusTone& tone = urgent ? ds.status().danger : ds.status().warning;
    m_ground = tone.ground;
    const QColor ink = tone.ink;
    m_signColor = tone.strong;
    m_border = m_signColor;
    m_counting = counting;
    // A failed count gets the help sign even if a total from before is passed along; the people
    // sign needs a total and no failure.
    m_signPath = (!total || failed) ? management_icons::kHelp : management_icons::kPeople;
    m_text->setText(reachText(counting, total, failed, target));
    QFont font = ds.text().bodyMedium.font();
    font.setWeight(urgent ? QFont::DemiBold : QFont::Medium);
    m_text->setFont(font);
    paintTextIn(m_text, ink);
    m_recount->setInk(ink);
    m_spinner->setVisible(counting);
    m_sign->setVisible(!counting);
    // Hidden while counting, so a second recount cannot be asked for from here until present()
    // reports the end of the first.
    m_recount->setVisible(!counting);
    update();
}

void AlcanceAviso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, m_ground);
    p.setPen(QPen(withAlpha(m_border, 0.6), 1));
    p.drawPath(path);
    // The sign widget is empty and is used for its geometry and its visibility: while the spinner
    // shows, nothing is drawn here.
    if (m_sign->isVisible()) drawSign(p, this, m_signPath, QRectF(m_sign->geometry()), 20, m_signColor);
}

// --- schedule switch, banner ------------------------------------------------

ScheduleToggle::ScheduleToggle(QWidget* parent)
    : QWidget(parent), m_switch(new ToggleSwitch(this)), m_label(new PlainLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_switch->setObjectName(QStringLiteral("agendarSwitch"));
    m_switch->setCheckable(true);
    row->addWidget(m_switch);
    m_label->setObjectName(QStringLiteral("agendarTexto"));
    row->addWidget(m_label, 1);
    // A click flips the switch and emits changed, but the label keeps its text until setValue is
    // called with the new state.
    connect(m_switch, &QAbstractButton::toggled, this, &ScheduleToggle::changed);
    setValue(false);
}

// The texts are set even when the switch already stands at `on`, which is the case after a user's
// click: the switch has moved and only the words are behind.
void ScheduleToggle::setValue(bool on) {
    const QString text = on ? QStringLiteral("Agendado para data/hora específica")
                            : QStringLiteral("Enviar imediatamente");
    m_label->setText(text);
    m_switch->setAccessibleName(text);
    if (m_switch->isChecked() != on) {
        // Blocks toggled during the change, so setting the value from code does not come back as a
        // changed signal and loop through the owner.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(on);
        m_switch->update();
    }
}

InfoBanner::InfoBanner(const QString& text, QWidget* parent) : QWidget(parent), m_text(new PlainLabel(text, this)) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 44 is room for the sign painted in paintEvent: it starts at 12, is 22
    // wide and leaves a gap of 10.
    row->setContentsMargins(44, 12, 14, 12);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("infoBannerTexto"));
    paintTextIn(m_text, DornellDesignSystemX::of(this).colors().onPrimaryContainer);
    row->addWidget(m_text, 1);
}

void InfoBanner::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, withAlpha(ds.colors().primaryContainer, 0.7));
    // Centred on the height, because the wrapped text can make the banner taller.
    drawSign(p, this, management_icons::kInfo, QRectF(12, height() / 2.0 - 11, 22, 22), 20, ds.colors().primary);
}

// --- attachments ------------------------------------------------------------

AttachChip::AttachChip(const QString& name, QWidget* parent)
    : QWidget(parent), m_icon(icone(name)), m_name(new PlainLabel(name, this)),
      m_remove(new RoundIconButton(announcement_icons::kClose, 24, 14, this)) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 34 makes room for the painted file icon, which runs from 10 to 28, plus a
    // gap of 6 like the row's spacing.
    row->setContentsMargins(34, 4, 4, 4);
    row->setSpacing(6);
    m_name->setObjectName(QStringLiteral("anexoNome"));
    m_name->setMaximumWidth(240);
    paintTextIn(m_name, DornellDesignSystemX::of(this).colors().onPrimaryContainer);
    row->addWidget(m_name);
    m_remove->setObjectName(QStringLiteral("anexoRemover"));
    m_remove->setTip(QStringLiteral("Remover ") + name);
    row->addWidget(m_remove);
    setFixedHeight(36);
    // The chip only passes the click on; taking the attachment away, and the chip with it, is left
    // to whoever listens.
    connect(m_remove, &QAbstractButton::clicked, this, &AttachChip::removeRequested);
}

QString AttachChip::name() const { return m_name->text(); }

void AttachChip::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, withAlpha(ds.colors().primaryContainer, 0.8));
    drawSign(p, this, iconPathFor(m_icon), QRectF(10, height() / 2.0 - 9, 18, 18), 16, ds.colors().primary);
}

// Builds the button that adds attachments and returns it as a child of `parent`, which owns it.
// Connecting its click is left to the caller.
ChatButton* newAddAttachButton(QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(parent);
    ChatButton::Look look;
    look.icon = ChatIcons::Glyph::AttachFile;
    look.ink = ds.colors().primary;
    look.outline = ds.colors().outlineVariant;
    // Matches the fixed height of AttachChip, so button and chips line up when placed side by
    // side.
    look.height = 36;
    look.iconSize = 16;
    look.padX = 14;
    look.textSize = 13;
    auto* button = new ChatButton(QStringLiteral("Adicionar anexo"), look, parent);
    button->setObjectName(QStringLiteral("adicionarAnexo"));
    return button;
}

// --- confirmation row -------------------------------------------------------

LinhaResumo::LinhaResumo(const QString& label, const QString& value, std::optional<QColor> valueColor,
                         QWidget* parent)
    : QWidget(parent), m_value(new PlainLabel(value, this)) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(12);
    auto* name = new PlainLabel(label, this);
    // A fixed width makes the values of stacked rows start at the same x, 84 px in: 72 for the
    // name and 12 of spacing.
    name->setFixedWidth(72);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paintTextIn(name, ds.colors().onSurfaceVariant);
    row->addWidget(name, 0, Qt::AlignTop);
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = ds.text().bodyMedium.font();
    // A given colour also makes the value bold, so it stands out by more than its colour;
    // otherwise it is demi-bold in the normal text colour.
    font.setWeight(valueColor ? QFont::Bold : QFont::DemiBold);
    m_value->setFont(font);
    paintTextIn(m_value, valueColor.value_or(ds.colors().onSurface));
    row->addWidget(m_value, 1, Qt::AlignTop);
}

// --- publish button ---------------------------------------------------------

PublishButton::PublishButton(QWidget* parent)
    : PressableWidget(parent), m_spinner(new SmallSpinner(18, Qt::white, this)) {
    setObjectName(QStringLiteral("publicar"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    enableRipple();
    // Child widgets appear with their parent unless hidden explicitly, so the spinner is hidden
    // here until setLook reports work in progress.
    m_spinner->hide();
}

// Sets label, sign and busy state together. It does not enable or disable the button: `busy`
// affects only the look, so blocking clicks is up to the caller.
void PublishButton::setLook(const PublishLook& look, bool busy) {
    m_look = look;
    m_busy = busy;
    setText(look.label);
    m_spinner->setVisible(busy);
    update();
}

// Centres the sign, a 10 px gap and the label as one group and returns the sign's place in it. At
// a width of 300 with a label 90 wide the group takes 120, so the sign spans 90 to 110 and the
// text starts at 120.
QRectF PublishButton::signRect() const {
    const QFont font = DornellDesignSystemX::of(this).text().labelLarge.font();
    const qreal text = QFontMetrics(font).horizontalAdvance(m_look.label);
    const qreal total = 20 + 10 + text;
    const qreal left = (width() - total) / 2;
    return QRectF(left, height() / 2.0 - 10, 20, 20);
}

void PublishButton::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    const QRectF sign = signRect();
    // The 9 is half of the spinner's 18, which centres it where the sign would be drawn.
    m_spinner->move(int(sign.center().x() - 9), int(sign.center().y() - 9));
}

void PublishButton::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    QColor fill = ds.colors().primary;
    QColor ink = ds.colors().onPrimary;
    if (!isEnabled()) {
        fill = withAlpha(ds.colors().onSurface, 0.12);
        ink = withAlpha(ds.colors().onSurface, 0.45);
    } else if (isHovered()) {
        fill = blend(ds.colors().onPrimary, fill, 0.08);
    }
    // Comes after the disabled case on purpose: a button that is both busy and disabled gets the
    // busy colours, not the grey ones.
    if (m_busy) {
        fill = withAlpha(ds.colors().primary, 0.7);
        ink = ds.colors().onPrimary;
    }
    p.fillPath(path, fill);
    const QRectF sign = signRect();
    // A new label from setLook moves the sign's place without a resize event, so the spinner is
    // put right here as well. The comparison avoids a move, and the repaint it brings, when the
    // place is unchanged.
    if (m_spinner->pos() != QPoint(int(sign.center().x() - 9), int(sign.center().y() - 9)))
        m_spinner->move(int(sign.center().x() - 9), int(sign.center().y() - 9));
    // While busy the spinner takes this spot, so no sign is painted under it.
    if (!m_busy) {
        const QString& path = m_look.sign == PublishSign::send          ? management_icons::kSend
                              : m_look.sign == PublishSign::eventAvailable ? management_icons::kEventAvailable
                                                                           : announcement_icons::kExclamation;
        drawSign(p, this, path, sign, 20, ink);
    }
    p.setFont(ds.text().labelLarge.font());
    p.setPen(ink);
    p.drawText(QRectF(sign.right() + 10, box.top(), box.right() - sign.right() - 10, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_look.label);
}

// Repeats the inset and radius of the box in paintContent; the two have to change together.
PressableWidget::RingShape PublishButton::focusRingShape() const {
    return {QRectF(rect()).adjusted(2, 2, -2, -2), 14, DornellDesignSystemX::of(this).colors().primary, false};
}

}  // namespace avisos_admin

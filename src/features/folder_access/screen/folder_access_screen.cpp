/*
 * Builds the folder-access page: a request form, pending approvals, own requests, revocable grants
 * and a searchable history. Two notifiers hold the lists; their signals run showRequests and
 * showGranted, which compare the new lists with those last shown and rebuild what differs. Own
 * requests and history are made lazily, with request ids linking data to widgets. Writes run as
 * coroutines that call the repository, check that the screen is still there and then reload both
 * lists. While the history holds a request in progress, a timer reloads both silently.
 */
#include "features/folder_access/screen/folder_access_screen.h"


#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/drop_down.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/folder_access/state/folder_notifiers.h"
#include "features/folder_access/data/folder_repository.h"
#include "features/folder_access/state/folder_receipt.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "widgets/question_dialog.h"
#include "widgets/dialog_pieces.h"
#include "widgets/lazy_card_column.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace folder_access_screen {

namespace {

// The status colours of the theme in force.
StatusPalette statusColors() { return DornellDesignSystemX::of(nullptr).status(); }

// Pixel sizes are whole numbers in QFont, so a size of 11.5 becomes 12.
QFont pixelFont(qreal size, int weight = 400, bool italic = false) {
    QFont f;
    f.setPixelSize(qRound(size));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

PlainLabel* text(const QString& value, int size, int weight, const QColor& color, QWidget* parent) {
    return page_pieces::styledText(value, size, weight, color, parent);
}

PlainLabel* oneLine(const QString& value, int size, int weight, const QColor& color, QWidget* parent) {
    PlainLabel* label = text(value, size, weight, color, parent);
    label->setWordWrap(false);
    label->setMinimumWidth(40);
    // With the width hint ignored, the layout may make the label narrower than its text, so a long
    // path cannot widen the page; 40 pixels stay as the least.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QLabel* icon(ChatIcons::Glyph glyph, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Drawn at the parent's pixel ratio to stay sharp on a scaled display, which is why `parent`
    // must not be null.
    label->setPixmap(ChatIcons::pixmap(glyph, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// A badge: bold text in `ink` on `ground`.
QLabel* badge(const QString& value, const QColor& ink, const QColor& ground, QWidget* parent) {
    auto* label = new PlainLabel(value, parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setFont(pixelFont(11, 700));
    const Spacing space = DornellDesignSystemX::of(parent).space();
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: %3px %4px; }")
                             .arg(css(ink), css(ground))
                             .arg(space.xxs)
                             .arg(space.sm));
    // Keeps the ground tight around the text instead of stretching with the row.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The painted counterpart of badge(), for widgets that hold no labels. It leaves its own pen,
// brush and font on the painter, so the caller has to set these again before drawing more.
void paintBadge(QPainter& p, const QRectF& box, const QString& value, const StatusTone& tone) {
    p.setPen(Qt::NoPen);
    p.setBrush(tone.ground);
    p.drawRoundedRect(box, 8, 8);
    p.setPen(tone.ink);
    p.setFont(pixelFont(11, 700));
    p.drawText(box, Qt::AlignCenter, value);
}

ChatButton* button(const QString& label, std::optional<ChatIcons::Glyph> glyph, const QColor& ink, const QColor& fill,
                   const QColor& outline, QWidget* parent) {
    ChatButton::Look look;
    look.icon = glyph;
    look.ink = ink;
    look.fill = fill;
    look.outline = outline;
    look.height = 34;
    look.iconSize = 16;
    look.padX = 14;
    // Half the height of 34, which makes the ends of the button round.
    look.radius = 17;
    look.textSize = 13;
    return new ChatButton(label, look, parent);
}

ChatButton* iconButton(ChatIcons::Glyph glyph, const QColor& ink, const QString& tip, QWidget* parent) {
    ChatButton::Look look;
    look.icon = glyph;
    look.ink = ink;
    look.height = 30;
    look.iconSize = 18;
    auto* b = new ChatButton(QString(), look, parent);
    b->setToolTip(PlainText::toolTip(tip));
    // The button has no text, so the tip is also what a screen reader gets.
    b->setAccessibleName(tip);
    return b;
}

// `border` is for a card that has to stand out; the default, an invalid colour, takes the theme's
// outline.
QWidget* card(QWidget* parent, const QColor& border = QColor()) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("folderCard"));
    box->setAttribute(Qt::WA_StyledBackground);
    const auto ds = DornellDesignSystemX::of(parent);
    // Keyed to the object name, so that the border and the ground do not spread to the labels and
    // buttons inside.
    box->setStyleSheet(QStringLiteral("#folderCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(css(ds.colors().surfaceContainerLow),
                                css(border.isValid() ? border : ds.colors().outlineVariant)));
    return box;
}

// Takes out just the widgets that sit directly in the layout, which is enough for the granted
// list: it gets one card per request and no nested layouts.
void clear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The deletion waits for the event loop, so the widget is hidden now; otherwise it
            // would stay on show beside its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QString permissionText(const FolderRequest& r) { return FolderPermissionX::label(r.permission); }

}  // namespace

PermissionTile::PermissionTile(FolderPermission permission, QWidget* parent)
    : PressableWidget(parent), m_permission(permission) {
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("permissionTile"));
    setAccessibleName(FolderPermissionX::label(permission));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// A tile does not mark itself when clicked: choosePermission calls this on every tile, so that one
// of them is marked and the other cleared.
void PermissionTile::setChosen(bool chosen) {
    m_chosen = chosen;
    setChecked(chosen);
    update();
}

QSize PermissionTile::sizeHint() const { return {200, 62}; }

QColor PermissionTile::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    // The choice is tested before the hover, so a chosen tile keeps its tint under the pointer.
    if (m_chosen) return withAlpha(statusColors().info.strong, 0.12);
    if (isHovered()) return withAlpha(ds.colors().onSurface, 0.05);
    return Qt::transparent;
}

void PermissionTile::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the thin outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_chosen ? statusColors().info.strong : ds.colors().outlineVariant, m_chosen ? 1.5 : 1));
    p.setBrush(currentBackground());
    p.drawRoundedRect(box, 10, 10);
    p.setPen(m_chosen ? statusColors().info.strong : ds.colors().onSurface);
    p.setFont(pixelFont(14, 600));
    p.drawText(QRect(14, 10, width() - 28, 20), Qt::AlignLeft | Qt::AlignVCenter, FolderPermissionX::label(m_permission));
    p.setPen(ds.colors().onSurfaceVariant);
    p.setFont(pixelFont(12));
    // Made after setFont, as the elision has to be measured in the font the description is drawn
    // with.
    const QFontMetrics fm(p.font());
    p.drawText(QRect(14, 32, width() - 28, 20), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(FolderPermissionX::description(m_permission), Qt::ElideRight, width() - 28));
}

PressableWidget::RingShape PermissionTile::focusRingShape() const {
    return {QRectF(rect()), 10, DornellDesignSystemX::of(this).colors().primary, true};
}

// ---------------------------------------------------------------------------

FolderLogHeader::FolderLogHeader(QWidget* parent) : PressableWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("folderLogHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void FolderLogHeader::setRequest(const FolderRequest& request, bool open) {
    m_request = request;
    m_open = open;
    m_second = permissionText(request) + QStringLiteral(" · ") + request.requesterShown() + QStringLiteral(" · ") +
               request.area + QStringLiteral(" · ") + folder_receipt::fmtDataHora(request.createdAt);
    setAccessibleName(request.folderPath);
    // Without a log or steps there is nothing to open, so the header also leaves the tab order,
    // along with losing its arrow and the hand cursor.
    setFocusPolicy(request.canOpen() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(request.canOpen() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The badge's width and the arrow depend on the request just stored, so the old positions no
    // longer hold.
    placeControls();
    update();
}

// Either control may be null, and a later call replaces both. The header places them but does not
// make them; FolderLogRow does.
void FolderLogHeader::setControls(SmallSpinner* spinner, QWidget* copy) {
    m_spinner = spinner;
    m_copy = copy;
    placeControls();
}

void FolderLogHeader::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    placeControls();
}

// From the far end: arrow, copy button, badge, spinner; the texts take what
// is left. The arrow's room stays when there is none, so that the copy
// buttons of all rows stand in one column.
void FolderLogHeader::placeControls() {
    const qreal middle = height() / 2.0;
    // For a row 600 wide that can open, `right` starts at 592, the arrow spans 570 to 592 and the
    // next control ends at 566. A copy button 30 wide then spans 536 to 566, and the badge ends at
    // 530.
    int right = width() - 8;
    m_arrow = m_request.canOpen() ? QRectF(right - 22, middle - 11, 22, 22) : QRectF();
    right -= 22 + 4;
    if (m_copy) {
        const QSize size = m_copy->sizeHint();
        m_copy->setGeometry(right - size.width(), qRound(middle - size.height() / 2.0), size.width(), size.height());
        right -= size.width() + 6;
    }
    // Measured in the font that paintBadge uses, with 9 pixels of room on each side; the two fonts
    // have to change together.
    const int badgeWidth = QFontMetrics(pixelFont(11, 700)).horizontalAdvance(FolderStatusX::label(m_request.status)) + 18;
    m_badge = QRectF(right - badgeWidth, middle - 11, badgeWidth, 22);
    right -= badgeWidth + 10;
    // isVisibleTo asks whether the spinner would show once its parents do, so the answer also
    // holds while the row itself is still hidden.
    if (m_spinner && m_spinner->isVisibleTo(this)) {
        const QSize size = m_spinner->size();  // fixed at its side
        m_spinner->setGeometry(right - size.width(), qRound(middle - size.height() / 2.0), size.width(), size.height());
        right -= size.width() + 10;
    }
    // paintContent elides both texts to end here, so it has to be worked out again whenever a
    // control moves, appears or changes its width.
    m_textRight = right;
}

QSize FolderLogHeader::sizeHint() const { return {300, 52}; }

QColor FolderLogHeader::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    // A row with nothing to open does not answer to hover or press, so it does not look clickable.
    if (!m_request.canOpen()) return Qt::transparent;
    if (isPressed()) return withAlpha(ds.colors().onSurface, 0.08);
    if (isHovered()) return withAlpha(ds.colors().onSurface, 0.04);
    return Qt::transparent;
}

void FolderLogHeader::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentBackground());
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // The spinner and the copy button draw themselves where placeControls put them.
    if (!m_arrow.isEmpty())
        ChatIcons::paint(p, m_open ? ChatIcons::Glyph::ExpandLess : ChatIcons::Glyph::ExpandMore, m_arrow, 20,
                         ds.colors().onSurfaceVariant);
    paintBadge(p, m_badge, FolderStatusX::label(m_request.status), toneOf(ds.status(), FolderStatusX::role(m_request.status)));
    const int left = 12;
    // On a very narrow row the controls can take all the width; at least 20 is kept, so that
    // elision and drawing are not given a negative width.
    const int textWidth = std::max(20, m_textRight - left);
    p.setFont(pixelFont(13, 700));
    p.setPen(ds.colors().onSurface);
    QFontMetrics bold(p.font());
    p.drawText(QRect(left, 7, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               bold.elidedText(m_request.folderPath, Qt::ElideRight, textWidth));
    p.setFont(pixelFont(11.5));
    p.setPen(ds.colors().onSurfaceVariant);
    QFontMetrics small(p.font());
    p.drawText(QRect(left, 27, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               small.elidedText(m_second, Qt::ElideRight, textWidth));
}

PressableWidget::RingShape FolderLogHeader::focusRingShape() const {
    return {QRectF(rect()), 8, DornellDesignSystemX::of(this).colors().primary, true};
}

// ---------------------------------------------------------------------------

FolderLogRow::FolderLogRow(const FolderRequest& request, bool open, QWidget* parent)
    : QWidget(parent), m_header(new FolderLogHeader(this)) {
    setObjectName(QStringLiteral("folderLogRow"));
    const auto ds = DornellDesignSystemX::of(parent);
    // The header over the room the open lines are painted in.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addStretch(1);
    // A child of the header lying over it, so a click on the copy button goes to that button and
    // does not toggle the row.
    m_copy = iconButton(ChatIcons::Glyph::ContentCopy, ds.colors().onSurfaceVariant, kCopy, m_header);
    m_copy->setObjectName(QStringLiteral("copyReceipt"));
    // No spinner yet: setRequest makes one when the status calls for it.
    m_header->setControls(nullptr, m_copy);
    connect(m_header, &QAbstractButton::clicked, this, &FolderLogRow::toggle);
    connect(m_copy, &QAbstractButton::clicked, this, &FolderLogRow::copyRequested);
    // Set before setRequest, which reads it and turns it off again if the request has nothing to
    // open.
    m_open = open;
    setRequest(request);
}

void FolderLogRow::setRequest(const FolderRequest& request) {
    m_request = request;
    // A row that was open closes here when its new request has neither log nor steps.
    if (!m_request.canOpen()) m_open = false;
    const bool working = FolderStatusX::inProgress(m_request.status);
    // Most rows never show a spinner: theirs is made when needed.
    if (working && !m_spinner) {
        m_spinner = new SmallSpinner(16, statusColors().info.strong, m_header);
        m_header->setControls(m_spinner, m_copy);
    }
    // Once made, the spinner is kept and just shown or hidden as the status changes.
    if (m_spinner) m_spinner->setVisible(working);
    m_header->setRequest(m_request, m_open);  // places the spinner as now shown
    linesChanged();
}

void FolderLogRow::collapse() {
    // Goes through toggle so that openChanged is sent, by which the screen forgets the row as
    // open.
    if (m_open) toggle();
}

void FolderLogRow::toggle() {
    if (!m_request.canOpen()) return;
    m_open = !m_open;
    // The header holds its own copy of the open flag, for the arrow's direction.
    m_header->setRequest(m_request, m_open);
    linesChanged();
    Q_EMIT openChanged(m_open);
}

// The log takes the place of the steps: these are listed only for a request without a log. A
// closed row has no lines at all, which is what brings its height down to the header's.
QList<FolderLogRow::Line> FolderLogRow::lines() const {
    QList<Line> out;
    if (!m_open) return out;
    if (m_request.hasLog()) {
        for (const FolderEvent& e : m_request.log) {
            Line line;
            line.text = e.label();
            if (!e.detail.isEmpty()) line.text += QStringLiteral(" — ") + e.detail;
            QString sub = e.at ? folder_receipt::fmtHora(*e.at) : QString();
            if (!e.by.isEmpty()) sub += QStringLiteral("  ") + e.by;
            // The author's part starts with two blanks even without a time. If blanks are all
            // there is, the sub-line is left empty, so that placeLines reserves no room for it.
            line.sub = sub.trimmed().isEmpty() ? QString() : sub;
            line.failure = e.isFailure();
            out << line;
        }
        return out;
    }
    for (const FolderStep& s : m_request.steps) {
        Line line;
        line.text = stepLabel(s.name);
        if (!s.detail.isEmpty()) line.text += QStringLiteral(" — ") + s.detail;
        line.failure = !s.ok;
        out << line;
    }
    return out;
}

namespace {

// The open lines: a mark, the text wrapped beside it, its sub-line under it.
constexpr int kLinesLeft = 24, kLinesRight = 12, kLinesTop = 2, kLinesBottom = 10, kLineGap = 6, kMark = 16,
              kMarkGap = 8;

QFont lineFont() { return pixelFont(12, 500); }
QFont subFont() { return pixelFont(10); }

}  // namespace

// The one source of geometry for the open lines: heightForWidth and paintEvent both come here, so
// what is measured is what is drawn. Nothing is cached, and each call wraps the texts anew.
QList<FolderLogRow::PlacedLine> FolderLogRow::placeLines(int width) const {
    QList<PlacedLine> out;
    const QList<Line> all = lines();
    if (all.isEmpty()) return out;
    const QFontMetrics main(lineFont()), small(subFont());
    // 24 + 16 + 8: the texts start 48 pixels in, beside the mark and not under it.
    const int left = kLinesLeft + kMark + kMarkGap;
    const int textWidth = std::max(20, width - left - kLinesRight);
    // Uses the header's hint and not its present height, because a height may be asked for before
    // the row has been laid out. With a hint of 52 the first line starts at 54.
    int y = m_header->sizeHint().height() + kLinesTop;
    for (const Line& line : all) {
        PlacedLine placed{line, QRect(kLinesLeft, y, kMark, kMark), {}, {}};
        // The rectangle is far taller than a text needs, so that only the width limits the
        // wrapping and the result is the full height.
        const int textHeight = main.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, line.text).height();
        placed.text = QRect(left, y, textWidth, textHeight);
        // QRect::bottom() is the last row inside the rectangle, so one more gives the first free
        // one.
        int bottom = placed.text.bottom() + 1;
        if (!line.sub.isEmpty()) {
            const int subHeight = small.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, line.sub).height();
            placed.sub = QRect(left, bottom + 1, textWidth, subHeight);
            bottom = placed.sub.bottom() + 1;
        }
        out << placed;
        // The next line starts below the taller of text and mark. A text 15 high at 54 ends at 69,
        // but the mark ends at 70, so the next line starts at 76.
        y = std::max(bottom, placed.mark.bottom() + 1) + kLineGap;
    }
    return out;
}

bool FolderLogRow::hasHeightForWidth() const { return true; }

int FolderLogRow::heightForWidth(int width) const {
    const QList<PlacedLine> placed = placeLines(width);
    const int header = m_header->sizeHint().height();
    if (placed.isEmpty()) return header;
    const PlacedLine& last = placed.last();
    // A line without a sub-line has a null rectangle there, counted as 0. The gap placed after the
    // last line is left out, as only the bottom margin follows it.
    const int bottom = std::max({last.mark.bottom(), last.text.bottom(), last.sub.isNull() ? 0 : last.sub.bottom()}) + 1;
    return bottom + kLinesBottom;
}

// A width of zero gives nothing to wrap to, so 300 stands in for it.
QSize FolderLogRow::sizeHint() const { return {300, heightForWidth(width() > 0 ? width() : 300)}; }

// The lines are painted: a label per text and mark cost the style sheet's
// caches for each, and a history scrolled to its end held them all.
void FolderLogRow::paintEvent(QPaintEvent*) {
    const QList<PlacedLine> placed = placeLines(width());
    if (placed.isEmpty()) return;
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const PlacedLine& line : placed) {
        ChatIcons::paint(p, line.line.failure ? ChatIcons::Glyph::Cancel : ChatIcons::Glyph::CheckCircle, line.mark,
                         kMark, line.line.failure ? statusColors().danger.strong : statusColors().success.strong);
        p.setFont(lineFont());
        p.setPen(ds.colors().onSurface);
        // The fonts and the word-wrap flag have to be those placeLines measured with, or the text
        // would not fit the rectangle made for it.
        p.drawText(line.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.line.text);
        if (!line.sub.isNull()) {
            p.setFont(subFont());
            p.setPen(ds.colors().onSurfaceVariant);
            p.drawText(line.sub, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.line.sub);
        }
    }
}

// A new height for the column to measure (it watches the row's layout), and a new face.
void FolderLogRow::linesChanged() {
    layout()->invalidate();
    update();
}

// ---------------------------------------------------------------------------

namespace {

constexpr int kMinePadX = 14, kMinePadY = 10, kMineGap = 2;
QFont mineTitleFont() { return pixelFont(13, 700); }
QFont mineLineFont() { return pixelFont(12); }
QFont badgeFont() { return pixelFont(11, 700); }

}  // namespace

MineCard::MineCard(const FolderRequest& request, QWidget* parent) : QWidget(parent), m_request(request) {
    setObjectName(QStringLiteral("folderCard"));
    // The card is painted and holds no labels, so what it shows is given here for screen readers.
    setAccessibleName(request.folderPath);
    setAccessibleDescription(secondLine() + QStringLiteral(" · ") + FolderStatusX::label(request.status));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MineCard::secondLine() const { return permissionText(m_request) + QStringLiteral(" · ") + m_request.area; }

// Adds up the same fonts, padding and gap that paintEvent draws with; a change to one of them in
// either place has to be made in both, or the second line is cut.
QSize MineCard::sizeHint() const {
    return {300, 2 * kMinePadY + QFontMetrics(mineTitleFont()).height() + kMineGap +
                     QFontMetrics(mineLineFont()).height()};
}

// Painted: a card of labels with sheets of their own weighed some 50 KB.
void MineCard::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerLow);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QString status = FolderStatusX::label(m_request.status);
    const QFontMetrics badgeMetrics(badgeFont());
    // Leaves 11 pixels at each side of the text and 2 above and below it.
    const QSizeF badgeSize(badgeMetrics.horizontalAdvance(status) + 22, badgeMetrics.height() + 4);
    const QRectF badgeBox(width() - kMinePadX - badgeSize.width(), (height() - badgeSize.height()) / 2.0,
                          badgeSize.width(), badgeSize.height());
    paintBadge(p, badgeBox, status, toneOf(ds.status(), FolderStatusX::role(m_request.status)));
    // The texts get what lies left of the badge. On a card 400 wide with a badge of 100, the badge
    // starts at 286 and the texts have 286 - 6 - 14 = 266.
    const int textWidth = std::max(20, int(badgeBox.left()) - 6 - kMinePadX);
    const QFontMetrics title(mineTitleFont()), line(mineLineFont());
    p.setFont(mineTitleFont());
    p.setPen(ds.colors().onSurface);
    p.drawText(QRect(kMinePadX, kMinePadY, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
               title.elidedText(m_request.folderPath, Qt::ElideRight, textWidth));
    p.setFont(mineLineFont());
    p.setPen(ds.colors().onSurfaceVariant);
    p.drawText(QRect(kMinePadX, kMinePadY + title.height() + kMineGap, textWidth, line.height()),
               Qt::AlignLeft | Qt::AlignVCenter, line.elidedText(secondLine(), Qt::ElideRight, textWidth));
}

namespace {

// The history stands on the page, its rows made only near the view; closed
// rows set the height the unmade ones are estimated by.
class HistoryColumn final : public LazyCardColumn {
public:
    using LazyCardColumn::LazyCardColumn;

protected:
    // The cast holds because historyRowAt gives this column nothing but FolderLogRow. An open row
    // is taller, and counting it would inflate the estimate for rows not made yet.
    bool isTypical(QWidget* card) const override { return !static_cast<FolderLogRow*>(card)->isOpen(); }
};

// A column of the page's cards, made only near the view.
template <class Column>
Column* pageColumn(LazyCardColumn::CardOf cardOf, const char* name, int spacing, QWidget* page) {
    auto* column = new Column(std::move(cardOf), page);
    column->setObjectName(QLatin1String(name));
    column->setFocusPolicy(Qt::NoFocus);
    column->setSpacing(spacing);
    // The viewport and the inner column both stop filling their ground, so that the page shows
    // between the cards.
    column->viewport()->setAutoFillBackground(false);
    column->column()->setAutoFillBackground(false);
    return column;
}

// Positions of `history` newest first; equal dates keep the order received.
QList<qsizetype> newestFirst(const QList<FolderRequest>& history) {
    QList<std::pair<qint64, qsizetype>> keys;
    keys.reserve(history.size());
    // The dates are converted once, so the sort compares plain integers, each carrying its
    // position along. Dates 5, 9 and 5 give the positions 1, 0, 2.
    for (qsizetype i = 0; i < history.size(); ++i) keys.append({history[i].createdAt.toMSecsSinceEpoch(), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<qsizetype> out;
    out.reserve(keys.size());
    for (const auto& key : std::as_const(keys)) out.append(key.second);
    return out;
}

}  // namespace

}  // namespace folder_access_screen

using folder_access_screen::FolderLogRow;
using folder_access_screen::PermissionTile;
using namespace folder_access_screen;

// ---------------------------------------------------------------------------

FolderAccessScreen::FolderAccessScreen(FolderAccessScreenDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("folderAccessScreen"));
    // Has to come before the connections and the show calls below, which write to the page's
    // widgets without testing that they exist.
    build();
    // Taken before the signal is connected: a change announced while the watch starts is not
    // handled here, and showAreas below reads the state as it then stands.
    m_areasWatch = std::make_unique<SuggestionAreasWatch>(*m_deps.areas);
    connect(m_deps.areas, &SuggestionAreasProvider::changed, this, &FolderAccessScreen::showAreas);
    connect(m_deps.requests, &FolderListHolder::changed, this, &FolderAccessScreen::showRequests);
    connect(m_deps.granted, &FolderListHolder::changed, this, &FolderAccessScreen::showGranted);
    // Shows what the providers hold already, such as lists kept from an earlier visit, before a
    // load is asked for.
    showAreas();
    showRequests();
    showGranted();
    // Does nothing for a list whose load has been started before, so opening the page again does
    // not by itself fetch again.
    m_deps.requests->ensureLoaded();
    m_deps.granted->ensureLoaded();
}

FolderAccessScreen::~FolderAccessScreen() {
    if (m_followUp) m_followUp->stop();
    // The columns ask this screen for cards: they go, with them, first.
    delete m_history;
    m_history = nullptr;
    // The rows were children of the column just deleted, so their pointers are forgotten here and
    // not deleted a second time.
    m_rows.clear();
    delete m_mine;
    m_mine = nullptr;
    m_mineCards.clear();
    // The last unwatch announces a change; this screen is no longer there to show it.
    disconnect(m_deps.areas, nullptr, this, nullptr);
    m_areasWatch.reset();
}

void FolderAccessScreen::build() {
    const auto ds = DornellDesignSystemX::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    page_pieces::TopBar top = page_pieces::topBar(kTitle, ChatIcons::Glyph::FolderShared, this);
    // The search goes by type alone: the first direct child label is taken as the icon, and a
    // PlainLabel found in its place is left as it is, since that holds text.
    if (auto* pageIcon = top.bar->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        pageIcon && !qobject_cast<PlainLabel*>(pageIcon))
        pageIcon->setPixmap(ChatIcons::pixmap(ChatIcons::Glyph::FolderShared, 22, statusColors().info.strong, devicePixelRatioF()));
    m_back = top.back;
    // Tested at the click, because the screen may be given no way back.
    connect(m_back, &QAbstractButton::clicked, this, [this] { if (m_deps.back) m_deps.back(); });
    outer->addWidget(top.bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("folderPageScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(m_scroll);
    page->setObjectName(QStringLiteral("folderPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 32);
    column->setSpacing(14);
    column->addWidget(buildRequestCard());

    m_pendingBox = new QWidget(page);
    m_pendingLayout = new QVBoxLayout(m_pendingBox);
    m_pendingLayout->setContentsMargins(0, 6, 0, 0);
    m_pendingLayout->setSpacing(8);
    // This header has to stay at position 0: showPending removes whatever follows it.
    m_pendingLayout->addWidget(sectionHeader(QStringLiteral("Aprovações pendentes (sua área)"),
                                             ChatIcons::Glyph::Pending, statusColors().warning.strong, nullptr));
    column->addWidget(m_pendingBox);

    // The refresh here and the one over the history run the same load, because both sections come
    // from one reply; a failure shows in both headers for the same reason.
    column->addWidget(sectionHeader(QStringLiteral("Minhas solicitações"), ChatIcons::Glyph::FolderShared, statusColors().info.strong,
                                    [this] { detached(m_deps.requests->load(), QStringLiteral("folder requests")); },
                                    &m_mineFailure));
    m_mineEmpty = text(kNoRequests, 13, 400, ds.colors().onSurfaceVariant, page);
    column->addWidget(m_mineEmpty);
    // The column asks back for a card by its index, and mineCardAt answers from m_mineList, so
    // list and count have to be kept in step.
    m_mine = pageColumn<LazyCardColumn>([this](qsizetype index) { return mineCardAt(index); }, "mineList", 6, page);
    column->addWidget(m_mine);

    m_grantedBox = new QWidget(page);
    auto* grantedColumn = new QVBoxLayout(m_grantedBox);
    grantedColumn->setContentsMargins(0, 6, 0, 0);
    grantedColumn->setSpacing(6);
    grantedColumn->addWidget(sectionHeader(QStringLiteral("Acessos concedidos (revogar)"), ChatIcons::Glyph::LockOpen,
                                           statusColors().success.strong, [this] {
                                               detached(m_deps.granted->load(), QStringLiteral("folder granted"));
                                           }));
    // The cards get a layout of their own, so that clearing it in showGranted leaves the section's
    // header in place.
    auto* grantedList = new QWidget(m_grantedBox);
    m_grantedLayout = new QVBoxLayout(grantedList);
    m_grantedLayout->setContentsMargins(0, 0, 0, 0);
    m_grantedLayout->setSpacing(6);
    grantedColumn->addWidget(grantedList);
    column->addWidget(m_grantedBox);

    column->addWidget(sectionHeader(QStringLiteral("Histórico e registro"), ChatIcons::Glyph::History,
                                    ds.colors().onSurfaceVariant,
                                    [this] { detached(m_deps.requests->load(), QStringLiteral("folder requests")); },
                                    &m_historyFailure));
    column->addWidget(text(QStringLiteral("Tudo que você pediu ou aprovou, inclusive negados e falhos. Clique para "
                                          "ver o que o worker fez, passo a passo."),
                           12, 400, ds.colors().onSurfaceVariant, page));
    m_search = new QLineEdit(page);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setPlaceholderText(QStringLiteral("Buscar por pasta, pessoa ou área"));
    m_search->addAction(QIcon(ChatIcons::pixmap(ChatIcons::Glyph::Search, 18, ds.colors().onSurfaceVariant,
                                                devicePixelRatioF())),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& value) {
        // Lowered once here, to match the lower-case texts that haystackOf makes; filterHistory
        // compares the two as they are.
        m_searchText = value.trimmed().toLower();
        filterHistory();
    });
    column->addWidget(m_search);
    m_history = pageColumn<HistoryColumn>([this](qsizetype index) { return historyRowAt(index); }, "historyList", 4, page);
    column->addWidget(m_history);
    m_historyEmpty = text(kNoRecords, 13, 400, ds.colors().onSurfaceVariant, page);
    column->addWidget(m_historyEmpty);
    column->addStretch(1);
    m_scroll->setWidget(page);
    // Both lists follow the page's scroll area, so the page moves as one instead of each list
    // scrolling inside it.
    m_mine->scrollWith(m_scroll);
    m_mine->setPrepareAhead(1);
    m_history->scrollWith(m_scroll);
    m_history->setPrepareAhead(1);
    // A keystroke that brings many unmade rows near makes only those in view.
    m_history->setMakeOutsideViewPerTurn(0);
    m_history->chainFocusFrom(m_search);
    // Rows and cards far out of view are given back: a scroll to the end of
    // a long history keeps about the reach's worth, whatever its length.
    m_mine->setReleaseBeyond(3000, [this](qsizetype index, QWidget* card) { return giveBackMine(index, card); });
    m_history->setReleaseBeyond(3000, [this](qsizetype index, QWidget* row) { return giveBackRow(index, row); });
    outer->addWidget(m_scroll, 1);
    // Made last: a later child lies above its siblings, so a message is not covered by the scroll
    // area.
    m_snack = new SnackBar(this);
}

QWidget* FolderAccessScreen::buildRequestCard() {
    const auto ds = DornellDesignSystemX::of(this);
    QWidget* box = card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    column->addWidget(text(QStringLiteral("Solicitar acesso a uma pasta"), 16, 600, ds.colors().onSurface, box));
    // Adds a label at the end of the column as it stands at the call, so each call has to come
    // right before its field is added.
    const auto fieldLabel = [&](const QString& value) {
        column->addSpacing(4);
        column->addWidget(text(value, 12, 600, ds.colors().onSurfaceVariant, box));
    };
    fieldLabel(QStringLiteral("Caminho da pasta (UNC)"));
    m_path = new QLineEdit(box);
    m_path->setObjectName(QStringLiteral("folderPath"));
    m_path->setPlaceholderText(QStringLiteral("\\\\servidor\\area\\pasta"));
    column->addWidget(m_path);

    fieldLabel(QStringLiteral("Área (define quem aprova)"));
    m_areaBox = new DropDown(box);
    m_areaBox->setObjectName(QStringLiteral("areaBox"));
    m_areaBox->setPlaceholderText(QStringLiteral("Selecione a área"));
    // `activated` is sent for a person's choice and not when showAreas refills the box, so a
    // refill cannot overwrite m_selectedArea through here.
    connect(m_areaBox, &QComboBox::activated, this, [this](int index) { m_selectedArea = m_areaBox->itemText(index); });
    column->addWidget(m_areaBox);
    m_areaNotice = text(kNoAreas, 12, 500, statusColors().danger.ink, box);
    m_areaNotice->setObjectName(QStringLiteral("areaNotice"));
    column->addWidget(m_areaNotice);
    // The box, the notice and this row share one place in the form; showAreas shows one of the
    // three at a time.
    m_areaFailure = new QWidget(box);
    auto* failureRow = new QHBoxLayout(m_areaFailure);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureRow->addWidget(text(kAreasFailed, 12, 400, ds.colors().onSurfaceVariant, m_areaFailure), 1);
    m_areaRetry = button(QStringLiteral("Tentar de novo"), ChatIcons::Glyph::Sync, ds.colors().primary,
                         Qt::transparent, ds.colors().outline, m_areaFailure);
    m_areaRetry->setObjectName(QStringLiteral("areaRetry"));
    connect(m_areaRetry, &QAbstractButton::clicked, this, [this] { m_deps.areas->retry(); });
    failureRow->addWidget(m_areaRetry);
    column->addWidget(m_areaFailure);

    fieldLabel(QStringLiteral("Tipo de permissão"));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    for (FolderPermission p : {FolderPermission::leitura, FolderPermission::escrita}) {
        auto* tile = new PermissionTile(p, box);
        // `p` is captured by copy, since the loop variable is gone by the time of a click.
        connect(tile, &QAbstractButton::clicked, this, [this, p] { choosePermission(p); });
        tiles->addWidget(tile);
        m_tiles << tile;
    }
    column->addLayout(tiles);
    // Follows the loop because it marks the tiles, which have to be in m_tiles by then. The form
    // starts with the lesser right.
    choosePermission(FolderPermission::leitura);

    fieldLabel(QStringLiteral("Justificativa"));
    m_justification = new QPlainTextEdit(box);
    m_justification->setObjectName(QStringLiteral("justification"));
    m_justification->setPlaceholderText(QStringLiteral("Por que você precisa desse acesso?"));
    // Tab moves on to the next field instead of being typed into the text.
    m_justification->setTabChangesFocus(true);
    const int line = m_justification->fontMetrics().lineSpacing();
    // Between two and four lines, plus 16: with a line spacing of 15 the field is from 46 to 76
    // high.
    m_justification->setMinimumHeight(line * 2 + 16);
    m_justification->setMaximumHeight(line * 4 + 16);
    column->addWidget(m_justification);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_submitSpinner = new SmallSpinner(16, Qt::white, box);
    m_submitSpinner->hide();
    m_submit = button(QStringLiteral("Solicitar"), ChatIcons::Glyph::Send, Qt::white, statusColors().info.strong, Qt::transparent, box);
    m_submit->setObjectName(QStringLiteral("submit"));
    connect(m_submit, &QAbstractButton::clicked, this, [this] { detached(submit(), QStringLiteral("folder request")); });
    // The spinner stands over the button's icon while a request is sent.
    m_submitSpinner->setParent(m_submit);
    // 9 above and below centres the spinner of 16 in the button's height of 34, and 14 is the
    // button's side padding, where its icon starts.
    m_submitSpinner->move(14, 9);
    actions->addWidget(m_submit);
    column->addLayout(actions);
    return box;
}

// `failure`, when given, receives a hidden label that the caller shows when a load fails; the
// label belongs to the row, so the caller must not delete it. An empty `refresh` gives a header
// without the button.
QWidget* FolderAccessScreen::sectionHeader(const QString& title, ChatIcons::Glyph glyph, const QColor& color,
                                           std::function<void()> refresh, PlainLabel** failure) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(8);
    h->addWidget(icon(glyph, color, 20, row));
    PlainLabel* titleLabel = text(title, 15, 600, ds.colors().onSurface, row);
    titleLabel->setWordWrap(false);
    h->addWidget(titleLabel);
    h->addStretch(1);
    if (failure) {
        *failure = text(kListsFailed, 12, 400, ds.colors().onSurfaceVariant, row);
        (*failure)->setObjectName(QStringLiteral("listFailure"));
        (*failure)->hide();
        h->addWidget(*failure);
    }
    if (refresh) {
        ChatButton* again = iconButton(ChatIcons::Glyph::Sync, ds.colors().onSurfaceVariant, QStringLiteral("Atualizar"), row);
        again->setObjectName(QStringLiteral("refresh"));
        connect(again, &QAbstractButton::clicked, this, std::move(refresh));
        h->addWidget(again);
    }
    return row;
}

PermissionTile* FolderAccessScreen::tile(FolderPermission permission) const {
    for (PermissionTile* t : m_tiles)
        if (t->permission() == permission) return t;
    return nullptr;
}

// Sets the value that submit sends and marks the tiles in one go, so the form cannot show one
// permission and send another.
void FolderAccessScreen::choosePermission(FolderPermission permission) {
    m_permission = permission;
    for (PermissionTile* t : m_tiles) t->setChosen(t->permission() == permission);
}

void FolderAccessScreen::showAreas() {
    const SuggestionAreasProvider& areas = *m_deps.areas;
    const bool loading = areas.isLoading();
    // Loading outranks failure and failure outranks emptiness. While loading, the box stays on
    // show with whatever areas() holds.
    const bool failed = !loading && areas.failed();
    const bool empty = !loading && !failed && areas.areas().isEmpty();
    m_areaFailure->setVisible(failed);
    m_areaNotice->setVisible(empty);
    m_areaBox->setVisible(!failed && !empty);
    // Refilling the box loses its current entry, so the choice is put aside and looked up again by
    // its text.
    const QString keep = m_selectedArea;
    m_areaBox->clear();
    m_areaBox->addItems(areas.areas());
    const int at = m_areaBox->findText(keep);
    // findText gives -1 for an area that is gone, which leaves the box without a choice. The
    // stored area is then cleared as well, so submit asks for a new one instead of sending one no
    // longer offered.
    m_areaBox->setCurrentIndex(at);
    if (at < 0) m_selectedArea.clear();
}

// While loading or after a failure the lists read as empty, so the show functions need no case of
// their own for a state without data.
FolderRequestsBundle FolderAccessScreen::bundle() const {
    const FolderRequestsState& state = m_deps.requests->state();
    return state.hasData() ? state.value : FolderRequestsBundle{};
}

void FolderAccessScreen::showRequests() {
    const FolderRequestsBundle lists = bundle();
    const bool failed = m_deps.requests->state().hasError();
    m_mineFailure->setVisible(failed);
    m_historyFailure->setVisible(failed);
    const QDateTime now = m_deps.clock->now();

    // Each section is built again only when its list (or a pending age) changed.
    QList<qint64> days;
    days.reserve(lists.pending.size());
    // The ages are compared apart from the requests because they change with the clock alone: a
    // request 47 hours old counts 1 day, and two hours later 2, with the same data.
    for (const FolderRequest& r : lists.pending) days.append(r.pendingDays(now));
    bool moved = false;
    // The optional is empty on the first run, so a section is set up once even if its list is
    // empty.
    if (!m_shownPending || *m_shownPending != lists.pending || m_shownDays != days) {
        m_shownPending = lists.pending;
        m_shownDays = days;
        showPending();
        moved = true;
    }
    if (!m_shownMine || *m_shownMine != lists.mine) {
        m_shownMine = lists.mine;
        showMine();
        moved = true;
    }
    // The history is placed where the sections above now end, so that rows
    // are made for what will be in view rather than for where it stood.
    if (moved) {
        m_scroll->widget()->layout()->activate();
        // Qt usually posts layout requests for later. Sending this one straight to the scroll area
        // lets it resize the page now, before showHistory has rows placed.
        QEvent grown(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_scroll, &grown);
    }
    // Called every time, because it compares request by request and leaves unchanged rows alone.
    showHistory();
}

void FolderAccessScreen::showPending() {
    const auto ds = DornellDesignSystemX::of(this);
    // Needs m_shownPending to be set and m_shownDays to hold one age for each of its requests, in
    // the same order; showRequests stores both just before the call.
    const QList<FolderRequest>& pending = *m_shownPending;
    // Pending decisions, after the header.
    while (m_pendingLayout->count() > 1) {
        // Always position 1: the header stays at 0 and the remaining cards move up after each
        // removal.
        QLayoutItem* item = m_pendingLayout->takeAt(1);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_pendingBox->setVisible(!pending.isEmpty());
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const FolderRequest& r = pending[i];
        const qint64 days = m_shownDays[i];
        // The border has the same limit as the badge's ink below: after 1 day the card reads "há
        // 1d" with a plain border, after 2 days "há 2d" in red with an amber one.
        QWidget* box = card(m_pendingBox, days >= 2 ? withAlpha(statusColors().warning.strong, 0.60) : QColor());
        box->setProperty("requestId", r.id);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(4);
        auto* first = new QHBoxLayout;
        first->addWidget(oneLine(r.requesterWithEmail() + QStringLiteral(" · ") + permissionText(r) + QStringLiteral(" · ") +
                                     r.area,
                                 13, 700, ds.colors().onSurface, box),
                         1);
        // The age turns red from two days on; its ground stays amber.
        first->addWidget(badge(days > 0 ? QStringLiteral("há %1d").arg(days) : QStringLiteral("hoje"),
                               days >= 2 ? statusColors().danger.ink : statusColors().warning.ink, statusColors().warning.ground, box));
        v->addLayout(first);
        auto* last = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(text(r.folderPath, 12, 400, ds.colors().onSurface, box));
        if (!r.justification.isEmpty()) {
            PlainLabel* why = text(u'"' + r.justification + u'"', 12, 400, ds.colors().onSurfaceVariant, box);
            // The label's own font is copied and changed, so that size and weight stay as text()
            // set them.
            QFont italic = why->font();
            italic.setItalic(true);
            why->setFont(italic);
            texts->addWidget(why);
        }
        last->addLayout(texts, 1);
        ChatButton* deny = button(QStringLiteral("Negar"), std::nullopt, statusColors().danger.ink, Qt::transparent, statusColors().danger.strong, box);
        deny->setObjectName(QStringLiteral("deny"));
        ChatButton* approve = button(QStringLiteral("Aprovar"), std::nullopt, Qt::white, statusColors().success.strong, Qt::transparent, box);
        approve->setObjectName(QStringLiteral("approve"));
        // `r` is captured by copy, as the list it refers to may have been replaced by the time of
        // the click.
        connect(deny, &QAbstractButton::clicked, this, [this, r] { detached(decide(r, false), QStringLiteral("folder decision")); });
        connect(approve, &QAbstractButton::clicked, this, [this, r] { detached(decide(r, true), QStringLiteral("folder decision")); });
        last->addWidget(deny, 0, Qt::AlignBottom);
        last->addWidget(approve, 0, Qt::AlignBottom);
        v->addLayout(last);
        m_pendingLayout->addWidget(box);
    }
}

// Cards are made near the view and kept by id; a request that changed gets
// a new card when it is next placed.
void FolderAccessScreen::showMine() {
    QList<FolderRequest> mine;
    mine.reserve(m_shownMine->size());
    QHash<QString, qsizetype> at;
    at.reserve(m_shownMine->size());
    for (const FolderRequest& r : std::as_const(*m_shownMine)) {
        if (at.contains(r.id)) continue;  // one card per id
        // Stored before the append, so the size is the index this request is about to take.
        at.insert(r.id, mine.size());
        mine << r;
    }
    for (auto it = m_mineCards.begin(); it != m_mineCards.end();) {
        const auto now = at.constFind(it.key());
        // The comparison covers every field, so a change in any of them discards the card, even
        // one the card does not show.
        if (now != at.constEnd() && mine[*now] == it.value()->request()) {
            ++it;
            continue;
        }
        // No card holds a control: nothing of it is running now.
        delete it.value();
        // erase already gives the next entry; advancing here as well would skip one.
        it = m_mineCards.erase(it);
    }
    // With the same ids in the same order each index still means the same request, so laying out
    // again is enough to pick up replaced cards. Otherwise the column is given its new count.
    const bool sameIds = mine.size() == m_mineList.size() &&
                         std::equal(mine.cbegin(), mine.cend(), m_mineList.cbegin(),
                                    [](const FolderRequest& a, const FolderRequest& b) { return a.id == b.id; });
    // Stored after the comparison, which needs the old list, and before the column is told, which
    // can lead back to mineCardAt.
    m_mineList = std::move(mine);
    m_mineEmpty->setVisible(m_mineList.isEmpty());
    if (sameIds) m_mine->relayout();
    else m_mine->setCount(m_mineList.size());
}

QWidget* FolderAccessScreen::mineCardAt(qsizetype index) {
    if (index < 0 || index >= m_mineList.size()) return nullptr;
    const FolderRequest& r = m_mineList[index];
    // A reference into the hash: an unknown id gets a null entry here, filled in below before the
    // hash is touched again.
    MineCard*& made = m_mineCards[r.id];
    if (!made) {
        made = new MineCard(r, m_mine->column());
        // Hidden so that it does not appear before the column has given it a place.
        made->hide();
    }
    return made;
}

// Answers true only if `card` is the one held for that index. The map forgets it before the
// deletion, so mineCardAt makes a new one when the index comes near again and never hands out a
// dying card.
bool FolderAccessScreen::giveBackMine(qsizetype index, QWidget* card) {
    if (index < 0 || index >= m_mineList.size()) return false;
    const auto it = m_mineCards.constFind(m_mineList[index].id);
    if (it == m_mineCards.cend() || it.value() != card) return false;
    m_mineCards.erase(it);
    card->deleteLater();
    return true;
}

void FolderAccessScreen::showGranted() {
    const auto ds = DornellDesignSystemX::of(this);
    const FolderGrantedState& state = m_deps.granted->state();
    // Anything but data reads as an empty list, so the section is hidden while loading and after a
    // failure.
    const QList<FolderRequest> granted = state.hasData() ? state.value : QList<FolderRequest>{};
    m_grantedBox->setVisible(!granted.isEmpty());
    // Returns with the cards untouched when a reload brings nothing new, so the buttons are not
    // replaced under the pointer. The visibility has been set by then.
    if (m_shownGranted && *m_shownGranted == granted) return;
    m_shownGranted = granted;
    clear(m_grantedLayout);
    for (const FolderRequest& r : granted) {
        QWidget* box = card(m_grantedBox);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(14, 10, 10, 10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(oneLine(r.requesterWithEmail() + QStringLiteral(" · ") + permissionText(r), 13, 700,
                                 ds.colors().onSurface, box));
        texts->addWidget(oneLine(r.folderPath, 12, 400, ds.colors().onSurfaceVariant, box));
        h->addLayout(texts, 1);
        ChatButton* revoke = button(QStringLiteral("Revogar"), ChatIcons::Glyph::Block, statusColors().danger.ink, Qt::transparent,
                                    Qt::transparent, box);
        revoke->setObjectName(QStringLiteral("revoke"));
        // `this->` is needed to reach the member function, because the button declared above has
        // the same name.
        connect(revoke, &QAbstractButton::clicked, this, [this, r] { detached(this->revoke(r), QStringLiteral("folder revoke")); });
        h->addWidget(revoke);
        m_grantedLayout->addWidget(box);
    }
}

QString FolderAccessScreen::haystackOf(const FolderRequest& r) {
    // Joined into one lower-case text, so that a search is a single `contains`. The blank between
    // the fields keeps the end of one from running into the start of the next.
    return QStringList{r.folderPath, r.requester, r.requesterName, r.area, r.approver}.join(u' ').toLower();
}

// Gives the searched history as a plain list, without entries or widgets. `searchText` has to be
// trimmed and in lower case already, and a repeated id is kept here, unlike in showHistory.
QList<FolderRequest> FolderAccessScreen::filtrar(const QList<FolderRequest>& history, const QString& searchText) {
    QList<FolderRequest> kept;
    kept.reserve(history.size());
    for (qsizetype i : newestFirst(history))
        if (searchText.isEmpty() || haystackOf(history[i]).contains(searchText)) kept << history[i];
    return kept;
}

// A new history: rows of the requests that changed are brought up to date
// in place (built or not), and only those requests get a new search text.
void FolderAccessScreen::showHistory() {
    const QList<FolderRequest> history = bundle().history;
    // Where each id stands in the present entries, so that finding the earlier version of a
    // request takes no scan of the list.
    QHash<QString, qsizetype> before;
    before.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) before.insert(m_entries[i].request.id, i);
    QList<HistoryEntry> entries;
    entries.reserve(history.size());
    QSet<QString> seen;
    seen.reserve(history.size());
    for (qsizetype at : newestFirst(history)) {
        const FolderRequest& r = history[at];
        // One row per id: a repeated id would stand twice for one row.
        if (seen.contains(r.id)) continue;
        seen.insert(r.id);
        const auto was = before.constFind(r.id);
        // An unchanged request keeps its entry with the search text made earlier, and its row is
        // not touched.
        if (was != before.constEnd() && m_entries[*was].request == r) {
            entries.append(m_entries[*was]);
            continue;
        }
        entries.append({r, haystackOf(r)});
        // The row is null if it was never made or has been given back; it is then made from the
        // new entry when it comes near the view.
        if (FolderLogRow* row = m_rows.value(r.id)) row->setRequest(r);
    }
    // The rows of requests that left the history go.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        it = m_rows.erase(it);
    }
    // Replaced only now, because `before` holds positions in the old list, which the loop above
    // still reads.
    m_entries = std::move(entries);
    // Has to follow at once: m_shownAt still holds positions in the old entries, and filterHistory
    // works them out anew.
    filterHistory();
}

void FolderAccessScreen::filterHistory() {
    // Positions in m_entries, not copies: with three entries and a search that fits the first and
    // the last, this holds 0 and 2, and row 1 of the column is entry 2.
    QList<qsizetype> shown;
    shown.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_searchText.isEmpty() || m_entries[i].haystack.contains(m_searchText)) shown << i;
    bool sameRows = shown.size() == m_shownAt.size();
    QSet<QString> stays;
    stays.reserve(shown.size());
    for (qsizetype k = 0; k < shown.size(); ++k) {
        const QString& id = m_entries[shown[k]].request.id;
        stays.insert(id);
        // Ids are compared and not positions, because after showHistory the same position may
        // belong to another request.
        sameRows = sameRows && k < m_shownIds.size() && m_shownIds[k] == id;
    }
    // A row the search leaves out starts closed when it comes back; it is
    // kept, so that erasing the search makes nothing anew.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (!stays.contains(it.key())) it.value()->collapse();
    // collapse has already taken out the rows that exist, through openChanged; this removes the
    // ids whose rows have been given back.
    for (auto it = m_openIds.begin(); it != m_openIds.end();) {
        if (stays.contains(*it)) ++it;
        else it = m_openIds.erase(it);
    }
    // Stored before the column is told, because historyRowAt reads it to answer for an index.
    m_shownAt = std::move(shown);
    // With the same ids in the same places a new layout is enough; the column's count stays as it
    // is.
    if (sameRows) {
        m_history->relayout();
    } else {
        m_shownIds.clear();
        m_shownIds.reserve(m_shownAt.size());
        for (qsizetype i : std::as_const(m_shownAt)) m_shownIds.append(m_entries[i].request.id);
        m_history->setCount(m_shownAt.size());
    }
    // The text tells an empty history from a search without results. It is set only when it will
    // be seen.
    if (m_shownAt.isEmpty()) {
        m_historyEmpty->setText(m_searchText.isEmpty() ? kNoRecords
                                                       : QStringLiteral("Nada encontrado para \"") + m_searchText +
                                                             QStringLiteral("\"."));
    }
    m_historyEmpty->setVisible(m_shownAt.isEmpty());
    // Each new history ends up here, so this is where the timed reload gets started or stopped.
    afterFrame();
}

QWidget* FolderAccessScreen::historyRowAt(qsizetype index) {
    if (index < 0 || index >= m_shownAt.size()) return nullptr;
    const FolderRequest& r = m_entries[m_shownAt[index]].request;
    FolderLogRow*& row = m_rows[r.id];
    if (!row) {
        // The open state comes from m_openIds and not from an earlier widget, so a row given back
        // while open returns open.
        row = new FolderLogRow(r, m_openIds.contains(r.id), m_history->column());
        row->hide();
        // `row` refers to a slot of the hash, which may move or vanish later, so the closures keep
        // the pointer itself.
        FolderLogRow* made = row;
        // The request is read from the row at the click, because setRequest may have replaced it
        // since the row was made.
        connect(made, &FolderLogRow::copyRequested, this, [this, made] { copy(made->request()); });
        connect(made, &FolderLogRow::openChanged, this, [this, made](bool open) {
            if (open) m_openIds.insert(made->request().id);
            else m_openIds.remove(made->request().id);
        });
    }
    return row;
}

// Nothing runs inside a row (the copy is done at once): only the focus,
// which the column never gives back, and the open state, kept here.
bool FolderAccessScreen::giveBackRow(qsizetype index, QWidget* given) {
    if (index < 0 || index >= m_shownAt.size()) return false;
    const auto it = m_rows.constFind(m_entries[m_shownAt[index]].request.id);
    if (it == m_rows.cend() || it.value() != given) return false;
    m_rows.erase(it);
    given->deleteLater();
    return true;
}

// Just the rows the column has placed at present, which can be fewer than those held in m_rows.
QList<FolderLogRow*> FolderAccessScreen::historyRows() const {
    QList<FolderLogRow*> out;
    for (QWidget* card : m_history->placedCards()) out << static_cast<FolderLogRow*>(card);
    return out;
}

// Gathers the texts now to be read on the page. Labels are found among the children, but cards and
// history rows paint theirs, so they are asked for them; rows not made yet are left out.
QStringList FolderAccessScreen::texts() const {
    QStringList out;
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->isVisibleTo(this) && !label->text().isEmpty()) out << label->text();
    for (QWidget* card : m_mine->placedCards())
        if (auto* mine = qobject_cast<MineCard*>(card)) out << mine->request().folderPath << mine->secondLine()
                                                        << FolderStatusX::label(mine->request().status);
    for (const FolderLogRow* row : historyRows()) {
        out << row->request().folderPath << row->header()->secondLine();
        for (const FolderLogRow::Line& line : row->lines()) {
            out << line.text;
            if (!line.sub.isEmpty()) out << line.sub;
        }
    }
    return out;
}

void FolderAccessScreen::afterFrame() {
    // Several changes in one turn lead to a single check.
    if (m_frameQueued) return;
    m_frameQueued = true;
    // Once the frame with the new lists has been drawn.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, so that a new list arriving because of it can queue another.
        m_frameQueued = false;
        // Reads the state when the timer fires and not when it was set, so a load that ended in
        // between counts. A state without data stops the follow-up.
        ajustarAcompanhamento(m_deps.requests->state().hasData() && m_deps.requests->state().value.temAndamento());
    });
}

bool FolderAccessScreen::isFollowingUp() const { return m_followUp && m_followUp->isActive(); }

// Acts only when the wish and the timer's existence differ, so repeated calls with the same answer
// leave a running timer and its rhythm alone.
void FolderAccessScreen::ajustarAcompanhamento(bool anyInProgress) {
    if (anyInProgress && !m_followUp) {
        m_followUp = new QTimer(this);
        m_followUp->setInterval(m_deps.followUpPeriod);
        connect(m_followUp, &QTimer::timeout, this, [this] {
            // Silent, so the lists stay on show during the load, and a failure leaves the data
            // already there in place.
            detached(m_deps.requests->load(true), QStringLiteral("folder follow-up"));
            detached(m_deps.granted->load(true), QStringLiteral("folder follow-up"));
        });
        m_followUp->start();
    } else if (!anyInProgress && m_followUp) {
        m_followUp->stop();
        m_followUp->deleteLater();
        // Cleared at once, though the deletion waits, so that the next call with work in progress
        // makes a new timer instead of counting on this one.
        m_followUp = nullptr;
    }
}

void FolderAccessScreen::message(const QString& value, int look) { m_snack->show(value, SnackLook(look)); }

// A decision or a revocation can change both lists, so they are fetched together.
void FolderAccessScreen::reloadBoth() {
    detached(m_deps.requests->load(), QStringLiteral("folder requests"));
    detached(m_deps.granted->load(), QStringLiteral("folder granted"));
}

QCoro::Task<void> FolderAccessScreen::submit() {
    // The button is disabled while sending, but the flag stops a second run whatever started it.
    if (m_submitting) co_return;
    const QString path = m_path->text().trimmed();
    // Both checks run before the form is locked, so returning from them leaves nothing to undo.
    if (!folder_access::isValidFolderPath(path)) {
        message(folder_access::kInvalidPath, int(SnackLook::Neutral));
        co_return;
    }
    if (m_selectedArea.isEmpty()) {
        message(kChooseArea, int(SnackLook::Neutral));
        co_return;
    }
    // Tells after the await whether this screen is still there; no member may be touched again
    // before it has been tested.
    const AnswerTicket ticket = m_answers.ticket();
    m_submitting = true;
    m_submit->setEnabled(false);
    m_submitSpinner->show();
    m_submitSpinner->raise();
    const AuthState& auth = m_deps.auth->state();
    // Copied before the await, because the session may change while the request is out.
    const QString name = auth.user ? auth.user->name : QString();
    FolderRepository& repository = *m_deps.repository;
    // The failure is put aside and not reported in the handler, because the ticket has to be
    // tested before a widget is used.
    std::optional<QString> failure;
    try {
        co_await repository.createRequest(m_selectedArea, path, m_justification->toPlainText().trimmed(), m_permission,
                                          name);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!ticket) co_return;
    // Unlocks the form for both outcomes, ahead of the early return for a failure.
    m_submitting = false;
    m_submit->setEnabled(true);
    m_submitSpinner->hide();
    if (failure) {
        // A failure text that contains "404" is reported as a server without this route yet; other
        // failures get the general message.
        message(failure->contains(QLatin1String("404")) ? kServerNotUpdated : kSendFailed, int(SnackLook::Error));
        co_return;
    }
    // Cleared after a success only, so a request that failed can be sent again as typed. The area
    // and the permission stay chosen.
    m_path->clear();
    m_justification->clear();
    message(kSent, int(SnackLook::Success));
    reloadBoth();
}

// The request is taken by value: the card it came from may be rebuilt while the question is open
// or the call is out.
QCoro::Task<void> FolderAccessScreen::decide(FolderRequest request, bool approve) {
    const AnswerTicket ticket = m_answers.ticket();
    QuestionDialog::Question question;
    question.title = approve ? QStringLiteral("Aprovar acesso") : QStringLiteral("Negar acesso");
    question.text = request.requesterWithEmail() + QStringLiteral(" · ") + permissionText(request) + u'\n' +
                    request.folderPath;
    question.yesLabel = approve ? QStringLiteral("Aprovar") : QStringLiteral("Negar");
    question.tone = approve ? ActionTone::success : ActionTone::danger;
    if (!approve) question.yes = QuestionDialog::Yes::Harmful;
    question.commentHint = approve ? QStringLiteral("Comentário (opcional)") : QStringLiteral("Motivo da negativa (opcional)");
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    // Tested after the dialog and again after the call, since the screen can close during either
    // wait. Without a yes, nothing is sent.
    if (!ticket || !answer.yes) co_return;
    FolderRepository& repository = *m_deps.repository;
    // The message does not give the cause, so a flag is enough; as in submit, it is reported after
    // the ticket has been tested.
    bool failed = false;
    try {
        co_await repository.decide(request.id, approve, answer.comment);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!ticket) co_return;
    if (failed) {
        message(kDecisionFailed, int(SnackLook::Error));
        co_return;
    }
    message(approve ? kApproved : kDenied, int(approve ? SnackLook::Success : SnackLook::Neutral));
    // The lists are not changed by hand here: the request's new state is shown as the reload
    // brings it.
    reloadBoth();
}

// Runs the same course as decide, with a question that has no comment field and a call that sends
// just the id.
QCoro::Task<void> FolderAccessScreen::revoke(FolderRequest request) {
    const AnswerTicket ticket = m_answers.ticket();
    QuestionDialog::Question question;
    question.title = QStringLiteral("Revogar acesso?");
    question.text = QStringLiteral("Remover o acesso de ") + request.requesterWithEmail() + QStringLiteral(" à pasta ") +
                    request.folderPath + u'?';
    question.yesLabel = QStringLiteral("Revogar");
    question.yes = QuestionDialog::Yes::Harmful;
    question.tone = ActionTone::danger;
    const QuestionDialog::Answer answer = co_await QuestionDialog::ask(this, question);
    if (!ticket || !answer.yes) co_return;
    FolderRepository& repository = *m_deps.repository;
    bool failed = false;
    try {
        co_await repository.revoke(request.id);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!ticket) co_return;
    if (failed) {
        message(kRevokeFailed, int(SnackLook::Error));
        co_return;
    }
    message(kRevocationScheduled, int(SnackLook::Neutral));
    // If the reloaded history shows the request as being revoked, the timed reload starts and
    // follows it until that state ends.
    reloadBoth();
}

void FolderAccessScreen::copy(const FolderRequest& request) {
    // A false answer ends this without a message, so a copy is not announced for a text that did
    // not reach the clipboard.
    if (!clipboard::putPlainText(folder_receipt::comprovante(request))) return;
    m_snack->show(kCopied, SnackLook::Success);
}

/*
 * Builds the home screen's side column and keeps it in step with the signed-in user, the agent
 * list and the counts handed in. The constructor lays out the fixed parts once; buildSections()
 * and rebuildCategories() throw away and remake the parts that depend on data, from m_user,
 * m_pending, m_categories and m_selected. Those members must therefore be set before a rebuild.
 * Most taps leave as signals for the owner to act on, while the recent chats open and close inside
 * the column. The rows paint themselves and share the small helpers at the top.
 */
#include "features/hub/views/home_sidebar.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/molecules/dornell_sidebar_section.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "features/agents/all_agents_provider.h"
#include "features/hub/state/hub_state.h"
#include "widgets/tessuro_mark.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 40;
const QColor kSlate(0xFF3B5059);
const QColor kGold(0xFFB8A574);

// The 2 pixel inset turns a 40 high row into a 36 high pill. Fill and focus ring both use this
// rectangle, so a change here moves them together.
QRectF pill(const QWidget* w) { return QRectF(w->rect()).adjusted(2, 2, -2, -2); }

// "Navegação", "Categorias": upper case, muted.
QLabel* sidebarLabel(const QString& caption) {
    // The label has no parent yet, hence the theme lookup with nullptr; the layout it is added to
    // gives it one. The font is fixed here, while the colour comes from a palette role and follows
    // the palette.
    auto* label = new QLabel(caption.toUpper());
    const auto ds = DornellDesignSystemX::of(nullptr);
    QFont f = ds.text().labelSmall.font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(8, 14, 8, 6);
    return label;
}

// The rows' background: a light veil of the text colour while hovered or held.
QColor stateFill(const PressableWidget* w) {
    // Held wins over hovered: a row that is both gets 0.10, not 0.06.
    if (!w->isPressed() && !w->isHovered()) return Qt::transparent;
    return withAlpha(DornellDesignSystemX::of(w).colors().onSurface, w->isPressed() ? 0.10 : 0.06);
}

// Leaves the painter with antialiasing on and no pen, so callers must set a pen before they draw
// text.
void paintPill(QPainter& p, const PressableWidget* w, qreal radius) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(w->currentBackground());
    p.drawRoundedRect(pill(w), radius, radius);
}

}  // namespace

// ---------------------------------------------------------------- toggle

RecentChatsToggle::RecentChatsToggle(QWidget* parent) : PressableWidget(parent), m_turn(new QVariantAnimation(this)) {
    setText(QStringLiteral("Conversas recentes"));
    setBackgroundTransition(120, QEasingCurve::OutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turns = v.toDouble();
        update();
    });
}

// Only records the state and turns the chevron; the panel itself is opened by
// HomeSidebar::setRecentOpen(), which calls this. The turn starts from the current m_turns, so a
// quick second click reverses it smoothly.
void RecentChatsToggle::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    m_turn->stop();
    // In full turns: 0.5 becomes 180 degrees in paintContent(), which points the chevron the other
    // way.
    const double to = open ? 0.5 : 0.0;
    const int ms = Motion::scaled(200);
    if (ms <= 0) {
        m_turns = to;
        update();
        return;
    }
    m_turn->setDuration(ms);
    m_turn->setStartValue(m_turns);
    m_turn->setEndValue(to);
    m_turn->start();
}

QSize RecentChatsToggle::sizeHint() const { return {HomeSidebar::kWidth - 24, kRowHeight}; }

QColor RecentChatsToggle::targetBackground() const {
    return stateFill(this);
}

void RecentChatsToggle::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    paintPill(p, this, 12);
    const QColor ink = ds.colors().onSurfaceVariant;
    const qreal dpr = devicePixelRatioF();
    // The target is in widget units, the source in the pixmap's own pixels: at a ratio of 1.5, 30
    // by 30 pixels fill 20 by 20.
    p.drawPixmap(QRectF(12, (height() - 20) / 2.0, 20, 20),
                 m_tintedHistory.get(m_historyIcon, 20, ink, dpr),
                 QRectF(0, 0, 20 * dpr, 20 * dpr));
    p.setPen(ink);
    p.setFont(ds.text().labelLarge.font());
    // The 36 kept free on the right holds the chevron: its centre is 22 from the edge and it
    // reaches 9 further left, 31 in all, which leaves a gap of 5.
    p.drawText(QRect(44, 0, width() - 44 - 36, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.save();
    // The origin moves to the chevron's centre and the glyph is drawn from -9 to 9, so it spins in
    // place instead of swinging round a corner.
    p.translate(width() - 22, height() / 2.0);
    p.rotate(360.0 * m_turns);
    const QPixmap chevron = DornellIcons::pixmap(DornellIcons::Glyph::ExpandMore, 18, ink, dpr);
    p.drawPixmap(QRectF(-9, -9, 18, 18), chevron, QRectF(chevron.rect()));
    p.restore();
}

PressableWidget::RingShape RecentChatsToggle::focusRingShape() const {
    return {pill(this), 12, FocusRing::color(this), true};
}

// ---------------------------------------------------------------- category

CategoryRow::CategoryRow(QString category, int count, bool selected, QWidget* parent)
    : PressableWidget(parent), m_category(std::move(category)), m_count(count), m_selected(selected) {
    setText(m_category);
    // The count is painted, not part of the text, so the accessible name carries it too: a
    // category "X" with 3 agents reads "X, 3".
    setAccessibleName(m_category + QStringLiteral(", ") + QString::number(m_count));
    setBackgroundTransition(120, QEasingCurve::OutCubic);
}

QSize CategoryRow::sizeHint() const { return {HomeSidebar::kWidth - 24, 36}; }

QColor CategoryRow::targetBackground() const {
    return stateFill(this);
}

void CategoryRow::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    paintPill(p, this, 10);
    QFont f = ds.text().bodyMedium.font();
    f.setWeight(m_selected ? QFont::Bold : QFont::Normal);
    p.setFont(f);
    p.setPen(m_selected ? ds.colors().primary : ds.colors().onSurface);
    const QString count = QString::number(m_count);
    const QFontMetrics fm(f);
    const int countWidth = fm.horizontalAdvance(count);
    // Left margin 12, gap 16, the count, right margin 12. In a row 236 wide with a count 14 wide,
    // the name gets 182 and is cut with an ellipsis beyond that.
    const int textWidth = width() - 12 - 16 - countWidth - 12;
    p.drawText(QRect(12, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_category, Qt::ElideRight, textWidth));
    QFont small = ds.text().labelMedium.font();
    p.setFont(small);
    p.setPen(ds.colors().onSurfaceVariant);
    p.drawText(QRect(0, 0, width() - 12, height()), Qt::AlignRight | Qt::AlignVCenter, count);
}

PressableWidget::RingShape CategoryRow::focusRingShape() const {
    return {pill(this), 10, FocusRing::color(this), true};
}

// ---------------------------------------------------------------- user card

UserCard::UserCard(const DornellUser& user, QWidget* parent)
    : QWidget(parent), m_user(user), m_signOut(new QToolButton(this)) {
    m_signOut->setAutoRaise(true);
    m_signOut->setFixedSize(36, 36);
    m_signOut->setIconSize(QSize(20, 20));
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setFocusPolicy(Qt::StrongFocus);
    m_signOut->setToolTip(QStringLiteral("Sair"));
    m_signOut->setAccessibleName(QStringLiteral("Sair"));
    KeyboardPress::onEnter(m_signOut);
    FocusRing::attach(m_signOut, 18);
    // Runs once below for the first icon and again on each theme change, since the ink is baked
    // into the picture. The static table is shared by all user cards, and going back to an earlier
    // theme finds its icon there.
    auto refreshIcon = [this] {
        // One icon per ink and pixel ratio: the button's hover picture is
        // cached under the icon instance's key, so an icon made at every
        // build of the home screen would leave one behind each time.
        static QHash<QString, QIcon> made;
        const QColor ink = DornellDesignSystemX::of(this).colors().onSurfaceVariant;
        const qreal dpr = devicePixelRatioF();
        const QString key = ink.name(QColor::HexArgb) + QString::number(dpr);
        auto it = made.find(key);
        if (it == made.end())
            it = made.insert(key, QIcon(DornellIcons::tinted(hub::sidebarIcon(hub::SidebarGlyph::Logout), 20, ink, dpr)));
        m_signOut->setIcon(*it);
    };
    refreshIcon();
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, refreshIcon);
    setMinimumHeight(sizeHint().height());
}

// A repaint is enough: paintEvent() reads the name, the department and the initials from m_user
// each time, and nothing in the layout depends on them.
void UserCard::setUser(const DornellUser& user) {
    m_user = user;
    update();
}

QSize UserCard::sizeHint() const { return {HomeSidebar::kWidth, 68}; }

// Keeps the button 12 from the right edge and centred in height; in a card 68 high it sits at y
// 16. paintEvent() leaves out the same 12 + 36 when it measures the texts.
void UserCard::resizeEvent(QResizeEvent*) { m_signOut->move(width() - 12 - 36, (height() - 36) / 2); }

void UserCard::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    // At y 0.5 a 1 wide pen covers exactly the first row of pixels; at y 0 antialiasing would
    // smear it over the edge.
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));

    const QRectF disc(14, (height() - 36) / 2.0, 36, 36);
    QLinearGradient gradient(disc.topLeft(), disc.bottomRight());
    gradient.setColorAt(0, kSlate);
    gradient.setColorAt(1, kGold);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(disc);
    QFont initialsFont = ds.text().labelLarge.font();
    initialsFont.setWeight(QFont::Bold);
    p.setFont(initialsFont);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, m_user.initials());

    const int left = int(disc.right()) + 12;
    // After the disc (14 + 36) and a gap of 12 the texts start at 62. On the right they stop 8
    // short of the sign-out button, so long names are cut before they reach it.
    const int textWidth = width() - left - 12 - 36 - 8;
    QFont nameFont = ds.text().labelLarge.font();
    QFont deptFont = ds.text().bodySmall.font();
    const QFontMetrics nm(nameFont), dm(deptFont);
    // Centres the two lines as one block: heights of 20 and 16 in a card of 68 leave 32, so the
    // name starts at 16.
    const int top = (height() - nm.height() - dm.height()) / 2;
    p.setFont(nameFont);
    p.setPen(ds.colors().onSurface);
    p.drawText(QRect(left, top, textWidth, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(m_user.name, Qt::ElideRight, textWidth));
    p.setFont(deptFont);
    p.setPen(ds.colors().onSurfaceVariant);
    p.drawText(QRect(left, top + nm.height(), textWidth, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               dm.elidedText(m_user.department, Qt::ElideRight, textWidth));
}

// ---------------------------------------------------------------- sidebar

HomeSidebar::HomeSidebar(DornellUser user, QString selectedCategory, QStringList categories,
                         HomeSidebarSources sources, QWidget* parent)
    : QWidget(parent),
      m_user(sources.auth.state().user.value_or(std::move(user))),
      m_selected(std::move(selectedCategory)),
      m_categories(std::move(categories)),
      m_sources(sources) {
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 16, 12, 12);
    m_column->setSpacing(2);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Brand.
    auto* brand = new QHBoxLayout;
    brand->setContentsMargins(8, 0, 8, 8);
    brand->setSpacing(10);
    brand->addWidget(new TessuroMark(28));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    const auto ds = DornellDesignSystemX::of(this);
    auto* product = new QLabel(QStringLiteral("Tessuro"));
    product->setFont(ds.text().titleMedium.font());
    auto* group = new QLabel(QStringLiteral("GRUPO DORNELL"));
    QFont groupFont = ds.text().labelSmall.font();
    groupFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    group->setFont(groupFont);
    group->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(product);
    names->addWidget(group);
    brand->addLayout(names);
    brand->addStretch();
    m_column->addLayout(brand);

    m_column->addWidget(sidebarLabel(QStringLiteral("Navegação")));
    m_hub = new DornellSidebarItem({.icon = hub::sidebarIcon(hub::SidebarGlyph::Hexagon),
                                    .label = QStringLiteral("Hub de Agentes"),
                                    .selected = true});
    m_column->addWidget(m_hub);
    m_mural = new DornellSidebarItem({.icon = hub::sidebarIcon(hub::SidebarGlyph::Megaphone),
                                      .label = QStringLiteral("Mural de avisos"),
                                      .onTap = [this] { m_sources.notificationsOpen.set(true); },
                                      .tooltip = QStringLiteral("Avisos vigentes para você")});
    m_column->addWidget(m_mural);

    m_recentToggle = new RecentChatsToggle;
    // The toggle does not flip itself on a click. setRecentOpen() gets the opposite of its present
    // state and changes toggle and panel together.
    connect(m_recentToggle, &QAbstractButton::clicked, this, [this] { setRecentOpen(!m_recentToggle->isOpen()); });
    m_column->addWidget(m_recentToggle);
    m_recentHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(m_recentHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The holder is closed by its maximum height alone: 0 hides whatever is in it, and the
    // animation below raises or lowers that limit.
    m_recentHolder->setMaximumHeight(0);
    m_column->addWidget(m_recentHolder);
    m_recentHeight = new QVariantAnimation(this);
    m_recentHeight->setEasingCurve(Motion::easeInOut());
    connect(m_recentHeight, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_recentHolder->setMaximumHeight(v.toInt()); });
    // Once open, the limit is lifted so the panel can grow with its content. Once closed, the
    // panel is deleted, and the next opening builds a new one. Stopping the animation midway does
    // not emit finished, so a panel reopened while closing is kept.
    connect(m_recentHeight, &QVariantAnimation::finished, this, [this] {
        if (m_recentToggle->isOpen()) m_recentHolder->setMaximumHeight(QWIDGETSIZE_MAX);
        else if (m_recentPanel) m_recentPanel->deleteLater();
    });

    m_sectionsBox = new QVBoxLayout;
    m_sectionsBox->setSpacing(2);
    m_column->addLayout(m_sectionsBox);
    // Needs m_sectionsBox in place, as rebuildCategories() below needs m_categoriesBox.
    buildSections();

    m_column->addWidget(sidebarLabel(QStringLiteral("Categorias")));
    m_categoriesBox = new QVBoxLayout;
    m_categoriesBox->setSpacing(0);
    m_column->addLayout(m_categoriesBox);
    rebuildCategories();
    m_column->addStretch(1);
    // The column is as wide as the sidebar whatever its entries would like;
    // long texts are cut instead.
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* w : std::initializer_list<QWidget*>{m_hub, m_mural, m_recentToggle, m_recentHolder})
        w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());

    m_userCard = new UserCard(m_user);
    outer->addWidget(m_userCard);
    connect(m_userCard->signOutButton(), &QToolButton::clicked, this, &HomeSidebar::signOut);

    // A state without a user is ignored, so the card keeps the last name during sign-out. An equal
    // user is ignored too, which spares a rebuild that would put the sections back to their
    // initial expansion.
    connect(&m_sources.auth, &AuthController::stateChanged, this, [this](const AuthState& state) {
        if (!state.user || *state.user == m_user) return;
        m_user = *state.user;
        m_userCard->setUser(m_user);
        buildSections();
    });
    // The rows carry agent counts fixed at construction, so a changed agent list means new rows.
    connect(&m_sources.recent.agents, &AllAgentsProvider::changed, this, [this] { rebuildCategories(); });
}

// Replaces all sections with those for m_user. removeWidget() does not unparent a section, so it
// is hidden at once or it would stay on show until deleted. deleteLater() waits for the event
// loop, which keeps an item alive if its own tap led here.
void HomeSidebar::buildSections() {
    for (DornellSidebarSection* s : std::as_const(m_sections)) {
        m_sectionsBox->removeWidget(s);
        s->hide();
        s->deleteLater();
    }
    m_sections.clear();
    const QList<hub::NavSection> sections = hub::navSections(m_user);
    const bool expanded = hub::sectionsStartExpanded(sections);
    // Only the first section's header carries the pending count; setPendingApprovals() relies on
    // the same rule.
    bool first = true;
    for (const hub::NavSection& section : sections) {
        QList<QWidget*> items;
        for (const hub::NavEntry& entry : section.entries) {
            auto* item = new DornellSidebarItem(
                {.icon = hub::sidebarIcon(entry.glyph),
                 .label = entry.label,
                 .badgeCount = entry.showsPending ? std::optional<int>(m_pending) : std::nullopt,
                 .onTap = [this, location = entry.location] {
                     if (location.isEmpty()) Q_EMIT newSuggestionRequested();
                     else Q_EMIT navigateRequested(location);
                 },
                 .tooltip = entry.tooltip});
            // This mark is how setPendingApprovals() later finds the items whose badge it must
            // change without rebuilding.
            item->setProperty("showsPending", entry.showsPending);
            items << item;
        }
        auto* widget = new DornellSidebarSection({.title = section.title,
                                                  .children = items,
                                                  .initiallyExpanded = expanded,
                                                  .badgeCount = first ? m_pending : 0});
        first = false;
        widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
        m_sections << widget;
        m_sectionsBox->addWidget(widget);
        // Under a parent already on screen, the layout would show the new section only on a later
        // pass of the event loop.
        widget->show();
    }
}

// Finds an entry by its exact label, the two fixed ones first, then the sections in order; the
// first match wins and no match gives nullptr. The cast is unchecked and holds because
// buildSections() puts nothing but DornellSidebarItem into the sections.
DornellSidebarItem* HomeSidebar::item(const QString& label) const {
    // Only the entries in force: a rebuilt section may still wait for its deletion.
    QList<QWidget*> entries{m_hub, m_mural};
    for (DornellSidebarSection* s : m_sections) entries << s->items();
    for (QWidget* w : std::as_const(entries))
        if (auto* i = static_cast<DornellSidebarItem*>(w); i->label() == label) return i;
    return nullptr;
}

void HomeSidebar::setUnreadAnnouncements(int count) { m_mural->setBadgeCount(count); }

void HomeSidebar::setPendingApprovals(int count) {
    // The count is 0 for a user who may not approve, and a negative count such as -3 also becomes
    // 0. It is kept in m_pending so that a later buildSections() starts with the same badges.
    m_pending = m_user.canApprovals() ? qMax(0, count) : 0;
    if (!m_sections.isEmpty()) m_sections.first()->setBadgeCount(m_pending);
    for (DornellSidebarSection* s : std::as_const(m_sections))
        for (QWidget* w : s->items())
            if (w->property("showsPending").toBool()) static_cast<DornellSidebarItem*>(w)->setBadgeCount(m_pending);
}

void HomeSidebar::setCategories(const QStringList& categories, const QString& selected) {
    m_categories = categories;
    m_selected = selected;
    rebuildCategories();
}

// Reads the rows from the layout, in display order. Rows replaced by a rebuild have already been
// taken out, so they do not appear even while they await deletion.
QList<CategoryRow*> HomeSidebar::categoryRows() const {
    QList<CategoryRow*> out;
    for (int i = 0; i < m_categoriesBox->count(); ++i)
        if (auto* row = qobject_cast<CategoryRow*>(m_categoriesBox->itemAt(i)->widget())) out << row;
    return out;
}

void HomeSidebar::rebuildCategories() {
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The widget goes through deleteLater() because the rebuild may come from that
    // very row's click.
    while (QLayoutItem* item = m_categoriesBox->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<DornellAgent>& agents = m_sources.recent.agents.value();
    // One row for each category except the catch-all, with its count taken afresh: agents in A, B
    // and A give A 2 and B 1. A category without agents still gets a row, with 0.
    for (const QString& category : std::as_const(m_categories)) {
        if (category == hub::kAllCategories) continue;
        int count = 0;
        for (const DornellAgent& a : agents)
            if (a.category == category) ++count;
        auto* row = new CategoryRow(category, count, category == m_selected);
        // A click only reports the category. The bold mark moves when setCategories() is called
        // with the new selection.
        connect(row, &QAbstractButton::clicked, this, [this, category] { Q_EMIT categorySelected(category); });
        m_categoriesBox->addWidget(row);
        row->show();
    }
}

void HomeSidebar::setRecentOpen(bool open) {
    // Must come before the animation starts, because its finished handler asks the toggle whether
    // to lift the limit or delete the panel.
    m_recentToggle->setOpen(open);
    m_recentHeight->stop();
    // The panel is made on opening, not with the sidebar, and must exist before its size hint is
    // read below. One still there from an unfinished closing is used again.
    if (open && !m_recentPanel) {
        m_recentPanel = new RecentChatsPanel(m_user.email, m_sources.recent);
        connect(m_recentPanel, &RecentChatsPanel::openRequested, this, &HomeSidebar::chatOpenRequested);
        m_recentHolder->layout()->addWidget(m_recentPanel);
        m_recentPanel->show();
    }
    // Starts from the height on show: a panel caught at 120 on its way to 300 closes from 120 to
    // 0.
    const int from = m_recentHolder->height();
    const int to = open ? m_recentPanel->sizeHint().height() : 0;
    const int ms = Motion::scaled(220);
    // Without animation the finished handler does not run, so its two outcomes are applied here:
    // no limit when open, the panel deleted when closed.
    if (ms <= 0) {
        m_recentHolder->setMaximumHeight(open ? QWIDGETSIZE_MAX : 0);
        if (!open && m_recentPanel) delete m_recentPanel.data();
        return;
    }
    m_recentHeight->setDuration(ms);
    m_recentHeight->setStartValue(from);
    m_recentHeight->setEndValue(to);
    m_recentHeight->start();
}

void HomeSidebar::signOut() { detached(signOutAndLeave(), QStringLiteral("sign-out from the home sidebar")); }

QCoro::Task<void> HomeSidebar::signOutAndLeave() {
    // The ticket is taken before the wait, since the sidebar may be gone when signOut() completes.
    // It must be tested first afterwards, before isVisible() or the signal touches this object; a
    // sidebar no longer on show does not navigate.
    const AnswerTicket alive = m_guard.ticket();
    co_await m_sources.auth.signOut();
    if (alive && isVisible()) Q_EMIT navigateRequested(QStringLiteral("/login"));
}

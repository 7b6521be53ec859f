/*
 * Lists the tickets of the tool log for one company, each as a card that opens to show its
 * payload. Changes of the log or of the users lead to refresh(), which shows a ring, an error or a
 * page built anew from both. A choice in the selector only goes out through the callback; the list
 * follows when setCompany() is called. Within a card, a click on the self-painted header runs
 * toggle(), which keeps the body and the header's chevron in step.
 */
#include "features/dashboard/views/tools_log_tab.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/typography.h"
#include "features/dashboard/state/dashboard_format.h"
#include "features/dashboard/views/dashboard_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The header's height is the sum of what paintContent stacks: 12 px, a 22 px title, an 18 px
// subtitle and 12 px again. The 40 px tile also has 12 px above and below it.
constexpr int kHeaderHeight = 64;
constexpr int kTile = 40;
}  // namespace

ToolLogCardHeader::ToolLogCardHeader(QString title, QString subtitle, QWidget* parent)
    : PressableWidget(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle)) {
    setObjectName(QStringLiteral("ticketHeader"));
    setAccessibleName(m_title);
    setCursor(Qt::PointingHandCursor);
    // The width stretches with the card, while the height is held at the 64 px of sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ToolLogCardHeader::setExpanded(bool expanded) {
    m_expanded = expanded;
    update();
}

QSize ToolLogCardHeader::sizeHint() const { return {400, kHeaderHeight}; }

// The pressed state wins over hover, which it usually comes with: 10% of the text colour against
// 5%.
QColor ToolLogCardHeader::targetBackground() const {
    if (!isHovered() && !isPressed()) return Qt::transparent;
    QColor c = DornellDesignSystemX::of(this).colors().onSurface;
    c.setAlphaF(isPressed() ? 0.10 : 0.05);
    return c;
}

// The 12 repeats the corner radius that paintContent gives the background, so the ring follows its
// edge.
PressableWidget::RingShape ToolLogCardHeader::focusRingShape() const {
    return {QRectF(rect()), 12, DornellDesignSystemX::of(this).colors().primary, true};
}

void ToolLogCardHeader::paintContent(QPainter& p) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentBackground());
    p.drawRoundedRect(QRectF(rect()), 12, 12);

    const QColor primary = ds.colors().primary;
    QColor tint = primary;
    tint.setAlphaF(0.14);
    const QRectF tile(16, (height() - kTile) / 2.0, kTile, kTile);
    p.setBrush(tint);
    p.drawEllipse(tile);
    const int glyph = 22;
    p.drawPixmap(QPointF(tile.center().x() - glyph / 2.0, tile.center().y() - glyph / 2.0),
                 dashboard_parts::symbol(dashboard_parts::Symbol::Robot, glyph, primary, devicePixelRatioF()));

    const int left = int(tile.right()) + 14;
    // Keeps the text clear of the chevron, which spans 32 to 20 px from the right edge. A header
    // 400 px wide has text from 56 + 14 = 70 to 352, so 282 px before it is cut.
    const int right = width() - 48;
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    QFont smallFont = font();
    smallFont.setPixelSize(12);
    p.setFont(titleFont);
    p.setPen(ds.colors().onSurface);
    const QRect titleBox(left, 12, right - left, 22);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, titleBox.width()));
    p.setFont(smallFont);
    p.setPen(ds.colors().onSurfaceVariant);
    const QRect subBox(left, 34, right - left, 18);
    p.drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(smallFont).elidedText(m_subtitle, Qt::ElideRight, subBox.width()));

    // The chevron: down when closed, up when open.
    p.save();
    // The origin moves to the chevron's middle, so that the half turn flips it in place; restore()
    // undoes both.
    p.translate(width() - 26, height() / 2.0);
    if (m_expanded) p.rotate(180);
    p.setPen(QPen(ds.colors().onSurfaceVariant, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(-6, -3), QPointF(0, 3), QPointF(6, -3)}));
    p.restore();
}

// The header's texts are read from m_entry, as `entry` has been moved from by then. Members are
// initialised in the order of their declaration, so m_entry has to be declared before m_header.
ToolLogCard::ToolLogCard(ToolLogEntry entry, QWidget* parent)
    : QFrame(parent),
      m_entry(std::move(entry)),
      m_header(new ToolLogCardHeader(dashboard::ticketTitle(m_entry), dashboard::ticketSubtitle(m_entry), this)) {
    setObjectName(QStringLiteral("ticketCard"));
    setProperty(ThemeVariant::property, ThemeVariant::card);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    column->addWidget(m_header);
    connect(m_header, &QAbstractButton::clicked, this, &ToolLogCard::toggle);
}

// isHidden() tells the body's own state, whereas isVisible() would also be false for an open card
// on a tab that is not on screen.
bool ToolLogCard::isExpanded() const { return m_body && !m_body->isHidden(); }

void ToolLogCard::toggle() {
    if (!m_body) {
        // Built on first opening: most cards are never opened.
        const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
        m_body = new QPlainTextEdit(this);
        m_body->setObjectName(QStringLiteral("ticketBody"));
        m_body->setReadOnly(true);
        // setReadOnly() sets interaction flags of its own, so this has to come after it to add
        // selection by keyboard.
        m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_body->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_body->setFont(Fonts::font(Fonts::jetBrainsMono, 12));
        m_body->setPlainText(JsonPretty::pretty(m_entry.payload, m_entry.timestamp));
        QColor shade = ds.colors().onSurface;
        shade.setAlphaF(ds.theme().isDark() ? 0.06 : 0.04);
        m_body->setStyleSheet(QStringLiteral("QPlainTextEdit#ticketBody { background: rgba(%1,%2,%3,%4); color: %5;"
                                             " border-radius: 10px; padding: 10px; }")
                                  .arg(shade.red())
                                  .arg(shade.green())
                                  .arg(shade.blue())
                                  .arg(shade.alphaF())
                                  .arg(ds.colors().onSurface.name()));
        // Without wrapping, a block is one line, so the count gives the height. At a line spacing
        // of 16 px, 10 lines take 10 * 16 + 34 = 194 px; 30 lines would take 514 and are held at
        // 420, where the body scrolls.
        const int lines = m_body->document()->blockCount();
        m_body->setFixedHeight(std::min(420, lines * QFontMetrics(m_body->font()).lineSpacing() + 34));
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->addSpacing(4);
        column->addWidget(m_body);
        m_body->hide();
    }
    // The body's present state decides the next one. A body just built was hidden above, so the
    // first click opens it like a later one.
    const bool open = m_body->isHidden();
    m_body->setVisible(open);
    m_header->setExpanded(open);
}

ToolsLogTab::ToolsLogTab(DashboardProviders& providers, QString company, std::function<void(QString)> onCompanyChanged,
                         QWidget* parent)
    : QWidget(parent),
      m_company(std::move(company)),
      m_onCompanyChanged(std::move(onCompanyChanged)),
      m_log(providers.toolsLog()),
      m_users(providers.usersList()),
      m_page(new TabPage(this)) {
    setObjectName(QStringLiteral("toolsLogTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    connect(m_log.get(), &CachedFetchSignals::changed, this, [this] { m_page->refreshSoon([this] { refresh(); }); });
    connect(m_users.get(), &CachedFetchSignals::changed, this, [this] { m_page->refreshSoon([this] { refresh(); }); });
    refresh();
}

// Stores the company and rebuilds at once, without refreshSoon(). The cards are made anew, so
// those that were open start closed.
void ToolsLogTab::setCompany(const QString& company) {
    m_company = company;
    refresh();
}

// Both sources must have finished loading before an error is looked at, and the log's error comes
// before that of the users. Only past these tests may buildPage() dereference the two values.
void ToolsLogTab::refresh() {
    for (const auto* state : {&m_log->state().loading, &m_users->state().loading})
        if (*state) return m_page->show(dashboard_parts::progress(m_page));
    if (const auto& e = m_log->state().error)
        return m_page->show(dashboard_parts::centredText(QStringLiteral("Erro: ") + e->message(), m_page, "toolsError"));
    if (const auto& e = m_users->state().error)
        return m_page->show(dashboard_parts::centredText(QStringLiteral("Erro: ") + e->message(), m_page, "toolsError"));
    m_page->show(buildPage());
}

QWidget* ToolsLogTab::buildPage() {
    const QList<DashboardUser>& users = *m_users->state().value;
    const QList<ToolLogEntry> passing =
        dashboard::filterByCompany(*m_log->state().value, dashboard::companyByEmail(users), m_company);

    auto* content = new QWidget(m_page);
    content->setObjectName(QStringLiteral("toolsLogPage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    auto* heading = dashboard_parts::title(
        QStringLiteral("Chamados abertos pela IA (") + QString::number(passing.size()) + QLatin1Char(')'), content, 24);
    heading->setObjectName(QStringLiteral("toolsTitle"));
    titleRow->addWidget(heading);
    titleRow->addStretch();
    auto* selector = new CompanySelector(content);
    // The options come from all users, not from the tickets that passed, so a company without
    // tickets can still be chosen.
    selector->setOptions(dashboard::companyOptions(users), m_company);
    connect(selector, &CompanySelector::picked, this, [this](const QString& option) {
        if (m_onCompanyChanged) m_onCompanyChanged(option);
    });
    titleRow->addWidget(selector);
    column->addLayout(titleRow);

    // Returns with the title and the selector already in place, so another company can be picked
    // from an empty list.
    if (passing.isEmpty()) {
        column->addWidget(dashboard_parts::centredText(QStringLiteral("Nenhum chamado aberto para esta empresa."),
                                                       content, "noTickets"),
                          1);
        return content;
    }
    QScrollArea* area = dashboard_parts::scrollArea(content);
    auto* list = new QWidget(area);
    list->setObjectName(QStringLiteral("ticketList"));
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 8, 0);
    cards->setSpacing(10);
    for (const ToolLogEntry& e : passing) cards->addWidget(new ToolLogCard(e, list));
    // Takes up the spare height, so that a few cards stay at the top at their own height.
    cards->addStretch();
    dashboard_parts::setScrolled(area, list);
    column->addWidget(area, 1);
    return content;
}

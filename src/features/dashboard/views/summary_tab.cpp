/*
 * Shows the dashboard's totals, its two charts and a card for each company, fed by four cached
 * fetches. A change in one of them leads to refresh(), which puts up a progress ring, an error
 * text or a page from buildPage(). That page goes on screen as a frame, while its charts and
 * company cards wait as steps in m_filling. The steps hold raw pointers into the page, so the
 * queue has to be emptied before the page is replaced. A company card paints its own head and
 * figures and leaves the members to a child list in a scroll area.
 */
#include "features/dashboard/views/summary_tab.h"

#include "core/async/idle_steps.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/typography.h"
#include "features/dashboard/views/dashboard_parts.h"
#include "widgets/flow_layout.h"
#include "widgets/charts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using dashboard_parts::Symbol;

namespace {

const QColor kLoginsColor = QColor::fromRgba(0xFFB8A574);
const QColor kChamadosColor = QColor::fromRgba(0xFFE07856);

QFont fraunces(int size, int weight = 500) { return Fonts::font(Fonts::fraunces, size, weight); }

QColor faded(const QWidget* w) { return DornellDesignSystemX::of(w).colors().onSurfaceVariant; }

PlainLabel* coloured(PlainLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
    return label;
}

// The members of a company card by messages, painted row by row.
class MemberList final : public QWidget {
public:
    // Sorts its own copy, most messages first; the sort is stable, so members with equal counts
    // keep the order they came in. The minimum height is what gives the scroll area something to
    // scroll: 40 members make 40 * 26 = 1040 px.
    MemberList(QList<DashboardUser> users, std::function<QString(const QString&)> formatDate, QWidget* parent)
        : QWidget(parent), m_users(std::move(users)), m_formatDate(std::move(formatDate)) {
        std::stable_sort(m_users.begin(), m_users.end(), [](const DashboardUser& a, const DashboardUser& b) {
            return a.messageCount > b.messageCount;
        });
        setObjectName(QStringLiteral("companyMembers"));
        setMinimumHeight(int(m_users.size()) * kRow);
    }
    // The width is the card's 350 px less 16 px of padding on both sides, so the 32 has to follow
    // kCardPadding.
    QSize sizeHint() const override { return {CompanyCard::kWidth - 32, int(m_users.size()) * kRow}; }
    QStringList lines() const {
        QStringList out;
        for (const DashboardUser& u : m_users) out << dashboard::emailLocalPart(u.email) + QLatin1Char('|') + trailing(u);
        return out;
    }

protected:
    // Draws just the rows that the exposed rectangle touches. A top of 130 and a bottom of 259
    // give rows 130 / 26 = 5 to 259 / 26 = 9. For an empty list `last` is -1 and the loop does not
    // run.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
        QFont name = font();
        name.setPixelSize(13);
        QFont small = font();
        small.setPixelSize(11);
        const int first = std::max(0, event->rect().top() / kRow);
        const int last = std::min(int(m_users.size()) - 1, event->rect().bottom() / kRow);
        for (int i = first; i <= last; ++i) {
            const DashboardUser& u = m_users[i];
            const QRect row(0, i * kRow, width(), kRow);
            const QString right = trailing(u);
            p.setFont(small);
            // The right-hand text is measured first, since the name gets what is left after it and
            // a 12 px gap. A text of 100 px in a 318 px row leaves 206 px, and a longer name ends
            // in an ellipsis.
            const int rightWidth = QFontMetrics(small).horizontalAdvance(right);
            p.setPen(ds.colors().onSurfaceVariant);
            p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, right);
            p.setFont(name);
            p.setPen(ds.colors().onSurface);
            const QRect left = row.adjusted(0, 0, -(rightWidth + 12), 0);
            p.drawText(left, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(name).elidedText(dashboard::emailLocalPart(u.email), Qt::ElideRight, left.width()));
        }
    }

private:
    static constexpr int kRow = 26;
    QString trailing(const DashboardUser& u) const {
        // Only a value with a 'T' in it, as between date and time in an ISO 8601 timestamp, goes
        // to the formatter; other text is shown as it stands.
        const QString seen = u.lastSeen.contains(QLatin1Char('T')) ? m_formatDate(u.lastSeen) : u.lastSeen;
        return QString::number(u.messageCount) + QStringLiteral(" msgs · ") + seen;
    }
    QList<DashboardUser> m_users;
    std::function<QString(const QString&)> m_formatDate;
};

// Shows now what was just put in a card on screen: a layout shows a widget
// added to a shown parent only on a later turn, out of the step that made it.
void showAdded(QWidget* card) {
    // Direct children are enough, as showing a widget also shows the descendants that were not
    // hidden explicitly. The attribute test passes over children on which show() or hide() was
    // already called, so one hidden on purpose stays hidden.
    for (QWidget* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
}

// A small square in a slice's colour.
class Swatch final : public QWidget {
public:
    Swatch(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(rect(), 3, 3);
    }

private:
    QColor m_color;
};

}  // namespace

// --- Kpi --------------------------------------------------------------------

Kpi::Kpi(const QString& label, const QString& value, int symbol, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("kpi"));
    setProperty(ThemeVariant::property, ThemeVariant::card);
    setFixedSize(230, 96);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    // The cast does not check `symbol`, so callers have to pass int(Symbol::...).
    row->addWidget(dashboard_parts::tintedTile(Symbol(symbol), 44, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* caption = coloured(new PlainLabel(label, this), faded(this));
    caption->setObjectName(QStringLiteral("kpiLabel"));
    auto* figure = new PlainLabel(value, this);
    figure->setObjectName(QStringLiteral("kpiValue"));
    figure->setFont(fraunces(28));
    column->addStretch();
    column->addWidget(caption);
    column->addWidget(figure);
    column->addStretch();
    row->addLayout(column, 1);
}

// --- CompanyCard ----------------------------------------------------------------

namespace {

constexpr int kCardPadding = 16;
constexpr int kCardTop = 18;
constexpr int kCardGap = 10;
constexpr int kBadgeInset = 12;

// The constructor measures with the same font functions paintEvent draws with, so the text fits
// the heights kept in m_headerHeight and m_figureHeight. A size changed for one of the two uses
// alone would break that.
QFont nameFont(const QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont badgeFont(const QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont captionFont(const QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(11);
    return f;
}

}  // namespace

CompanyCard::CompanyCard(const QString& company, const QList<DashboardUser>& users, int chamados,
                         std::function<QString(const QString&)> formatDate, QWidget* parent)
    : QFrame(parent),
      m_color(dashboard::getCompanyColor(company)),
      m_name(dashboard::formatCompanyDisplayName(company)),
      m_badge(QString::number(users.size()) + QStringLiteral(" u.")) {
    setObjectName(QStringLiteral("companyCard"));
    setProperty("company", company);
    setFixedSize(kWidth, kHeight);

    qint64 messages = 0, logins = 0;
    for (const DashboardUser& u : users) {
        messages += u.messageCount;
        logins += u.loginCount;
    }
    // The order decides the column, as figureRect takes the index. A colour left empty falls back
    // to the theme's onSurface when painted: 0 tickets look like the other figures, 1 or more take
    // kChamadosColor.
    m_figures = {{QString::number(users.size()), QStringLiteral("Usuários"), {}},
                 {QString::number(messages), QStringLiteral("Msgs"), {}},
                 {QString::number(logins), QStringLiteral("Logins"), {}},
                 {QString::number(chamados), QStringLiteral("Chamados"),
                  chamados >= 1 ? std::optional<QColor>(kChamadosColor) : std::nullopt}};
    setAccessibleName(m_name);
    // A screen reader cannot see painted text, so it is repeated here. Three users with 120
    // messages, 7 logins and no tickets give "3 u., 3 Usuários, 120 Msgs, 7 Logins, 0 Chamados".
    QStringList said{m_badge};
    for (const Figure& f : m_figures) said << f.value + QLatin1Char(' ') + f.label;
    setAccessibleDescription(said.join(QStringLiteral(", ")));

    // The head and the figures are painted (a widget each would be polished
    // under the application's style sheet); only the members' list is a child.
    m_headerHeight = std::max(QFontMetrics(nameFont(this)).height(), QFontMetrics(badgeFont(this)).height() + 4);
    m_figureHeight = QFontMetrics(fraunces(22)).height() + QFontMetrics(captionFont(this)).height();
    // Keeps the painted area free of the list; the 1 is the divider. With a header of 22 px and
    // figures of 44 px the list starts at 18 + 22 + 10 + 44 + 10 + 1 + 10 = 115, and paintEvent
    // draws the divider at 104.
    const int listTop = kCardTop + m_headerHeight + kCardGap + m_figureHeight + kCardGap + 1 + kCardGap;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, listTop, kCardPadding, 10);
    QScrollArea* area = dashboard_parts::scrollArea(this);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dashboard_parts::setScrolled(area, new MemberList(users, std::move(formatDate), area));
    column->addWidget(area, 1);
}

QRect CompanyCard::headerRect() const {
    return {kCardPadding, kCardTop, width() - 2 * kCardPadding, m_headerHeight};
}

QRect CompanyCard::badgeRect() const {
    const QRect header = headerRect();
    // The pill of the label it once was: 8 px padding and the label's own indent on each side.
    const int w = QFontMetrics(badgeFont(this)).horizontalAdvance(m_badge) + 2 * kBadgeInset;
    // QRect::right() is left + width - 1, hence the + 1. On the 350 px card a 50 px badge starts
    // at 333 + 1 - 50 = 284 and ends flush with the padding.
    return {header.right() + 1 - w, header.top(), w, header.height()};
}

// Splits the inner width into equal columns with gaps between them. Four figures get (318 - 3 *
// 10) / 4 = 72 px each, starting at 16, 98, 180 and 262. The constructor fills m_figures, so n is
// not 0; `i` has to be a valid index.
QRect CompanyCard::figureRect(int i) const {
    const int inner = width() - 2 * kCardPadding;
    const int n = int(m_figures.size());
    const int w = (inner - (n - 1) * kCardGap) / n;
    const int top = kCardTop + m_headerHeight + kCardGap;
    return {kCardPadding + i * (w + kCardGap), top, w, m_figureHeight};
}

void CompanyCard::paintEvent(QPaintEvent*) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel of inset puts the 1 px outline on pixel centres, so that it stays inside the
    // widget and is not smeared over two pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(shape, ds.colors().surfaceContainerLow);
    // The colour bar is a plain 5 px rectangle; the clip gives it the card's rounded corners. The
    // clip is lifted before the outline is drawn, since the outer half of that stroke lies outside
    // the shape.
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, width(), 5), m_color);
    p.setClipping(false);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // The badge: the company's colour on a wash of it.
    const QRect badge = badgeRect();
    QColor tint = m_color;
    tint.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(badge, 10, 10);
    p.setFont(badgeFont(this));
    p.setPen(m_color);
    p.drawText(badge.adjusted(kBadgeInset - 1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_badge);

    // The name, cut to what the badge leaves.
    const QRect header = headerRect();
    // With the badge at 284 the name has 284 - 10 - 16 = 258 px; a wider badge shortens the name.
    const QRect nameBox(header.left(), header.top(), badge.left() - kCardGap - header.left(), header.height());
    const QFont name = nameFont(this);
    p.setFont(name);
    p.setPen(ds.colors().onSurface);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(name).elidedText(m_name, Qt::ElideRight, nameBox.width()));

    const QFont value = fraunces(22);
    const QFont caption = captionFont(this);
    const int valueHeight = QFontMetrics(value).height();
    for (int i = 0; i < m_figures.size(); ++i) {
        const Figure& f = m_figures[i];
        const QRect box = figureRect(i);
        p.setFont(value);
        p.setPen(f.color.value_or(ds.colors().onSurface));
        p.drawText(QRect(box.left(), box.top(), box.width(), valueHeight), Qt::AlignCenter | Qt::TextSingleLine,
                   f.value);
        p.setFont(caption);
        p.setPen(ds.colors().onSurfaceVariant);
        p.drawText(QRect(box.left(), box.top() + valueHeight, box.width(), box.height() - valueHeight),
                   Qt::AlignCenter | Qt::TextSingleLine, f.label);
    }

    const int divider = figureRect(0).bottom() + 1 + kCardGap;
    p.fillRect(QRect(kCardPadding, divider, width() - 2 * kCardPadding, 1), ds.colors().outlineVariant);
}

// --- SummaryTab -----------------------------------------------------------------

SummaryTab::SummaryTab(DashboardProviders& providers, QWidget* parent)
    : QWidget(parent),
      m_providers(providers),
      m_summary(providers.summary()),
      m_users(providers.usersList()),
      m_toolsLog(providers.toolsLog()),
      m_daily(&providers.daily(kDays)),
      m_page(new TabPage(this)),
      m_filling(new IdleSteps(this)) {
    setObjectName(QStringLiteral("summaryTab"));
    // m_daily is a plain pointer to a fetch obtained from the providers, so the watch is taken and
    // given back by hand. The destructor must release it with the same day count that daily() was
    // asked for.
    m_daily->watch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    for (CachedFetchSignals* source : {static_cast<CachedFetchSignals*>(m_summary.get()),
                                       static_cast<CachedFetchSignals*>(m_users.get()),
                                       static_cast<CachedFetchSignals*>(m_toolsLog.get()),
                                       static_cast<CachedFetchSignals*>(m_daily)})
        connect(source, &CachedFetchSignals::changed, this, &SummaryTab::refresh);
    // The signals tell of later changes only; this call shows the state as it is now, which may
    // already be loaded.
    refresh();
}

SummaryTab::~SummaryTab() { m_providers.unwatchDaily(kDays); }

// Takes content without steps of its own, such as the ring or an error text, because it empties
// the queue after that content has been made.
void SummaryTab::showPage(QWidget* content) {
    // What was still to fill belongs to the page going away.
    m_filling->clear();
    m_page->show(content);
}

// Runs on each change of a source. While one of the four still loads, it shows the ring and resets
// m_built. If they finish one after another, the first three calls show the ring and the fourth
// builds the page.
void SummaryTab::refresh() {
    const auto& summary = m_summary->state();
    const auto& users = m_users->state();
    const auto& daily = m_daily->state();
    if (summary.loading || users.loading || daily.loading || m_toolsLog->state().loading) {
        m_built = false;
        showPage(dashboard_parts::progress(m_page));
        return;
    }
    // Later changes with nothing loading leave the page alone, which keeps its scroll position and
    // its queued steps. An error text counts as built too.
    if (m_built) return;
    m_built = true;
    if (summary.error) {
        showPage(dashboard_parts::centredText(QStringLiteral("Erro ao carregar sumário: ") + summary.error->message(),
                                              m_page, "summaryError"));
    } else if (users.error) {
        showPage(dashboard_parts::centredText(QStringLiteral("Erro ao carregar usuários: ") + users.error->message(),
                                              m_page, "summaryError"));
    } else if (daily.error) {
        showPage(dashboard_parts::centredText(
            QStringLiteral("Erro ao carregar série diária: ") + daily.error->message(), m_page, "summaryError"));
    } else {
        // showPage would not do here: buildPage() queues its steps as it runs, and clearing after
        // it would drop them. So the old steps go first, then the new page is built and shown.
        m_filling->clear();
        m_page->show(buildPage());
    }
}

// Dereferences three values without a test, so it may be called only once refresh() has ruled out
// loading and errors.
QWidget* SummaryTab::buildPage() {
    const DashboardSummary& summary = *m_summary->state().value;
    // Copies (shared, not deep): the steps below outlive this turn.
    const QList<DashboardUser> users = *m_users->state().value;
    const DashboardDaily daily = *m_daily->state().value;
    const QList<ToolLogEntry> log = m_toolsLog->state().value.value_or(QList<ToolLogEntry>{});

    QScrollArea* area = dashboard_parts::scrollArea(m_page);
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("summaryPage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(dashboard_parts::title(QStringLiteral("Visão Geral do Ecossistema"), content, 24));

    auto* kpiRow = new QWidget(content);
    auto* kpis = new FlowLayout(kpiRow);
    kpis->addWidget(new Kpi(QStringLiteral("Usuários"), QString::number(summary.totalUsers), int(Symbol::People), kpiRow));
    kpis->addWidget(
        new Kpi(QStringLiteral("Mensagens"), QString::number(summary.totalMessages), int(Symbol::Chat), kpiRow));
    kpis->addWidget(new Kpi(QStringLiteral("Logins"), QString::number(summary.totalLogins), int(Symbol::Login), kpiRow));
    kpis->addWidget(
        new Kpi(QStringLiteral("Conversas"), QString::number(summary.totalConversations), int(Symbol::Forum), kpiRow));
    column->addWidget(kpiRow);

    // The charts' cards stand at their height at once; their insides come later.
    auto* charts = new QHBoxLayout;
    charts->setSpacing(16);
    QFrame* pie = dashboard_parts::card(content);
    pie->setObjectName(QStringLiteral("pieCard"));
    pie->setFixedHeight(340);
    QFrame* week = dashboard_parts::card(content);
    week->setObjectName(QStringLiteral("weekCard"));
    week->setFixedHeight(340);
    // Stretch shares the width 5 to 6: a row of 1116 px less the 16 px gap gives 500 and 600 px,
    // where the minimum widths allow it.
    charts->addWidget(pie, 5);
    charts->addWidget(week, 6);
    column->addLayout(charts);

    column->addWidget(dashboard_parts::title(QStringLiteral("🏢 Acessos por Empresa"), content, 20));
    const QList<dashboard::CompanyGroup> groups = dashboard::companyGroups(users);
    FlowLayout* cards = nullptr;
    if (groups.isEmpty()) {
        column->addWidget(dashboard_parts::centredText(QStringLiteral("Nenhum dado de acesso disponível no momento."),
                                                       content, "noCompanies"));
    } else {
        auto* cardsBox = new QWidget(content);
        cardsBox->setObjectName(QStringLiteral("companyCards"));
        cards = new FlowLayout(cardsBox);
        column->addWidget(cardsBox);
    }
    column->addStretch();
    dashboard_parts::setScrolled(area, content);

    // Each step fills a part of this page; they are dropped with it (showPage).
    m_filling->add([this, pie, users] { fillPieCard(pie, users); });
    m_filling->add([this, week, daily] { fillLineCard(week, daily); });
    if (cards) {
        const QHash<QString, int> tickets = dashboard::ticketsPerEmail(log);
        for (const dashboard::CompanyGroup& g : groups) {
            const int chamados = dashboard::chamadosFor(g.users, tickets);
            // One step per company keeps each step small. The group is captured by value because
            // `groups` is gone when the step runs; `cards` is a raw pointer that lives as long as
            // the page.
            m_filling->add([cards, g, chamados] {
                auto* card = new CompanyCard(g.key, g.users, chamados, &dashboard::formatToDayMonth,
                                             cards->parentWidget());
                cards->addWidget(card);
                card->show();
            });
        }
    }
    return area;
}

// Pie and legend are both made from `counts`, so that a slice and its legend line agree in order
// and colour. The card may already be on screen when this step runs, which is why it ends with
// showAdded().
void SummaryTab::fillPieCard(QFrame* card, const QList<DashboardUser>& users) {
    // Titles wrap rather than widen the card past the page at the window's smallest.
    PlainLabel* heading = dashboard_parts::title(QStringLiteral("Total de Usuários Cadastrados por Empresa"), card, 15);
    heading->setWordWrap(true);
    card->layout()->addWidget(heading);
    auto* row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(card->layout())->addLayout(row, 1);

    const QList<QPair<QString, int>> counts = dashboard::usersPerCompany(users);
    PieChartSpec spec;
    for (const auto& [label, count] : counts)
        spec.slices.append({double(count), dashboard::getCompanyColor(label), QString::number(count)});
    spec.labelFont = font();
    spec.labelFont.setPixelSize(11);
    spec.labelFont.setWeight(QFont::DemiBold);
    spec.background = DornellDesignSystemX::of(this).colors().surfaceContainerLow;
    QWidget* pie = Charts::pie(spec, card);
    pie->setObjectName(QStringLiteral("pieChart"));
    // Small enough that, at the window's smallest, the legend keeps room for names.
    pie->setMinimumSize(130, 130);
    row->addWidget(pie, 3);

    QScrollArea* legendArea = dashboard_parts::scrollArea(card);
    legendArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* legend = new QWidget(legendArea);
    legend->setObjectName(QStringLiteral("pieLegend"));
    auto* lines = new QVBoxLayout(legend);
    // Clear of the scroll bar, which stands over the content's right edge.
    lines->setContentsMargins(0, 0, 12, 0);
    lines->setSpacing(8);
    for (const auto& [label, count] : counts) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new Swatch(dashboard::getCompanyColor(label), legend));
        auto* name = new ElidedText(legend);
        name->setObjectName(QStringLiteral("legendName"));
        // Ignored takes the name's own width out of the layout's reckoning, so a long name is cut
        // instead of widening the legend.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setText(dashboard::formatCompanyDisplayName(label));
        name->setColor(DornellDesignSystemX::of(this).colors().onSurface);
        line->addWidget(name, 1);
        auto* share = coloured(
            new PlainLabel(QString::number(dashboard::sharePercent(count, int(users.size()))) + QLatin1Char('%'), legend),
            faded(this));
        share->setObjectName(QStringLiteral("legendShare"));
        share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for the widest share keeps the right-aligned figures in one column: 7% and 45% end
        // at the same edge.
        share->setMinimumWidth(share->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 2);
        line->addWidget(share);
        lines->addLayout(line);
    }
    lines->addStretch();
    dashboard_parts::setScrolled(legendArea, legend);
    // A name keeps a few letters and its ellipsis beside its share, never nothing.
    const QFontMetrics metrics(font());
    const int shareWidth = metrics.horizontalAdvance(QStringLiteral("100%")) + 2;
    const int nameWidth = metrics.horizontalAdvance(QStringLiteral("Quellon…"));
    // The names ask for no width themselves, so without this minimum the area could shrink until
    // they vanish. With 60 px for the name and 34 px for the share it comes to 12 + 8 + 60 + 8 +
    // 34 + 12 = 134 px.
    legendArea->setMinimumWidth(12 + 8 + nameWidth + 8 + shareWidth + 12);  // swatch, gaps, scroll bar room
    row->addWidget(legendArea, 2);
    showAdded(card);
}

void SummaryTab::fillLineCard(QFrame* card, const DashboardDaily& daily) {
    PlainLabel* heading = dashboard_parts::title(QStringLiteral("Volume Diário de Interações (Últimos 7 dias)"), card, 15);
    heading->setWordWrap(true);
    card->layout()->addWidget(heading);
    const int n = int(daily.labels.size());
    if (n == 0) {
        auto* none = coloured(new PlainLabel(QStringLiteral("Sem dados no período"), card), faded(this));
        none->setObjectName(QStringLiteral("noDays"));
        none->setAlignment(Qt::AlignCenter);
        static_cast<QVBoxLayout*>(card->layout())->addWidget(none, 1);
        // This early way out adds a child to the card too, so it needs the same call as the end of
        // the method.
        showAdded(card);
        return;
    }
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    LineChartSpec spec;
    // A value's index is its x, the same x its day label gets below, so point i stands over label
    // i.
    const auto points = [](const QList<qint64>& values) {
        QList<QPointF> out;
        for (qsizetype i = 0; i < values.size(); ++i) out.append(QPointF(double(i), double(values[i])));
        return out;
    };
    spec.series = {{points(daily.messages), ds.colors().primary, QStringLiteral("Mensagens")},
                   {points(daily.logins), kLoginsColor, QStringLiteral("Logins")}};
    for (int i = 0; i < n; ++i) spec.bottomLabels.append({i, dashboard::formatToDayMonth(daily.labels[i])});
    spec.minX = 0;
    // Seven days run from 0 to 6. A single day would give 0 to 0, an axis without length, so the
    // end is at least 1.
    spec.maxX = std::max(1, n - 1);
    spec.grid = false;
    dashboard_parts::styleLineChart(spec, this);
    QWidget* chart = Charts::line(spec, card);
    chart->setObjectName(QStringLiteral("weekChart"));
    static_cast<QVBoxLayout*>(card->layout())->addWidget(chart, 1);
    showAdded(card);
}

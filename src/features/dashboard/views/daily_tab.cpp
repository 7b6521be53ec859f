/*
 * Draws the daily series tab from two fetches, the users and the series for the chosen number of
 * days. A change in either leads through TabPage::refreshSoon to refresh, which shows a spinner,
 * an error or a page built from scratch. Chips and company selector only call the owner's
 * callbacks; the tab itself changes when setDays or setCompany is called. Since pages are thrown
 * away on each refresh, lasting state belongs in the tab's members and not in the page's widgets.
 */
#include "features/dashboard/views/daily_tab.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "features/dashboard/state/dashboard_format.h"
#include "features/dashboard/views/dashboard_parts.h"
#include "widgets/charts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Fixed colours, with the alpha in the top byte, used for both the line and its legend dot so that
// the two match.
const QColor kLoginsColor = QColor::fromRgba(0xFFB8A574);
const QColor kActiveColor = QColor::fromRgba(0xFFB59AC8);

// The look is fixed when the chip is built; a new choice shows because the whole page is rebuilt.
// The object name carries the number of days and must stay the same between builds, since
// TabPage::show uses it to give the focus back.
ChatButton* dayChip(int days, bool selected, QWidget* parent) {
    const DornellDesignSystemX ds = DornellDesignSystemX::of(parent);
    ChatButton::Look look;
    look.ink = selected ? ds.colors().onPrimary : ds.colors().onSurface;
    look.fill = selected ? ds.colors().primary : ds.colors().surfaceContainer;
    look.outline = selected ? ds.colors().primary : ds.colors().outlineVariant;
    look.height = 32;
    look.padX = 14;
    look.textSize = 13;
    auto* chip = new ChatButton(QString::number(days) + QLatin1Char('d'), look, parent);
    chip->setObjectName(QStringLiteral("dayChip%1").arg(days));
    chip->setCheckable(true);
    chip->setChecked(selected);
    return chip;
}
}  // namespace

LegendDot::LegendDot(const QColor& color, const QString& label, QWidget* parent)
    : QWidget(parent), m_color(color), m_label(label) {
    setObjectName(QStringLiteral("legendDot"));
}

// The text's width plus 20: it starts at 16, after a dot of 10 and a gap of 6, which leaves 4
// spare at the end.
QSize LegendDot::sizeHint() const { return {fontMetrics().horizontalAdvance(m_label) + 20, 20}; }

void LegendDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    // Centres the dot vertically: at a height of 20 it runs from 5 to 15.
    p.drawEllipse(QRectF(0, height() / 2.0 - 5, 10, 10));
    p.setPen(DornellDesignSystemX::of(this).colors().onSurfaceVariant);
    p.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

DailyTab::DailyTab(DashboardProviders& providers, int days, std::function<void(int)> onDaysChanged, QString company,
                   std::function<void(QString)> onCompanyChanged, QWidget* parent)
    : QWidget(parent),
      m_providers(providers),
      m_days(days),
      m_onDaysChanged(std::move(onDaysChanged)),
      m_company(std::move(company)),
      m_onCompanyChanged(std::move(onCompanyChanged)),
      m_users(providers.usersList()),
      m_page(new TabPage(this)) {
    setObjectName(QStringLiteral("dailyTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // The users' fetch stays the same for the tab's life, so it is connected once here, unlike the
    // daily one, which setDays reconnects.
    connect(m_users.get(), &CachedFetchSignals::changed, this, [this] { m_page->refreshSoon([this] { refresh(); }); });
    // Comes last because it ends in refresh, which needs m_page. m_daily is still null, so there
    // is no earlier series to let go.
    setDays(days);
}

// The users' watch ends with its Watching member, but the daily one is held by a plain pointer and
// must be released by hand, under the number of days it was taken with.
DailyTab::~DailyTab() {
    if (m_daily) m_providers.unwatchDaily(m_days);
}

void DailyTab::setDays(int days) {
    WatchedFetch<DashboardDaily>* before = m_daily;
    const int beforeDays = m_days;
    m_days = days;
    m_daily = &m_providers.daily(days);
    m_daily->watch();
    // Without this, going from 7 to 14 days and back could leave two connections to a series that
    // others keep alive, and each change would refresh twice.
    disconnect(m_dailyConnection);
    m_dailyConnection = connect(m_daily, &CachedFetchSignals::changed, this,
                                [this] { m_page->refreshSoon([this] { refresh(); }); });
    // Watched anew before the old one is let go, so a chip pressed again reads nothing.
    if (before) m_providers.unwatchDaily(beforeDays);
    // Shows the new fetch's present state at once, since a series already read for another watcher
    // may have no change left to announce.
    refresh();
}

void DailyTab::setCompany(const QString& company) {
    m_company = company;
    refresh();
}

// The daily series is looked at first, so its spinner or error hides that of the users. Both must
// be past loading and error before buildPage runs, because it and chartCard dereference the two
// values without a check.
void DailyTab::refresh() {
    const auto& daily = m_daily->state();
    const auto& users = m_users->state();
    if (daily.loading) return m_page->show(dashboard_parts::progress(m_page));
    if (daily.error)
        return m_page->show(
            dashboard_parts::centredText(QStringLiteral("Erro: ") + daily.error->message(), m_page, "dailyError"));
    if (users.loading) return m_page->show(dashboard_parts::progress(m_page));
    if (users.error)
        return m_page->show(
            dashboard_parts::centredText(QStringLiteral("Erro: ") + users.error->message(), m_page, "dailyError"));
    m_page->show(buildPage());
}

QWidget* DailyTab::buildPage() {
    QScrollArea* area = dashboard_parts::scrollArea(m_page);
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("dailyPage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(dashboard_parts::title(QStringLiteral("Séries diárias"), content, 24));
    titleRow->addStretch();
    auto* selector = new CompanySelector(content);
    // The options come from all users, with "Todas" in front, so the list does not shrink when a
    // company is chosen.
    selector->setOptions(dashboard::companyOptions(*m_users->state().value), m_company);
    connect(selector, &CompanySelector::picked, this, [this](const QString& option) {
        if (m_onCompanyChanged) m_onCompanyChanged(option);
    });
    titleRow->addWidget(selector);
    for (int choice : kDayChoices) {
        ChatButton* chip = dayChip(choice, choice == m_days, content);
        connect(chip, &QAbstractButton::clicked, this, [this, choice] {
            if (m_onDaysChanged) m_onDaysChanged(choice);
        });
        titleRow->addWidget(chip);
    }
    column->addLayout(titleRow);
    column->addWidget(chartCard(content));

    auto* legend = new QHBoxLayout;
    legend->setSpacing(20);
    legend->addStretch();
    // The messages' dot takes the colour of its line.
    legend->addWidget(new LegendDot(DornellDesignSystemX::of(this).colors().primary, QStringLiteral("Mensagens"), content));
    legend->addWidget(new LegendDot(kLoginsColor, QStringLiteral("Logins"), content));
    legend->addWidget(new LegendDot(kActiveColor, QStringLiteral("Usuários ativos"), content));
    legend->addStretch();
    column->addLayout(legend);
    column->addStretch();
    // Called after the layout is filled, as QScrollArea expects a widget to have its layout when
    // it is set.
    dashboard_parts::setScrolled(area, content);
    return area;
}

// Builds the card from the values that refresh has checked. With no labels it holds a text in
// place of the chart, which also keeps daily.labels from being read when empty.
QWidget* DailyTab::chartCard(QWidget* parent) {
    QFrame* card = dashboard_parts::card(parent);
    card->setObjectName(QStringLiteral("dailyCard"));
    card->setMinimumHeight(420);
    const DashboardDaily& daily = *m_daily->state().value;
    const int n = int(daily.labels.size());
    if (n == 0) {
        auto* none = new PlainLabel(QStringLiteral("Sem dados no período"), card);
        none->setObjectName(QStringLiteral("noDays"));
        none->setAlignment(Qt::AlignCenter);
        none->setForegroundRole(QPalette::PlaceholderText);
        static_cast<QVBoxLayout*>(card->layout())->addWidget(none, 1);
        return card;
    }
    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    // The series are not split by company; they are scaled by its share of the users. With 3 of 12
    // users the factor is 0.25, so a day of 10 messages is drawn as 3 (2.5 rounded up).
    const double factor = dashboard::companyFactor(*m_users->state().value, m_company);
    const auto points = [factor](const QList<qint64>& values) {
        const QList<qint64> scaled = dashboard::spots(values, factor);
        QList<QPointF> out;
        out.reserve(scaled.size());
        // The x value is the day's index, the same scale that the bottom labels and maxX use.
        for (qsizetype i = 0; i < scaled.size(); ++i) out.append(QPointF(double(i), double(scaled[i])));
        return out;
    };
    LineChartSpec spec;
    spec.series = {{points(daily.messages), ds.colors().primary, QStringLiteral("Mensagens")},
                   {points(daily.logins), kLoginsColor, QStringLiteral("Logins")},
                   {points(daily.activeUsers), kActiveColor, QStringLiteral("Usuários ativos")}};
    // For 30 days the step is 5, giving labels at 0, 5, 10, 15, 20, 25 and the last day, 29.
    for (int i : dashboard::bottomLabelPositions(n)) spec.bottomLabels.append({i, dashboard::formatToDayMonth(daily.labels[i])});
    spec.minX = 0;
    // With a single day n - 1 is 0, and the axis would have no width; 1 keeps a range.
    spec.maxX = std::max(1, n - 1);
    spec.grid = true;
    dashboard_parts::styleLineChart(spec, this);
    QWidget* chart = Charts::line(spec, card);
    chart->setObjectName(QStringLiteral("dailyChart"));
    static_cast<QVBoxLayout*>(card->layout())->addWidget(chart, 1);
    return card;
}

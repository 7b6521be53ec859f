/*
 * Drives the whole dashboard screen against an in-process server and checks what it reads, shows,
 * draws and releases. A test signs in through the fixture, scripts or seeds the server if it needs
 * to, opens the screen and waits on the event loop before looking widgets up by object name.
 * Scripts and seed changes come before open(), because opening starts the reads. The summary tab
 * appears as a frame first and fills in later turns, so some helpers wait for the frame and others
 * for the filling to end. Colours are checked on grabbed pixels, and the theme is shared between
 * tests.
 */
#include "core/async/idle_steps.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "dev_server.h"
#include "features/dashboard/state/dashboard_format.h"
#include "features/dashboard/state/dashboard_providers.h"
#include "features/dashboard/views/daily_tab.h"
#include "features/dashboard/views/dashboard_parts.h"
#include "features/dashboard/screen/dashboard_screen.h"
#include "features/dashboard/views/summary_tab.h"
#include "features/dashboard/views/tools_log_tab.h"
#include "features/dashboard/views/users_tab.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/charts.h"
#include "widgets/paint_test_helpers.h"

#include <QAbstractItemView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// An account without access to the dashboard: the screen sends it to the hub.
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;

// The detail is pasted into the JSON unescaped, so it must hold no quote or backslash. For
// example, "Log fora do ar" gives {"detail":"Log fora do ar"} with status 500.
DevScript failing(const char* detail) {
    DevScript s;
    s.status = 500;
    s.rawBody = QByteArray(R"({"detail":")") + detail + "\"}";
    return s;
}

// Uses isHidden(), which tells whether the label itself was hidden, not whether it can be seen.
// Labels on a tab that is not in front are therefore included, and tests read a background tab's
// error this way.
QStringList labelTexts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        if (!l->isHidden()) out << l->text();
    return out;
}

// A screen over the fixture, recording where it asks to go.
struct Opened {
    std::unique_ptr<DashboardScreen> screen;
    QStringList went;
};

// Returned on the heap because the navigate callback keeps a raw pointer to it: moving the
// unique_ptr leaves the Opened where it is. The event loop is not turned here, so callers can
// still prepare things before the first answers come in.
std::unique_ptr<Opened> open(SignedInFixture& fx) {
    auto opened = std::make_unique<Opened>();
    DashboardScreenDeps deps;
    deps.auth = &fx.auth();
    deps.providers = &fx.services().dashboardProviders();
    deps.navigate = [o = opened.get()](const QString& to) { o->went << to; };
    opened->screen = std::make_unique<DashboardScreen>(std::move(deps));
    opened->screen->resize(1280, 860);
    opened->screen->show();
    return opened;
}

// Counts requests to any path under /api/dashboard, whichever tab caused them and however they
// ended.
int dashboardReads(DevServer& server) {
    int n = 0;
    for (const DevRequest& r : server.requests())
        if (r.path.startsWith(u"/api/dashboard"_qs)) ++n;
    return n;
}

// The named widget that shows (pages being replaced are hidden first).
QWidget* shown(QWidget* root, const QString& name) {
    // isVisible() also needs the ancestors to be visible, so a widget on a tab behind the front
    // one is not found. This is the opposite of labelTexts(). The result is null when none shows,
    // which lets waiting loops use it as a condition.
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// The summary's page shown and filled.
bool summaryShown(DashboardScreen* s) {
    return QTest::qWaitFor(
        [&] {
            // Looked up again on each poll, with a missing tab counting as not ready. The page
            // being on show is not enough: the charts and company cards are there once filling is
            // no longer pending.
            auto* tab = s->findChild<SummaryTab*>();
            return shown(s, u"summaryPage"_qs) != nullptr && tab && !tab->filling()->pending();
        },
        10000);
}

// Turns the event loop one pass at a time until the summary's frame is on
// show, so that what it fills in later turns is still to come.
bool turnUntil(const std::function<bool()>& done) {
    QTimer heartbeat;  // wakes the loop when nothing else does
    heartbeat.start(20);
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // Handles one batch of events and then returns to the condition. A wait that drained the
        // queue between checks could let the summary finish filling before the caller sees it half
        // done.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Unlike summaryShown(), stops as soon as the frame is up, while filling steps may still be
// pending.
bool untilFramed(QWidget* s) {
    return turnUntil([s] { return shown(s, u"summaryPage"_qs) != nullptr; });
}

// Keeps the order of findChildren(), which the tests rely on: index 2 is taken to be Quellon's
// card.
QList<CompanyCard*> companyCards(QWidget* root) {
    QList<CompanyCard*> out;
    for (QWidget* w : root->findChildren<QWidget*>(u"companyCard"_qs))
        if (auto* card = qobject_cast<CompanyCard*>(w)) out << card;
    return out;
}

// Pixels of `shot` (device pixels of `area`) within `tolerance` of `color`.
int pixelsNear(const QImage& shot, const QRect& area, const QColor& color, int tolerance = 30) {
    // The area is given in widget coordinates and scaled to the image. bottom() and right() name
    // the last pixel inside, hence the + 1: at a ratio of 2, an area with top 10 and height 5 has
    // bottom 14 and covers image rows 20 to 29.
    const qreal dpr = shot.devicePixelRatio();
    int n = 0;
    for (int y = int(area.top() * dpr); y < int((area.bottom() + 1) * dpr); ++y)
        for (int x = int(area.left() * dpr); x < int((area.right() + 1) * dpr); ++x)
            if (painttest::near(shot.pixelColor(x, y), color, tolerance)) ++n;
    return n;
}

// A rectangle of `w` in `root`'s coordinates.
QRect placeIn(const QWidget* w, const QWidget* root) { return {w->mapTo(root, QPoint(0, 0)), w->size()}; }

// The bottom axis's day labels as the chart draws them, left to right, each
// with where it stands in the chart's view. Qt Charts cuts a label that does
// not fit its room to "...".
QList<QPair<QString, QRect>> dayLabelsDrawn(QWidget* chart) {
    QList<QPair<QString, QRect>> out;
    // A chart that is not a graphics view, or has no scene, gives an empty list, which callers see
    // as too few labels.
    auto* view = qobject_cast<QGraphicsView*>(chart);
    if (!view || !view->scene()) return out;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        const QString t = text->toPlainText();
        // The left axis's figures are whole numbers.
        bool number = false;
        // "60" parses as a whole number and is skipped as an axis figure; "01/03" does not parse
        // and is kept as a day.
        t.toInt(&number);
        if (number) continue;
        out.append({t, view->mapFromScene(text->sceneBoundingRect()).boundingRect()});
    }
    // The scene lists its items by stacking, not by place. The overlap check compares neighbours,
    // so it needs them sorted by left edge.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second.left() < b.second.left(); });
    return out;
}
}  // namespace

class TestDashboardScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. A failed check returns early
    // and skips the theme reset at the end of a test, so a dark run that fails still leaves the
    // next one starting in light.
    void init() { painttest::useTheme(Brightness::Light); }

    void nonAdministratorLandsOnHubWithoutReads() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn(kRafael));
        // Drops what signing in asked for, so the count below covers the screen alone.
        fx.server().clearRequests();
        auto o = open(fx);
        // Checked before the event loop turns: the frame is absent from the start, while the move
        // to the hub may come a little later.
        QVERIFY(!o->screen->hasFrame());
        QTRY_COMPARE(o->went, QStringList{u"/hub"_qs});
        QTest::qWait(50);
        QCOMPARE(dashboardReads(fx.server()), 0);
    }

    void openingReadsOnceAndSwitchingTabsReadsNothing() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        fx.server().clearRequests();
        auto o = open(fx);
        QVERIFY(summaryShown(o->screen.get()));
        // Searched with findChild() rather than shown(), because these pages are built while the
        // summary is still in front.
        QTRY_VERIFY(o->screen->findChild<QWidget*>(u"toolsLogPage"_qs));
        QTRY_VERIFY(o->screen->findChild<QWidget*>(u"dailyPage"_qs));
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/summary"_qs).size(), 1);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/users"_qs).size(), 1);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/tools-log"_qs).size(), 1);
        QStringList days;
        for (const DevRequest& r : fx.server().requestsTo(u"/api/dashboard/daily"_qs)) days << QString::fromUtf8(r.rawQuery);
        // The two reads may arrive in either order. They are sorted as text, which puts "days=30"
        // before "days=7".
        days.sort();
        QCOMPARE(days, (QStringList{u"days=30"_qs, u"days=7"_qs}));

        const int before = dashboardReads(fx.server());
        auto* users = o->screen->findChild<DornellSidebarItem*>(u"destination2"_qs);
        QVERIFY(users);
        QTest::mouseClick(users, Qt::LeftButton);
        QCOMPARE(o->screen->tab(), 2);
        QVERIFY(o->screen->findChild<UsersTab*>()->isVisible());
        // By keyboard too: Tab reaches the first destination, Enter presses it.
        auto* summary = o->screen->findChild<DornellSidebarItem*>(u"destination0"_qs);
        summary->setFocus(Qt::TabFocusReason);
        QTest::keyClick(summary, Qt::Key_Return);
        QTRY_COMPARE(o->screen->tab(), 0);
        QVERIFY(summary->isSelected() && !users->isSelected());
        // A read started by the switches would need a moment to reach the server, so the count is
        // compared after a short wait.
        QTest::qWait(50);
        QCOMPARE(dashboardReads(fx.server()), before);

        auto* back = o->screen->findChild<ChatButton*>(u"backButton"_qs);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(o->went, QStringList{u"/hub"_qs});
    }

    void dayChipReadsOncePerNewNumber() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        auto o = open(fx);
        o->screen->setTab(1);
        QTRY_VERIFY(shown(o->screen.get(), u"dailyChart"_qs));
        const auto daily = [&] { return fx.server().requestsTo(u"/api/dashboard/daily"_qs).size(); };
        // Opening has already read some series, so the presses below are counted from here.
        const qsizetype opened = daily();
        // Finds the chip afresh for each press, as the page may have been rebuilt since the last.
        // QVERIFY inside a lambda leaves just the lambda: a missing chip is recorded as a failure,
        // but the test body runs on.
        const auto press = [&](int days) {
            auto* chip = qobject_cast<ChatButton*>(shown(o->screen.get(), u"dayChip%1"_qs.arg(days)));
            QVERIFY(chip);
            QTest::mouseClick(chip, Qt::LeftButton);
        };
        press(14);
        QCOMPARE(o->screen->days(), 14);
        // The chart showing again means the 14-day answer is in, so the request can be inspected.
        QTRY_VERIFY(shown(o->screen.get(), u"dailyChart"_qs));
        QCOMPARE(daily(), opened + 1);
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/daily"_qs).last().rawQuery, QByteArray("days=14"));
        press(14);  // the selected chip: nothing new
        press(7);   // held by the summary tab
        QTRY_VERIFY(shown(o->screen.get(), u"dailyChart"_qs));
        QTest::qWait(50);
        QCOMPARE(daily(), opened + 1);
        QCOMPARE(o->screen->days(), 7);
        // Only what someone watches is kept: 7 (both tabs), not 14 or 30.
        QCOMPARE(fx.services().dashboardProviders().dailyKeys(), QList<int>{7});
        // 60 is watched by neither tab yet, so it costs the second extra read; going back to 7
        // cost none.
        press(60);
        QTRY_COMPARE(daily(), opened + 2);
    }

    void failedUsersReadShowsInEveryTab() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        // Scripted before opening, since the screen reads the users as soon as it opens.
        fx.server().script("GET", u"/api/dashboard/users"_qs, failing("Usuários indisponíveis"));
        auto o = open(fx);
        QTRY_COMPARE(labelTexts(o->screen.get(), u"summaryError"_qs),
                     QStringList{u"Erro ao carregar usuários: Usuários indisponíveis"_qs});
        // The users tab is not in front, but its label is found because labelTexts() looks past
        // hidden pages. The tool log shows the same message, as it too depends on the users' read.
        QCOMPARE(labelTexts(o->screen.get(), u"usersError"_qs), QStringList{u"Erro: Usuários indisponíveis"_qs});
        QTRY_COMPARE(labelTexts(o->screen.get(), u"toolsError"_qs), QStringList{u"Erro: Usuários indisponíveis"_qs});
    }

    void summaryErrorsComeInOrder() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        // With both reads failing, the summary's error is the one to remain. The comparison is
        // retried, so it does not matter which answer arrives first, and the one-entry list rules
        // out both errors being shown together.
        fx.server().script("GET", u"/api/dashboard/users"_qs, failing("usuários"));
        fx.server().script("GET", u"/api/dashboard/summary"_qs, failing("sumário"));
        auto o = open(fx);
        QTRY_COMPARE(labelTexts(o->screen.get(), u"summaryError"_qs),
                     QStringList{u"Erro ao carregar sumário: sumário"_qs});
    }

    void failedToolLogCountsNoTickets() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        // The summary does not depend on this read succeeding: its cards still fill and show 0
        // tickets, while the error appears in the tool log's own tab.
        fx.server().script("GET", u"/api/dashboard/tools-log"_qs, failing("Log fora do ar"));
        auto o = open(fx);
        QVERIFY(summaryShown(o->screen.get()));
        QStringList chamados;
        // Figure 3 of a card is its ticket count.
        for (CompanyCard* card : companyCards(o->screen.get())) chamados << card->figures()[3].value;
        QCOMPARE(chamados, (QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
        QTRY_COMPARE(labelTexts(o->screen.get(), u"toolsError"_qs), QStringList{u"Erro: Log fora do ar"_qs});
    }

    void summaryShowsTotalsSharesAndCompanies() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        auto o = open(fx);
        QVERIFY(summaryShown(o->screen.get()));
        QWidget* s = o->screen.get();
        QCOMPARE(labelTexts(s, u"kpiValue"_qs), (QStringList{u"5"_qs, u"969"_qs, u"250"_qs, u"144"_qs}));
        // Servitra, Quellon, quellon, Cendral, Não Informada: one each of five.
        QCOMPARE(labelTexts(s, u"legendShare"_qs), (QStringList{u"20%"_qs, u"20%"_qs, u"20%"_qs, u"20%"_qs, u"20%"_qs}));
        QStringList companies, chamados;
        for (CompanyCard* card : companyCards(s)) {
            companies << card->property("company").toString();
            chamados << card->figures()[3].value;
        }
        // Four cards for five legend entries: the two spellings of Quellon share one card here,
        // though the legend keeps a share for each. The cards come in alphabetical order.
        QCOMPARE(companies, (QStringList{u"Cendral"_qs, u"Não Informada"_qs, u"Quellon"_qs, u"Servitra"_qs}));
        // Thiago's ticket names him under "usuario"; Rafael's as an object;
        // Juliana's in a list; the system's names nobody.
        QCOMPARE(chamados, (QStringList{u"1"_qs, u"0"_qs, u"2"_qs, u"1"_qs}));
        // The merged card, so it counts both users and both of their tickets.
        CompanyCard* quellon = companyCards(s)[2];
        QCOMPARE(quellon->badge(), u"2 u."_qs);
        QCOMPARE(quellon->name(), u"Quellon"_qs);
        QStringList figures;
        for (const CompanyCard::Figure& f : quellon->figures()) figures << f.value + u' ' + f.label;
        QCOMPARE(figures.first(), u"2 Usuários"_qs);
        QCOMPARE(figures.last(), u"2 Chamados"_qs);
        // Of the two figures checked, the tickets' has a colour of its own and the first has none,
        // which leaves it in the theme's text colour as the pixels below confirm.
        QCOMPARE(quellon->figures()[3].color->rgba(), 0xFFE07856u);
        QVERIFY(!quellon->figures()[0].color);
        // Drawn: the tickets' figure in its colour, the others not; the
        // badge in the company's colour.
        const QImage shot = quellon->grab().toImage();
        const QColor highlight = QColor::fromRgba(0xFFE07856);
        // Smoothed text has few pixels of the exact colour, so the check asks for more than ten
        // close ones instead of a fixed number. The first figure's box must have none at all,
        // which shows that the highlight does not spread.
        QVERIFY(pixelsNear(shot, quellon->figureRect(3), highlight) > 10);
        QCOMPARE(pixelsNear(shot, quellon->figureRect(0), highlight), 0);
        QVERIFY(pixelsNear(shot, quellon->figureRect(0), painttest::theme().colors.onSurface, 60) > 10);
        // The badge is looked for in the top 60 pixels of the card, across its whole width.
        QVERIFY(pixelsNear(shot, QRect(0, 0, quellon->width(), 60), dashboard::getCompanyColor(u"Quellon"_qs)) > 10);
        QVERIFY(s->findChild<QWidget*>(u"pieChart"_qs));
        QVERIFY(Charts::loaded());
    }

    // At the window's smallest size the pie's legend still names each
    // company, cut with an ellipsis when it must be, beside its share.
    void legendKeepsCompanyNamesAtTheSmallestWindow_data() {
        QTest::addColumn<int>("brightness");
        QTest::newRow("light") << int(Brightness::Light);
        QTest::newRow("dark") << int(Brightness::Dark);
    }
    void legendKeepsCompanyNamesAtTheSmallestWindow() {
        QFETCH(int, brightness);
        // Set before the screen is built, replacing the light theme that init() chose.
        painttest::useTheme(Brightness(brightness));
        SignedInFixture fx;
        QVERIFY(fx.ready());
        // A long company name among the short ones.
        fx.server().seed().dashboard.usage[u"beatriz.fonseca@grupodornell.com.br"_qs].company =
            u"Companhia Brasileira de Distribuição Farmacêutica"_qs;
        // The seed is changed before the screen opens, so its first read of the users already
        // carries the long name.
        QVERIFY(fx.signIn());
        auto o = open(fx);
        o->screen->resize(960, 640);
        QVERIFY(summaryShown(o->screen.get()));
        QTest::qWait(50);
        QWidget* legend = shown(o->screen.get(), u"pieLegend"_qs);
        QVERIFY(legend);
        QList<ElidedText*> names;
        // (ElidedText has no meta-object of its own: found by name.)
        for (QWidget* name : legend->findChildren<QWidget*>(u"legendName"_qs))
            if (name->isVisibleTo(legend)) names << static_cast<ElidedText*>(name);
        QStringList texts;
        for (ElidedText* name : names) texts << name->text();
        // text() returns the full name even where the drawn one is cut, so this compares names and
        // order, and the width and ink checks below deal with what can be seen. Both Quellon
        // entries read alike here because the legend shows the tidied name.
        QCOMPARE(texts, (QStringList{u"Servitra"_qs, u"Quellon"_qs, u"Quellon"_qs, u"Cendral"_qs,
                                     u"Companhia Brasileira de Distribuição Farmacêutica"_qs}));
        // One font is measured for the whole list, which holds as long as the names share it.
        const QFontMetrics fm(names.first()->font());
        for (ElidedText* name : names) {
            QVERIFY(name->isVisible());
            // Room for at least a few letters and the ellipsis, inside the legend's view.
            QVERIFY2(name->width() >= fm.horizontalAdvance(u"Cend…"_qs), qPrintable(name->text()));
            const QRect inView(name->mapTo(legend->parentWidget(), QPoint(0, 0)), name->size());
            QVERIFY(legend->parentWidget()->rect().contains(inView.topLeft()));
            // Drawn: some ink on its line.
            const QImage shot = name->grab().toImage();
            // The top right pixel is taken as the background and any pixel that differs counts as
            // ink. This needs the text to leave that corner blank.
            const QColor ground = shot.pixelColor(shot.width() - 1, 0);
            int ink = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) ink += shot.pixelColor(x, y) != ground;
            QVERIFY2(ink > 20, qPrintable(name->text()));
        }
        // Each share beside its name, inside the card.
        for (QWidget* share : legend->findChildren<QWidget*>(u"legendShare"_qs))
            QVERIFY(legend->parentWidget()->rect().contains(
                QRect(share->mapTo(legend->parentWidget(), QPoint(0, 0)), share->size())));
        // Both chart cards fit the page: nothing runs past its right edge.
        QWidget* week = shown(o->screen.get(), u"weekCard"_qs);
        QWidget* pieCard = shown(o->screen.get(), u"pieCard"_qs);
        QVERIFY(week && pieCard);
        // Several scroll areas exist across the tabs. The one wanted is visible and contains the
        // week card; without a break, the last match is kept.
        QScrollArea* page = nullptr;
        for (QScrollArea* area : o->screen->findChildren<QScrollArea*>())
            if (area->isVisible() && area->widget() && area->widget()->isAncestorOf(week)) page = area;
        QVERIFY(page);
        // Maps the point one past the card's last column, so a card that ends exactly at the
        // viewport's edge still passes.
        QVERIFY2(week->mapTo(page->viewport(), QPoint(week->width(), 0)).x() <= page->viewport()->width(),
                 qPrintable(QString::number(week->mapTo(page->viewport(), QPoint(week->width(), 0)).x())));
        const QString theme = QString::fromLatin1(painttest::themeName(Brightness(brightness)));
        painttest::shoot(o->screen.get(), u"dashboard-summary-960-"_qs + theme);
        painttest::useTheme(Brightness::Light);
    }

    // At the window's smallest size, with a company name of 74 letters, each
    // tab's title row fits: the selector shows the name cut, the day chips
    // and the whole chart stay inside the window, every day label is drawn
    // whole, and the tool log's title is not cut.
    void titleRowsFitTheSmallestWindow_data() {
        QTest::addColumn<int>("brightness");
        QTest::newRow("light") << int(Brightness::Light);
        QTest::newRow("dark") << int(Brightness::Dark);
    }
    void titleRowsFitTheSmallestWindow() {
        QFETCH(int, brightness);
        painttest::useTheme(Brightness(brightness));
        const QString theme = QString::fromLatin1(painttest::themeName(Brightness(brightness)));
        SignedInFixture fx;
        QVERIFY(fx.ready());
        const QString longName = u"Companhia Brasileira de Distribuição e Logística Farmacêutica do Tocantins"_qs;
        // Pins the length, so that shortening the name later cannot quietly make the test easier.
        QCOMPARE(longName.size(), 74);
        fx.server().seed().dashboard.usage[u"beatriz.fonseca@grupodornell.com.br"_qs].company = longName;
        QVERIFY(fx.signIn());
        auto o = open(fx);
        QWidget* s = o->screen.get();
        s->resize(960, 640);
        const QRect window(0, 0, 960, 640);
        QVERIFY(summaryShown(o->screen.get()));
        QTest::qWait(50);
        // Returns an empty string when the labels are fine and otherwise a text naming the fault.
        // The caller does the QVERIFY2, because one inside the lambda would not end the test.
        const auto labelsWhole = [s, window](QWidget* chart, int count) {
            const QList<QPair<QString, QRect>> labels = dayLabelsDrawn(chart);
            QStringList texts;
            for (const auto& [text, box] : labels) texts << text;
            if (labels.size() < count) return QStringLiteral("too few labels: ") + texts.join(u' ');
            for (const auto& [text, box] : labels) {
                // A whole label such as "01/03" has five characters, so another length is reported
                // as cut even when no ellipsis is present.
                if (text.contains(u"..."_qs) || text.contains(u'…') || text.size() != 5)
                    return QStringLiteral("cut: ") + texts.join(u' ');
                const QRect inWindow(chart->mapTo(s, box.topLeft()), box.size());
                if (!window.contains(inWindow)) return QStringLiteral("outside: ") + text;
            }
            // The list is sorted by left edge, so comparing neighbours is enough. A label whose
            // box spans 10 to 49 is overlapped by one that starts at 48, but not by one that
            // starts at 50.
            for (qsizetype i = 1; i < labels.size(); ++i)
                if (labels[i].second.left() < labels[i - 1].second.right())
                    return QStringLiteral("overlapping: ") + texts.join(u' ');
            return QString();
        };
        // The summary's 7-day chart.
        QWidget* week = shown(s, u"weekChart"_qs);
        QVERIFY(week);
        painttest::shoot(s, u"dashboard-summary-long-960-"_qs + theme);
        // Three labels are the least accepted for the seven days, so the chart may leave some days
        // unlabelled.
        QString fault = labelsWhole(week, 3);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The daily tab at 7 and at 60 days.
        o->screen->setTab(1);
        auto* daily = o->screen->findChild<DailyTab*>();
        for (const int days : {7, 60}) {
            QWidget* chip = nullptr;
            // The days change on each pass and the page may be rebuilt, so the chip is looked up
            // until one shows.
            QTRY_VERIFY((chip = shown(daily, QStringLiteral("dayChip%1").arg(days))));
            QTest::mouseClick(chip, Qt::LeftButton);
            QTRY_COMPARE(o->screen->days(), days);
            QTRY_VERIFY(shown(daily, u"dailyChart"_qs));
            QTest::qWait(50);
            painttest::shoot(s, QStringLiteral("dashboard-daily-%1d-960-").arg(days) + theme);
            auto* selector = qobject_cast<CompanySelector*>(shown(daily, u"companySelector"_qs));
            QVERIFY(selector);
            const int at = selector->findData(longName);
            // Being above 0 rules out both -1, which findData() gives when nothing matches, and
            // the first entry.
            QVERIFY(at > 0);
            for (const int chip : {7, 14, 30, 60}) {
                QWidget* w = shown(daily, QStringLiteral("dayChip%1").arg(chip));
                QVERIFY(w);
                QVERIFY2(window.contains(placeIn(w, s)), qPrintable(QString::number(chip)));
            }
            // The card holds the chart, so its fit is checked separately from the chips, which
            // could all fit while the card ran past the window.
            QWidget* card = shown(daily, u"dailyCard"_qs);
            QVERIFY2(window.contains(placeIn(card, s)), qPrintable(QString::number(placeIn(card, s).right())));
            fault = labelsWhole(shown(daily, u"dailyChart"_qs), 4);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // The long company chosen: cut in the box, whole in its tip and its list.
        auto* selector = qobject_cast<CompanySelector*>(shown(daily, u"companySelector"_qs));
        // The item data holds the full name, so the search works although the box shows it cut.
        const int at = selector->findData(longName);
        // setCurrentIndex() does not send activated(), which a combo box keeps for a choice made
        // by the user. The test sends it itself, so that the screen reacts as it would to a click
        // in the list.
        selector->setCurrentIndex(at);
        Q_EMIT selector->activated(at);
        QTRY_COMPARE(o->screen->dailyCompany(), longName);
        // Choosing a company can replace the page and its selector, so the old pointer is not used
        // further. The wait ends when the selector on show reports the long name as chosen.
        QTRY_VERIFY((selector = qobject_cast<CompanySelector*>(shown(daily, u"companySelector"_qs))) &&
                    selector->chosen() == longName);
        QTRY_VERIFY(shown(daily, u"dailyChart"_qs));
        QVERIFY(window.contains(placeIn(selector, s)));
        QVERIFY(window.contains(placeIn(shown(daily, u"dayChip60"_qs), s)));
        QCOMPARE(selector->toolTip(), longName);
        QCOMPARE(selector->itemData(at, Qt::ToolTipRole).toString(), longName);
        selector->showPopup();
        QAbstractItemView* list = selector->view();
        // The row is measured once the list is on show and has been laid out.
        QTRY_VERIFY(list->isVisible());
        const QRect item = list->visualRect(selector->model()->index(at, 0));
        QVERIFY2(item.width() >= list->fontMetrics().horizontalAdvance(longName),
                 qPrintable(QString::number(item.width())));
        // Closed before the screenshot, so that the popup is not left open over the next steps.
        selector->hidePopup();
        painttest::shoot(s, u"dashboard-daily-long-960-"_qs + theme);

        // The tool log's title whole beside the selector.
        o->screen->setTab(3);
        QTRY_VERIFY(shown(s, u"toolsTitle"_qs));
        painttest::shoot(s, u"dashboard-tools-long-960-"_qs + theme);
        auto* title = qobject_cast<QLabel*>(shown(s, u"toolsTitle"_qs));
        QVERIFY(title);
        // Compares the label's width with what its text needs; a narrower label would show the
        // title cut.
        QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(title->text()),
                 qPrintable(QString::number(title->width())));
        // Searched under the tool log's tab because the daily tab has a selector with the same
        // object name.
        QVERIFY(window.contains(placeIn(shown(o->screen->findChild<ToolsLogTab*>(), u"companySelector"_qs), s)));
        painttest::useTheme(Brightness::Light);
    }

    void toolLogFiltersAndOpens() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        auto o = open(fx);
        o->screen->setTab(3);
        QTRY_VERIFY(o->screen->findChild<QWidget*>(u"ticketList"_qs));
        QWidget* s = o->screen.get();
        QCOMPARE(labelTexts(s, u"toolsTitle"_qs), QStringList{u"Chamados abertos pela IA (5)"_qs});
        QStringList subtitles, titles;
        // The headers are collected in list order, so the indexes below refer to the tickets as
        // displayed.
        for (auto* h : s->findChildren<ToolLogCardHeader*>()) {
            titles << h->title();
            subtitles << h->subtitle();
        }
        QCOMPARE(titles[3], u"(Sem Título)"_qs);
        QCOMPARE(subtitles[1], u"Chamado: #N/A  ·  Por: rafael.tavares@grupodornell.com.br  ·  2025-03-06"_qs);
        QCOMPARE(subtitles[3], u"Chamado: #N/A  ·  Por:   ·  2025-03-04"_qs);
        QCOMPARE(subtitles[4], u"Chamado: #N/A  ·  Por: IA Sistema  ·  2025-03-03"_qs);

        ToolsLogTab* tab = s->findChild<ToolsLogTab*>();
        auto* selector = qobject_cast<CompanySelector*>(shown(tab, u"companySelector"_qs));
        QVERIFY(selector);
        const int quellon = selector->findData(u"Quellon"_qs);
        QVERIFY(quellon > 0);
        // Both calls are needed: the first moves the selector, the second tells the screen.
        selector->setCurrentIndex(quellon);
        Q_EMIT selector->activated(quellon);
        QCOMPARE(o->screen->toolsCompany(), u"Quellon"_qs);
        QTRY_COMPARE(labelTexts(s, u"toolsTitle"_qs), QStringList{u"Chamados abertos pela IA (2)"_qs});

        // The first card on show after filtering. It starts closed, and a key press on its focused
        // header opens it.
        auto* card = qobject_cast<ToolLogCard*>(shown(tab, u"ticketCard"_qs));
        QVERIFY(!card->isExpanded());
        card->header()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->header(), Qt::Key_Space);
        QVERIFY(card->isExpanded());
        const QString body = card->body()->toPlainText();
        // Labels are padded so that the values line up: "Data de Abertura:" has 17 characters and
        // 6 spaces, "Prioridade:" 11 and 12, so both values start after 23. The body writes the
        // date day first, unlike the header's 2025-03-06.
        QVERIFY(body.contains(u"Data de Abertura:      06/03/2025\n"_qs));
        QVERIFY(body.contains(u"Prioridade:            false\n"_qs));
        QVERIFY(card->body()->isReadOnly());
        QCOMPARE(card->body()->font().family(), u"JetBrains Mono"_qs);

        // Looked up again, since filtering may have replaced the selector.
        selector = qobject_cast<CompanySelector*>(shown(tab, u"companySelector"_qs));
        const int none = selector->findData(u"Não Informada"_qs);
        selector->setCurrentIndex(none);
        Q_EMIT selector->activated(none);
        // The filter and the summary's cards reckon differently: with the same seed this choice
        // lists two tickets, while the card of that name counts 0.
        QTRY_COMPARE(labelTexts(s, u"toolsTitle"_qs), QStringList{u"Chamados abertos pela IA (2)"_qs});
    }

    void usersTableReadsTheList() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        auto o = open(fx);
        o->screen->setTab(2);
        QTRY_VERIFY(o->screen->findChild<QTableView*>(u"usersTable"_qs));
        QCOMPARE(labelTexts(o->screen.get(), u"usersTitle"_qs), QStringList{u"Controle de Usuários (5)"_qs});
        QAbstractItemModel* model = o->screen->findChild<QTableView*>(u"usersTable"_qs)->model();
        QCOMPARE(model->rowCount(), 5);
        // The server's "quellon " is tidied to "Quellon" by the time it reaches the table.
        QCOMPARE(model->index(2, 1).data().toString(), u"Quellon"_qs);
        QCOMPARE(model->index(3, 5).data(DashboardUsersModel::TagsRole).toStringList(),
                 (QStringList{u"INFRA"_qs, u"SAP"_qs}));
        // The raw names "sap", "q7" and "crm" become display tags, and the last one gains a suffix
        // rather than just capitals.
        QCOMPARE(model->index(0, 5).data(DashboardUsersModel::TagsRole).toStringList(),
                 (QStringList{u"SAP"_qs, u"Q7"_qs, u"CRM TX4"_qs}));
        QCOMPARE(model->index(3, 6).data().toString(), u"2025-03-07"_qs);
        // Masked, because the alignment may also carry a vertical flag that this check does not
        // care about.
        QCOMPARE(model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    }

    // A read still on its way when the dashboard closes, or when another
    // person signs in, shows to no one.
    void lateReadsAfterCloseAreDropped() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        DevScript slow;
        slow.delay = 300ms;
        fx.server().script("GET", u"/api/dashboard/summary"_qs, slow);
        DashboardProviders& providers = fx.services().dashboardProviders();
        {
            auto o = open(fx);
            // The screen is closed once the server has the request and before its 300 ms are up,
            // so the answer is still on its way.
            QTRY_COMPARE(fx.server().requestsTo(u"/api/dashboard/summary"_qs).size(), 1);
        }
        // Destroying the screen releases its watches at once, without the event loop having to
        // turn. The daily series go too, as nobody else holds them.
        QCOMPARE(providers.summary().watchers(), 0);
        QCOMPARE(providers.usersList().watchers(), 0);
        QVERIFY(providers.dailyKeys().isEmpty());
        // 500 ms outlasts the 300 ms delay, so an answer that was wrongly kept would be there by
        // now.
        QTest::qWait(500);
        QVERIFY(!providers.summary().state().value);

        // Open again, then another administrator... here the same one signs
        // out: the screen drops its frame and goes home.
        auto o = open(fx);
        QVERIFY(o->screen->hasFrame());
        runTask(fx.auth().signOut());
        // The frame is already gone when signOut() finishes; the move to the hub is given time to
        // follow.
        QVERIFY(!o->screen->hasFrame());
        QTRY_COMPARE(o->went, QStringList{u"/hub"_qs});
        QCOMPARE(providers.summary().watchers(), 0);
    }

    // The summary's frame shows first; its charts and company cards come in
    // idle turns after, and a key pressed meanwhile is handled between them.
    void summaryFillsInIdleTurnsAndKeysGoBetween() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        auto o = open(fx);
        QWidget* s = o->screen.get();
        SummaryTab* tab = s->findChild<SummaryTab*>();
        // Set before the loop turns again, while the filling steps are still to come. With a
        // normal budget they could all finish in one turn and leave nothing to observe.
        tab->filling()->setBudget(0);  // one step a turn
        QVERIFY(untilFramed(s));
        QVERIFY(tab->filling()->pending());
        QVERIFY(companyCards(s).size() < 4);
        QVERIFY(shown(s, u"pieCard"_qs) && shown(s, u"weekCard"_qs));
        // The card has its height while filling is still pending.
        QCOMPARE(shown(s, u"pieCard"_qs)->height(), 340);

        auto* stack = s->findChild<QStackedWidget*>(u"dashboardTabs"_qs);
        bool pendingWhenSwitched = false;
        // Records the state at the very moment the tab changes. Looking after turnUntil() returns
        // would be too late to prove that the switch came before the filling ended.
        connect(stack, &QStackedWidget::currentChanged, this,
                [&] { pendingWhenSwitched = tab->filling() && tab->filling()->pending(); });
        auto* users = s->findChild<DornellSidebarItem*>(u"destination2"_qs);
        users->setFocus(Qt::TabFocusReason);
        // Posted rather than sent with keyClick(), which would deliver the key directly. In the
        // queue it has to take its turn among the filling steps, which is what the test is about.
        // The event queue takes ownership of both events.
        QCoreApplication::postEvent(users, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_qs));
        QCoreApplication::postEvent(users, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_qs));
        QVERIFY(turnUntil([&] { return o->screen->tab() == 2; }));
        QVERIFY(pendingWhenSwitched);
        // The hidden summary still fills to its end.
        QTRY_VERIFY(!tab->filling()->pending());
        // Leaving the tab does not cancel its filling, so all four cards are there.
        QCOMPARE(companyCards(s).size(), 4);
        QVERIFY(s->findChild<QWidget*>(u"pieChart"_qs));
    }

    // Closing the dashboard, or signing out, while the summary still fills
    // runs none of what was left and leaves no widget behind.
    void leavingWhileTheSummaryFillsLeavesNothing_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("closed") << false;
        QTest::newRow("signed out") << true;
    }
    void leavingWhileTheSummaryFillsLeavesNothing() {
        QFETCH(bool, signOut);
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        // Widgets that earlier tests left for deferred deletion are removed first. Otherwise they
        // would be in the starting count and vanish later, and the final comparison would be off.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qsizetype before = QApplication::allWidgets().size();
        auto o = open(fx);
        SummaryTab* tab = o->screen->findChild<SummaryTab*>();
        tab->filling()->setBudget(0);
        QVERIFY(untilFramed(o->screen.get()));
        QVERIFY(tab->filling()->pending());
        if (signOut) {
            runTask(fx.auth().signOut());
            // The tab is gone as soon as the sign-out is done, though the screen itself still
            // exists.
            QVERIFY(!o->screen->findChild<SummaryTab*>());
            QTRY_COMPARE(o->went, QStringList{u"/hub"_qs});
            // Gives a leftover filling step time to run, which would show up as a company card.
            QTest::qWait(50);
            QVERIFY(!o->screen->findChild<QWidget*>(u"companyCard"_qs));
        }
        o->screen.reset();
        QTest::qWait(50);
        // deleteLater() leaves widgets waiting in the queue, so these deletions are carried out
        // before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An exact match with the starting count: one forgotten widget of any kind fails the test.
        QCOMPARE(QApplication::allWidgets().size(), before);
    }

    void chartsDrawTheirColoursAndTheEmptySeries() {
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        // All four lists are present but empty, so this is a valid answer with no days. It applies
        // to whatever number of days is asked, so both tabs receive it.
        fx.server().script("GET", u"/api/dashboard/daily"_qs,
                           DevScript::answer(200, R"({"labels":[],"messages":[],"logins":[],"active_users":[]})"));
        auto o = open(fx);
        QVERIFY(summaryShown(o->screen.get()));
        // Both tabs name this label alike, so each is searched within its own tab.
        QCOMPARE(labelTexts(o->screen->findChild<SummaryTab*>(), u"noDays"_qs), QStringList{u"Sem dados no período"_qs});
        o->screen->setTab(1);
        QTRY_COMPARE(labelTexts(o->screen->findChild<DailyTab*>(), u"noDays"_qs),
                     QStringList{u"Sem dados no período"_qs});
        QVERIFY(!o->screen->findChild<QWidget*>(u"dailyChart"_qs));
        QVERIFY(!o->screen->findChild<QWidget*>(u"weekChart"_qs));
    }

    void pieAndLineChartsPaintAtComputedPoints() {
        // Needs no server or screen: the charts are built directly from their specs on a bare
        // widget.
        QWidget host;
        host.resize(400, 300);
        PieChartSpec pie;
        pie.slices = {{3, QColor::fromRgba(0xFFF97316), u"3"_qs}, {1, QColor::fromRgba(0xFF17A394), u"1"_qs}};
        pie.background = Qt::white;
        QWidget* chart = Charts::pie(pie, &host);
        chart->setGeometry(0, 0, 300, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        const QImage shot = painttest::shoot(chart, u"dashboard-pie"_qs);
        // Slices go clockwise from twelve o'clock: the first (3 of 4) covers
        // right, bottom and left, the second the upper left quarter; the
        // hole is empty.
        const QPoint centre(150, 150);
        // Gives a distance from the centre that lies within the coloured band: 300 * 0.92 / 2 is
        // 138, and 138 * 0.73 is 100.74, cut to 100. The first probe is therefore at (250, 150).
        // The diagonal one uses 70 each way, about 99 from the centre.
        const int ring = int(300 * 0.92 / 2 * 0.73);
        COMPARE_COLOR(shot.pixelColor(centre + QPoint(ring, 0)), QColor::fromRgba(0xFFF97316));
        COMPARE_COLOR(shot.pixelColor(centre + QPoint(0, ring)), QColor::fromRgba(0xFFF97316));
        COMPARE_COLOR(shot.pixelColor(centre + QPoint(-ring * 7 / 10, -ring * 7 / 10)), QColor::fromRgba(0xFF17A394));
        COMPARE_COLOR(shot.pixelColor(centre), QColor(Qt::white));

        LineChartSpec line;
        // Two points are enough: the line climbs from the left end of the axis to maxX, crossing
        // the plot from side to side.
        line.series = {{{QPointF(0, 0), QPointF(6, 60)}, QColor(Qt::red), u"a"_qs}};
        line.bottomLabels = {{0, u"01/03"_qs}, {6, u"07/03"_qs}};
        line.maxX = 6;
        line.axisText = Qt::black;
        line.axisLine = Qt::gray;
        line.background = Qt::white;
        QWidget* lineChart = Charts::line(line, &host);
        lineChart->setGeometry(0, 0, 400, 300);
        lineChart->show();
        QCoreApplication::processEvents();
        const QImage drawn = painttest::shoot(lineChart, u"dashboard-line"_qs);
        int red = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (painttest::near(drawn.pixelColor(x, y), Qt::red, 40)) ++red;
        // The exact path is not checked, just that enough near-red pixels exist for a line across
        // the 400-pixel widget; smoothed edges count within the tolerance of 40.
        QVERIFY2(red > 200, qPrintable(QString::number(red)));
    }

    void screenshots_data() {
        QTest::addColumn<int>("brightness");
        QTest::newRow("light") << int(Brightness::Light);
        QTest::newRow("dark") << int(Brightness::Dark);
    }
    // Takes a picture of each tab in both themes. The checks in between mainly make sure that the
    // page is ready before it is captured.
    void screenshots() {
        QFETCH(int, brightness);
        painttest::useTheme(Brightness(brightness));
        SignedInFixture fx;
        QVERIFY(fx.ready());
        QVERIFY(fx.signIn());
        auto o = open(fx);
        QVERIFY(summaryShown(o->screen.get()));
        QTRY_VERIFY(o->screen->findChild<QWidget*>(u"toolsLogPage"_qs));
        const QString theme = QString::fromLatin1(painttest::themeName(Brightness(brightness)));
        QTest::qWait(200);
        painttest::shoot(o->screen.get(), u"dashboard-summary-"_qs + theme);
        o->screen->setTab(1);
        // The daily series may still be on its way on a busy machine.
        CompanySelector* selector = nullptr;
        QTRY_VERIFY((selector = qobject_cast<CompanySelector*>(
                         shown(o->screen->findChild<DailyTab*>(), u"companySelector"_qs))));
        const int quellon = selector->findData(u"Quellon"_qs);
        QVERIFY(quellon > 0);
        // Sends the signal alone, as the screen takes the company from the index it carries.
        Q_EMIT selector->activated(quellon);
        QTRY_VERIFY(shown(o->screen->findChild<DailyTab*>(), u"dailyChart"_qs));
        painttest::shoot(o->screen.get(), u"dashboard-daily-"_qs + theme);
        // The users table is captured in a smaller window; the size is put back for the tool log.
        o->screen->resize(900, 700);
        o->screen->setTab(2);
        QTRY_VERIFY(shown(o->screen.get(), u"usersTable"_qs));
        painttest::shoot(o->screen.get(), u"dashboard-users-"_qs + theme);
        o->screen->resize(1280, 860);
        o->screen->setTab(3);
        QTRY_VERIFY(shown(o->screen.get(), u"ticketList"_qs));
        const QList<ToolLogCard*> cards = o->screen->findChildren<ToolLogCard*>();
        QVERIFY(cards.size() > 1);
        // Opens the second card directly, so that the picture shows open and closed cards
        // together. The event pass that follows lets the new layout take effect first.
        cards[1]->toggle();
        QCoreApplication::processEvents();
        painttest::shoot(o->screen.get(), u"dashboard-tools-"_qs + theme);
        painttest::useTheme(Brightness::Light);
    }
};

// With Qt Widgets in use this creates a QApplication, which must exist before a test builds its
// first widget.
QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"

#pragma once

#include <QComboBox>
#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class PlainLabel;
class QScrollArea;
struct LineChartSpec;
class Spinner;

// Pieces every tab of the dashboard uses.
namespace dashboard_parts {

enum class Symbol { Dashboard, LineChart, People, Ticket, Chat, Login, Forum, Robot, Building };
QPixmap symbol(Symbol which, int size, const QColor& color, qreal dpr);

// A card of the theme (surface, hairline border, rounded).
QFrame* card(QWidget* parent, int padding = 16);
// A title in the theme's title style.
PlainLabel* title(const QString& text, QWidget* parent, int pixelSize = 20);
// The centred text of a failure, or of an empty list.
QWidget* centredText(const QString& text, QWidget* parent, const char* objectName);
// A symbol in a small round tile tinted with the theme's primary colour.
QWidget* tintedTile(Symbol which, int size, QWidget* parent);
// A frameless scroll area whose viewport shows the ground around it.
QScrollArea* scrollArea(QWidget* parent);
// The axes, grid and ground of a line chart in the theme of `on`.
void styleLineChart(LineChartSpec& spec, const QWidget* on);
// Puts `content` in `area` on the ground around it (a scroll area paints its
// content's background otherwise).
void setScrolled(QScrollArea* area, QWidget* content);
// The theme's progress ring, centred.
QWidget* progress(QWidget* parent);

}  // namespace dashboard_parts

// The company selector at the right end of a tab's title row: each option
// shown by its display name, with a building symbol as its mark. Space,
// Enter and Return open it. It is as wide as its longest name up to a bound,
// and gives way down to a few letters, so a long company name never pushes
// the row past the smallest window: the name shown is cut with an ellipsis,
// whole in the tool tip and in the list.
class CompanySelector final : public QComboBox {
    Q_OBJECT
public:
    explicit CompanySelector(QWidget* parent = nullptr);
    // Lists `options` and shows `chosen` (or "Todas" when it is not among them).
    void setOptions(const QStringList& options, const QString& chosen);
    QString chosen() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void picked(const QString& option);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Letters of an average width the box takes at most, and gives way down to.
    static constexpr int kMostLetters = 24;
    static constexpr int kFewestLetters = 8;

    void showWholeName();
    QSize bounded(QSize natural, int letters) const;
};

// A tab's page: one child at a time, shown across the whole tab.
class TabPage : public QWidget {
    Q_OBJECT
public:
    explicit TabPage(QWidget* parent = nullptr);
    // Replaces what shows; the old content is deleted.
    void show(QWidget* content);
    QWidget* content() const { return m_content; }
    // Runs `refresh` now while the page is on screen; else once on a later
    // turn of the event loop, however often it is asked meanwhile, so that a
    // hidden tab's rebuild stays out of the turn that rebuilds the tab on screen.
    void refreshSoon(std::function<void()> refresh);

private:
    QWidget* m_content = nullptr;
    std::function<void()> m_laterRefresh;
};

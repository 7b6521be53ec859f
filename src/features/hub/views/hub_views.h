#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "features/agents/dornell_agent.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class AgentCard;
class AgentPhotoCache;
class QLineEdit;
class QTimer;
class RoundIconButton;

// The pinned header of the home screen's scroll area, 80 high: the search
// pill (at most 520 wide), then the theme switch and the mural's bell with
// its unread dot. Translucent over what scrolls under it.
class HubTopBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;
    static constexpr int kSearchMaxWidth = 520;
    static inline const QString kSearchHint = QStringLiteral("Buscar assistentes, atalhos ou comandos…");
    static inline const QString kBellTip = QStringLiteral("Mural de avisos");
    static inline const QColor kDotColor = QColor(0xE0, 0x78, 0x56);

    explicit HubTopBar(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QWidget* searchPill() const { return m_pill; }
    RoundIconButton* themeButton() const { return m_theme; }
    RoundIconButton* bellButton() const { return m_bell; }
    // A sun while the mode is dark, a moon otherwise.
    void setDarkMode(bool dark);
    bool showsSun() const { return m_sun; }
    void setUnread(bool unread);

    // Wheel turns over the bar scroll what lies under it.
    void setWheelTarget(QWidget* target) { m_wheelTarget = target; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* m_pill;
    QLineEdit* m_search;
    RoundIconButton* m_theme;
    RoundIconButton* m_bell;
    bool m_sun = false;
    QPointer<QWidget> m_wheelTarget;
};

// "Olá, <first name>" over the heading "Quem vai te ajudar hoje?", whose
// last word is gold and italic; the heading is in Fraunces and wraps.
class HubGreeting final : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kGold = QColor(0xB8, 0xA5, 0x74);
    static inline const QString kHeading = QStringLiteral("Quem vai te ajudar ");
    static inline const QString kHeadingEnd = QStringLiteral("hoje?");

    explicit HubGreeting(QWidget* parent = nullptr);
    void setFirstName(const QString& firstName);
    QString helloText() const { return m_hello; }
    QString headingText() const { return kHeading + kHeadingEnd; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont helloFont() const;
    QFont headingFont() const;
    QString m_hello;
};

// One category chip: filled with the primary colour when selected, outlined otherwise.
class CategoryChip final : public PressableWidget {
    Q_OBJECT
public:
    CategoryChip(QString category, bool selected, QWidget* parent = nullptr);
    const QString& category() const { return m_category; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    QString m_category;
    bool m_selected;
};

// The chips in rows that wrap.
class CategoryChips final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryChips(QWidget* parent = nullptr);
    void setCategories(const QStringList& categories, const QString& selected);
    QList<CategoryChip*> chips() const { return m_chips; }
    QStringList texts() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void chosen(const QString& category);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;
    QList<CategoryChip*> m_chips;
};

// The grid of assistant cards: as many equal columns as width / 376 rounded
// up, 16 apart, every cell 300 high. Each cell fades in the first time it
// comes into view, 60 ms after the one before it.
class AgentGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 500;
    static constexpr int kStaggerMs = 60;

    explicit AgentGrid(AgentPhotoCache* photos, QWidget* parent = nullptr);

    // The cards for `agents` with their access, in order. Cells already shown
    // do not fade again.
    void setAgents(const QList<DornellAgent>& agents, const std::function<bool(const DornellAgent&)>& access);
    QList<AgentCard*> cards() const { return m_cards; }
    AgentCard* card(const QString& agentId) const;
    int columns() const;
    QRect cellRect(int index) const;
    // Starts the fade of every cell not yet shown that meets `visible` (grid coordinates).
    void reveal(const QRect& visible);
    // The cell's opacity now (1 once shown and faded in).
    double cellOpacity(int index) const;
    bool cellStarted(int index) const { return m_started.contains(index); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The risen cards' shadows, which reach beyond their cells, with the
    // grid's top left at `at` in the painter's coordinates.
    void paintLitShadows(QPainter& painter, QPoint at, const QRect& area) const;

Q_SIGNALS:
    // A card the user may open was clicked, with its box in screen coordinates.
    void opened(const DornellAgent& agent, const QRect& globalBox);
    // A risen card's shadow changed over `area` (grid coordinates).
    void litShadowsChanged(const QRect& area);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void startFade(int index);
    // Takes the picture of the next cell whose fade is due, between frames.
    void prepareNextPicture();
    void preparePictures();
    // Applies a cell's opacity to the card standing in it now (none at 1).
    void applyOpacity(int index, double opacity);

    AgentPhotoCache* m_photos;
    QList<AgentCard*> m_cards;
    QSet<int> m_started;
    // The cells whose fade is still to come or under way, and where it stands;
    // kept by cell, so a card rebuilt in a fading cell goes on from there.
    QHash<int, double> m_fading;
    // While a cell fades, its card stays hidden and a picture of it is drawn
    // at the cell's opacity: far cheaper per frame than an opacity effect.
    QHash<int, QPixmap> m_pictures;
    QTimer* m_prepare;
    bool m_painted = false;
};

// The widget the grid stands in: it paints the risen cards' shadows under the
// grid, where they may spill past the grid's bounds into the margins around it.
class GridShadowSurface final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setGrid(AgentGrid* grid);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AgentGrid> m_grid;
};

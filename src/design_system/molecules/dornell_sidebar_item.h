#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

#include <functional>
#include <optional>

class DornellCountBadge;
class InkRipple;
class QVariantAnimation;

// One entry of the home sidebar: icon, label and an optional count, in a pill
// whose background follows selection and hover.
class DornellSidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    struct Params {
        QIcon icon;
        QString label;
        bool selected = false;
        std::optional<int> badgeCount;  // none counts as 0
        std::function<void()> onTap;
        QString tooltip;  // shown over the whole item when not empty
    };

    explicit DornellSidebarItem(Params params, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QIcon itemIcon() const { return m_icon; }
    void setItemIcon(const QIcon& icon);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    int badgeCount() const { return m_badgeCount; }
    void setBadgeCount(std::optional<int> count);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    bool isHovered() const { return m_hovered; }

    // What a screen reader says: "Chamados", "Chamados, 1 pendente",
    // "Chamados, 3 pendentes".
    static QString accessibleLabelFor(const QString& label, int badgeCount);

    // The colours of the current state in the current theme, and the background
    // as painted right now (it moves over 160 ms after a change).
    QColor targetBackground() const;
    QColor foreground() const;
    QColor currentBackground() const;
    int labelWeight() const { return m_selected ? 600 : 500; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    // Call before a state change with the background as it was.
    void animateBackgroundFrom(const QColor& from);
    void placeBadge();
    void refreshAccessibleName();
    QFont labelFont() const;

    QIcon m_icon;
    QString m_label;
    bool m_selected = false;
    int m_badgeCount = 0;
    std::function<void()> m_onTap;
    bool m_hovered = false;

    DornellCountBadge* m_badge;
    InkRipple* m_ripple;
    QVariantAnimation* m_background;
    QColor m_backgroundFrom;
    std::optional<QPointF> m_pressAt;  // set during a pointer press only
};

#pragma once

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/pressable_styles.h"

#include <QColor>
#include <QIcon>

#include <functional>
#include <optional>

class DornellCountBadge;

// One entry of the home sidebar: icon, label and an optional count, in a pill
// whose background follows selection and hover.
class DornellSidebarItem : public PressableWidget {
    Q_OBJECT
public:
    struct Params {
        QIcon icon;
        QString label;
        bool selected = false;
        std::optional<int> badgeCount;  // none counts as 0
        std::function<void()> onTap;
        QString tooltip;  // shown over the whole item when not empty
        SidebarItemStyle style;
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
    const SidebarItemStyle& itemStyle() const { return m_style; }

    // What a screen reader says: "Chamados", "Chamados, 1 pendente",
    // "Chamados, 3 pendentes".
    static QString accessibleLabelFor(const QString& label, int badgeCount);

    // The colours of the current state in the current theme; the background as
    // painted right now (currentBackground()) moves over 160 ms after a change.
    QColor targetBackground() const override;
    QColor foreground() const;
    int labelWeight() const { return m_selected ? m_style.selectedLabelWeight : m_style.labelWeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBadge();
    void refreshAccessibleName();
    QFont labelFont() const;
    qreal pillRadius() const;

    SidebarItemStyle m_style;
    QIcon m_icon;
    DornellIcons::TintedIcon m_tintedIcon;
    QString m_label;
    bool m_selected = false;
    int m_badgeCount = 0;
    std::function<void()> m_onTap;

    DornellCountBadge* m_badge;
};

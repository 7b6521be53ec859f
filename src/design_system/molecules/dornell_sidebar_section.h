#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/pressable_styles.h"

#include <QList>

class DornellCountBadge;
class QVariantAnimation;

// The clickable title row of a DornellSidebarSection.
class DornellSidebarSectionHeader : public PressableWidget {
    Q_OBJECT
public:
    explicit DornellSidebarSectionHeader(const QString& title, QWidget* parent = nullptr,
                                         const SidebarSectionStyle& style = {});

    QString title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    int badgeCount() const { return m_badgeCount; }
    // The chevron's turn: 0 while expanded (down), -0.25 while collapsed (right),
    // in between while it turns.
    double chevronTurns() const { return m_turns; }
    DornellCountBadge* badge() const { return m_badge; }

    void setExpanded(bool expanded);
    void setBadgeCount(int count);

    QColor ink() const;  // title and chevron
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void resizeEvent(QResizeEvent* event) override;
    void interactionChanged() override { update(); }

private:
    bool badgeShown() const { return !m_expanded && m_badgeCount >= 1; }
    void refresh();

    SidebarSectionStyle m_style;
    QString m_title;
    bool m_expanded = true;
    int m_badgeCount = 0;
    double m_turns = 0;
    DornellCountBadge* m_badge;
    QVariantAnimation* m_turn;
};

// A titled, collapsible group of sidebar items. Its badge shows only while it
// is collapsed; a section without items takes no space at all.
class DornellSidebarSection : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;
        QList<QWidget*> children;  // taken over by the section
        bool initiallyExpanded = true;
        int badgeCount = 0;
        SidebarSectionStyle style;
    };

    explicit DornellSidebarSection(Params params, QWidget* parent = nullptr);

    QString title() const { return m_header->title(); }
    bool isExpanded() const { return m_expanded; }
    bool isHovered() const { return m_header->isHovered(); }
    int badgeCount() const { return m_header->badgeCount(); }
    void setBadgeCount(int count) { m_header->setBadgeCount(count); }
    QList<QWidget*> items() const { return m_items; }

    DornellSidebarSectionHeader* header() const { return m_header; }
    QWidget* body() const { return m_body; }
    // Height of the body as laid out now (animated after a click).
    int bodyHeight() const;

    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void toggle();
    int fullBodyHeight() const;
    void relayout();
    void heightChanged();

    DornellSidebarSectionHeader* m_header;
    QWidget* m_body;
    QList<QWidget*> m_items;
    bool m_expanded;
    QVariantAnimation* m_size;
    int m_fromHeight = 0;
};

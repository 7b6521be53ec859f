/*
 * Tells Qt's accessibility layer how to present two sidebar widget classes as buttons. install()
 * registers factory(), which Qt then calls with a class name and an object; a matching object gets
 * an interface that shares one press path and adds its own state flags. The flags are read from
 * the widget at each query, so nothing here has to be kept in step.
 */
#include "design_system/molecules/sidebar_accessibility.h"

#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/molecules/dornell_sidebar_section.h"

#include <QAccessibleWidget>

namespace {

// Both are buttons pressed by the one "press" action.
class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QStringList actionNames() const override {
        // While disabled, the widget offers no action at all, not even those of the base class.
        if (!widget()->isEnabled()) return {};
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // The cast below holds for widgets derived from QAbstractButton, so factory() must not
        // pair other kinds with this type.
        if (name == pressAction() && widget()->isEnabled())
            static_cast<QAbstractButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

class ItemAccessible final : public PressableAccessible {
public:
    using PressableAccessible::PressableAccessible;
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<DornellSidebarItem*>(widget())->isSelected();
        return s;
    }
};

class HeaderAccessible final : public PressableAccessible {
public:
    using PressableAccessible::PressableAccessible;
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const bool expanded = static_cast<DornellSidebarSectionHeader*>(widget())->isExpanded();
        s.expandable = true;
        s.expanded = expanded;
        s.collapsed = !expanded;
        return s;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    // These strings must match the Q_OBJECT class names; renaming a class would break the match
    // without a compile error.
    if (className == QLatin1String("DornellSidebarItem")) return new ItemAccessible(w);
    if (className == QLatin1String("DornellSidebarSectionHeader")) return new HeaderAccessible(w);
    return nullptr;
}

}  // namespace

namespace SidebarAccessibility {
void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
}  // namespace SidebarAccessibility

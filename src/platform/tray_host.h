#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The program's icon in the desktop's notification area, with its tooltip
// and context menu.
class TrayHost : public QObject {
    Q_OBJECT
public:
    // A menu entry reported by its key; an entry with neither key nor label
    // is a separator.
    struct MenuEntry {
        QString key;
        QString label;

        static MenuEntry separator() { return {}; }
        bool isSeparator() const { return key.isEmpty() && label.isEmpty(); }
        bool operator==(const MenuEntry&) const = default;
    };

    using QObject::QObject;
    ~TrayHost() override = default;

    // The desktop has a notification area right now.
    virtual bool isAvailable() const = 0;
    // Puts the icon in the notification area (it appears there as soon as
    // one exists). Throws std::runtime_error when the icon cannot be used.
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenu(const QList<MenuEntry>& entries) = 0;
    virtual void popUpMenu() = 0;
    // The icon is where the user can see and click it.
    virtual bool isShown() const = 0;
    // A message next to the icon; nothing when the icon is not shown.
    virtual void showMessage(const QString& title, const QString& body) = 0;
    // Takes the icon out of the notification area.
    virtual void remove() = 0;

Q_SIGNALS:
    // Button presses on the icon; releases are not reported.
    void leftPressed();
    void rightPressed();
    void menuItemClicked(const QString& key);
};

class QtTrayHost final : public TrayHost {
    Q_OBJECT
public:
    explicit QtTrayHost(QObject* parent = nullptr);
    ~QtTrayHost() override;

    bool isAvailable() const override;
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setMenu(const QList<MenuEntry>& entries) override;
    void popUpMenu() override;
    bool isShown() const override;
    void showMessage(const QString& title, const QString& body) override;
    void remove() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }

private:
    QSystemTrayIcon* m_icon;
    std::unique_ptr<QMenu> m_menu;
};

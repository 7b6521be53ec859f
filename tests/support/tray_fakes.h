#pragma once

#include "platform/notifier.h"
#include "platform/tray_host.h"

#include <QList>
#include <QStringList>

// A notification area that records what is put in it and lets a test press
// the icon and choose menu entries.
class FakeTrayHost final : public TrayHost {
public:
    bool isAvailable() const override { return available; }
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenu(const QList<MenuEntry>& entries) override { menu = entries; }
    void popUpMenu() override { ++menuPopUps; }
    bool isShown() const override { return iconPut && available; }
    void showMessage(const QString& title, const QString& body) override { messages << title + u'|' + body; }
    void remove() override;

    void pressLeft() { Q_EMIT leftPressed(); }
    void pressRight() { Q_EMIT rightPressed(); }
    // Chooses the menu entry with this label; false when the menu has none.
    bool choose(const QString& label);

    bool available = true;   // the desktop has a notification area
    bool failIcon = false;   // setIcon throws
    bool iconPut = false;
    int removals = 0;
    QIcon icon;
    QString toolTip;
    QList<MenuEntry> menu;
    int menuPopUps = 0;
    QStringList messages;  // "title|body"
};

class FakeNotifier final : public Notifier {
public:
    void notify(const QString& title, const QString& body) override;

    int attempts = 0;
    bool failNext = false;  // the next notification throws
    QStringList shown;      // "title|body"
};

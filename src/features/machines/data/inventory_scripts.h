#pragma once

#include <QString>

// The scripts whose output the inventory parser reads: every line of theirs
// is a key, a tab and a value (KEY\tvalue), or one application name.
namespace inventory_scripts {

// Windows PowerShell: hardware and operating system.
extern const QString kWindowsInventory;
// Windows PowerShell: installed applications, one display name a line.
extern const QString kWindowsInstalledApps;
// POSIX shell for Linux: the same lines as the Windows inventory script.
extern const QString kLinuxInventory;
// POSIX shell for Linux: installed packages, one name a line.
extern const QString kLinuxInstalledApps;

}  // namespace inventory_scripts

// The pair of scripts one collection runs, for the shell that runs them.
struct InventoryScripts {
    QString inventory;
    QString installedApps;

    static InventoryScripts forWindows() {
        return {inventory_scripts::kWindowsInventory, inventory_scripts::kWindowsInstalledApps};
    }
    static InventoryScripts forLinux() {
        return {inventory_scripts::kLinuxInventory, inventory_scripts::kLinuxInstalledApps};
    }
};

/*
 * Records what the code under test shows, and throws on request so that its failure paths can be
 * tried.
 */
#include "support/tray_fakes.h"

#include <stdexcept>

void FakeTrayHost::setIcon(const QIcon& newIcon) {
    // Thrown before anything is recorded; the flag stays set until the test clears it.
    if (failIcon) throw std::runtime_error("icon refused");
    icon = newIcon;
    iconPut = true;
}

void FakeTrayHost::remove() {
    iconPut = false;
    ++removals;
}

bool FakeTrayHost::choose(const QString& label) {
    for (const MenuEntry& entry : menu) {
        if (!entry.isSeparator() && entry.label == label) {
            Q_EMIT menuItemClicked(entry.key);
            return true;
        }
    }
    return false;
}

void FakeNotifier::notify(const QString& title, const QString& body) {
    ++attempts;
    if (failNext) {
        // Cleared first, so one call fails and the following one succeeds.
        failNext = false;
        throw std::runtime_error("notification refused");
    }
    shown << title + u'|' + body;
}

#pragma once

#include "core/models/dornell_user.h"

#include <QIcon>
#include <QList>
#include <QString>

namespace hub {

// The line drawings of the home sidebar's entries.
enum class SidebarGlyph {
    Hexagon,
    Megaphone,
    History,
    DocumentPlus,
    VerifiedSeal,
    Inbox,
    Monitor,
    People,
    CrossedAccount,
    Insights,
    AdminShield,
    ApprovalStamp,
    Logout,
};
// Black on transparent; the sidebar item tints it.
QIcon sidebarIcon(SidebarGlyph glyph);

struct NavEntry {
    QString label;
    SidebarGlyph glyph;
    QString location;  // empty: "Nova EF", which opens its dialog instead
    QString tooltip;
    bool showsPending = false;  // the badge counts the specifications awaiting managers
};

struct NavSection {
    QString title;
    QList<NavEntry> entries;  // only those the user's rights show, may be empty
};

// The three sections for `user`, built anew on every call.
QList<NavSection> navSections(const DornellUser& user);
// The sections start expanded while they show fewer than five entries in all.
bool sectionsStartExpanded(const QList<NavSection>& sections);

}  // namespace hub

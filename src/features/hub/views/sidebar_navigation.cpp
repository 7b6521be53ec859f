/*
 * Turns a user's permissions into the sidebar's sections and supplies the icon for each glyph
 * named in them. navSections() builds the sections afresh from the user at each call, and
 * sectionsStartExpanded() counts the entries of such a list to pick the opening state.
 * sidebarIcon() strokes a glyph's outline the first time it is asked for and keeps the icon; that
 * cache is the only state held here.
 */
#include "features/hub/views/sidebar_navigation.h"

#include "design_system/atoms/dornell_icons.h"
#include "features/avisos/views/announcement_icons.h"

#include <QHash>
#include <QPainterPath>

namespace hub {

// The result has three sections in a fixed order, whatever the permissions. One without permitted
// entries is still returned, empty, so callers have to expect that: a user with no rights gets 1,
// 0 and 0 entries.
QList<NavSection> navSections(const DornellUser& u) {
    NavSection ef{QStringLiteral("Especificações Funcionais"), {}};
    // Needs no permission. It is the one entry whose third field is empty where the others give a
    // path, so a caller cannot treat that field as always filled.
    ef.entries << NavEntry{QStringLiteral("Nova EF"), SidebarGlyph::DocumentPlus, {},
                           QStringLiteral("Nova Especificação Funcional")};
    if (u.canApprovals())
        ef.entries << NavEntry{QStringLiteral("Aprovar EFs"), SidebarGlyph::VerifiedSeal,
                               QStringLiteral("/approvals"), {}, true};
    if (u.canSuggestions())
        ef.entries << NavEntry{QStringLiteral("EFs recebidas"), SidebarGlyph::Inbox, QStringLiteral("/suggestions"),
                               QStringLiteral("EFs enviadas pelos colaboradores (TI)")};

    NavSection panels{QStringLiteral("Painéis"), {}};
    if (u.canAvisos())
        panels.entries << NavEntry{QStringLiteral("Avisos"), SidebarGlyph::Megaphone, QStringLiteral("/avisos"), {}};
    if (u.canMachines())
        panels.entries << NavEntry{QStringLiteral("Máquinas"), SidebarGlyph::Monitor, QStringLiteral("/machines"), {}};
    if (u.canEquipe())
        panels.entries << NavEntry{QStringLiteral("Visão da equipe"), SidebarGlyph::People, QStringLiteral("/equipe"),
                                   QStringLiteral("Fila de chamados abertos por pessoa do seu time")};
    if (u.canGenteGestao())
        panels.entries << NavEntry{QStringLiteral("Gente & Gestão"), SidebarGlyph::CrossedAccount,
                                   QStringLiteral("/gente-gestao"), {}};
    if (u.isAdmin)
        panels.entries << NavEntry{QStringLiteral("Dashboard"), SidebarGlyph::Insights, QStringLiteral("/dashboard"), {}};

    NavSection admin{QStringLiteral("Administração"), {}};
    // Together with Dashboard above, isAdmin accounts for three entries.
    if (u.isAdmin) {
        admin.entries << NavEntry{QStringLiteral("Permissões"), SidebarGlyph::AdminShield, QStringLiteral("/permissions"),
                                  {}};
        admin.entries << NavEntry{QStringLiteral("Aprovadores por área"), SidebarGlyph::ApprovalStamp,
                                  QStringLiteral("/approvers-config"),
                                  QStringLiteral("Quem aprova EFs e acessos a pasta, por área")};
    }
    return {ef, panels, admin};
}

// Counts entries, not sections: four in total start expanded, five start collapsed. A user with
// every permission has 3 + 5 + 2 = 10.
bool sectionsStartExpanded(const QList<NavSection>& sections) {
    qsizetype shown = 0;
    for (const NavSection& s : sections) shown += s.entries.size();
    return shown < 5;
}

namespace {

// On a 24 by 24 grid, stroked 2 units wide.
QPainterPath outlineOf(SidebarGlyph glyph) {
    QPainterPath path;
    // There is no default case, so compilers that check enum switches can point out a new glyph
    // without an outline; such a glyph would get an empty path.
    switch (glyph) {
    case SidebarGlyph::Hexagon:
        // Stays 2.5 units clear of the top and bottom, which leaves room for the half of the
        // stroke that falls outside the outline.
        path.moveTo(12, 2.5);
        path.lineTo(20.5, 7.25);
        path.lineTo(20.5, 16.75);
        path.lineTo(12, 21.5);
        path.lineTo(3.5, 16.75);
        path.lineTo(3.5, 7.25);
        path.closeSubpath();
        break;
    case SidebarGlyph::Megaphone:
        // Shared with the announcement icons, so a change to that outline shows here too.
        path = announcement_icons::megaphoneOutline();
        break;
    case SidebarGlyph::History:
        path.addEllipse(QPointF(13, 12), 8, 8);
        path.moveTo(13, 8);
        path.lineTo(13, 12);
        path.lineTo(16, 14);
        // The arrowhead's tip, at x 5, meets the left edge of the circle (13 - 8).
        path.moveTo(2, 10);
        path.lineTo(5, 13);
        path.lineTo(8, 10);
        break;
    case SidebarGlyph::DocumentPlus:
        path.moveTo(14, 3);
        path.lineTo(6, 3);
        path.lineTo(6, 21);
        path.lineTo(18, 21);
        path.lineTo(18, 7);
        // The closing line, from (18, 7) back to (14, 3), draws the page's cut corner.
        path.closeSubpath();
        path.moveTo(12, 10);
        path.lineTo(12, 17);
        path.moveTo(8.5, 13.5);
        path.lineTo(15.5, 13.5);
        break;
    case SidebarGlyph::VerifiedSeal:
        path.addEllipse(QPointF(12, 12), 9, 9);
        // Starts a separate stroke; without it the tick would be joined to the circle by a line.
        path.moveTo(8, 12);
        path.lineTo(11, 15);
        path.lineTo(16.5, 9);
        break;
    case SidebarGlyph::Inbox:
        path.addRoundedRect(QRectF(3.5, 4, 17, 16), 2, 2);
        // The tray's line below runs from 3.5 to 20.5, the side walls of this box (3.5 + 17), so
        // move them together.
        path.moveTo(3.5, 14);
        path.lineTo(8.5, 14);
        path.lineTo(10, 16.5);
        path.lineTo(14, 16.5);
        path.lineTo(15.5, 14);
        path.lineTo(20.5, 14);
        break;
    case SidebarGlyph::Monitor:
        path.addRoundedRect(QRectF(2.5, 4, 19, 12.5), 1.5, 1.5);
        path.moveTo(8, 20.5);
        path.lineTo(16, 20.5);
        // The stand begins at 16.5, the screen's bottom edge (4 + 12.5).
        path.moveTo(12, 16.5);
        path.lineTo(12, 20.5);
        break;
    case SidebarGlyph::People:
        path.addEllipse(QPointF(9, 8), 3.2, 3.2);
        path.addEllipse(QPointF(16.5, 9), 2.6, 2.6);
        path.moveTo(3, 19.5);
        // The curve does not reach its control points: the shoulders peak at about 14.6, clear of
        // the head, which ends at 11.2.
        path.cubicTo(3, 13, 15, 13, 15, 19.5);
        path.moveTo(16, 14);
        path.cubicTo(19, 14, 21, 16, 21, 19.5);
        break;
    case SidebarGlyph::CrossedAccount:
        path.addEllipse(QPointF(12, 8), 3.5, 3.5);
        path.moveTo(5, 20);
        path.cubicTo(5, 13.5, 19, 13.5, 19, 20);
        path.moveTo(3, 3);
        path.lineTo(21, 21);
        break;
    case SidebarGlyph::Insights:
        path.moveTo(3, 19);
        path.lineTo(9, 12);
        path.lineTo(13, 15);
        path.lineTo(21, 6);
        path.addEllipse(QPointF(18, 3.5), 1, 1);
        break;
    case SidebarGlyph::AdminShield:
        path.moveTo(12, 2.5);
        path.lineTo(19.5, 5.5);
        path.lineTo(19.5, 11);
        // The two curves mirror each other about x = 12 and meet at the shield's tip, so an edit
        // to one needs the same in the other.
        path.cubicTo(19.5, 16, 16, 19.5, 12, 21.5);
        path.cubicTo(8, 19.5, 4.5, 16, 4.5, 11);
        path.lineTo(4.5, 5.5);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 10), 2.2, 2.2);
        path.moveTo(8.5, 16);
        path.cubicTo(9.5, 13.5, 14.5, 13.5, 15.5, 16);
        break;
    case SidebarGlyph::ApprovalStamp:
        path.moveTo(9.5, 13);
        path.lineTo(9.5, 10);
        path.cubicTo(6, 8, 8, 3, 12, 3);
        path.cubicTo(16, 3, 18, 8, 14.5, 10);
        path.lineTo(14.5, 13);
        // The block's top, at 13, is where both sides of the handle end.
        path.addRoundedRect(QRectF(4, 13, 16, 4.5), 1, 1);
        path.moveTo(5, 21);
        path.lineTo(19, 21);
        break;
    case SidebarGlyph::Logout:
        path.moveTo(10, 4);
        path.lineTo(4.5, 4);
        path.lineTo(4.5, 20);
        path.lineTo(10, 20);
        path.moveTo(9.5, 12);
        path.lineTo(20, 12);
        path.moveTo(16.5, 8);
        path.lineTo(20.5, 12);
        path.lineTo(16.5, 16);
        break;
    }
    return path;
}

}  // namespace

// The cache has no lock, so call this from the GUI thread. Copies of a QIcon share their data and
// cache key, so returning by value still gives callers the one cached icon.
QIcon sidebarIcon(SidebarGlyph glyph) {
    // One icon per glyph for the process: Qt caches an icon's scaled pictures
    // under the instance's key, so a new instance at every build of the home
    // screen would leave its pictures behind in that cache.
    static QHash<int, QIcon> made;
    if (const auto it = made.constFind(int(glyph)); it != made.constEnd()) return *it;
    const QIcon icon = DornellIcons::strokedIcon(outlineOf(glyph));
    made.insert(int(glyph), icon);
    return icon;
}

}  // namespace hub

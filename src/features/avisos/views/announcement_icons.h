/*
 * Sign shapes held as strings, with a lookup that picks one for a file name's extension. Being
 * inline constants, the strings exist once for the whole program however many sources include
 * them, and the lookup returns references to them instead of copies.
 */
#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QString>

// The announcement views' signs, as SVG path data on a 24 by 24 grid
// (drawn with DornellIcons::pathPixmap or a RoundIconButton).
namespace announcement_icons {
// Adjacent literals are joined with nothing between them, so a space that ends a piece is part of
// the data. Without the one after "-.8", the next piece would turn "-.8 1.08" into "-.81.08",
// which reads as -.81 and .08.
inline const QString kMegaphone = QStringLiteral(
    "M18 11v2h4v-2h-4zm-2 6.61c.96.71 2.21 1.65 3.2 2.39.4-.53.8-1.07 1.2-1.6-.99-.74-2.24-1.68-3.2-2.4-.4.54-.8 "
    "1.08-1.2 1.61zM20.4 5.6c-.4-.53-.8-1.07-1.2-1.6-.99.74-2.24 1.68-3.2 2.4.4.53.8 1.07 1.2 1.6.96-.72 2.21-1.65 "
    "3.2-2.4zM4 9c-1.1 0-2 .9-2 2v2c0 1.1.9 2 2 2h1v4h2v-4h1l5 3V6L8 9H4zm11.5 3c0-1.33-.58-2.53-1.5-3.35v6.69c.92-.81 "
    "1.5-2.01 1.5-3.34z");
// The bar spans x 10 to 14 and y 4 to 14. The dot is two half arcs of radius 2.25 from y 16.5 to
// 21, because a single arc that ends where it starts draws nothing.
inline const QString kExclamation = QStringLiteral(
    "M10 4h4v10h-4zM12 16.5a2.25 2.25 0 1 1 0 4.5 2.25 2.25 0 0 1 0-4.5z");
inline const QString kClose = QStringLiteral(
    "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z");
// After "z" a relative move counts from the start of the closed part: "m-2 15" from (12, 2) puts
// the tick's first point at (10, 17). Disc and tick run in opposite directions, which leaves the
// tick as a hole under either fill rule.
inline const QString kCheckCircle = QStringLiteral(
    "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 1.41-1.41L10 14.17l7.59-7.59L19 "
    "8l-9 9z");
inline const QString kCheck = QStringLiteral("M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z");
inline const QString kLock = QStringLiteral(
    "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zm-6 "
    "9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2z");
inline const QString kPdf = QStringLiteral(
    "M20 2H8c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm-8.5 7.5c0 .83-.67 1.5-1.5 1.5H9v2H7.5V7H10"
    "c.83 0 1.5.67 1.5 1.5v1zm5 2c0 .83-.67 1.5-1.5 1.5h-2.5V7H15c.83 0 1.5.67 1.5 1.5v3zm4-3H19v1h1.5V11H19v2h-1.5V7h3v1.5z"
    "M9 9.5h1v-1H9v1zM4 6H2v14c0 1.1.9 2 2 2h14v-2H4V6zm10 5.5h1v-3h-1v3z");
inline const QString kTextDocument = QStringLiteral(
    "M14 2H6c-1.1 0-1.99.9-1.99 2L4 20c0 1.1.89 2 1.99 2H18c1.1 0 2-.9 2-2V8l-6-6zm2 16H8v-2h8v2zm0-4H8v-2h8v2zm-3-5V3.5"
    "L18.5 9H13z");
inline const QString kTable = QStringLiteral(
    "M10 10.02h5V21h-5zM17 21h3c1.1 0 2-.9 2-2v-9h-5v11zm3-18H5c-1.1 0-2 .9-2 2v3h19V5c0-1.1-.9-2-2-2zM3 19c0 1.1.9 2 2 "
    "2h3V10H3v9z");
inline const QString kCompressedFolder = QStringLiteral(
    "M20 6h-8l-2-2H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V8c0-1.1-.9-2-2-2zm-2 6h-2v2h2v2h-2v2h-2v-2h2"
    "v-2h-2v-2h2v-2h-2V8h2v2h2v2z");
inline const QString kPaperClip = QStringLiteral(
    "M16.5 6v11.5c0 2.21-1.79 4-4 4s-4-1.79-4-4V5c0-1.38 1.12-2.5 2.5-2.5s2.5 1.12 2.5 2.5v10.5c0 .55-.45 1-1 "
    "1s-1-.45-1-1V6H10v9.5c0 1.38 1.12 2.5 2.5 2.5s2.5-1.12 2.5-2.5V5c0-2.21-1.79-4-4-4S7 2.79 7 5v12.5c0 3.04 2.46 5.5 "
    "5.5 5.5s5.5-2.46 5.5-5.5V6h-1.5z");
inline const QString kBrokenImage = QStringLiteral(
    "M21 5v6.59l-3-3.01-4 4.01-4-4-4 4-3-3.01V5c0-1.1.9-2 2-2h14c1.1 0 2 .9 2 2zm-3 6.42l3 3.01V19c0 1.1-.9 2-2 2H5c-1.1 "
    "0-2-.9-2-2v-6.58l3 2.99 4-4 4 4 4-3.99z");
inline const QString kDownload = QStringLiteral("M19 9h-4V3H9v6H5l7 7 7-7zM5 18v2h14v-2H5z");
inline const QString kChevronLeft = QStringLiteral("M15.41 7.41L14 6l-6 6 6 6 1.41-1.41L10.83 12z");
// The mirror of kChevronLeft about x = 12 (15.41 becomes 8.59, 8 becomes 16); change both together
// to keep a pair of arrows even.
inline const QString kChevronRight = QStringLiteral("M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z");
inline const QString kMoreHoriz = QStringLiteral(
    "M6 10c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm12 0c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm-6 0c-1.1 0-2 "
    ".9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z");

// The file row's sign by lower-cased extension.
inline const QString& forExtension(const QString& extensao) {
    // The comparisons are exact, so the caller has to lower the case first: "PDF" would end at the
    // paper clip.
    if (extensao == u"pdf") return kPdf;
    if (extensao == u"doc" || extensao == u"docx") return kTextDocument;
    if (extensao == u"xls" || extensao == u"xlsx" || extensao == u"csv") return kTable;
    if (extensao == u"zip" || extensao == u"rar" || extensao == u"7z") return kCompressedFolder;
    // Unknown and empty extensions end here. Each branch returns a namespace constant, so the
    // reference outlives the call; a temporary string would not.
    return kPaperClip;
}
// The megaphone as an outline on the same grid, stroked 2 wide with round
// ends: the mural's sign and the home sidebar's "Avisos".
QPainterPath megaphoneOutline();
// That outline drawn in black at 24, 48 and 72 pixels, one icon for the process.
QIcon megaphoneOutlineIcon();

}  // namespace announcement_icons

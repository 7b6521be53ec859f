/*
 * Holds the page's signs as path strings that carry no colour: the caller adds one, as the page
 * does when it hands a section a sign and a tint. As `inline const` variables they are one object
 * each for the whole program, however many sources include the header. A path split over several
 * literals is joined with nothing in between, so a break must fall where the numbers on its two
 * sides still stay apart.
 */
#pragma once

#include "design_system/atoms/chat_icons.h"

#include <QString>

// The management page's signs, as SVG path data on a 24 by 24 grid.
namespace management_icons {
// The two pieces meet at `-4.94` and `-2.06`, where the minus sign alone parts the numbers. A
// piece that went on with a positive number would need a space before the break, as in
// `kEventBusy`.
inline const QString kHistory = QStringLiteral(
    "M13 3c-4.97 0-9 4.03-9 9H1l3.89 3.89.07.14L9 12H6c0-3.87 3.13-7 7-7s7 3.13 7 7-3.13 7-7 7c-1.93 0-3.68-.79-4.94"
    "-2.06l-1.42 1.42C8.27 19.99 10.51 21 13 21c4.97 0 9-4.03 9-9s-4.03-9-9-9zm-1 5v5l4.28 2.54.72-1.21-3.5-2.08V8H12z");
inline const QString kRefresh = QStringLiteral(
    "M17.65 6.35C16.2 4.9 14.21 4 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 6.84-2.55 7.73-6h-2.08c-.82 2.33"
    "-3.04 4-5.65 4-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 3.14.69 4.22 1.78L13 11h7V4l-2.35 2.35z");
// Filled by a call while the program starts, not from a literal, so it follows whatever path
// ChatIcons gives for its Search glyph.
inline const QString kSearch = ChatIcons::svgPath(ChatIcons::Glyph::Search);
// After `z` the pen is back at the start of the subpath, so each `m4 0` steps from there: the
// three squares start at x 9, 13 and 17 and cover 7 to 9, 11 to 13 and 15 to 17.
inline const QString kDateRange = QStringLiteral(
    "M9 11H7v2h2v-2zm4 0h-2v2h2v-2zm4 0h-2v2h2v-2zm2-7h-1V2h-2v2H8V2H6v2H5c-1.11 0-1.99.9-1.99 2L3 20c0 1.1.89 2 2 2h14"
    "c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 16H5V9h14v11z");
inline const QString kFlag = QStringLiteral("M14.4 6L14 4H5v17h2v-7h5.6l.4 2h7V6z");
inline const QString kBusiness = QStringLiteral(
    "M12 7V3H2v18h20V7H12zM6 19H4v-2h2v2zm0-4H4v-2h2v2zm0-4H4V9h2v2zm0-4H4V5h2v2zm4 12H8v-2h2v2zm0-4H8v-2h2v2zm0-4H8V9"
    "h2v2zm0-4H8V5h2v2zm10 12h-8v-2h2v-2h-2v-2h2v-2h-2V9h8v10zm-2-8h-2v2h2v-2zm0 4h-2v2h2v-2z");
inline const QString kChecklist = QStringLiteral(
    "M22 7h-9v2h9V7zm0 8h-9v2h9v-2zM5.54 11L2 7.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 11zm0 8L2 15.46l1.41"
    "-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 19z");
inline const QString kEdit = QStringLiteral(
    "M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04c.39-.39.39-1.02 0-1.41l-2.34-2.34c-.39-.39-1.02-.39"
    "-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z");
inline const QString kDelete = QStringLiteral(
    "M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z");
inline const QString kEditNote = QStringLiteral(
    "M3 10h11v2H3zm0-4h11v2H3zm0 8h7v2H3zm17.59-2.07l.71-.71c.39-.39 1.02-.39 1.41 0l.71.71c.39.39.39 1.02 0 1.41l-.71"
    ".71-2.12-2.12zm-.71.71l-5.3 5.3V20h2.12l5.3-5.3-2.12-2.12z");
inline const QString kRepeat = QStringLiteral("M7 7h10v3l4-4-4-4v3H5v6h2V7zm10 10H7v-3l-4 4 4 4v-3h12v-6h-2v4z");
inline const QString kSchedule = QStringLiteral(
    "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58"
    "-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z");
inline const QString kCalendar = QStringLiteral(
    "M20 3h-1V1h-2v2H7V1H5v2H4c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 18H4V8h16v13z");
inline const QString kEventBusy = QStringLiteral(
    "M9.31 17l2.44-2.44L14.19 17l1.06-1.06-2.44-2.44 2.44-2.44-1.06-1.06-2.44 2.44-2.44-2.44-1.06 1.06 2.44 2.44-2.44 "
    "2.44L9.31 17zM19 3h-1V1h-2v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2"
    "-2zm0 16H5V8h14v11z");
// The calendar body is the one in `kEventBusy`, with a tick in place of the cross; a change to the
// outline belongs in both.
inline const QString kEventAvailable = QStringLiteral(
    "M16.53 11.06L15.47 10l-4.88 4.88-2.12-2.12-1.06 1.06L10.59 17l5.94-5.94zM19 3h-1V1h-2v2H8V1H6v2H5c-1.11 0-1.99.9"
    "-1.99 2L3 19c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 16H5V8h14v11z");
inline const QString kRestart = QStringLiteral(
    "M12 5V2L8 6l4 4V7c3.31 0 6 2.69 6 6 0 2.97-2.17 5.43-5 5.91v2.02c3.95-.49 7-3.85 7-7.93 0-4.42-3.58-8-8-8zm-6 8c0"
    "-1.65.67-3.15 1.76-4.24L6.34 7.34C4.9 8.79 4 10.79 4 13c0 4.08 3.05 7.44 7 7.93v-2.02c-2.83-.48-5-2.94-5-5.91z");
inline const QString kInfo = QStringLiteral(
    "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z");
inline const QString kPeople = QStringLiteral(
    "M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 2.99-3S9.66 5 8 "
    "5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97"
    ".05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z");
inline const QString kHelp = QStringLiteral(
    "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2.07-7.75l-.9.92C13.45 12.9 13 "
    "13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-.36.59-.86.59-1.41 0-1.1-.9-2-2-2s-2 .9-2 2H8c0-2.21 1.79-4 "
    "4-4s4 1.79 4 4c0 .88-.36 1.68-.93 2.25z");
inline const QString kSend = QStringLiteral("M2.01 21L23 12 2.01 3 2 10l15 2-15 2z");
// The triangle runs anticlockwise and the two marks clockwise, which leaves them as holes under
// either SVG fill rule. From the start at 1,21 `m12-3` leads to 13,18, so the dot covers y 16 to
// 18 and the bar above it 10 to 14.
inline const QString kWarning = QStringLiteral("M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z");
inline const QString kImage = QStringLiteral(
    "M21 19V5c0-1.1-.9-2-2-2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2zM8.5 13.5l2.5 3.01L14.5 12l4.5 6H5l3.5"
    "-4.5z");
// The disc of `kInfo` with the mark turned over: here the bar covers y 7 to 13 and the dot 15 to
// 17, there the dot comes first.
inline const QString kError = QStringLiteral(
    "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z");
inline const QString kArrowBack = QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z");
inline const QString kDropDown = QStringLiteral("M7 10l5 5 5-5z");
}  // namespace management_icons

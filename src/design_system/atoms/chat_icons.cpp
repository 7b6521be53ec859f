/*
 * Turns a glyph into a drawing in three steps: svgPath() looks up its outline as SVG path data,
 * pixmap() has that outline rendered in one colour at a given size, and paint() centres the result
 * in a box. The outlines are laid out for a 24-unit square and carry no colour of their own. What
 * shows as a gap inside a shape is a hole, made by the direction in which its contour is drawn. No
 * state is kept here between calls.
 */
#include "design_system/atoms/chat_icons.h"

#include "design_system/atoms/dornell_icons.h"

#include <QPainter>
#include <QPaintDevice>

namespace ChatIcons {

QString svgPath(Glyph glyph) {
    switch (glyph) {
    // Capital commands take absolute coordinates, small ones are relative to the current point,
    // and further pairs repeat the last line command. Here 20,11 goes to 7.83,11, then by
    // 5.59,-5.59 to 13.42,5.41 and on to 12,4. The single l after it draws three lines, to 4,12,
    // to 12,20 and to 13.41,18.59. Changing one relative step therefore shifts the points after it
    // until the next absolute one.
    case Glyph::ArrowBack:
        return QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z");
    case Glyph::History:
        return QStringLiteral(
            "M13 3c-4.97 0-9 4.03-9 9H1l3.89 3.89.07.14L9 12H6c0-3.87 3.13-7 7-7s7 3.13 7 7-3.13 7-7 7"
            "c-1.93 0-3.68-.79-4.94-2.06l-1.42 1.42C8.27 19.99 10.51 21 13 21c4.97 0 9-4.03 9-9s-4.03-9-9-9z"
            "m-1 5v5l4.28 2.54.72-1.21-3.5-2.08V8H12z");
    case Glyph::Tune:
        return QStringLiteral(
            "M3 17v2h6v-2H3zM3 5v2h10V5H3zm10 16v-2h8v-2h-8v-2h-2v6h2zM7 9v2H3v2h4v2h2V9H7zm14 4v-2H11v2h10z"
            "m-6-4h2V7h4V5h-4V3h-2v6z");
    // Numbers need no separator where a minus sign or a second dot already splits them. A relative
    // m after z counts from the start of the contour just closed: 12,8 plus 0,2 gives 12,10, and
    // 0,6 more gives 12,16. The dots of radius 2 are thus centred at heights 6, 12 and 18, and
    // moving the first M moves all three.
    case Glyph::MoreVert:
        return QStringLiteral(
            "M12 8c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm0 2c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z"
            "m0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z");
    case Glyph::Bolt:
        return QStringLiteral("M7 2v11h3v9l7-12h-4l4-8z");
    case Glyph::VolumeUp:
        return QStringLiteral(
            "M3 9v6h4l5 5V4L7 9H3zm13.5 3c0-1.77-1.02-3.29-2.5-4.03v8.05c1.48-.73 2.5-2.25 2.5-4.02z"
            "M14 3.23v2.06c2.89.86 5 3.54 5 6.71s-2.11 5.85-5 6.71v2.06c4.01-.91 7-4.49 7-8.77s-2.99-7.86-7-8.77z");
    case Glyph::Stop:
        return QStringLiteral("M6 6h12v12H6z");
    case Glyph::Terminal:
        return QStringLiteral(
            "M20 4H4c-1.11 0-2 .9-2 2v12c0 1.1.89 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.89-2-2-2zm0 14H4V8h16v10z"
            "m-2-1h-6v-2h6v2zM7.5 17l-1.41-1.41L8.67 13l-2.59-2.59L7.5 9l4 4-4 4z");
    case Glyph::Shield:
        return QStringLiteral("M12 1L3 5v6c0 5.55 3.84 10.74 9 12 5.16-1.26 9-6.45 9-12V5l-9-4z");
    case Glyph::PlayArrow:
        return QStringLiteral("M8 5v14l11-7z");
    case Glyph::Pending:
        return QStringLiteral(
            "M6 2v6h.01L6 8.01 10 12l-4 4 .01.01H6V22h12v-5.99h-.01L18 16l-4-4 4-3.99-.01-.01H18V2H6z"
            "m10 14.5V20H8v-3.5l4-4 4 4zm-4-5l-4-4V4h8v3.5l-4 4z");
    case Glyph::Sync:
        return QStringLiteral(
            "M12 4V1L8 5l4 4V6c3.31 0 6 2.69 6 6 0 1.01-.25 1.97-.7 2.8l1.46 1.46C19.54 15.03 20 13.57 20 12"
            "c0-4.42-3.58-8-8-8zm0 14c-3.31 0-6-2.69-6-6 0-1.01.25-1.97.7-2.8L5.24 7.74C4.46 8.97 4 10.43 4 12"
            "c0 4.42 3.58 8 8 8v3l4-4-4-4v3z");
    // Under the nonzero rule a hole must run against the contour around it. The disc goes from
    // 12,2 to the left, anticlockwise on screen. The tick starts at 10,17, goes left to 5,12, then
    // up and over to 19,8, which is clockwise. The two cancel to zero inside the tick, so the
    // background shows through; reversing the tick alone would fill it in.
    case Glyph::CheckCircle:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 1.41-1.41L10 14.17"
            "l7.59-7.59L19 8l-9 9z");
    // The diagonal bar is not drawn: it is what two clockwise holes leave of the disc between
    // them. The space that opens the second piece of the string matters, because the pieces are
    // joined with nothing in between: without it -8 and 1.85 would read as -81.85 and bend the
    // contour.
    case Glyph::Block:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM4 12c0-4.42 3.58-8 8-8"
            " 1.85 0 3.55.63 4.9 1.69L5.69 16.9C4.63 15.55 4 13.85 4 12zm8 8c-1.85 0-3.55-.63-4.9-1.69"
            "L18.31 7.1C19.37 8.45 20 10.15 20 12c0 4.42-3.58 8-8 8z");
    case Glyph::DoNotDisturb:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm5 11H7v-2h10v2z");
    case Glyph::TimerOff:
        return QStringLiteral(
            "M15 1H9v2h6V1zm-4 7.34V8h2v2.34l6.3 6.3C19.75 15.55 20 14.3 20 13c0-1.85-.63-3.55-1.69-4.9"
            "l1.42-1.42c-.43-.51-.9-.99-1.41-1.41l-1.42 1.42C15.55 5.63 13.85 5 12 5c-1.3 0-2.55.25-3.64.7"
            "L11 8.34zM3.27 2.5L2 3.77l3.03 3.03C4.38 8.05 4 9.48 4 11c0 4.97 4.02 9 9 9 1.52 0 2.95-.38"
            " 4.2-1.03L20.23 22l1.27-1.27L3.27 2.5zM13 18c-3.87 0-7-3.13-7-7 0-.96.2-1.88.55-2.72l9.17 9.17"
            "c-.84.35-1.76.55-2.72.55z");
    case Glyph::Error:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z");
    case Glyph::AttachFile:
        return QStringLiteral(
            "M16.5 6v11.5c0 2.21-1.79 4-4 4s-4-1.79-4-4V5c0-1.38 1.12-2.5 2.5-2.5s2.5 1.12 2.5 2.5v10.5"
            "c0 .55-.45 1-1 1s-1-.45-1-1V6H10v9.5c0 1.38 1.12 2.5 2.5 2.5s2.5-1.12 2.5-2.5V5c0-2.21-1.79-4-4-4"
            "S7 2.79 7 5v12.5c0 3.04 2.46 5.5 5.5 5.5s5.5-2.46 5.5-5.5V6h-1.5z");
    case Glyph::Image:
        return QStringLiteral(
            "M21 19V5c0-1.1-.9-2-2-2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2z"
            "M8.5 13.5l2.5 3.01L14.5 12l4.5 6H5l3.5-4.5z");
    case Glyph::HideImage:
        return QStringLiteral(
            "M21 5c0-1.1-.9-2-2-2H5.83L21 18.17V5zM2.81 2.81L1.39 4.22 3 5.83V19c0 1.1.9 2 2 2h13.17"
            "l1.61 1.61 1.41-1.41L2.81 2.81zM6 17l3-4 2.25 3 .82-1.1 2.1 2.1H6z");
    case Glyph::Close:
        return QStringLiteral(
            "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59"
            " 13.41 12z");
    case Glyph::Mic:
        return QStringLiteral(
            "M12 14c1.66 0 2.99-1.34 2.99-3L15 5c0-1.66-1.34-3-3-3S9 3.34 9 5v6c0 1.66 1.34 3 3 3zm5.3-3"
            "c0 3-2.54 5.1-5.3 5.1S6.7 14 6.7 11H5c0 3.41 2.72 6.23 6 6.72V21h2v-3.28c3.28-.48 6-3.3 6-6.72h-1.7z");
    case Glyph::MicNone:
        return QStringLiteral(
            "M12 14c1.66 0 3-1.34 3-3V5c0-1.66-1.34-3-3-3S9 3.34 9 5v6c0 1.66 1.34 3 3 3zm-1-9c0-.55.45-1 1-1"
            "s1 .45 1 1v6c0 .55-.45 1-1 1s-1-.45-1-1V5zm6 6c0 2.76-2.24 5-5 5s-5-2.24-5-5H5c0 3.53 2.61 6.43"
            " 6 6.92V21h2v-3.08c3.39-.49 6-3.39 6-6.92h-2z");
    case Glyph::Send:
        return QStringLiteral("M2.01 21L23 12 2.01 3 2 10l15 2-15 2z");
    case Glyph::Add:
        return QStringLiteral("M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z");
    case Glyph::ChatBubble:
        return QStringLiteral("M20 2H4c-1.1 0-2 .9-2 2v18l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm0 14H6l-2 2V4h16v12z");
    case Glyph::Delete:
        return QStringLiteral("M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z");
    // Each contour hangs on the start of the one before: the sheet starts at 14,2, the lower line
    // at 16,18, the upper line at 16,14 and the folded corner at 13,9. The last three run
    // clockwise against the sheet, which makes them holes. Reordering them would move them as
    // well.
    case Glyph::Description:
        return QStringLiteral(
            "M14 2H6c-1.1 0-1.99.9-1.99 2L4 20c0 1.1.89 2 1.99 2H18c1.1 0 2-.9 2-2V8l-6-6zm2 16H8v-2h8v2z"
            "m0-4H8v-2h8v2zm-3-5V3.5L18.5 9H13z");
    case Glyph::Info:
        return QStringLiteral(
            "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z");
    case Glyph::FolderShared:
        return QStringLiteral(
            "M20 6h-8l-2-2H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V8c0-1.1-.9-2-2-2zm-5 3c1.1 0 2 "
            ".9 2 2s-.9 2-2 2-2-.9-2-2 .9-2 2-2zm4 8h-8v-1c0-1.33 2.67-2 4-2s4 .67 4 2v1z");
    case Glyph::LockOpen:
        return QStringLiteral(
            "M12 17c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm6-9h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6h1.9c0-1.71 "
            "1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 "
            "2-2V10c0-1.1-.9-2-2-2zm0 12H6V10h12v10z");
    case Glyph::ContentCopy:
        return QStringLiteral(
            "M16 1H4c-1.1 0-2 .9-2 2v14h2V3h12V1zm3 4H8c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h11c1.1 0 2-.9 "
            "2-2V7c0-1.1-.9-2-2-2zm0 16H8V7h11v14z");
    case Glyph::ExpandMore:
        return QStringLiteral("M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z");
    case Glyph::ExpandLess:
        return QStringLiteral("M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14z");
    case Glyph::Search:
        return QStringLiteral(
            "M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 5.91 16 9.5 "
            "16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 "
            "9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z");
    case Glyph::Cancel:
        return QStringLiteral(
            "M12 2C6.47 2 2 6.47 2 12s4.47 10 10 10 10-4.47 10-10S17.53 2 12 2zm5 13.59L15.59 17 12 13.41 8.41 17 "
            "7 15.59 10.59 12 7 8.41 8.41 7 12 10.59 15.59 7 17 8.41 13.41 12 17 15.59z");
    // Ours: holes are wound against their outline, since the fill rule is nonzero.
    case Glyph::CloudDownload:
        // The outline runs clockwise and the arrow anticlockwise, so the arrow is cut out. The
        // left and right arcs are exact half circles: 8 units between the ends for radius 4, and 9
        // for radius 4.5. The ends of the middle arc lie about 11.05 apart, slightly more than
        // twice 5.5, and SVG enlarges such a radius just enough to reach.
        return QStringLiteral(
            "M6.5 19A4 4 0 0 1 6.5 11A5.5 5.5 0 0 1 17.5 10A4.5 4.5 0 0 1 17.5 19Z"
            "M10.8 8.5V12.8H8.3L12 16.5L15.7 12.8H13.2V8.5Z");
    // The round hole is two half arcs, from 12,12.2 to 12,17.8 and back, because SVG drops an arc
    // whose ends coincide. Their sweep flag 0 means anticlockwise, against the clockwise outline;
    // with 1 the hole would fill in.
    case Glyph::Save:
        return QStringLiteral(
            "M5 3H16.6L21 7.4V19Q21 21 19 21H5Q3 21 3 19V5Q3 3 5 3Z"
            "M6 5.5V9.5H15V5.5Z"
            "M12 12.2A2.8 2.8 0 1 0 12 17.8A2.8 2.8 0 1 0 12 12.2Z");
    case Glyph::Engineer:
        return QStringLiteral(
            "M4.5 10.2V9.2Q4.5 8.4 5.3 8.4H6.6A5.4 5.4 0 0 1 17.4 8.4H18.7Q19.5 8.4 19.5 9.2V10.2Z"
            "M8.4 11.2H15.6A3.6 3.6 0 0 1 8.4 11.2Z"
            "M4 21V20C4 17.4 8 16.2 12 16.2S20 17.4 20 20V21Z");
    // The door is a notch in the outline itself, from 9.5 to 6.5 across and up to 18.5, so it
    // needs no contour of its own. The windows are separate holes: each goes down first, then
    // right and up, against the clockwise outline.
    case Glyph::Building:
        return QStringLiteral(
            "M3 21V4.5Q3 3 4.5 3H11.5Q13 3 13 4.5V9H19.5Q21 9 21 10.5V21H9.5V18.5H6.5V21Z"
            "M5.5 5.5V8H7.5V5.5Z M8.5 5.5V8H10.5V5.5Z"
            "M5.5 10V12.5H7.5V10Z M8.5 10V12.5H10.5V10Z"
            "M5.5 14.5V17H7.5V14.5Z M8.5 14.5V17H10.5V14.5Z"
            "M15.5 12V14.5H18.5V12Z M15.5 16.5V19H18.5V16.5Z");
    // Three contours nest here. Triangle and disc run anticlockwise, the inner circle clockwise:
    // the inner circle empties the disc down to a ring, and the triangle inside it counts as
    // filled again.
    case Glyph::PlayCircle:
        return QStringLiteral(
            "M10 16.5l6-4.5-6-4.5v9zM12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18"
            "c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z");
    case Glyph::StopCircle:
        return QStringLiteral(
            "M8 16h8V8H8v8zm4-14C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59"
            "-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z");
    case Glyph::ArrowDownward:
        return QStringLiteral("M20 12l-1.41-1.41L13 16.17V4h-2v12.17l-5.58-5.59L4 12l8 8 8-8z");
    case Glyph::Schedule:
        return QStringLiteral(
            "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0"
            "-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z");
    case Glyph::Timer:
        return QStringLiteral(
            "M15 1H9v2h6V1zm-4 13h2V8h-2v6zm8.03-6.61l1.42-1.42c-.43-.51-.9-.99-1.41-1.41l-1.42 1.42C16.07 4.74"
            " 14.12 4 12 4c-4.97 0-9 4.03-9 9s4.02 9 9 9 9-4.03 9-9c0-2.12-.74-4.07-1.97-5.61zM12 20c-3.87 0-7"
            "-3.13-7-7s3.13-7 7-7 7 3.13 7 7-3.13 7-7 7z");
    case Glyph::Warning:
        return QStringLiteral("M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z");
    case Glyph::Tag:
        return QStringLiteral(
            "M20 10V8h-4V4h-2v4h-4V4H8v4H4v2h4v4H4v2h4v4h2v-4h4v4h2v-4h4v-2h-4v-4h4zm-6 4h-4v-4h4v4z");
    case Glyph::Campaign:
        return QStringLiteral(
            "M18 11v2h4v-2h-4zm-2 6.61c.96.71 2.21 1.65 3.2 2.39.4-.53.8-1.07 1.2-1.6-.99-.74-2.24-1.68-3.2"
            "-2.4-.4.54-.8 1.08-1.2 1.61zM20.4 5.6c-.4-.53-.8-1.07-1.2-1.6-.99.74-2.24 1.68-3.2 2.4.4.53.8"
            " 1.07 1.2 1.6.96-.72 2.21-1.65 3.2-2.4zM4 9c-1.1 0-2 .9-2 2v2c0 1.1.9 2 2 2h1v4h2v-4h1l5 3V6L8 9"
            "H4zm5.03 1.71L11 9.53v4.94l-1.97-1.18-.48-.29H4v-2h4.55l.48-.29zM15.5 12c0-1.33-.58-2.53-1.5"
            "-3.35v6.69c.92-.81 1.5-2.01 1.5-3.34z");
    case Glyph::Monitor:
        return QStringLiteral(
            "M20 3H4c-1.1 0-2 .9-2 2v11c0 1.1.9 2 2 2h3c-.55.55-1 .87-1 1.59 0 .78.63 1.41 1.41 1.41h9.17c.78"
            " 0 1.41-.63 1.41-1.41 0-.72-.44-1.03-1-1.59h3c1.1 0 2-.9 2-2V5C22 3.9 21.1 3 20 3zm0 13H4V5h16"
            "v11z");
    // Pairs that follow an m are lines, not further moves. The last contour starts at 12,2 plus
    // 2.85,11.1, which is 14.85,13.1, and the next pair draws a line by -.85,.6 to 14,13.7. The
    // split between the two pieces needs no space, since the minus sign separates the numbers.
    case Glyph::Lightbulb:
        return QStringLiteral(
            "M9 21c0 .55.45 1 1 1h4c.55 0 1-.45 1-1v-1H9v1zm3-19C8.14 2 5 5.14 5 9c0 2.38 1.19 4.47 3 5.74V17"
            "c0 .55.45 1 1 1h6c.55 0 1-.45 1-1v-2.26c1.81-1.27 3-3.36 3-5.74 0-3.86-3.14-7-7-7zm2.85 11.1"
            "-.85.6V16h-4v-2.3l-.85-.6A4.997 4.997 0 0 1 7 9c0-2.76 2.24-5 5-5s5 2.24 5 5c0 1.63-.8 3.16-2.15"
            " 4.1z");
    case Glyph::Verified:
        return QStringLiteral(
            "M23 11.99 20.56 9.2l.34-3.69-3.61-.82L15.4 1.5 12 2.96 8.6 1.5 6.71 4.69 3.1 5.5l.34 3.7L1 11.99"
            "l2.44 2.79-.34 3.7 3.61.82 1.89 3.2 3.4-1.47 3.4 1.46 1.89-3.19 3.61-.82-.34-3.69 2.44-2.8zm"
            "-3.95 1.48-.56.65.08.85.18 1.95-1.9.43-.84.19-.44.74-.99 1.68-1.78-.77-.8-.34-.79.34-1.78.77-.99"
            "-1.67-.44-.74-.84-.19-1.9-.43.18-1.96.08-.85-.56-.65L3.67 12l1.29-1.48.56-.65-.09-.86-.18-1.94"
            " 1.9-.43.84-.19.44-.74.99-1.68 1.78.77.8.34.79-.34 1.78-.77.99 1.68.44.74.84.19 1.9.43-.18 1.95"
            "-.08.85.56.65 1.29 1.47-1.28 1.48zM10.09 13.75l-2.32-2.33-1.48 1.49 3.8 3.81 7.34-7.36-1.48-1.49z");
    case Glyph::PauseCircle:
        return QStringLiteral(
            "M9 16h2V8H9v8zm3-14C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8"
            "-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8zm1-4h2V8h-2v8z");
    case Glyph::NoAccounts:
        return QStringLiteral(
            "M15.18 10.94c.2-.44.32-.92.32-1.44C15.5 7.57 13.93 6 12 6c-.52 0-1 .12-1.44.32l4.62 4.62zM12 2"
            "C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM4 12c0-1.85.63-3.55 1.69-4.9l2.86"
            " 2.86a3.47 3.47 0 0 0 2.99 2.99l2.2 2.2c-.57-.1-1.15-.15-1.74-.15-2.32 0-4.45.8-6.14 2.12A7.957"
            " 7.957 0 0 1 4 12zm8 8c-1.74 0-3.34-.56-4.65-1.5C8.66 17.56 10.26 17 12 17s3.34.56 4.65 1.5c"
            "-1.31.94-2.91 1.5-4.65 1.5zm6.31-3.1L7.1 5.69A7.902 7.902 0 0 1 12 4c4.42 0 8 3.58 8 8 0 1.85"
            "-.63 3.54-1.69 4.9z");
    case Glyph::Groups:
        return QStringLiteral(
            "M4 13c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm1.13 1.1c-.37-.06-.74-.1-1.13-.1-.99 0-1.93.21"
            "-2.78.58A2.01 2.01 0 0 0 0 16.43V18h4.5v-1.61c0-.83.23-1.61.63-2.29zM20 13c1.1 0 2-.9 2-2s-.9-2"
            "-2-2-2 .9-2 2 .9 2 2 2zm4 3.43c0-.81-.48-1.53-1.22-1.85A6.95 6.95 0 0 0 20 14c-.39 0-.76.04"
            "-1.13.1.4.68.63 1.46.63 2.29V18H24v-1.57zm-7.76-2.78c-1.17-.52-2.61-.9-4.24-.9-1.63 0-3.07.39"
            "-4.24.9A2.988 2.988 0 0 0 6 16.39V18h12v-1.61c0-1.18-.68-2.26-1.76-2.74zM8.07 16c.09-.23.13"
            "-.39.91-.69.97-.38 1.99-.56 3.02-.56s2.05.18 3.02.56c.77.3.81.46.91.69H8.07zM12 8c.55 0 1 .45 1"
            " 1s-.45 1-1 1-1-.45-1-1 .45-1 1-1m0-2c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 3-3-1.34-3-3-3z");
    // The first and fourth contours have no z. Filling closes them anyway, and their last line
    // already ends at the starting point, so the m that follows counts from there: 19,15 plus 1,-2
    // gives 20,13.
    case Glyph::Dns:
        return QStringLiteral(
            "M19 15v4H5v-4h14m1-2H4c-.55 0-1 .45-1 1v6c0 .55.45 1 1 1h16c.55 0 1-.45 1-1v-6c0-.55-.45-1-1-1z"
            "M7 18.5c-.82 0-1.5-.67-1.5-1.5s.68-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 1.5-1.5 1.5zM19 5v4H5V5h14m1-2"
            "H4c-.55 0-1 .45-1 1v6c0 .55.45 1 1 1h16c.55 0 1-.45 1-1V4c0-.55-.45-1-1-1zM7 8.5c-.82 0-1.5-.67"
            "-1.5-1.5S6.18 5.5 7 5.5s1.5.68 1.5 1.5S7.83 8.5 7 8.5z");
    case Glyph::HeadsetMic:
        return QStringLiteral(
            "M19 14v4h-2v-4h2M7 14v4H6c-.55 0-1-.45-1-1v-3h2m5-13a9 9 0 0 0-9 9v7c0 1.66 1.34 3 3 3h3v-8H5v-2"
            "c0-3.87 3.13-7 7-7s7 3.13 7 7v2h-4v8h4v1h-7v2h6c1.66 0 3-1.34 3-3V10a9 9 0 0 0-9-9z");
    // The directions alternate from the outside in: body and shackle anticlockwise, the two
    // openings clockwise, the dot anticlockwise again. The dot, centred at 12,15, is therefore
    // solid inside the emptied body.
    case Glyph::Lock:
        return QStringLiteral(
            "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2"
            "V10c0-1.1-.9-2-2-2zM9 6c0-1.66 1.34-3 3-3s3 1.34 3 3v2H9V6zm9 14H6V10h12v10zm-6-3c1.1 0 2-.9 2-2"
            "s-.9-2-2-2-2 .9-2 2 .9 2 2 2z");
    }
    // Reached only by a value that matches no case, and gives a null string. Without a default
    // label, compilers that check enum switches can report a glyph added without its path.
    return {};
}

QPixmap pixmap(Glyph glyph, int logicalSize, const QColor& color, qreal devicePixelRatio) {
    return DornellIcons::pathPixmap(svgPath(glyph), logicalSize, color, devicePixelRatio);
}

void paint(QPainter& painter, Glyph glyph, const QRectF& box, int logicalSize, const QColor& color) {
    // The ratio of the device painted on picks the resolution of the pixmap; a painter without a
    // device falls back to 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(glyph, logicalSize, color, dpr);
    // Size 24 in a 40 by 30 box at 0,0 starts at 8,3. A glyph larger than its box sticks out
    // evenly: 24 in 20 starts at -2. Dividing by 2.0 keeps the half pixel of an odd size.
    const QPointF at(box.center().x() - logicalSize / 2.0, box.center().y() - logicalSize / 2.0);
    // The target is in logical units and the source in the pixmap's own pixels, so the whole
    // pixmap fills logicalSize at any ratio.
    painter.drawPixmap(QRectF(at, QSizeF(logicalSize, logicalSize)), pm, QRectF(pm.rect()));
}

}  // namespace ChatIcons

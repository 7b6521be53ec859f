#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// The glyphs the screens draw, each one colour.
namespace ChatIcons {

enum class Glyph {
    ArrowBack,
    History,
    Tune,
    MoreVert,
    Bolt,
    VolumeUp,
    Stop,
    Terminal,
    Shield,
    PlayArrow,
    Pending,        // the hourglass of a card awaiting approval
    Sync,           // two circling arrows
    CheckCircle,
    Block,          // a crossed-out circle
    DoNotDisturb,   // a circle with a bar
    TimerOff,
    Error,
    AttachFile,
    Image,
    HideImage,
    Close,
    Mic,
    MicNone,
    Send,
    Add,
    ChatBubble,
    Delete,
    Description,    // a page with lines
    Info,
    FolderShared,   // a folder with a person
    LockOpen,
    ContentCopy,
    ExpandMore,     // a chevron pointing down
    ExpandLess,     // a chevron pointing up
    Search,         // a magnifying glass
    Cancel,         // a cross in a circle
    CloudDownload,  // a cloud with an arrow pointing down
    Save,           // a diskette
    Engineer,       // a person in a hard hat
    Building,       // an office block with a lower wing
    PlayCircle,     // a play arrow in a ring
    StopCircle,     // a square in a ring
    ArrowDownward,
    Schedule,       // a clock face
    Timer,          // a stopwatch
    Warning,        // an exclamation mark in a triangle
    Tag,            // the hash sign
    Campaign,       // a loudspeaker with sound lines
    Monitor,        // a screen on a stand
    Lightbulb,      // a light bulb, outlined
    Verified,       // a seal with a tick
    PauseCircle,    // two bars in a ring
    NoAccounts,     // a person crossed out in a circle
    Groups,         // three people
    Dns,            // two stacked servers
    HeadsetMic,     // a headset with a microphone
    Lock,           // a closed padlock, outlined
};

// SVG path data on a 24 by 24 grid.
QString svgPath(Glyph glyph);

// The glyph `logicalSize` pixels square, cached per glyph, size, colour and ratio.
QPixmap pixmap(Glyph glyph, int logicalSize, const QColor& color, qreal devicePixelRatio);

// Draws the glyph centred in `box`.
void paint(QPainter& painter, Glyph glyph, const QRectF& box, int logicalSize, const QColor& color);

}  // namespace ChatIcons

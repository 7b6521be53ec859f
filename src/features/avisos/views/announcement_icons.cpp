#include "features/avisos/views/announcement_icons.h"

#include "design_system/atoms/dornell_icons.h"

QPainterPath announcement_icons::megaphoneOutline() {
    QPainterPath path;
    path.moveTo(4, 9);
    path.lineTo(9, 9);
    path.lineTo(18, 4);
    path.lineTo(18, 20);
    path.lineTo(9, 15);
    path.lineTo(4, 15);
    path.closeSubpath();
    path.moveTo(8, 15);
    path.lineTo(10, 21);
    return path;
}

QIcon announcement_icons::megaphoneOutlineIcon() {
    // Made once: Qt caches an icon's scaled pictures under the instance's key.
    static const QIcon made = DornellIcons::strokedIcon(megaphoneOutline());
    return made;
}

#include "features/avisos/views/announcement_icons.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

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
    static const QIcon made = [] {
        QIcon icon;
        for (int size : {24, 48, 72}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(size / 24.0, size / 24.0);
            p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(megaphoneOutline());
            p.end();
            icon.addPixmap(pixmap);
        }
        return icon;
    }();
    return made;
}

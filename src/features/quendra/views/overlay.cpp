/*
 * Configures a dimmed overlay and lets a subclass act through aboutToClose() before closed() goes
 * out.
 */
#include "features/quendra/views/overlay.h"

QuendraOverlay::QuendraOverlay(QWidget* host) : ModalOverlay(host, Covers::Parent) {
    setScrim(QColor(0, 0, 0, 0x73));
    setClosesAtOnce();
    setTakesEveryKey();
}

void QuendraOverlay::announceClosed() {
    aboutToClose();
    Q_EMIT closed();
}

#pragma once

#include "widgets/modal_overlay.h"

// The document assistant's sheets: a ModalOverlay over its host alone, with
// a lighter dim, closing at once and keeping every key from the screen below.
// closed() comes once, after the focus went back.
class QuendraOverlay : public ModalOverlay {
    Q_OBJECT
public:
    explicit QuendraOverlay(QWidget* host);

    bool isDismissed() const { return isClosed(); }

Q_SIGNALS:
    void closed();

protected:
    // Runs once, right before closed().
    virtual void aboutToClose() {}

    void announceClosed() final;
};

#pragma once

class QAbstractButton;

namespace KeyboardPress {

// Enter and Return press `button` as Space does: a button outside a dialog
// answers only Space by default.
void onEnter(QAbstractButton* button);

}  // namespace KeyboardPress

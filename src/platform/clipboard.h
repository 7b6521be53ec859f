#pragma once

#include <QString>

// The system clipboard, for plain text only (receipts pasted into a ticket
// or an e-mail). The text goes as text/plain, never as HTML.
namespace clipboard {

// Puts `text` on the clipboard. True once the clipboard holds it: the
// clipboard is read back, since a platform may refuse the write silently
// (no clipboard owner, another program holding it).
bool putPlainText(const QString& text);

// What the clipboard holds as plain text; empty when it holds none.
QString plainText();

}  // namespace clipboard

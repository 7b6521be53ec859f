/*
 * Writes and reads the system clipboard as plain text through Qt, leaving the separate X11 mouse
 * selection alone.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace clipboard {

bool putPlainText(const QString& text) {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board) return false;
    // The clipboard takes ownership in setMimeData(), so this is not deleted here.
    auto* data = new QMimeData;
    data->setText(text);
    board->setMimeData(data, QClipboard::Clipboard);
    return board->text(QClipboard::Clipboard) == text;
}

QString plainText() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board) return {};
    const QMimeData* data = board->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return {};
    return data->text();
}

}  // namespace clipboard

/*
 * Pins a label to plain text before giving it any text, and converts a tool tip only when Qt might
 * take it for rich text.
 */
#include "design_system/atoms/plain_label.h"

#include <QTextDocument>

PlainLabel::PlainLabel(QWidget* parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

namespace PlainText {

QString toolTip(const QString& text) {
    if (text.isEmpty() || !Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace PlainText

#pragma once

#include <QLabel>
#include <QString>

// A label for text that comes from a server, the configuration or a user: it
// is shown exactly as it is, never read as rich text, so "<b>" stays "<b>" and
// no image or link is ever loaded from it. Every such label is a PlainLabel.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
};

namespace PlainText {

// Tool tips are read as rich text when they look like it; this one is always
// shown as written.
QString toolTip(const QString& text);

}  // namespace PlainText

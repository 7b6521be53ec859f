/*
 * Keeps a plain text editor exactly as tall as its lines, up to a limit, and turns Enter into a
 * signal. Changes of text, margin or size all end in fitHeight(), which takes its height from
 * sizeHint() and so from the lines counted in the document or the hint. Pasted and dropped data
 * passes through the optional handler before it is inserted as text.
 */
#include "widgets/composer_field.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

ComposerField::ComposerField(int maxLines, QWidget* parent) : QPlainTextEdit(parent), m_maxLines(qMax(1, maxLines)) {
    setObjectName(QStringLiteral("composerField"));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_maxLines == 1) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(6);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fitHeight);
    fitHeight();
}

void ComposerField::setTextMargin(int margin) {
    document()->setDocumentMargin(margin);
    updateGeometry();
    fitHeight();
}

// Counts lines as wrapped: a paragraph broken over three rows counts three. A block not laid out
// yet has no lines and counts one.
int ComposerField::contentLines() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return qMax(1, lines);
}

// An empty field shows its hint, wrapped as the text would be: it is as tall
// as the hint, so a long hint in a narrow field is not cut in half.
int ComposerField::hintLines() const {
    // Once there is text the hint isn't shown and must not hold the field open; 1 lets
    // contentLines() decide.
    if (m_maxLines == 1 || placeholderText().isEmpty() || !document()->isEmpty()) return 1;
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    if (width <= 0) return 1;
    QTextLayout layout(placeholderText(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return qMax(1, lines);
}

int ComposerField::visibleLines() const { return qBound(1, qMax(contentLines(), hintLines()), m_maxLines); }

QSize ComposerField::sizeHint() const {
    const int line = fontMetrics().lineSpacing();
    const int margin = int(document()->documentMargin());
    // With a line spacing of 17, the margin of 6 and no frame, three lines give 51 + 12 + 0 + 4 =
    // 67.
    return {200, visibleLines() * line + 2 * margin + 2 * frameWidth() + 4};
}

QSize ComposerField::minimumSizeHint() const { return {60, sizeHint().height()}; }

void ComposerField::fitHeight() {
    const int wanted = sizeHint().height();
    // Setting the height resizes the field, and resizeEvent calls back here; the comparison ends
    // that round.
    if (height() != wanted) setFixedHeight(wanted);
    if (m_maxLines == 1) {
        // The one line stands in the middle of the field, as a line edit's text does.
        const int line = fontMetrics().lineSpacing() + 2 * int(document()->documentMargin());
        // At a line spacing of 17 and margin 6 the field is 33 high and the line takes 29, so 2 px
        // go above it.
        const int top = qMax(0, (contentsRect().height() - line) / 2);
        if (viewportMargins().top() != top) setViewportMargins(0, top, 0, 0);
    }
}

void ComposerField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently, so the height is worked out again.
    fitHeight();
}

void ComposerField::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    // Enter on the number pad carries KeypadModifier; without this mask it would not count as a
    // bare Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (m_maxLines == 1 || mods == Qt::NoModifier) {
        Q_EMIT enterPressed();
        return;
    }
    // Enter with other modifiers does nothing in a taller field: the event is already accepted and
    // goes no further.
    if (mods == Qt::ShiftModifier) insertPlainText(QStringLiteral("\n"));
}

bool ComposerField::canInsertFromMimeData(const QMimeData* source) const {
    if (source->hasText()) return true;
    // Without a handler nobody could take an image, so only text is admitted.
    if (!m_mimeHandler) return false;
    if (source->hasImage()) return true;
    const QStringList formats = source->formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString& f) { return f.startsWith(QLatin1String("image/")); });
}

void ComposerField::insertFromMimeData(const QMimeData* source) {
    if (m_mimeHandler && m_mimeHandler(source)) return;
    if (source->hasText()) insertPlainText(source->text());
}

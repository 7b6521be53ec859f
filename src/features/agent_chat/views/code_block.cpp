/*
 * Shows read-only monospace text that wraps to its width and grows with its content up to an
 * optional limit. The text is kept twice: the editor displays it, and a separate document is laid
 * out at trial widths, so heightForWidth can answer without disturbing what is on screen. setText
 * has to change both, and prepare gives both the same font, margin and wrapping, or the measured
 * height would not match the shown text.
 */
#include "features/agent_chat/views/code_block.h"

#include "design_system/tokens/typography.h"
#include "features/agent_art/chat_colors.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QtMath>

namespace {
QFont codeFont() { return Fonts::font(Fonts::jetBrainsMono, 12); }

void prepare(QTextDocument* doc) {
    doc->setDefaultFont(codeFont());
    doc->setDocumentMargin(2);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
}
}  // namespace

CodeBlock::CodeBlock(const QString& text, bool dark, std::optional<int> maxHeight, QWidget* parent)
    : QWidget(parent), m_dark(dark), m_maxHeight(maxHeight), m_edit(new QTextEdit(this)),
      m_measure(new QTextDocument(this)) {
    setObjectName(QStringLiteral("codeBlock"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_edit->setObjectName(QStringLiteral("codeText"));
    m_edit->setReadOnly(true);
    m_edit->setAcceptRichText(false);
    m_edit->setUndoRedoEnabled(false);
    // Tab moves the focus onward instead of being caught by the editor.
    m_edit->setTabChangesFocus(true);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only: the selection shows, a caret would only blink.
    m_edit->setCursorWidth(0);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a limit the block is as tall as its text and needs no scroll bar.
    m_edit->setVerticalScrollBarPolicy(maxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_edit->setLineWrapMode(QTextEdit::WidgetWidth);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    prepare(m_edit->document());
    QPalette pal = m_edit->palette();
    // Base is transparent so that the rounded ground from paintEvent shows through the editor.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, dark ? QColor(0xFFE6EAED) : QColor(0xFF1B2226));
    m_edit->setPalette(pal);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    prepare(m_measure);
    setText(text);
}

CodeBlock::~CodeBlock() = default;

QString CodeBlock::text() const { return m_measure->toPlainText(); }

void CodeBlock::setText(const QString& text) {
    // Setting the same text again would lose the selection and the scroll position.
    if (text == m_measure->toPlainText() && !text.isEmpty()) return;
    m_edit->setPlainText(text);
    m_measure->setPlainText(text);
    updateGeometry();
}

int CodeBlock::heightForWidth(int width) const {
    // The trial width for 320 is 304, while resizeEvent gives the editor 308, since its right
    // margin is half the padding. The trial is the narrower one, so it does not count too few
    // lines.
    m_measure->setTextWidth(qMax(40, width - 2 * kPadding));
    int h = qCeil(m_measure->size().height()) + 2 * kPadding;
    // Past the limit the height stops and the editor scrolls.
    if (m_maxHeight) h = qMin(h, *m_maxHeight);
    return h;
}

QSize CodeBlock::sizeHint() const { return QSize(320, heightForWidth(320)); }

void CodeBlock::resizeEvent(QResizeEvent*) { m_edit->setGeometry(rect().adjusted(kPadding, kPadding, -kPadding / 2, -kPadding)); }

void CodeBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(path, QColor::fromRgba(m_dark ? ChatPalette::codeDark : ChatPalette::codeLight));
}

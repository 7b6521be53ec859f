#pragma once

#include <QWidget>

#include <optional>

class QTextDocument;
class QTextEdit;

// A block of monospace, selectable plain text on a dark or light grey ground,
// the full width it is given. Lines wrap, at word boundaries or anywhere in
// a long word, so nothing is cut off. With a maximum height the block stops
// growing there and scrolls inside.
class CodeBlock final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    static constexpr int kRadius = 10;

    CodeBlock(const QString& text, bool dark, std::optional<int> maxHeight = std::nullopt,
              QWidget* parent = nullptr);
    ~CodeBlock() override;

    QString text() const;
    void setText(const QString& text);
    std::optional<int> maxHeight() const { return m_maxHeight; }
    QTextEdit* editor() const { return m_edit; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_dark;
    std::optional<int> m_maxHeight;
    QTextEdit* m_edit;
    QTextDocument* m_measure;  // the same text, laid out at a trial width
};

#pragma once

#include <QPointer>
#include <QWidget>

class PlainLabel;
class QTimer;

// A floating notice near the bottom of the widget it covers, in plain text,
// on a bright red ground for failures. A new one replaces the one showing;
// it goes away by itself. Given a widget to keep clear of (a screen's
// composer), it stands above that widget wherever the widget moves or grows.
class SnackBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;
    static constexpr int kBottomGap = 24;

    explicit SnackBar(QWidget* host);

    void showMessage(const QString& text, bool error, int durationMs = kDefaultMs);
    // The notice's bottom stays kBottomGap above `widget`'s top while that
    // widget shows (a child of the host, at any depth); null: the host's bottom.
    void keepAbove(QWidget* widget);
    QString text() const;
    bool isError() const { return m_error; }
    PlainLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    PlainLabel* m_label;
    QTimer* m_timer;
    QPointer<QWidget> m_clearOf;
    bool m_error = false;
};

#pragma once

#include <QPointer>
#include <QWidget>

class SuggestionsNotifier;

// Shows an EF page unchanged and, each time it comes on screen, reloads the
// shared EF list once, silently, on the next turn of the event loop, if it
// is still shown then.
class RecarregarEfsAoAbrir final : public QWidget {
    Q_OBJECT
public:
    RecarregarEfsAoAbrir(SuggestionsNotifier& suggestions, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SuggestionsNotifier& m_suggestions;
    QPointer<QWidget> m_child;
};

/*
 * Wraps an EF page in a layout without margins and asks the notifier to load the list after each
 * show event.
 */
#include "features/suggestions/views/recarregar_efs_ao_abrir.h"

#include "core/async/detached.h"
#include "features/suggestions/state/suggestions_notifier.h"

#include <QTimer>
#include <QVBoxLayout>

RecarregarEfsAoAbrir::RecarregarEfsAoAbrir(SuggestionsNotifier& suggestions, QWidget* child, QWidget* parent)
    : QWidget(parent), m_suggestions(suggestions), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    setFocusProxy(child);
}

void RecarregarEfsAoAbrir::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With this as the timer's context, the call is dropped if the page is destroyed before it
    // fires.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) detached(m_suggestions.load(false), QStringLiteral("EF list reload on opening"));
    });
}

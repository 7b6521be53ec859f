#pragma once

#include "features/quendra/views/colors.h"
#include "features/quendra/state/docs_state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class PlainLabel;
class QLineEdit;
class QPlainTextEdit;
class QuendraDocsController;

// What the document dialog keeps of its own while it is open: the fields
// being typed in, the user's ticks and the state of its own download. All of
// it goes when the dialog closes; what must outlive the dialog is already in
// the controller's state.
struct ModalState {
    // One line per text parameter of the form, created when it is first shown.
    QMap<QString, QLineEdit*> controladores;
    // Parameter ids ticked as checked against their sources, in tick order.
    QStringList confirmados;
    // Checklist unit ids ticked in the answer selector, in tick order.
    QStringList secoesEscolhidas;
    // Made by the dialog when it opens; the steps place them in their layouts.
    QLineEdit* produto = nullptr;
    QPlainTextEdit* textoDoSeletor = nullptr;
    QLineEdit* semente = nullptr;
    // The rows of each record-list parameter; a row maps column name to field.
    QMap<QString, QList<QMap<QString, QLineEdit*>>> registros;
    bool baixando = false;
    std::optional<QString> arquivoSalvo;
    std::optional<QString> erroDoDownload;
    // No program of this computer opened the saved document.
    std::optional<QString> openError;
};

// What every step sees of the dialog around it.
struct StepContext {
    QuendraDocsController& controller;
    ModalState& estado;
    CoresDoQuendra cores;
    // Closes the dialog ("Fechar", "Cancelar", "Fechar e continuar depois").
    std::function<void()> fechar;
    // The dialog's own state changed (a tick, a download): show the current
    // controller state again, so footers and boxes follow.
    std::function<void()> refresh;
    // Empties the seed field, then moves the controller to that type's seed step.
    std::function<void(const TipoDocumento&)> irASemente;
    // Whether the dialog is still open (a download may end after it closed).
    std::function<bool()> isOpen;
};

// One step of the document dialog. The dialog builds each step's view once,
// the first time the step shows, and then calls `present` with every state
// the controller publishes while the step is on show: views update in place,
// so a line being typed in keeps its text, cursor and focus.
class DialogStep : public QWidget {
public:
    DialogStep(StepContext context, QWidget* parent = nullptr)
        : QWidget(parent), m_context(std::move(context)) {}
    ~DialogStep() override = default;

    virtual void present(const QuendraDocsState& state) = 0;

    // The step's footer buttons, aligned right by the dialog; the same
    // widget for the life of the step. The dialog moves it into its footer
    // and deletes it with itself.
    virtual QWidget* rodape() = 0;

    // The step has just become the one on show (after its first `present`
    // there); where the focus goes when it opens.
    virtual void onEntered() {}

protected:
    StepContext& context() { return m_context; }

private:
    StepContext m_context;
};

// A field label of the dialog: the text at 12.5, semi-bold, in the text
// colour, followed by " *" in red when the field is required.
class ModalFieldLabel final : public QWidget {
public:
    ModalFieldLabel(const QString& text, bool obrigatorio, const CoresDoQuendra& cores, QWidget* parent = nullptr);
    void setText(const QString& text, bool obrigatorio);
    QString text() const;
    bool obrigatorio() const;

private:
    PlainLabel* m_text;
    PlainLabel* m_star;
};

// A short note of the dialog: 11.5, the text colour at 55 %, wrapped.
PlainLabel* modalNote(const QString& text, const CoresDoQuendra& cores, QWidget* parent);

// Gives a text field of the dialog its frame: a rounded hairline that turns
// to the accent while the field has the focus, and the focus ring.
void styleModalField(QWidget* field, const CoresDoQuendra& cores);

// The views of the later steps (checklist, selector, progress, outcome).
DialogStep* makeChecklistStep(StepContext context, QWidget* parent);
DialogStep* makeSelectorStep(StepContext context, QWidget* parent);
DialogStep* makeProgressStep(StepContext context, QWidget* parent);
DialogStep* makeOutcomeStep(StepContext context, QWidget* parent);

/*
 * Provides the small shared pieces of the document dialog's forms: a field label with a required
 * mark, a faint note and the frame of a text field. Colours are read from the CoresDoQuendra
 * passed in when a piece is made or styled and are not followed afterwards.
 */
#include "features/quendra/views/step.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/views/step_parts.h"

#include <QHBoxLayout>

ModalFieldLabel::ModalFieldLabel(const QString& text, bool obrigatorio, const CoresDoQuendra& cores, QWidget* parent)
    : QWidget(parent), m_text(new PlainLabel(this)), m_star(new PlainLabel(QStringLiteral(" *"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QFont font = stepFont(12.5, 600);
    for (PlainLabel* l : {m_text, m_star}) {
        l->setFont(font);
        row->addWidget(l);
    }
    // Takes up the spare width, so the star stays beside the text instead of drifting to the right
    // edge.
    row->addStretch(1);
    m_text->setWordWrap(true);
    setTextColor(m_text, cores.texto);
    setTextColor(m_star, DialogColors::red);
    // Both labels exist and are in the row by now; this sets the first text and decides whether
    // the star shows.
    setText(text, obrigatorio);
}

void ModalFieldLabel::setText(const QString& text, bool obrigatorio) {
    if (m_text->text() != text) m_text->setText(text);
    m_star->setVisible(obrigatorio);
}

QString ModalFieldLabel::text() const { return m_text->text(); }
// isHidden reads the label's own flag. isVisible would also be false while the dialog around it is
// not shown, and a required field would then report itself as optional.
bool ModalFieldLabel::obrigatorio() const { return !m_star->isHidden(); }

PlainLabel* modalNote(const QString& text, const CoresDoQuendra& cores, QWidget* parent) {
    auto* note = new PlainLabel(text, parent);
    note->setFont(stepFont(11.5));
    note->setWordWrap(true);
    setTextColor(note, withAlpha(cores.texto, 0.55));
    return note;
}

// The field's runtime class name becomes the selector of each rule, so one function serves
// single-line and multi-line fields and the frame is not inherited by child widgets of other
// types. Focus changes just the border colour, while read-only swaps the 3 % background for a 7 %
// one.
void styleModalField(QWidget* field, const CoresDoQuendra& cores) {
    const QString name = field->metaObject()->className();
    field->setStyleSheet(QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 6px 10px; color: %4; }"
                                        " %1:focus { border-color: %5; }"
                                        " %1:read-only { background: %6; }")
                             .arg(name, css(withAlpha(cores.texto, 0.03)), css(withAlpha(cores.texto, 0.22)),
                                  css(cores.texto), css(cores.acento), css(withAlpha(cores.texto, 0.07))));
    field->setFont(Fonts::font({}, 13));
    // The ring's radius matches the border-radius of 8 in the style sheet above.
    FocusRing::attach(field, 8);
}

/*
 * Builds the form step of the document dialog: one block per parameter of the chosen document
 * type, each with an input, an origin tag, notes, sources and, where demanded, a confirmation box.
 * FormStep::present receives the state and either refreshes the blocks or rebuilds them when the
 * type's shape changed or the dialog released their fields. Edits flow the other way, from the
 * inputs to the controller through anotar, while the inputs themselves are registered in the
 * shared `estado` maps. travas lists the fields whose proposed values need confirming, which
 * decides whether the generate button is enabled; gerar then collects the values and sends them.
 */
#include "features/quendra/views/form_step.h"

#include "core/async/detached.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step_parts.h"
#include "features/quendra/views/first_steps.h"
#include "features/quendra/views/view_parts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The parameter type edited as a list of rows. Any other type gets a single line field, so the
// constructor of FieldBlock, current and gerar must all branch on this same value.
const QString kRecordList = QStringLiteral("lista_de_registros");

PlainLabel* textLine(const QString& text, double size, int weight, const QColor& color, QWidget* parent) {
    return stepText(text, stepFont(size, weight), color, parent);
}

// Null means either no proposal or no entry for this id, and callers treat both alike. The pointer
// leads into the state's own map, so use it only while that state stays unchanged.
const CampoProposto* entryOf(const QuendraDocsState& state, const QString& id) {
    if (!state.proposta) return nullptr;
    const auto it = state.proposta->propostos.constFind(id);
    return it == state.proposta->propostos.cend() ? nullptr : &it.value();
}

// The text a field starts with: none, a list and an object give nothing.
QString fieldText(const std::optional<Json>& value) {
    // Arrays and objects have no sensible one-line form. Giving an empty text leaves the field
    // blank instead of showing raw JSON to the user.
    if (!value || value->is_null() || value->is_array() || value->is_object()) return {};
    return lenient::textFormOf(*value);
}

// A column without a label falls back to its id with underscores turned into spaces, so
// `nome_do_item` is hinted as "nome do item".
QString columnHint(const ParametroDoc& parameter, const QString& columnId) {
    const QString label = parameter.rotulos.value(columnId);
    if (!label.isEmpty()) return label;
    return QString(columnId).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// ---- the pieces of one block ----

// The small rounded tag of a proposed value's origin.
class OriginTag final : public QWidget {
public:
    explicit OriginTag(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("marcaDeOrigem"));
        setFont(Fonts::font({}, 10, 600));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& text, const QColor& color) {
        // update calls this on every refresh, so an unchanged tag skips the relayout and repaint.
        if (text == m_text && color == m_color) return;
        m_text = text;
        m_color = color;
        // The text is painted by hand, so assistive tools can learn it only through the accessible
        // name.
        setAccessibleName(text);
        // The size policy is fixed and sizeHint depends on the text, so the layout has to be told
        // that the hint changed.
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    const QColor& color() const { return m_color; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // Rounds up so the text is not clipped, then adds 7 pixels on each side and 3 above and
        // below, since paintEvent centres the text.
        return {int(std::ceil(fm.horizontalAdvance(m_text))) + 14, int(std::ceil(fm.height())) + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.11));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(m_color);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_color;
};

// An amber information icon before a note.
class InfoIcon final : public QWidget {
public:
    explicit InfoIcon(QWidget* parent) : QWidget(parent) { setFixedSize(14, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintQuendraIcon(p, QuendraIcon::info, QRectF(0, 2, 13, 13), DialogColors::amber);
    }
};

// The pressable title of the sources: a caret and "de onde veio (…)".
class SourcesToggle final : public QuendraLabelledButton {
public:
    // The label starts empty; SourcesSection::setSources fills it in before the section is shown.
    SourcesToggle(QColor color, std::function<void()> aoTocar, QWidget* parent)
        : QuendraLabelledButton({}, color, std::move(aoTocar), parent) {
        setFont(Fonts::font({}, 12, 600));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Changes only the direction of the caret. SourcesSection holds the open state and calls this
    // to keep the two in step.
    void setOpen(bool open) {
        m_open = open;
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // The 26 extra pixels are the 20 that paintContent reserves for the caret plus 6 at the
        // right. Change both numbers together or the title gets cut.
        return {int(std::ceil(fm.horizontalAdvance(rotulo()))) + 26, 24};
    }
    QColor targetBackground() const override {
        return isHovered() || isPressed() ? withAlpha(color(), 0.10) : QColor(Qt::transparent);
    }

protected:
    void paintContent(QPainter& p) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentBackground());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(QPen(color(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The caret is centred at x = 10. Open, it runs through x = 6, 10 and 14 with its tip 2
        // pixels below the middle, pointing down; closed, its tip is at x = 12, pointing right.
        const QPointF c(10, height() / 2.0);
        if (m_open) {
            p.drawLine(c + QPointF(-4, -2), c + QPointF(0, 2));
            p.drawLine(c + QPointF(0, 2), c + QPointF(4, -2));
        } else {
            p.drawLine(c + QPointF(-2, -4), c + QPointF(2, 0));
            p.drawLine(c + QPointF(2, 0), c + QPointF(-2, 4));
        }
        p.setPen(color());
        p.setFont(font());
        p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, rotulo());
    }
    RingShape focusRingShape() const override { return {QRectF(rect()), 6, FocusRing::color(this), true}; }

private:
    bool m_open = false;
};

// The sources behind a proposed value, collapsed until the title is pressed.
class SourcesSection final : public QWidget {
public:
    SourcesSection(const CoresDoQuendra& cores, QWidget* parent) : QWidget(parent), m_cores(cores) {
        setObjectName(QStringLiteral("fontesDoCampo"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        m_toggle = new SourcesToggle(cores.acento, [this] { setOpen(!m_open); }, this);
        column->addWidget(m_toggle, 0, Qt::AlignLeft);
        m_list = new QWidget(this);
        m_listColumn = new QVBoxLayout(m_list);
        m_listColumn->setContentsMargins(20, 0, 0, 4);
        m_listColumn->setSpacing(8);
        m_list->hide();
        column->addWidget(m_list);
    }

    // Replaces the listed sources but leaves the open or closed state alone, so a refresh does not
    // fold a list the user is reading.
    void setSources(const QList<FonteQuendra>& fontes) {
        const qsizetype n = fontes.size();
        // Set before the comparison below: m_fontes starts empty, so a first call with an empty
        // list would otherwise return with the title still blank. One source reads "de onde veio
        // (1 trecho)", three read "(3 trechos)".
        m_toggle->setLabel(QStringLiteral("de onde veio (%1 %2)")
                                .arg(n)
                                .arg(n == 1 ? QStringLiteral("trecho") : QStringLiteral("trechos")));
        if (fontes == m_fontes) return;
        m_fontes = fontes;
        // takeAt hands the layout item to the caller, and deleting that item does not delete its
        // widget, so both are deleted here.
        while (QLayoutItem* item = m_listColumn->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const FonteQuendra& fonte : fontes) {
            auto* entry = new QWidget(m_list);
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            PlainLabel* header = textLine(sourceHeader(fonte), 12, 600, withAlpha(m_cores.texto, 0.85), entry);
            header->setObjectName(QStringLiteral("cabecalhoDaFonte"));
            lines->addWidget(header);
            if (fonte.trecho) {
                PlainLabel* excerpt = textLine(*fonte.trecho, 12, 400, withAlpha(m_cores.texto, 0.68), entry);
                excerpt->setObjectName(QStringLiteral("trechoDaFonte"));
                lines->addWidget(excerpt);
            }
            m_listColumn->addWidget(entry);
            // A child created under an already visible parent stays hidden until shown. While
            // m_list is collapsed this only marks the entry to appear together with it.
            entry->show();
        }
    }

    // The flag, the caret and the visibility of the list change together here; changing one
    // elsewhere would let them disagree.
    void setOpen(bool open) {
        m_open = open;
        m_toggle->setOpen(open);
        m_list->setVisible(open);
    }
    bool isOpen() const { return m_open; }
    QuendraLabelledButton* toggle() const { return m_toggle; }

    // Joins what is known, for example "contrato.pdf · p. 3". A missing page is skipped, and so is
    // a modification text shorter than 10 characters; a longer one is cut to its first 10, which
    // in an ISO timestamp is the day.
    static QString sourceHeader(const FonteQuendra& fonte) {
        QStringList parts{fonte.arquivo};
        if (fonte.pagina) parts << QStringLiteral("p. ") + *fonte.pagina;
        if (fonte.modificadoEm && fonte.modificadoEm->size() >= 10) parts << fonte.modificadoEm->left(10);
        return parts.join(QStringLiteral(" · "));
    }

private:
    CoresDoQuendra m_cores;
    SourcesToggle* m_toggle;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    QList<FonteQuendra> m_fontes;
    bool m_open = false;
};

// A text that presses its buddy check box.
class CheckText final : public PlainLabel {
public:
    // The box must outlive this text, which keeps a bare pointer to it. FieldBlock gives both the
    // same parent.
    CheckText(QCheckBox* box, QWidget* parent) : PlainLabel(parent), m_box(box) {
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // click() emits `clicked` as a direct press on the box would, so the confirmation handler
        // runs. setChecked would change the mark without recording it.
        if (m_box->isEnabled()) m_box->click();
    }

private:
    QCheckBox* m_box;
};

// ---- one parameter ----

class FieldBlock final : public QWidget {
public:
    // Keeps a reference to the context, not a copy, so the context must outlive the block.
    // FormStep passes its own and owns the blocks. The supporting parts are created hidden, and
    // the update call at the end decides which ones show.
    FieldBlock(const ParametroDoc& parameter, const QuendraDocsState& state, StepContext& context,
               QWidget* parent)
        : QWidget(parent), m_parameter(parameter), m_context(context) {
        setObjectName(QStringLiteral("campo_") + parameter.id);
        const CoresDoQuendra& cores = context.cores;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);

        auto* labelRow = new QHBoxLayout;
        labelRow->setSpacing(8);
        m_label = new ModalFieldLabel(parameter.rotulo, parameter.obrigatorio, cores, this);
        m_tag = new OriginTag(this);
        m_tag->hide();
        labelRow->addWidget(m_label, 0, Qt::AlignVCenter);
        labelRow->addWidget(m_tag, 0, Qt::AlignVCenter);
        labelRow->addStretch(1);
        column->addLayout(labelRow);

        // The value is read once, to fill the input. update never writes to the input, so later
        // state changes cannot overwrite what the user has typed.
        const std::optional<Json> shown = context.controller.valorDoCampo(parameter);
        if (parameter.tipo == kRecordList) {
            m_rows = new QVBoxLayout;
            m_rows->setSpacing(6);
            column->addLayout(m_rows);
            // Needs m_rows to exist already, because addRow puts each row into that layout.
            buildRows(shown);
            auto* add = new QuendraSubtleButton(QuendraIcon::plus, QStringLiteral("acrescentar item"), std::nullopt,
                                                 cores.acento, [this] { addRow(nullptr, true); }, this);
            add->setObjectName(QStringLiteral("acrescentarItem"));
            column->addWidget(add, 0, Qt::AlignLeft);
        } else {
            m_field = controladorDe(parameter.id, shown);
            m_field->setPlaceholderText(parameter.exemplo.value_or(QString()));
            column->addWidget(m_field);
        }

        m_notes = new QVBoxLayout;
        m_notes->setSpacing(4);
        column->addLayout(m_notes);
        m_sources = new SourcesSection(cores, this);
        m_sources->hide();
        column->addWidget(m_sources);

        m_confirm = new QWidget(this);
        m_confirm->setObjectName(QStringLiteral("confirmacao"));
        auto* confirmRow = new QHBoxLayout(m_confirm);
        confirmRow->setContentsMargins(0, 2, 0, 0);
        confirmRow->setSpacing(8);
        m_check = new QCheckBox(m_confirm);
        m_check->setFocusPolicy(Qt::StrongFocus);
        KeyboardPress::onEnter(m_check);
        FocusRing::attach(m_check, 4);
        const QString confirmText = QStringLiteral("Conferi os dados de “") + parameter.rotulo +
                                    QStringLiteral("” contra as fontes acima.");
        m_check->setAccessibleName(confirmText);
        auto* text = new CheckText(m_check, m_confirm);
        text->setText(confirmText);
        text->setFont(Fonts::font({}, 12));
        setTextColor(text, cores.texto);
        confirmRow->addWidget(m_check, 0, Qt::AlignTop);
        confirmRow->addWidget(text, 1);
        // Listens to `clicked` rather than `toggled`, because update sets the box with setChecked
        // on every refresh. That call emits no `clicked`, so it cannot trigger another refresh
        // from here.
        connect(m_check, &QAbstractButton::clicked, this, [this](bool ticked) {
            QStringList& confirmados = m_context.estado.confirmados;
            // Removing the id before adding it keeps it in the list at most once, however often
            // the box is pressed.
            confirmados.removeAll(m_parameter.id);
            if (ticked) confirmados << m_parameter.id;
            m_context.refresh();
        });
        m_confirm->hide();
        column->addWidget(m_confirm);

        update(state);
    }

    const ParametroDoc& parameter() const { return m_parameter; }

    // Its fields are still the dialog's (a new proposal releases them).
    bool current() const {
        // The input widgets are registered in the shared maps, so an emptied map is the signal
        // that this block is outdated. present then rebuilds the form.
        if (m_parameter.tipo == kRecordList) return m_context.estado.registros.contains(m_parameter.id);
        // The stored field has to be this very one, not merely some field under the same id.
        // m_field turns null if the widget is destroyed, which also counts as outdated.
        return m_field && m_context.estado.controladores.value(m_parameter.id) == m_field;
    }

    // Refreshes what surrounds the input: label, tag, notes, sources and confirmation. Without an
    // entry in the proposal all but the label are hidden or emptied. This name hides
    // QWidget::update inside the class.
    void update(const QuendraDocsState& state) {
        const CampoProposto* entry = entryOf(state, m_parameter.id);
        m_label->setText(m_parameter.rotulo, m_parameter.obrigatorio);
        if (const auto mark = marcaDeOrigem(entry, m_context.cores)) {
            m_tag->set(mark->first, mark->second);
            m_tag->show();
        } else {
            m_tag->hide();
        }
        setNotes(entry ? notas(*entry) : QStringList());
        m_sources->setVisible(entry && !entry->fontes.isEmpty());
        if (entry) m_sources->setSources(entry->fontes);
        // Must stay the same condition as in travas. If travas asked for more than is shown here,
        // the generate button would wait for a box the user cannot see.
        const bool asks = m_parameter.confirmacaoObrigatoria && entry && entry->temValor();
        m_confirm->setVisible(asks);
        m_check->setChecked(m_context.estado.confirmados.contains(m_parameter.id));
    }

    // The parameter's rows reported to the controller: trimmed, the blank ones left out.
    void anotarRegistros() {
        // Reads the line edits registered in `registros`. With columns a and b, a row holding " x
        // " and nothing is reported with "x" for a and an empty text for b, while a row blank in
        // both is dropped.
        Json rows = Json::array();
        for (const auto& row : m_context.estado.registros.value(m_parameter.id)) {
            Json out = Json::object();
            bool any = false;
            for (const QString& columnId : m_parameter.campos) {
                const QLineEdit* field = row.value(columnId);
                const QString text = field ? field->text().trimmed() : QString();
                any = any || !text.isEmpty();
                out[columnId.toStdString()] = json::fromQString(text);
            }
            if (any) rows.push_back(out);
        }
        // Reported even when no row is left, so clearing the last filled row replaces the earlier
        // list with an empty one.
        m_context.controller.anotar(m_parameter.id, rows);
    }

private:
    QLineEdit* controladorDe(const QString& id, const std::optional<Json>& shown) {
        if (QLineEdit* existing = m_context.estado.controladores.value(id)) {
            existing->setParent(this);
            existing->show();
            return existing;
        }
        auto* field = new QLineEdit(fieldText(shown), this);
        field->setObjectName(QStringLiteral("linha_") + id);
        styleModalField(field, m_context.cores);
        // Connected after the starting text is set, so a proposed value that was merely displayed
        // is not reported as typed. The text goes out untrimmed here; gerar trims it when sending.
        connect(field, &QLineEdit::textChanged, this, [this, id](const QString& text) {
            m_context.controller.anotar(id, json::fromQString(text));
        });
        m_context.estado.controladores.insert(id, field);
        return field;
    }

    // The rows the first time the parameter shows: one per element of the
    // shown list, or a single empty one.
    void buildRows(const std::optional<Json>& shown) {
        // Registers the parameter before any row exists. current relies on this key, and addRow
        // appends to the list stored under it.
        m_context.estado.registros.insert(m_parameter.id, {});
        if (shown && shown->is_array() && !shown->empty()) {
            // An element that is not an object still gets a row, but a blank one: a list of one
            // object and one number gives two rows, the second empty.
            for (const Json& element : *shown) addRow(element.is_object() ? &element : nullptr);
        } else {
            addRow(nullptr);
        }
    }

    // An empty row is never reported; a row added by hand gets the focus.
    void addRow(const Json* values, bool byHand = false) {
        // Creates the row's widgets, then registers them in m_rowWidgets and in `registros` at the
        // same position. The two lists must stay parallel, because removeRow uses one index for
        // both.
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("registro"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        QMap<QString, QLineEdit*> fields;
        for (const QString& columnId : m_parameter.campos) {
            const QString text = values ? lenient::textForm(*values, columnId.toStdString()) : QString();
            auto* field = new QLineEdit(text, row);
            field->setPlaceholderText(columnHint(m_parameter, columnId));
            styleModalField(field, m_context.cores);
            // As the texts are already set, filling a row from the proposal reports nothing; the
            // first edit reports the whole list, not only this row.
            connect(field, &QLineEdit::textChanged, this, [this] { anotarRegistros(); });
            line->addWidget(field, 1);
            fields.insert(columnId, field);
        }
        auto* remove = new QuendraCloseButton(row);
        remove->setObjectName(QStringLiteral("removerItem"));
        remove->setColor(withAlpha(m_context.cores.texto, 0.7));
        remove->setToolTip(PlainText::toolTip(QStringLiteral("Remover item")));
        remove->setAccessibleName(QStringLiteral("Remover item"));
        connect(remove, &QAbstractButton::clicked, this, [this, row] { removeRow(row); });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        m_rows->addWidget(row);
        row->show();
        m_rowWidgets << row;
        m_context.estado.registros[m_parameter.id].append(fields);
        refreshRemoveButtons();
        if (byHand && !fields.isEmpty()) fields.first()->setFocus(Qt::OtherFocusReason);
    }

    void removeRow(QWidget* row) {
        const qsizetype at = m_rowWidgets.indexOf(row);
        // The last remaining row cannot be removed, so the user always has somewhere to type.
        if (at < 0 || m_rowWidgets.size() < 2) return;
        // Has to be read before the row is hidden, since hiding moves the focus away from it.
        const bool hadFocus = row->isAncestorOf(QApplication::focusWidget());
        m_rowWidgets.removeAt(at);
        auto& rows = m_context.estado.registros[m_parameter.id];
        // The fields leave `registros` before the report below, so the removed row's values are
        // not sent again.
        if (at < rows.size()) rows.removeAt(at);
        row->hide();
        // This runs inside the `clicked` signal of a button that belongs to the row, so deletion
        // waits until control is back in the event loop.
        row->deleteLater();
        refreshRemoveButtons();
        if (hadFocus) {
            // Picks the row that moved into the gap, or the new last one. Removing index 2 of
            // three rows leaves two, and min(2, 1) selects index 1.
            const QWidget* next = m_rowWidgets.value(std::min<qsizetype>(at, m_rowWidgets.size() - 1));
            if (auto* field = next ? next->findChild<QLineEdit*>() : nullptr) field->setFocus(Qt::OtherFocusReason);
        }
        // Removing a row changes no text, so no textChanged signal would report the new list.
        anotarRegistros();
    }

    void refreshRemoveButtons() {
        // Mirrors the two-row minimum that removeRow enforces, so the button looks disabled when
        // pressing it would do nothing.
        const bool can = m_rowWidgets.size() >= 2;
        for (QWidget* row : std::as_const(m_rowWidgets))
            if (auto* remove = row->findChild<QuendraCloseButton*>()) remove->setEnabled(can);
    }

    void setNotes(const QStringList& notes) {
        // Unchanged notes keep their widgets, which avoids rebuilding them on every refresh.
        if (notes == m_shownNotes) return;
        m_shownNotes = notes;
        while (QLayoutItem* item = m_notes->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& note : notes) {
            auto* line = new QWidget(this);
            line->setObjectName(QStringLiteral("notaDoCampo"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            row->addWidget(new InfoIcon(line), 0, Qt::AlignTop);
            PlainLabel* text = textLine(note, 12, 400, withAlpha(m_context.cores.texto, 0.68), line);
            row->addWidget(text, 1);
            m_notes->addWidget(line);
            line->show();
        }
    }

    ParametroDoc m_parameter;
    // Belongs to the FormStep that created the block.
    StepContext& m_context;
    ModalFieldLabel* m_label;
    OriginTag* m_tag;
    QPointer<QLineEdit> m_field;
    QVBoxLayout* m_rows = nullptr;
    // Same order and length as this parameter's list in `registros`.
    QList<QWidget*> m_rowWidgets;
    QVBoxLayout* m_notes;
    QStringList m_shownNotes;
    SourcesSection* m_sources;
    QWidget* m_confirm;
    QCheckBox* m_check;
};

// ---- the step ----

class FormStep final : public DialogStep {
public:
    // The parameter is moved into the base class and hides the method of the same name, so the
    // body must read the context through `this->context()`.
    FormStep(StepContext context, QWidget* parent) : DialogStep(std::move(context), parent) {
        setObjectName(QStringLiteral("etapaFormulario"));
        const CoresDoQuendra& cores = this->context().cores;
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(18);

        QHBoxLayout* row = nullptr;
        m_footer = stepFooter(this, &row);
        auto* back = new QuendraTextButton(QuendraTextButton::Kind::outlined, QStringLiteral("Trocar o projeto"),
                                           cores.acento, [this] { changeProject(); }, m_footer);
        back->setObjectName(QStringLiteral("trocarOProjeto"));
        m_gerar = new QuendraTextButton(QuendraTextButton::Kind::filled, QStringLiteral("Gerar documento"),
                                        cores.acento, [this] { gerar(); }, m_footer);
        m_gerar->setObjectName(QStringLiteral("gerarDocumento"));
        row->addWidget(back);
        row->addWidget(m_gerar);
    }

    // Rebuilding is limited to real changes, because it discards the inputs along with their focus
    // and cursor. Otherwise the existing blocks are refreshed in place.
    void present(const QuendraDocsState& state) override {
        // Covers the parameters' shape as well as the id, so the same type arriving with different
        // parameters also forces a rebuild. Without a type the key is empty and the form has no
        // blocks.
        const QString key = state.tipo ? state.tipo->id + QLatin1Char('\n') + state.tipo->formaDosParametros()
                                       : QString();
        bool rebuild = key != m_key;
        for (const FieldBlock* block : std::as_const(m_blocks)) rebuild = rebuild || !block->current();
        if (rebuild) {
            // Taken before the blocks are deleted, because the focused field disappears with them.
            // onEntered later returns the focus to the form only if it was there.
            const bool hadFocus = isAncestorOf(QApplication::focusWidget());
            // The old blocks take their fields with them; the dialog keeps none of them.
            context().estado.controladores.clear();
            context().estado.registros.clear();
            // The maps are emptied first, so they never list fields of deleted blocks and the new
            // blocks create inputs of their own.
            qDeleteAll(m_blocks);
            m_blocks.clear();
            m_key = key;
            if (state.tipo) {
                for (const ParametroDoc& parameter : state.tipo->parametros) {
                    auto* block = new FieldBlock(parameter, state, context(), this);
                    m_column->addWidget(block);
                    block->show();
                    m_blocks << block;
                }
            }
            if (hadFocus) onEntered();
        } else {
            for (FieldBlock* block : std::as_const(m_blocks)) block->update(state);
        }

        const QStringList pending = travas(state);
        // With nothing pending this is true, so a form without required confirmations is free at
        // once. With a and b pending and only a confirmed, the button stays disabled and shows the
        // hint.
        const bool allChecked = std::all_of(pending.cbegin(), pending.cend(), [this](const QString& id) {
            return context().estado.confirmados.contains(id);
        });
        m_gerar->setLabel(state.ocupado ? QStringLiteral("Enviando…") : QStringLiteral("Gerar documento"));
        m_gerar->setEnabled(allChecked && !state.ocupado);
        const QString tip = allChecked ? QString()
                                      : PlainText::toolTip(QStringLiteral(
                                            "Confirme a conferência dos campos propostos para liberar."));
        if (m_gerar->toolTip() != tip) m_gerar->setToolTip(tip);
    }

    QWidget* rodape() override { return m_footer; }

    void onEntered() override {
        // Blocks without a line edit, such as a record list with no columns, are passed over.
        for (FieldBlock* block : std::as_const(m_blocks)) {
            if (auto* field = block->findChild<QLineEdit*>()) {
                field->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

private:
    // Returns to the seed step with the current project already filled in. The seed text comes
    // from the proposal's value under its `sementeId`; if there is none, the field is emptied.
    void changeProject() {
        const QuendraDocsState& state = context().controller.state();
        QString semente;
        if (state.proposta && state.proposta->sementeId) {
            const auto it = state.proposta->valores.constFind(*state.proposta->sementeId);
            if (it != state.proposta->valores.cend()) semente = fieldText(it.value());
        }
        if (!state.tipo) return;
        // Copied because `state` refers to the controller's state, which the call below may change
        // while it still needs the type.
        const TipoDocumento tipo = *state.tipo;
        if (QLineEdit* field = context().estado.semente) field->setText(semente);
        context().controller.irASemente(tipo);
    }

    // Collects one value per parameter, including those the user never touched. present is what
    // holds this back, by disabling the button while confirmations are pending or a request is
    // running.
    void gerar() {
        const QuendraDocsState& state = context().controller.state();
        if (!state.tipo) return;
        const TipoDocumento tipo = *state.tipo;
        TypedValues parametros;
        for (const ParametroDoc& parameter : tipo.parametros) {
            if (parameter.tipo == kRecordList) {
                for (FieldBlock* block : std::as_const(m_blocks))
                    if (block->parameter().id == parameter.id) block->anotarRegistros();
                // Fetched again after the report, which goes through the controller and is
                // expected to appear in this map.
                const TypedValues& digitado = context().controller.state().digitado;
                const auto it = digitado.constFind(parameter.id);
                parametros.insert(parameter.id, it == digitado.cend() ? Json::array() : it.value());
            } else {
                const QLineEdit* field = context().estado.controladores.value(parameter.id);
                // Read from the widget and not from `digitado`, since an untouched proposed value
                // was never reported as typed. Without a registered field an empty text is sent.
                parametros.insert(parameter.id, json::fromQString(field ? field->text().trimmed() : QString()));
            }
        }
        detached(context().controller.solicitar(context().estado.confirmados, parametros),
                 QStringLiteral("início do documento"));
    }

    QVBoxLayout* m_column;
    QWidget* m_footer;
    QuendraTextButton* m_gerar;
    QList<FieldBlock*> m_blocks;
    QString m_key;
};

}  // namespace

// The first match wins: a rejected value is marked as such even if the base was also unavailable.
// A value flagged `semBase` reads "não localizado", even when it is not null. Only a missing entry
// gives no tag.
std::optional<std::pair<QString, QColor>> marcaDeOrigem(const CampoProposto* entry, const CoresDoQuendra& cores) {
    if (!entry) return std::nullopt;
    if (!entry->erros.isEmpty()) return std::pair{QStringLiteral("valor recusado"), DialogColors::red};
    if (entry->indisponivel) return std::pair{QStringLiteral("base indisponível"), withAlpha(cores.texto, 0.5)};
    if (!entry->semBase && !entry->valor.is_null()) return std::pair{QStringLiteral("proposto — confira"), DialogColors::amber};
    return std::pair{QStringLiteral("não localizado"), withAlpha(cores.texto, 0.5)};
}

// Gives up to three notes: at most one explaining a missing or rejected value, then one for
// truncated material and one for discarded rows. An unavailable base takes precedence over errors,
// and only the first error is shown.
QStringList notas(const CampoProposto& entry) {
    QStringList notas;
    if (entry.indisponivel)
        notas << QStringLiteral("Não foi possível consultar a base agora. O campo ficou em branco — não quer dizer "
                                "que o dado não exista.");
    else if (!entry.erros.isEmpty())
        notas << entry.erros.front();
    else if (entry.semBase)
        notas << QStringLiteral("Consultei a base e não encontrei este dado. Preencha à mão.");
    if (entry.truncado)
        notas << QStringLiteral("Parte do material recuperado não caiu no orçamento de contexto e foi cortada. A "
                                "lista pode estar incompleta mesmo parecendo consistente com as fontes abaixo.");
    if (entry.descartados > 0) {
        // Verb and adjective must agree with the count: 1 gives "1 linha foi descartada por estar
        // incompleta na base", 3 gives "3 linhas foram descartadas por estarem incompletas na
        // base".
        const bool one = entry.descartados == 1;
        notas << QStringLiteral("%1 %2 por %3 na base. Confira se falta algum item.")
                     .arg(entry.descartados)
                     .arg(one ? QStringLiteral("linha foi descartada") : QStringLiteral("linhas foram descartadas"))
                     .arg(one ? QStringLiteral("estar incompleta") : QStringLiteral("estarem incompletas"));
    }
    return notas;
}

// Ids that must be confirmed before generating, in parameter order. A parameter that demands
// confirmation but has no proposed value is left out, as there is nothing to check against the
// sources.
QStringList travas(const QuendraDocsState& state) {
    QStringList ids;
    if (!state.tipo) return ids;
    for (const ParametroDoc& parameter : state.tipo->parametros) {
        const CampoProposto* entry = entryOf(state, parameter.id);
        if (parameter.confirmacaoObrigatoria && entry && entry->temValor()) ids << parameter.id;
    }
    return ids;
}

// The step is handed over as a raw pointer; a non-null parent owns and deletes it, by the usual Qt
// rule.
DialogStep* makeFormStep(StepContext context, QWidget* parent) {
    return new FormStep(std::move(context), parent);
}

/*
 * Runs a two-step modal dialog that collects a suggestion, shows it as a finished document and
 * sends it. Answers stay in their editors until goPreview checks them and copies them into m_spec,
 * which showPreview draws and send passes on. The current step, kind, metric and sending state sit
 * in a few fields, and refresh redraws the header, forms and footer from them. Changes to the
 * known areas take their own path through refreshAreas. The outcome leaves by the closed signal,
 * which showSuggestionDialog awaits so that it can show the thanks once the dialog has closed.
 */
#include "features/suggestions/views/suggestion_dialog.h"

#include "design_system/atoms/drop_down.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/suggestions/views/ef_parts.h"
#include "features/suggestions/views/ef_canvas.h"
#include "features/suggestions/views/snack_looks.h"
#include "features/suggestions/data/ef_document.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "platform/app_error.h"
#include "widgets/await_dialog.h"
#include "widgets/rounded_card.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// Its spec key, label, hint, and its lines (0: one line).
struct SuggestionDialog::Question {
    const char* key;
    const char* label;
    const char* hint;
    int minLines = 0;
    int maxLines = 0;
};

namespace {

using ef_look::Icon;

using Question = SuggestionDialog::Question;

// The key ties several places together: buildSpec writes the answer under it, kindForm stores and
// names the editor by it, and goPreview lists the required ones. The asterisk in a label is only
// text, so a change to what is required must be made in goPreview too. The first entry is special,
// because the area selector goes right after it.
const QList<Question> kMelhoria{
    {"titulo", "Título da melhoria *", "Ex: Automatizar o fechamento de horas"},
    {"situacao", "Situação atual — o que incomoda hoje? *", "Como é feito hoje? O que toma tempo, gera erro ou retrabalho?", 3, 5},
    {"proposta", "Melhoria proposta — o que mudar? *", "O que você gostaria que passasse a acontecer.", 3, 5},
    {"beneficio", "Benefício esperado", "O que melhora? Ex: economiza X horas, reduz erros…", 2, 4},
};

// The key beneficio is also in kMelhoria without a clash: each kind has its own field hash, and
// the object names differ, as in bot_beneficio and melhoria_beneficio. Entries without line
// counts, such as integracoes, keep minLines at 0 and get a one-line editor.
const QList<Question> kBot{
    {"nome", "Nome sugerido para o assistente *", "Ex: FinBot, LegalBot, RHBot…"},
    {"problema", "Que necessidade ou problema ele resolve? *", "Qual é a dificuldade hoje? O que toma tempo ou gera dúvida?", 3, 5},
    {"funcoes", "O que o assistente deve fazer? *", "Liste as principais tarefas/respostas que ele deve dar.", 3, 5},
    {"exemplos", "Exemplos de perguntas ou comandos", "Ex: \"Qual o saldo da conta X?\", \"Gerar relatório de…\"", 2, 4},
    {"fontes", "De onde vêm as informações?", "Documentos, planilhas, sistemas, sites, base de conhecimento…", 2, 4},
    {"integracoes", "Precisa integrar com algum sistema?", "Ex: SAP, e-mail, Chamadex, n8n, API interna…"},
    {"usuarios", "Quem vai usar? (perfis e quantidade)", "Ex: 12 pessoas do time de compras"},
    {"beneficio", "Benefício esperado", "O que melhora? Ex: economiza X horas, reduz erros…", 2, 4},
};

// buildSpec stores tipo as baseline_tipo, and refresh compares it to find the lit chip. refresh
// also tests for the literal custo, so renaming that entry means changing both places.
struct Metric {
    const char* tipo;
    const char* label;
    Icon icon;
    const char* hint;
};

const QList<Metric> kMetrics{
    {"tempo", "Tempo", Icon::Clock, "Quanto tempo leva hoje? (ex: 2 horas)"},
    {"custo", "Custo", Icon::Money, "Quanto custa hoje? (ex: R$ 500)"},
    {"chamados", "Chamados", Icon::Ticket, "Quantos chamados/solicitações? (ex: 30)"},
    {"outro", "Outro", Icon::Sliders, "Qual o volume atual? (ex: 80 planilhas)"},
};

const QStringList kPeriods{QStringLiteral("por dia"), QStringLiteral("por semana"), QStringLiteral("por mês")};

// Trimming makes an answer of spaces alone count as empty in goPreview. A null field, which the
// hash gives for an unknown key, fails both casts and yields an empty string.
QString answerOf(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text().trimmed();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(field)) return box->toPlainText().trimmed();
    return {};
}

using ef_look::text;

// The header's amber-to-coral band, its top corners rounded with the card.
class HeaderBand final : public QWidget {
public:
    // Keeps a pointer to the dialog's m_headerIcon, not a copy, so refresh can change the icon by
    // writing the int and asking for a repaint. The int must outlive the band's painting.
    HeaderBand(int* icon, QWidget* parent) : QWidget(parent), m_icon(icon) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, ef_look::amber);
        gradient.setColorAt(1, ef_look::coral);
        QPainterPath shape;
        const qreal r = SuggestionDialog::cornerRadius;
        // The shape reaches r pixels below the widget and the clip cuts that part off, so the
        // bottom corners come out square where the band meets the body. If r were 20 and the band
        // 80 high, the shape would be 100 high and its lower curves would begin at 80, out of
        // sight.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
        p.setClipRect(rect());
        p.fillPath(shape, gradient);
        // The tile covers x from 20 to 60 and is centred in height: in a band 76 high it starts at
        // (76 - 40) / 2 = 18. The titles in header() start at 76, which leaves a gap of 16 beside
        // it.
        const QRectF iconBox(20, (height() - 40) / 2.0, 40, 40);
        QPainterPath tile;
        tile.addRoundedRect(iconBox, 12, 12);
        p.fillPath(tile, QColor(255, 255, 255, 50));
        ef_look::paintIcon(p, Icon(*m_icon), iconBox, 22, Qt::white);
    }

private:
    int* m_icon;
};

// An amber-tinted box with an amber border.
class TintedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the 1-pixel outline wholly inside the widget instead of
        // losing its outer half at the edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(shape, withAlpha(ef_look::amber, 0.06));
        p.setPen(QPen(withAlpha(ef_look::amber, 0.25), 1));
        p.drawPath(shape);
    }
};

// A small drawn icon in one colour.
class IconMark final : public QWidget {
public:
    IconMark(Icon icon, int side, QColor color, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_color(color) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ef_look::paintIcon(p, m_icon, QRectF(rect()), width(), m_color);
    }

private:
    Icon m_icon;
    QColor m_color;
};

// Both chip groups take their look from here: the kind chips pass a fill of 0.12 and a height of
// 46, the metric chips 0.16 and 36. An unselected chip sets no fill and keeps the transparent
// default of Look. The context widget serves only to find the theme's colours.
EfButton::Look chipLook(bool selected, const QWidget* context, qreal selectedFill, int height) {
    const auto ds = DornellDesignSystemX::of(context);
    EfButton::Look look;
    look.height = height;
    look.radius = 12;
    look.textSize = 13;
    look.iconSize = 18;
    look.padX = 14;
    if (selected) {
        look.ink = ef_look::amber;
        look.fill = withAlpha(ef_look::amber, selectedFill);
        look.outline = ef_look::amber;
        look.outlineWidth = 1.5;
    } else {
        look.ink = ds.colors().onSurfaceVariant;
        look.outline = withAlpha(ds.colors().outline, 0.5);
        look.outlineWidth = 1;
    }
    return look;
}

QComboBox* newDropDown(const QString& hint, QWidget* parent) {
    auto* list = new DropDown(parent);
    list->setPlaceholderText(hint);
    return list;
}

// Turns an exception into a value: an empty optional means sent, and a string, even an empty one,
// means failed. The message, spec and area are taken by value because the coroutine can still be
// running after send() has returned and its locals are gone. The notifier stays a reference, so it
// has to live until the task ends.
QCoro::Task<std::optional<QString>> sendCatching(SuggestionsNotifier& suggestions, QString message,
                                                 SuggestionCategory category, Json spec, QString area) {
    std::optional<QString> failure;
    try {
        co_await suggestions.send(std::move(message), category, std::move(spec), std::move(area));
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = QString();
    }
    co_return failure;
}

}  // namespace

// Builds header, body and footer first, since refreshAreas and refresh at the end write to widgets
// in all three. The end of the session closes the dialog at either step.
SuggestionDialog::SuggestionDialog(QWidget* over, SuggestionDialogDeps deps)
    : ModalOverlay(over), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("suggestionDialog"));
    m_deps.session.onEnd(this, [this] { dismiss(); });
    auto* card = new RoundedCard(SuggestionDialog::cornerRadius, &ColorScheme::surface, this);
    card->setObjectName(QStringLiteral("suggestionDialogCard"));
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());

    m_scroll = new QScrollArea(card);
    m_scroll->setObjectName(QStringLiteral("suggestionDialogBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The rule picks the viewport and the stack by object name, so the card's surface shows
    // through them without the rule reaching the fields inside.
    m_scroll->setStyleSheet(QStringLiteral("QWidget#qt_scrollarea_viewport, #suggestionDialogSteps"
                                           " { background: transparent; }"));
    m_steps = new QStackedWidget;
    m_steps->setObjectName(QStringLiteral("suggestionDialogSteps"));
    m_steps->addWidget(formStep());
    m_preview = new QWidget;
    auto* previewColumn = new QVBoxLayout(m_preview);
    previewColumn->setContentsMargins(20, 18, 20, 18);
    // The stretch keeps the canvas at the top: showPreview inserts it at index 0, ahead of the
    // stretch.
    previewColumn->addStretch(1);
    m_steps->addWidget(m_preview);
    m_scroll->setWidget(m_steps);
    column->addWidget(m_scroll, 1);
    column->addWidget(footer());

    m_snack = new SnackBar(this);

    if (m_deps.areas) {
        m_areasWatch = std::make_unique<SuggestionAreasWatch>(*m_deps.areas);
        connect(m_deps.areas, &SuggestionAreasProvider::changed, this, &SuggestionDialog::refreshAreas);
    }
    refreshAreas();
    refresh();
}

SuggestionDialog::~SuggestionDialog() { closeOnDestruction(); }

// Only finishSend gives m_thanks a text, and only after a successful send, so a cancelled dialog
// reports no thanks.
void SuggestionDialog::announceClosed() {
    // The answers go with the dialog, and so does the watch of the areas.
    m_areasWatch.reset();
    Q_EMIT closed(m_thanks);
}

QWidget* SuggestionDialog::header() {
    auto* band = new HeaderBand(&m_headerIcon, this);
    band->setObjectName(QStringLiteral("suggestionDialogHeader"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(76, 18, 20, 18);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = text({}, 18, 700, Qt::white, band);
    m_title->setObjectName(QStringLiteral("suggestionDialogTitle"));
    m_title->setFont(Fonts::font(Fonts::fraunces, 20, 500));
    m_subtitle = text({}, 13, 400, QColor(255, 255, 255, 225), band);
    m_subtitle->setObjectName(QStringLiteral("suggestionDialogSubtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_headerBox = band;
    return band;
}

// The area box belongs to m_form but to no layout at first. Each kindForm call leaves an empty
// slot, and refresh moves the one box into the slot of the chosen kind, so a single area answer
// serves both forms.
QWidget* SuggestionDialog::formStep() {
    const auto ds = DornellDesignSystemX::of(this);
    m_form = new QWidget;
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    column->addWidget(text(QStringLiteral("Tipo de sugestão"), 13, 600, ds.colors().onSurface, m_form));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    m_melhoriaChip = new EfButton(QStringLiteral("Melhoria"), Icon::Sparkle, chipLook(true, this, 0.12, 46), m_form);
    m_melhoriaChip->setObjectName(QStringLiteral("categoryMelhoria"));
    m_botChip = new EfButton(QStringLiteral("Novo assistente"), Icon::Robot, chipLook(false, this, 0.12, 46), m_form);
    m_botChip->setObjectName(QStringLiteral("categoryBot"));
    for (EfButton* chip : {m_melhoriaChip, m_botChip}) {
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chips->addWidget(chip, 1);
    }
    connect(m_melhoriaChip, &QAbstractButton::clicked, this, [this] { setCategory(SuggestionCategory::melhoria); });
    connect(m_botChip, &QAbstractButton::clicked, this, [this] { setCategory(SuggestionCategory::bot); });
    column->addLayout(chips);
    m_areaBox = areaSelector();
    m_melhoria = melhoriaForm();
    m_bot = botForm();
    column->addWidget(m_melhoria);
    column->addWidget(m_bot);
    column->addWidget(baselineBox());
    column->addStretch(1);
    return m_form;
}

QWidget* SuggestionDialog::hint(const QString& value, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconMark(Icon::Info, 18, ef_look::amber, box), 0, Qt::AlignTop);
    row->addWidget(text(value, 13, 400, ds.colors().onSurfaceVariant, box), 1);
    return box;
}

QWidget* SuggestionDialog::fieldRow(const QString& label, QWidget* answer, QWidget* parent) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(text(label, 13, 600, ds.colors().onSurface, box));
    column->addWidget(answer);
    return box;
}

namespace {
// Returns the frame to put in the layout and hands back the editor inside it through the last
// argument. The caller needs both: the frame is what gets laid out, the editor is what holds the
// text and takes the object name.
QWidget* answerFor(const Question& q, QWidget* parent, QWidget** editor) {
    if (q.minLines == 0) {
        QLineEdit* line = newAnswerLine(QString::fromUtf8(q.hint), parent);
        *editor = line;
        return new EfFieldFrame(line, parent);
    }
    QPlainTextEdit* box = newAnswerBox(q.minLines, q.maxLines, QString::fromUtf8(q.hint), parent);
    *editor = box;
    return new EfFieldFrame(box, parent);
}
}  // namespace

QWidget* SuggestionDialog::melhoriaForm() {
    return kindForm(QStringLiteral("Descreva a melhoria de forma estruturada — assim o TI avalia e prioriza mais "
                                   "rápido. Campos com * são obrigatórios."),
                    kMelhoria, QStringLiteral("melhoria_"), m_melhoriaFields, &m_melhoriaAreaSlot);
}

QWidget* SuggestionDialog::botForm() {
    return kindForm(QStringLiteral("Quanto mais detalhes, mais rápido o TI consegue avaliar e construir o "
                                   "assistente. Campos com * são obrigatórios."),
                    kBot, QStringLiteral("bot_"), m_botFields, &m_botAreaSlot);
}

// The hint, then each answer under its label, with a slot for the area
// selector after the first.
QWidget* SuggestionDialog::kindForm(const QString& hintText, const QList<Question>& questions, const QString& prefix,
                                    QHash<QString, QWidget*>& fields, QVBoxLayout** areaSlot) {
    auto* form = new QWidget(m_form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(hint(hintText, form));
    bool first = true;
    for (const Question& q : questions) {
        QWidget* editor = nullptr;
        QWidget* answer = answerFor(q, form, &editor);
        editor->setObjectName(prefix + QLatin1String(q.key));
        fields.insert(QLatin1String(q.key), editor);
        column->addWidget(fieldRow(QString::fromUtf8(q.label), answer, form));
        // std::exchange gives true on the first pass only, so the slot is made once: after titulo
        // for an improvement, after nome for an assistant.
        if (std::exchange(first, false)) {
            *areaSlot = new QVBoxLayout;
            (*areaSlot)->setContentsMargins(0, 0, 0, 0);
            column->addLayout(*areaSlot);
        }
    }
    return form;
}

// Holds two editors for one answer, a free-text line and a drop-down; refreshAreas shows one or
// the other depending on whether area names are known.
QWidget* SuggestionDialog::areaSelector() {
    auto* box = new QWidget(m_form);
    box->setObjectName(QStringLiteral("areaSelector"));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_areaText = newAnswerLine(QStringLiteral("Ex: Financeiro, Jurídico, RH…"), box);
    m_areaText->setObjectName(QStringLiteral("areaText"));
    m_areaTextFrame = new EfFieldFrame(m_areaText, box);
    m_areaList = newDropDown(QStringLiteral("Selecione a área"), box);
    m_areaList->setObjectName(QStringLiteral("areaList"));
    // activated fires for a choice by the user, not for clear or setCurrentIndex, so refilling the
    // list in refreshAreas does not write m_selectedArea through this handler.
    connect(m_areaList, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) m_selectedArea = m_areaList->itemText(index);
    });
    inner->addWidget(m_areaTextFrame);
    inner->addWidget(m_areaList);
    auto* holder = new QWidget(box);
    holder->setLayout(inner);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fieldRow(QStringLiteral("Área / setor que vai usar *"), holder, box));
    return box;
}

// Nothing in this box is required: goPreview does not check it, and buildSpec writes the value
// even when it is empty.
QWidget* SuggestionDialog::baselineBox() {
    const auto ds = DornellDesignSystemX::of(this);
    auto* box = new TintedBox(m_form);
    box->setObjectName(QStringLiteral("baselineBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new IconMark(Icon::Ruler, 20, ef_look::amber, box));
    titleRow->addWidget(text(QStringLiteral("Como sua área mede esse trabalho hoje?"), 14, 600, ds.colors().onSurface, box), 1);
    column->addLayout(titleRow);
    column->addWidget(text(QStringLiteral("Isso permite calcular depois o quanto a solução reduziu de trabalho."), 12,
                           400, ds.colors().onSurfaceVariant, box));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const Metric& m : kMetrics) {
        const QString tipo = QLatin1String(m.tipo);
        auto* chip = new EfButton(QString::fromUtf8(m.label), m.icon, chipLook(false, this, 0.16, 36), box);
        chip->setObjectName(QStringLiteral("metric_") + tipo);
        connect(chip, &QAbstractButton::clicked, this, [this, tipo] { setBaselineTipo(tipo); });
        m_metricChips.append({tipo, chip});
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_baselineValue = newAnswerLine(QString(), box);
    m_baselineValue->setObjectName(QStringLiteral("baselineValue"));
    row->addWidget(new EfFieldFrame(m_baselineValue, box), 3);
    m_periodList = newDropDown(QString(), box);
    m_periodList->setObjectName(QStringLiteral("periodList"));
    m_periodList->addItems(kPeriods);
    // Selecting by code does not emit activated, so this line leaves m_baselinePeriodo alone.
    m_periodList->setCurrentIndex(0);
    connect(m_periodList, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) m_baselinePeriodo = m_periodList->itemText(index);
    });
    row->addWidget(m_periodList, 2);
    column->addLayout(row);
    return box;
}

// The same two buttons serve both steps, and each handler looks at m_step when clicked: one
// cancels or goes back, the other previews or sends. refresh keeps their texts and glyphs in line
// with this and also lays them out, which is why the row is left empty here.
QWidget* SuggestionDialog::footer() {
    const auto ds = DornellDesignSystemX::of(this);
    m_footerBox = new QWidget(this);
    m_footerBox->setObjectName(QStringLiteral("suggestionDialogFooter"));
    auto* row = new QHBoxLayout(m_footerBox);
    row->setContentsMargins(20, 12, 20, 16);
    row->setSpacing(10);
    EfButton::Look plain;
    plain.ink = ds.colors().onSurfaceVariant;
    plain.outline = withAlpha(ds.colors().outline, 0.45);
    EfButton::Look filled;
    filled.ink = Qt::white;
    filled.fill = ef_look::amber;
    m_secondary = new EfButton(QStringLiteral("Cancelar"), std::nullopt, plain, m_footerBox);
    m_secondary->setObjectName(QStringLiteral("secondaryButton"));
    m_primary = new EfButton(QStringLiteral("Visualizar EF"), Icon::Document, filled, m_footerBox);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    connect(m_secondary, &QAbstractButton::clicked, this, [this] {
        if (m_step == Step::form) dismiss();
        else backToForm();
    });
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_step == Step::form) goPreview();
        else send();
    });
    return m_footerBox;
}

// A picked area wins over typed text. refreshAreas drops the pick once its name leaves the list,
// so a stale name is not returned.
QString SuggestionDialog::areaValue() const {
    if (m_selectedArea) return *m_selectedArea;
    return m_areaText->text().trimmed();
}

// The two shared editors are found whatever the kind. Other keys go to the hash of the current
// kind, so titulo gives null while the assistant form is chosen.
QWidget* SuggestionDialog::field(const QString& key) const {
    if (key == QStringLiteral("area")) return m_areaText;
    if (key == QStringLiteral("baseline_valor")) return m_baselineValue;
    const auto& fields = m_category == SuggestionCategory::bot ? m_botFields : m_melhoriaFields;
    return fields.value(key);
}

EfButton* SuggestionDialog::categoryChip(SuggestionCategory category) const {
    return category == SuggestionCategory::bot ? m_botChip : m_melhoriaChip;
}

EfButton* SuggestionDialog::metricChip(const QString& tipo) const {
    for (const auto& [key, chip] : m_metricChips)
        if (key == tipo) return chip;
    return nullptr;
}

// Writes a key for each question of the current kind, answered or not, so the keys depend on the
// kind and not on what was filled in. Answers typed under the other kind stay in their editors and
// are left out.
Json SuggestionDialog::buildSpec() const {
    Json spec = Json::object();
    const QList<Question>& questions = m_category == SuggestionCategory::bot ? kBot : kMelhoria;
    const auto& fields = m_category == SuggestionCategory::bot ? m_botFields : m_melhoriaFields;
    bool first = true;
    for (const Question& q : questions) {
        spec[q.key] = json::fromQString(answerOf(fields.value(QLatin1String(q.key))));
        if (std::exchange(first, false)) spec["area"] = json::fromQString(areaValue());
    }
    spec["baseline_tipo"] = json::fromQString(m_baselineTipo);
    spec["baseline_valor"] = json::fromQString(m_baselineValue->text().trimmed());
    spec["baseline_periodo"] = json::fromQString(m_baselinePeriodo);
    return spec;
}

// Both forms exist at once and refresh only shows or hides them, so switching kinds and back loses
// no answers. A change during a send is refused, because finishSend picks its thanks by
// m_category.
void SuggestionDialog::setCategory(SuggestionCategory category) {
    if (m_sending || m_category == category) return;
    m_category = category;
    refresh();
}

void SuggestionDialog::setBaselineTipo(const QString& tipo) {
    if (m_sending) return;
    m_baselineTipo = tipo;
    refresh();
}

// The area is checked first, then the required answers in order, and the first gap stops with one
// notice. Example: an improvement with an area, a titulo and only spaces in situacao stops at
// situacao with kImprovementIncomplete, still on the form and with m_spec unchanged.
void SuggestionDialog::goPreview() {
    if (m_sending || m_step != Step::form) return;
    if (areaValue().isEmpty()) {
        snack::show(m_snack, kAreaMissing, snack::Kind::plain);
        return;
    }
    const bool bot = m_category == SuggestionCategory::bot;
    const QStringList required = bot ? QStringList{u"nome"_qs, u"problema"_qs, u"funcoes"_qs}
                                     : QStringList{u"titulo"_qs, u"situacao"_qs, u"proposta"_qs};
    for (const QString& key : required) {
        if (answerOf(field(key)).isEmpty()) {
            snack::show(m_snack, bot ? kBotIncomplete : kImprovementIncomplete, snack::Kind::plain);
            return;
        }
    }
    // The spec is rebuilt at each preview, so edits made after going back are taken up.
    // showPreview makes the canvas before refresh turns to its page.
    m_spec = buildSpec();
    m_step = Step::preview;
    showPreview();
    refresh();
}

void SuggestionDialog::backToForm() {
    if (m_sending || m_step != Step::preview) return;
    m_step = Step::form;
    refresh();
}

void SuggestionDialog::showPreview() {
    if (!m_spec) m_spec = buildSpec();
    delete m_canvas;
    m_canvas = new EfCanvas(ef_document::efSections(m_category, *m_spec), m_category == SuggestionCategory::bot,
                            areaValue(), m_deps.requester, m_preview);
    static_cast<QVBoxLayout*>(m_preview->layout())->insertWidget(0, m_canvas);
}

void SuggestionDialog::send() {
    // Without a notifier to call, or when the session no longer holds, the click does nothing. The
    // m_sending test keeps a second click from starting a second send.
    if (m_sending || m_step != Step::preview || !m_deps.suggestions || !m_deps.session.holds()) return;
    if (!m_spec) m_spec = buildSpec();
    const Json spec = *m_spec;
    m_sending = true;
    refresh();
    const QString message = ef_document::composeEf(m_category, spec);
    // With this as the context, the callback is not run if the dialog is destroyed before the task
    // ends.
    QCoro::connect(sendCatching(m_deps.suggestions(), message, m_category, spec, areaValue()), this,
                   [this](std::optional<QString> failure) { finishSend(std::move(failure)); });
}

void SuggestionDialog::finishSend(std::optional<QString> failure) {
    // Closed meanwhile: the EF went (or not) without a word.
    if (isClosed()) return;
    m_sending = false;
    if (!failure) {
        // Must be set before dismiss, because announceClosed sends its value out with the closed
        // signal.
        m_thanks = m_category == SuggestionCategory::bot ? kBotSent : kImprovementSent;
        dismiss();
        return;
    }
    // Enables the buttons again, so the user can retry from the preview with the same m_spec. A
    // failure text such as "HTTP 404" then selects kServerOutdated; other texts, the empty one
    // included, select kSendFailed.
    refresh();
    snack::show(m_snack, failure->contains(u"404"_qs) ? kServerOutdated : kSendFailed, snack::Kind::failure);
}

// Runs at construction and whenever the provider reports a change. With no provider or no names,
// the free-text line is shown in place of the list.
void SuggestionDialog::refreshAreas() {
    const QStringList areas = m_deps.areas ? m_deps.areas->areas() : QStringList();
    const bool list = !areas.isEmpty();
    QStringList shown;
    for (int i = 0; i < m_areaList->count(); ++i) shown << m_areaList->itemText(i);
    // An unchanged list is not refilled. Otherwise the pick is looked up by name in the new list:
    // with RH picked and the names now TI and RH, index 1 is selected; if RH is gone, indexOf
    // gives -1, the pick is dropped and the list shows no selection.
    if (shown != areas) {
        m_areaList->clear();
        m_areaList->addItems(areas);
        const int at = m_selectedArea ? int(areas.indexOf(*m_selectedArea)) : -1;
        if (at < 0) m_selectedArea.reset();
        m_areaList->setCurrentIndex(at);
    }
    // Read before the line is hidden, since hiding a widget takes the focus from it. The focus
    // then passes to the list that replaces it.
    const bool hadFocus = m_areaText->hasFocus();
    m_areaTextFrame->setVisible(!list);
    m_areaList->setVisible(list);
    if (hadFocus && list) m_areaList->setFocus(Qt::OtherFocusReason);
}

// Works from the current fields, not from what changed, so a caller sets its field first and then
// calls this. The header, both forms and the footer must already exist.
void SuggestionDialog::refresh() {
    const bool bot = m_category == SuggestionCategory::bot;
    const bool form = m_step == Step::form;
    m_headerIcon = int(form ? Icon::Lightbulb : Icon::Checklist);
    m_title->setText(!form ? QStringLiteral("Revise a EF antes de enviar")
                     : bot ? QStringLiteral("Sugerir um novo assistente")
                           : QStringLiteral("Sugerir uma melhoria"));
    m_subtitle->setText(form ? QStringLiteral("Responda para gerar a Especificação Funcional")
                             : QStringLiteral("Confira os campos. Volte para ajustar ou envie ao TI."));
    // The band reads m_headerIcon only while painting, so a new value needs a repaint to show.
    m_headerBox->update();

    m_melhoriaChip->setLook(chipLook(!bot, this, 0.12, 46));
    m_botChip->setLook(chipLook(bot, this, 0.12, 46));
    QVBoxLayout* slot = bot ? m_botAreaSlot : m_melhoriaAreaSlot;
    // The box moves only when it is not yet in the current form. At first its parent is m_form, so
    // the first call places it; later calls for the same kind leave it alone. The focus is read
    // before the move because changing parents can lose it.
    if (m_areaBox->parentWidget() != (bot ? m_bot : m_melhoria) || slot->count() == 0) {
        const bool hadFocus = m_areaBox->isAncestorOf(QApplication::focusWidget());
        slot->addWidget(m_areaBox);
        m_areaBox->show();
        if (hadFocus) m_areaBox->setFocus();
    }
    m_melhoria->setVisible(!bot);
    m_bot->setVisible(bot);

    for (const auto& [tipo, chip] : m_metricChips) chip->setLook(chipLook(tipo == m_baselineTipo, this, 0.16, 36));
    // Each metric asks its own question, so the hint follows the chosen one. With no match the
    // earlier hint stays.
    for (const Metric& m : kMetrics)
        if (QLatin1String(m.tipo) == m_baselineTipo) m_baselineValue->setPlaceholderText(QString::fromUtf8(m.hint));
    m_periodList->setVisible(m_baselineTipo != QStringLiteral("custo"));

    m_steps->setCurrentWidget(form ? m_form : m_preview);
    // The canvas is made anew for each preview, so it is dropped on the form step, after the stack
    // has turned away from its page. The null also lets showPreview delete m_canvas without a
    // test.
    if (form && m_canvas) {
        delete m_canvas;
        m_canvas = nullptr;
    }
    // Deleting what takeAt returns frees only the layout items; the buttons remain children of
    // m_footerBox and are added again below. Without this, each refresh would pile up more
    // stretches.
    auto* row = static_cast<QHBoxLayout*>(m_footerBox->layout());
    while (row->count() > 0) delete row->takeAt(0);
    m_secondary->setText(form ? QStringLiteral("Cancelar") : QStringLiteral("Voltar e editar"));
    m_secondary->setAccessibleName(m_secondary->text());
    m_secondary->setGlyph(form ? std::nullopt : std::optional<Icon>(Icon::ArrowBack));
    m_primary->setText(form ? QStringLiteral("Visualizar EF") : QStringLiteral("Enviar EF"));
    m_primary->setGlyph(form ? Icon::Document : Icon::Send);
    m_primary->setAccessibleName(m_primary->text());
    // On the form the stretch comes first and pushes both buttons right; on the preview it sits
    // between them and sends them to opposite ends.
    if (form) {
        row->addStretch(1);
        row->addWidget(m_secondary);
        row->addWidget(m_primary);
    } else {
        row->addWidget(m_secondary);
        row->addStretch(1);
        row->addWidget(m_primary);
    }
    m_primary->setBusy(m_sending);
    m_primary->setEnabled(!m_sending);
    m_secondary->setEnabled(!m_sending);
    m_primary->updateGeometry();
    m_secondary->updateGeometry();
    // Applies the new arrangement at once instead of waiting for the next layout event.
    row->invalidate();
    row->activate();
}

// In a small window the card shrinks and keeps windowMargin on each side; in a large one it stops
// at maxWidth and maxHeight and is centred.
void SuggestionDialog::placeCard(const QRect& area) {
    const int width = std::min(maxWidth, area.width() - 2 * windowMargin);
    const int height = std::min(maxHeight, area.height() - 2 * windowMargin);
    card()->setGeometry(QRect(area.center().x() - width / 2, area.center().y() - height / 2, width, height));
}

// Follows the order on screen, with the area right after the first question as in kindForm. Both
// area editors are listed, although refreshAreas shows one at a time. A new control in the form
// has to be added here too.
QList<QWidget*> SuggestionDialog::focusStops() const {
    QList<QWidget*> stops;
    if (m_step == Step::form) {
        stops << m_melhoriaChip << m_botChip;
        const QList<Question>& questions = m_category == SuggestionCategory::bot ? kBot : kMelhoria;
        const auto& fields = m_category == SuggestionCategory::bot ? m_botFields : m_melhoriaFields;
        bool first = true;
        for (const Question& q : questions) {
            stops << fields.value(QLatin1String(q.key));
            if (std::exchange(first, false)) stops << m_areaText << m_areaList;
        }
        for (const auto& chip : m_metricChips) stops << chip.second;
        stops << m_baselineValue << m_periodList << m_secondary << m_primary;
    } else {
        stops << m_secondary << m_primary;
    }
    return stops;
}

QCoro::Task<void> showSuggestionDialog(QWidget* over, SuggestionDialogDeps deps) {
    if (!over) co_return;
    // Taken out before deps is moved into the dialog. Both pointers are guarded because either
    // widget may be destroyed while the coroutine waits.
    QPointer<SnackBar> resultSnack = deps.resultSnack;
    QPointer<QWidget> guardedOver(over);
    auto* dialog = new SuggestionDialog(over, std::move(deps));
    dialog->open();
    const std::optional<QString> thanks = co_await awaitDialog(dialog, &SuggestionDialog::closed, over);
    // No thanks means the dialog closed without a successful send, so nothing is shown.
    if (!thanks || thanks->isEmpty() || !guardedOver) co_return;
    SnackBar* snack = resultSnack;
    // The dialog's own m_snack goes away with it, so the thanks need a bar elsewhere: the caller's
    // if it still exists, otherwise a new one on the window.
    if (!snack) snack = new SnackBar(guardedOver->window());
    snack::show(snack, *thanks, snack::Kind::success);
}

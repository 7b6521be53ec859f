/*
 * Draws the side panel that lists the sources of an answer, and keeps it current without
 * rebuilding it. New data enters through the panel's setSources, which writes the count line and
 * hands each source to the entry at the same position; the entry's apply then fills its labels and
 * score chip and hides the parts that have no value. Colours take a separate path, from setCores
 * through applyColours down to the entries, so a theme change touches no text. Panel and entries
 * paint their own backgrounds beneath their child widgets. Both paths compare with the stored
 * values first, and a repeated call with equal values changes nothing on screen.
 */
#include "features/quendra/views/sources_panel.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/tabular_text.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/views/view_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Sizes are rounded to whole numbers before the font is made, so 10.5 gives 11 and 12.5 gives 13.
// Letter spacing is in pixels, not a percentage, and zero leaves the font's own spacing alone.
QFont fontOf(const QString& family, double size, int weight, double letterSpacing = 0) {
    QFont f = Fonts::font(family, qRound(size), weight);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Read-only: selected by mouse and copied with the keys, never a caret (a
// label selectable by keyboard blinks one wherever it has the focus).
PlainLabel* selectableLabel(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Set after the interaction flags, because QLabel picks a focus policy of its own whenever
    // those change. Without focus the label would not receive the copy keys.
    label->setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(label, 4);
    return label;
}

// A missing value and one made only of white space both count as absent. The text itself is not
// trimmed, so callers that go on to use it get its outer spaces too.
bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

}  // namespace

// Each list element is one excerpt, and the set reduces their file names to the distinct ones.
// Only exactly one takes the singular: one source gives "1 TRECHO · 1 DOCUMENTO", an empty list "0
// TRECHOS · 0 DOCUMENTOS".
QString sourcesCount(const QList<FonteQuendra>& fontes) {
    QSet<QString> arquivos;
    for (const FonteQuendra& f : fontes) arquivos.insert(f.arquivo);
    const qsizetype n = fontes.size();
    const qsizetype m = arquivos.size();
    return QStringLiteral("%1 %2 · %3 %4")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("TRECHO") : QStringLiteral("TRECHOS"))
        .arg(m)
        .arg(m == 1 ? QStringLiteral("DOCUMENTO") : QStringLiteral("DOCUMENTOS"));
}

QString locationText(const FonteQuendra& fonte) {
    QStringList parts;
    if (const std::optional<QString> location = fonte.localizacao(); present(location)) parts << *location;
    // Ten characters are the length of a YYYY-MM-DD date, so a time that follows such a date is
    // cut off. A shorter text is kept whole.
    if (present(fonte.modificadoEm)) parts << fonte.modificadoEm->left(10);
    return parts.join(QStringLiteral(" · "));
}

// ---- the score chip ----

QuendraScoreChip::QuendraScoreChip(QWidget* parent) : QWidget(parent) {
    setFont(fontOf({}, 11, 600));
    // With a fixed policy the layout gives the chip exactly its sizeHint, which is why setText has
    // to announce a new geometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuendraScoreChip::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    // The width depends on the text, so the layout must ask for sizeHint again; a repaint alone
    // would draw the new score in the old width.
    updateGeometry();
    update();
}

void QuendraScoreChip::setColor(const QColor& color) {
    m_color = color;
    update();
}

// Measures with the same TabularText helper that paintEvent draws with, so the figures fit. The
// padding is 6 at each side and 2 above and below: a text 23.4 wide rounds up to 24 and gives a
// chip 36 wide.
QSize QuendraScoreChip::sizeHint() const {
    const QFontMetricsF fm(font());
    return {int(std::ceil(TabularText::width(fm, m_text))) + 12, int(std::ceil(fm.height())) + 4};
}

void QuendraScoreChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(m_color, 0.10));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(m_color);
    p.setFont(font());
    TabularText::draw(p, QRectF(rect()), Qt::AlignCenter, m_text);
}

// ---- one source ----

QuendraFontesPanel::Fonte::Fonte(FonteQuendra fonte, QColor acento, QColor corDoTexto, QWidget* parent)
    : QWidget(parent), m_fonte(std::move(fonte)), m_acento(acento), m_corDoTexto(corDoTexto) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_arquivo = selectableLabel(this);
    m_arquivo->setFont(fontOf({}, 13, 600));
    m_score = new QuendraScoreChip(this);
    // The file name takes all the width left over and wraps within it, while the chip keeps its
    // own size and stays level with the first line.
    top->addWidget(m_arquivo, 1);
    top->addWidget(m_score, 0, Qt::AlignTop);
    column->addLayout(top);

    m_localizacao = new PlainLabel(this);
    m_localizacao->setWordWrap(true);
    m_localizacao->setFont(fontOf({}, 10.5, 400, 0.6));
    column->addWidget(m_localizacao);

    m_excerptBox = new QWidget(this);
    auto* boxLayout = new QVBoxLayout(m_excerptBox);
    // The wider left margin leaves room for the 2 pixel bar that the entry's paintEvent draws
    // along this edge.
    boxLayout->setContentsMargins(12, 8, 10, 8);
    m_trecho = selectableLabel(m_excerptBox);
    m_trecho->setFont(fontOf({}, 12.5, 400));
    boxLayout->addWidget(m_trecho);
    column->addWidget(m_excerptBox);

    // Both calls write to the labels, so they come after the last widget has been made.
    apply();
    applyColours();
}

// An equal source returns before any label is touched. Otherwise the whole value is stored and
// apply works out which labels differ.
void QuendraFontesPanel::Fonte::setSource(const FonteQuendra& fonte) {
    if (fonte == m_fonte) return;
    m_fonte = fonte;
    apply();
}

void QuendraFontesPanel::Fonte::setCores(const QColor& acento, const QColor& corDoTexto) {
    if (acento == m_acento && corDoTexto == m_corDoTexto) return;
    m_acento = acento;
    m_corDoTexto = corDoTexto;
    applyColours();
}

void QuendraFontesPanel::Fonte::apply() {
    // Only texts that changed are set again: setting a label's text drops its selection.
    if (m_arquivo->text() != m_fonte.arquivo) m_arquivo->setText(m_fonte.arquivo);
    // Two decimals, so 0.873 shows as 0.87. A source without a score empties the chip and hides
    // it; a score of zero is still a score and shows as 0.00.
    const QString score = m_fonte.score ? QString::number(*m_fonte.score, 'f', 2) : QString();
    if (m_score->text() != score) m_score->setText(score);
    m_score->setVisible(m_fonte.score.has_value());
    const QString location = locationText(m_fonte);
    if (m_localizacao->text() != location) m_localizacao->setText(location);
    m_localizacao->setVisible(!location.isEmpty());
    // An excerpt of nothing but white space becomes the empty string here, so the test below hides
    // its box instead of showing a blank one.
    const QString trecho = present(m_fonte.trecho) ? *m_fonte.trecho : QString();
    if (m_trecho->text() != trecho) m_trecho->setText(trecho);
    m_excerptBox->setVisible(!trecho.isEmpty());
}

// The labels take their colours through their palettes, but the excerpt's background and bar are
// painted by this widget from m_acento, hence the update at the end.
void QuendraFontesPanel::Fonte::applyColours() {
    setTextColor(m_arquivo, m_corDoTexto);
    setTextColor(m_localizacao, withAlpha(m_corDoTexto, 0.42));
    setTextColor(m_trecho, withAlpha(m_corDoTexto, 0.78));
    m_score->setColor(m_acento);
    update();
}

// Paints the excerpt's tint and accent bar on the entry itself, beneath the box and its label. The
// box is a direct child, so its geometry is already in this widget's coordinates. Without an
// excerpt the box is hidden and nothing is drawn.
void QuendraFontesPanel::Fonte::paintEvent(QPaintEvent*) {
    if (!m_excerptBox->isVisible()) return;
    QPainter p(this);
    const QRectF box = m_excerptBox->geometry();
    p.fillRect(box, withAlpha(m_acento, 0.05));
    p.fillRect(QRectF(box.left(), box.top(), 2, box.height()), withAlpha(m_acento, 0.35));
}

// ---- the panel ----

QuendraFontesPanel::QuendraFontesPanel(QList<FonteQuendra> fontes, QColor acento, QColor corDoTitulo,
                                       bool escuro, std::function<void()> aoFechar, QWidget* parent)
    : QWidget(parent), m_acento(acento), m_corDoTitulo(corDoTitulo), m_escuro(escuro),
      m_aoFechar(std::move(aoFechar)) {
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 0, 0, 0);  // the left border
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 18, 12, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new PlainLabel(QStringLiteral("Fontes"), header);
    m_title->setFont(fontOf(Fonts::fraunces, 18, 500));
    m_count = new PlainLabel(header);
    m_count->setFont(fontOf({}, 10.5, 600, 0.8));
    titles->addWidget(m_title);
    titles->addWidget(m_count);
    headerRow->addLayout(titles, 1);
    m_close = new QuendraCloseButton(header);
    m_close->setToolTip(PlainText::toolTip(QStringLiteral("Fechar")));
    m_close->setAccessibleName(QStringLiteral("Fechar"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // The callback is looked up at the moment of the click, so one given later through
        // setOnClose takes effect without a new connection. An empty one makes the click do
        // nothing.
        if (m_aoFechar) m_aoFechar();
    });
    headerRow->addWidget(m_close, 0, Qt::AlignTop);
    column->addWidget(header);

    m_divider = new QuendraDivider(this);
    column->addWidget(m_divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sourcesList"));
    // The panel paints its own background under the list.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; border: none; } #sourcesList { background: transparent; }"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(20, 16, 16, 20);
    m_list->setSpacing(16);
    // This stretch stays the last item of the list and pushes the entries to the top when they are
    // fewer than the panel is tall. setSources relies on it when it inserts.
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Runs while there are no entries yet, so it colours just the fixed parts. setSources then
    // creates the entries with the current colours, and m_fontes is still empty at that point,
    // which makes it treat the call as the first.
    applyColours();
    setSources(fontes);
}

QWidget* QuendraFontesPanel::closeButton() const { return m_close; }

QColor QuendraFontesPanel::corDoTexto() const {
    return m_escuro ? QColor(0xED, 0xF2, 0xF7) : QColor(0x10, 0x2A, 0x43);
}

// Entries are matched by position, not by identity. Going from five sources to three refills
// entries 0 to 2 and deletes the last two at once, so pointers obtained earlier from entries() may
// dangle after this call.
void QuendraFontesPanel::setSources(const QList<FonteQuendra>& fontes) {
    // Without this test an empty first list would equal the empty m_fontes and return early,
    // leaving the count line blank instead of showing zeros.
    const bool first = m_fontes.isEmpty() && m_entries.isEmpty();
    if (!first && fontes == m_fontes) return;
    m_fontes = fontes;
    const QString count = sourcesCount(fontes);
    if (m_count->text() != count) m_count->setText(count);
    // Reuse entries by position; only the surplus is made or dropped.
    for (qsizetype i = 0; i < fontes.size(); ++i) {
        if (i < m_entries.size()) {
            m_entries[i]->setSource(fontes[i]);
        } else {
            auto* entry = new Fonte(fontes[i], m_acento, corDoTexto(), m_scroll->widget());
            // The last layout item is the stretch, so count() - 1 is the place just before it:
            // with two entries there are three items and the new one goes in at index 2.
            m_list->insertWidget(m_list->count() - 1, entry);
            m_entries.append(entry);
        }
    }
    while (m_entries.size() > fontes.size()) delete m_entries.takeLast();
}

// The text colour is not passed in but follows from escuro, so a change of theme alone is enough
// to recolour the entries.
void QuendraFontesPanel::setCores(const QColor& acento, const QColor& corDoTitulo, bool escuro) {
    if (acento == m_acento && corDoTitulo == m_corDoTitulo && escuro == m_escuro) return;
    m_acento = acento;
    m_corDoTitulo = corDoTitulo;
    m_escuro = escuro;
    applyColours();
}

void QuendraFontesPanel::applyColours() {
    const QColor text = corDoTexto();
    setTextColor(m_title, m_corDoTitulo);
    setTextColor(m_count, withAlpha(text, 0.45));
    m_close->setColor(text);
    m_divider->setColor(withAlpha(m_acento, 0.18));
    // Each entry compares the colours itself and skips the work when neither its accent nor its
    // text colour has changed.
    for (Fonte* entry : std::as_const(m_entries)) entry->setCores(m_acento, text);
    update();
}

void QuendraFontesPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_escuro ? QColor(0x13, 0x27, 0x3A) : QColor(Qt::white));
    // The one pixel border lies in the column that the layout's left margin keeps free of child
    // widgets.
    p.fillRect(QRect(0, 0, 1, height()), withAlpha(m_acento, 0.18));
}

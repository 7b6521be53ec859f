/*
 * Shows how far a running question has come and keeps that in step with the elapsed seconds.
 * present() compares the new values and colours with the stored ones and, on a difference, apply()
 * turns them into one Look per row, which setLook() compares again with what the row already
 * shows. The rows paint their text themselves instead of holding labels, so heightForWidth() and
 * the row's paintEvent() have to agree on fonts, gaps and chipBoxes(). The card paints its own
 * background and the clock icon under its child widgets.
 */
#include "features/quendra/views/processing_card.h"

#include "core/text_cut.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/data/stages.h"
#include "features/quendra/views/view_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIndent = 32 + 12;  // the answers' avatar and its gap
constexpr int kMarkColumn = 20;
constexpr int kChipLimit = 4;
constexpr int kChipLength = 48;

// The size is rounded to a whole number, so the 11.5 asked for by detailFont() becomes 12.
QFont fontOf(double size, int weight, double letterSpacing = 0) {
    QFont f = Fonts::font({}, qRound(size), weight);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The running stage gets the heavier weight, which also makes its label wider; paintEvent()
// measures with this same font so that the estimate starts after it.
QFont labelFont(int state) { return fontOf(13, state == int(EstadoDaEtapa::rodando) ? 600 : 500); }
QFont estimateFont() { return fontOf(11, 400); }
QFont detailFont() { return fontOf(11.5, 400); }
QFont chipFont() { return fontOf(11, 500); }

// Places the chips in lines of `width`; returns each chip's box.
QList<QRectF> chipBoxes(const QStringList& chips, qreal left, qreal top, qreal width) {
    const QFontMetricsF fm(chipFont());
    QList<QRectF> boxes;
    qreal x = left;
    qreal y = top;
    const qreal h = fm.height() + 6;
    for (const QString& chip : chips) {
        // The 16 is 8 of padding on each side of the text. A chip wider than the line is capped
        // here, and paintEvent() elides its text to fit.
        const qreal w = std::min(width, fm.horizontalAdvance(chip) + 16);
        // The first test keeps a chip as wide as the line from leaving an empty line above it.
        // With a width of 340 and chips of 200, 100 and 90, the second starts at 206 and ends at
        // 306; the third would run from 312 to 402, so it opens a new line.
        if (x > left && x + w > left + width) {
            x = left;
            y += h + 6;
        }
        boxes.append(QRectF(x, y, w, h));
        x += w + 6;
    }
    return boxes;
}

}  // namespace

// mid() stops at the end of a shorter list, so fewer than four sub-queries, or none, need no
// check. The length test counts UTF-16 units, and a text of exactly 48 stays whole.
QStringList subqueryChips(const QStringList& subconsultas) {
    QStringList chips;
    for (const QString& s : subconsultas.mid(0, kChipLimit))
        chips << (s.size() > kChipLength ? s.left(wholeCharacterPrefixLength(s, kChipLength)) + QStringLiteral("…") : s);
    return chips;
}

// ---- a stage row ----

QuendraStageRow::QuendraStageRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void QuendraStageRow::setLook(const Look& look, const CoresDoQuendra& cores) {
    // The count lets the first call through even when the look equals a default one, so a new row
    // is laid out and painted at least once.
    if (look == m_look && cores == m_cores && m_changes > 0) return;
    // Has to be worked out before m_look is overwritten. Mark, label and estimate share the fixed
    // first line of 20 pixels; the detail and the chips are what can change the height.
    const bool resized = m_changes == 0 || look.detail != m_look.detail || look.chips != m_look.chips;
    m_look = look;
    m_cores = cores;
    ++m_changes;
    if (resized) updateGeometry();
    update();
}

// Adds up the same blocks that paintEvent() draws: 20 for the first line, then 2 and the wrapped
// detail, then 6 and the chip lines. A row with neither detail nor chips is 20 high. The last
// chip's bottom is the lowest, since chipBoxes() only moves downwards.
int QuendraStageRow::heightForWidth(int width) const {
    const qreal textWidth = std::max(40, width - kMarkColumn);
    qreal h = 20;
    if (!m_look.detail.isEmpty()) {
        const QFontMetricsF fm(detailFont());
        h += 2 + fm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, m_look.detail).height();
    }
    if (!m_look.chips.isEmpty()) {
        const QList<QRectF> boxes = chipBoxes(m_look.chips, 0, 0, textWidth);
        h += 6 + boxes.last().bottom();
    }
    // Rounded up, as a height cut to a whole pixel could clip the last line.
    return int(std::ceil(h));
}

QSize QuendraStageRow::sizeHint() const { return {360, heightForWidth(360)}; }

void QuendraStageRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto state = EstadoDaEtapa(m_look.state);
    const bool waiting = state == EstadoDaEtapa::esperando;
    const QColor markColor = state == EstadoDaEtapa::concluida ? m_cores.acento
                             : state == EstadoDaEtapa::rodando  ? m_cores.titulo
                                                                : withAlpha(m_cores.texto, 0.30);
    p.setFont(fontOf(14, 700));
    p.setPen(markColor);
    p.drawText(QRectF(0, 0, kMarkColumn, 20), Qt::AlignLeft | Qt::AlignVCenter, m_look.mark);

    const QFont label = labelFont(m_look.state);
    p.setFont(label);
    p.setPen(waiting ? withAlpha(m_cores.texto, 0.40) : m_cores.texto);
    const qreal labelWidth = QFontMetricsF(label).horizontalAdvance(m_look.label);
    p.drawText(QRectF(kMarkColumn, 0, labelWidth + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, m_look.label);
    p.setFont(estimateFont());
    p.setPen(withAlpha(m_cores.texto, 0.35));
    // Starts 8 after the label: one 100 wide puts the estimate at 20 + 100 + 8 = 128.
    p.drawText(QRectF(kMarkColumn + labelWidth + 8, 0, width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               m_look.estimate);

    // The same floor of 40 as in heightForWidth(); another width here would wrap the text
    // differently from the height reserved for it.
    const qreal textWidth = std::max(40, width() - kMarkColumn);
    qreal y = 20;
    if (!m_look.detail.isEmpty()) {
        p.setFont(detailFont());
        p.setPen(withAlpha(m_cores.texto, 0.55));
        const QRectF box(kMarkColumn, y + 2, textWidth, 1e6);
        QRectF used;
        // The box is tall enough not to limit the wrapping, and `used` receives the area the text
        // really took, from which the chips are placed.
        p.drawText(box, Qt::TextWordWrap, m_look.detail, &used);
        y = used.bottom();
    }
    if (!m_look.chips.isEmpty()) {
        p.setFont(chipFont());
        const QList<QRectF> boxes = chipBoxes(m_look.chips, kMarkColumn, y + 6, textWidth);
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(m_cores.acento, 0.09));
            p.drawRoundedRect(boxes[i], 6, 6);
            p.setPen(m_cores.titulo);
            const QString shown =
                QFontMetricsF(chipFont()).elidedText(m_look.chips[i], Qt::ElideRight, boxes[i].width() - 16);
            p.drawText(boxes[i], Qt::AlignCenter, shown);
        }
    }
}

// ---- the card ----

QuendraPipeline::QuendraPipeline(Values valores, CoresDoQuendra cores, std::function<void()> aoDesistir,
                                 QWidget* parent)
    : QWidget(parent), m_valores(std::move(valores)), m_cores(std::move(cores)) {
    auto* column = new QVBoxLayout(this);
    // The left margin is 44 + 18 = 62 because paintEvent() starts the card at 44, which leaves 18
    // inside the card on both sides.
    column->setContentsMargins(kIndent + 18, 16, 18, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_kicker = new ElidedText(this);
    m_kicker->setFont(fontOf(10, 700, 1.1));
    m_kicker->setText(QStringLiteral("PROCESSANDO"));
    m_clock = new ElidedText(this);
    m_clock->setFont(fontOf(13, 600));
    header->addWidget(m_kicker, 1);
    header->addWidget(m_clock);
    column->addLayout(header);

    for (size_t i = 0; i < kEtapasDoQuendra.size(); ++i) {
        auto* row = new QuendraStageRow(this);
        column->addWidget(row);
        // Kept in stage order, as apply() uses one index for the stage and its row.
        m_rows.append(row);
    }

    m_note = new QWidget(this);
    auto* note = new QHBoxLayout(m_note);
    note->setContentsMargins(0, 4, 0, 0);
    note->setSpacing(8);
    auto* clockIcon = new QWidget(m_note);
    clockIcon->setFixedSize(14, 14);
    // An empty placeholder that reserves the icon's place; paintEvent() finds it by this name and
    // draws there, so both spellings must match.
    clockIcon->setObjectName(QStringLiteral("clockIcon"));
    auto* text = new PlainLabel(
        QStringLiteral("Consultas à base completa levam alguns minutos. Você pode abrir outra conversa — a "
                       "resposta aparece aqui quando terminar."),
        m_note);
    text->setObjectName(QStringLiteral("note"));
    text->setWordWrap(true);
    text->setFont(fontOf(11.5, 400));
    m_giveUp = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Desistir"), m_cores.acento,
                                     std::move(aoDesistir), m_note, 12);
    note->addWidget(clockIcon, 0, Qt::AlignTop);
    note->addWidget(text, 1);
    note->addWidget(m_giveUp, 0, Qt::AlignVCenter);
    column->addWidget(m_note);

    // Comes last because it writes to the labels, the rows and the button made above.
    apply();
}

void QuendraPipeline::present(const Values& valores, const CoresDoQuendra& cores,
                              std::function<void()> aoDesistir) {
    // Replaced before the early return: two std::function objects cannot be compared, and an
    // unchanged card must still call the newest handler.
    m_giveUp->setOnPress(std::move(aoDesistir));
    if (valores == m_valores && cores == m_cores) return;
    m_valores = valores;
    m_cores = cores;
    apply();
}

QString QuendraPipeline::shownClock() const { return m_clock->text(); }

void QuendraPipeline::apply() {
    m_kicker->setColor(m_cores.acento);
    m_clock->setColor(m_cores.titulo);
    m_clock->setText(relogio(m_valores.segundos));
    m_giveUp->setColor(m_cores.acento);
    if (auto* note = findChild<PlainLabel*>(QStringLiteral("note"))) {
        // A style sheet colour, as the application's sheet would otherwise win over a palette.
        const QColor c = withAlpha(m_cores.texto, 0.55);
        note->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                                .arg(c.red())
                                .arg(c.green())
                                .arg(c.blue())
                                .arg(c.alphaF()));
    }
    const int n = int(m_valores.subconsultas.size());
    for (int i = 0; i < int(kEtapasDoQuendra.size()); ++i) {
        const EtapaDoPipeline& etapa = kEtapasDoQuendra[size_t(i)];
        const EstadoDaEtapa state = estadoDaEtapa(i, m_valores.decomposta, m_valores.segundos);
        const bool waiting = state == EstadoDaEtapa::esperando;
        QuendraStageRow::Look look;
        look.state = int(state);
        look.mark = state == EstadoDaEtapa::concluida ? QStringLiteral("✓")
                    : state == EstadoDaEtapa::rodando  ? QStringLiteral("›")
                                                       : QStringLiteral("·");
        look.label = etapa.rotulo.toString();
        look.estimate = waiting ? QStringLiteral("—") : QStringLiteral("~%1s").arg(etapa.estimativaSegundos);
        if (!waiting) look.detail = detalheDaEtapa(i, m_valores.decomposta, n, m_valores.segundos);
        // Chips belong to the first row and wait until the question has been split up; the other
        // rows keep an empty list.
        if (i == 0 && m_valores.decomposta) look.chips = subqueryChips(m_valores.subconsultas);
        m_rows[i]->setLook(look, m_cores);
    }
    // The rows and labels look after themselves, but the border, surface and clock icon are drawn
    // by the card and need their own repaint.
    update();
}

void QuendraPipeline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the one-pixel border on whole pixels, so it stays sharp and
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(kIndent + 0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(m_cores.acento, 0.22), 1));
    p.setBrush(m_cores.superficie);
    p.drawRoundedRect(card, 14, 14);
    if (auto* icon = findChild<QWidget*>(QStringLiteral("clockIcon"))) {
        // The placeholder sits inside the note, so its origin is translated to the card's
        // coordinates before painting.
        const QRect box(icon->mapTo(this, QPoint(0, 0)), icon->size());
        paintQuendraIcon(p, QuendraIcon::clock, QRectF(box), withAlpha(m_cores.texto, 0.55));
    }
}

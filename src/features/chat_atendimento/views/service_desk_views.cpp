/*
 * Draws a service-desk ticket as a painted list row or as a card of child widgets, the running
 * stopwatch as a bar, and a waiting picture as a thumbnail. The row, the badge and the bar work
 * out their own height from wrapped text, so their measuring and painting must keep the same fonts
 * and margins. The row and the bar read a clock they hold by reference and can change look as time
 * passes; the card is filled once, for the moment handed to its constructor. Button clicks are
 * passed on through the widgets' own members, and nothing here alters a ticket or the stopwatch.
 */
#include "features/chat_atendimento/views/service_desk_views.h"

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/icon_mark.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/text_block.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "features/chat_atendimento/data/data_chamado.h"
#include "features/chat_atendimento/data/descricao_chamado.h"
#include "features/chat_atendimento/data/prazo_chamado.h"
#include "platform/clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kSep = QStringLiteral("  ·  ");

using service_desk_views::themeFont;
using service_desk_views::tint;

// The deadline's class and texts of a ticket, now.
ClassifiedDeadline deadlineOf(const Chamado& c, const QDateTime& now) {
    // The class depends on `now`: the row asks again at every measure and paint, while the card
    // asks once and keeps the answer.
    return classificarPrazo(ticketField(c, "termino_previsto"), ticketField(c, "hora_termino_previsto"), now);
}

// Keeps the ticket's order. Callers read an empty list as nothing missing and then leave the badge
// out.
QStringList pendencias(const Chamado& c) {
    QStringList out;
    for (const Json& item : lenient::array(c, "pendencias_para_encerrar")) out << lenient::textFormOf(item);
    return out;
}

// Serves as the painted title and as the row's accessible name, so both say the same, for example
// "#212145  Printer stopped".
QString firstLine(const Chamado& c) {
    return QStringLiteral("#") + ticketField(c, "codigo") + QStringLiteral("  ") + ticketField(c, "titulo");
}

ChatButton* compactButton(const QString& text, std::optional<ChatIcons::Glyph> icon, const QColor& ink,
                          QWidget* parent) {
    ChatButton::Look look;
    look.icon = icon;
    look.ink = ink;
    look.height = 28;
    look.iconSize = 14;
    look.padX = 8;
    look.radius = 8;
    look.textSize = 11;
    look.textWeight = 600;
    return new ChatButton(text, look, parent);
}

// The first three lines `text` wraps into at `width`, the third cut with an
// ellipsis when more follows.
QString threeLines(const QString& given, const QFont& font, int width) {
    // Works on a copy, because QTextLayout breaks a line at LineSeparator and not at a plain
    // newline. The swap is one character for one, so the layout's positions still index `text`.
    QString text = given;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the width is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Getting here with three lines kept means a fourth exists. The added " …" shows that more
        // follows even when the third line is short; elidedText then cuts the result if it no
        // longer fits `width`.
        if (lines.size() == 3) {
            lines.last() = QFontMetrics(font).elidedText(lines.last() + QStringLiteral(" …"), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space or line separator left at the wrap point, which would otherwise
        // stay at the end of the line.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    // Closes beginLayout; the loop leaves by break and not by return so that this runs on both
    // ways out.
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

// A rounded box of one colour behind its children.
class RoundedGround final : public QWidget {
public:
    RoundedGround(QColor color, qreal radius, QWidget* parent) : QWidget(parent), m_color(color), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_color;
    qreal m_radius;
};

PlainLabel* label(const QString& text, double px, int weight, const QColor& color, QWidget* parent) {
    auto* l = new PlainLabel(text, parent);
    l->setFont(themeFont(px, weight));
    tint(l, color);
    return l;
}
}  // namespace

namespace service_desk_views {
// Sizes are rounded to whole numbers and kept at 1 or more: 10.5 becomes 11 and 11.5 becomes 12.
// Measuring code has to come through here too, or its metrics would belong to another font than
// the painted one.
QFont themeFont(double px, int weight) { return Fonts::font({}, qMax(1, qRound(px)), weight); }

// Sets both text roles, so the colour holds whichever of the two the widget draws with. Starting
// from the widget's own palette leaves the other roles as they were.
void tint(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}
}  // namespace service_desk_views

// ---------------------------------------------------------------------------

Selo::Selo(QString text, StatusTone tone, QWidget* parent) : QWidget(parent), m_text(std::move(text)), m_tone(std::move(tone)) {
    // Maximum lets a layout squeeze the badge below its hint but not stretch it beyond.
    // Height-for-width then makes the squeezed badge taller as its text wraps.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {
// Inner margins of 6 across and 3 down; a badge asks for a little slack
// across besides (hinting may draw the text wider than it measures).
constexpr int kSeloMargins = 6 * 2;
// A text measuring 100 asks for 118; less the margins of 12, that leaves 106 to wrap in, so small
// drawing differences don't push the last word onto a second line.
constexpr int kSeloAcross = kSeloMargins + 6;
constexpr int kSeloDown = 3 * 2;
}  // namespace

// Asks for the whole text on one line; narrower widths are answered by heightForWidth.
QSize Selo::sizeHint() const {
    const int width = QFontMetrics(themeFont(10, 600)).horizontalAdvance(m_text) + kSeloAcross;
    return {width, heightForWidth(width)};
}

QSize Selo::minimumSizeHint() const {
    // As narrow as its longest word.
    const QFontMetrics fm(themeFont(10, 600));
    // Stays 0 for an empty text, which leaves a minimum width of just the 18 of margins and slack.
    int widest = 0;
    for (const QString& word : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return {widest + kSeloAcross, fm.height() + kSeloDown};
}

int Selo::heightForWidth(int width) const {
    const QFontMetrics fm(themeFont(10, 600));
    // Wrapped at the width the paint has.
    const QRect needed = fm.boundingRect(QRect(0, 0, std::max(1, width - kSeloMargins), 10000),
                                         Qt::AlignLeft | Qt::TextWordWrap, m_text);
    // The floor of one line keeps an empty text from collapsing the badge to its margins.
    return std::max(fm.height(), needed.height()) + kSeloDown;
}

void Selo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_tone.ground);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(m_tone.ink);
    p.setFont(themeFont(10, 600));
    // The inset of 6 on each side gives the same wrapping width that heightForWidth measured with.
    // Vertical centring shares out the 3 above and below, so no inset is needed there.
    p.drawText(rect().adjusted(kSeloMargins / 2, 0, -kSeloMargins / 2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               m_text);
}

// ---------------------------------------------------------------------------

TicketRow::TicketRow(Chamado chamado, Clock& clock, QWidget* parent)
    : PressableWidget(parent), m_chamado(std::move(chamado)), m_clock(clock),
      m_play(new RoundIconButton(ChatIcons::svgPath(ChatIcons::Glyph::PlayCircle), 26, 15, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // The row paints its text itself, so assistive tools have no label to read; the name has to be
    // set here and again whenever the ticket changes.
    setAccessibleName(firstLine(m_chamado));
    m_play->setTip(kPlayTip);
    connect(m_play, &QAbstractButton::clicked, this, &TicketRow::playRequested);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Badges wrap onto further lines in a narrow row, so the height can't be known without the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TicketRow::setChamado(Chamado chamado) {
    // An equal ticket returns before any repaint, so a list may hand over its whole content again
    // at little cost.
    if (chamado == m_chamado) return;
    m_chamado = std::move(chamado);
    setAccessibleName(firstLine(m_chamado));
    update();
}

// Built afresh on each call, the deadline first and then what is missing. An expired deadline
// takes the danger tone and any other class with a label takes the warning tone. All missing items
// share one badge, joined by commas.
QList<std::pair<QString, StatusTone>> TicketRow::badges() const {
    const auto ds = DornellDesignSystemX::of(this);
    QList<std::pair<QString, StatusTone>> out;
    const ClassifiedDeadline deadline = deadlineOf(m_chamado, m_clock.now());
    const QString badgeText = rotuloDoPrazo(deadline.situation, deadline.deadline);
    if (!badgeText.isEmpty())
        out.append({badgeText, deadline.situation == SituacaoPrazo::vencido ? ds.status().danger : ds.status().warning});
    const QStringList missing = pendencias(m_chamado);
    if (!missing.isEmpty())
        out.append({QStringLiteral("Falta para encerrar: ") + missing.join(QStringLiteral(", ")), ds.status().warning});
    return out;
}

// Repeats the steps of paintContent: 8 above, the title, 2 between, the second line, 6 below. With
// lines of 15 and 13 the badges start at 44. A change to the fonts or gaps there must be made here
// too.
int TicketRow::badgesTop() const {
    return 8 + QFontMetrics(themeFont(12, 600)).height() + 2 + QFontMetrics(themeFont(10.5)).height() + 6;
}

QList<QRectF> TicketRow::badgeBoxes(const QList<std::pair<QString, StatusTone>>& shown, int width) const {
    // Left to right, 4 apart, wrapping onto the next line when one does not fit.
    const QFontMetrics fm(themeFont(10, 600));
    // `right` stays at least one past `left`, so a row not yet laid out still gives boxes of
    // positive width.
    const int left = 16, right = std::max(left + 1, width - 16), tall = fm.height() + 6;
    QList<QRectF> boxes;
    int x = left, y = badgesTop();
    for (const auto& badge : shown) {
        // A little slack: hinting may draw the text wider than it measures.
        const int w = std::min(fm.horizontalAdvance(badge.first) + 18, right - left);
        // The test on `x` keeps the first badge of a line from wrapping, since a new line would
        // give it no more room. In a row 300 wide the limits are 16 and 284: after a box of 150
        // the next starts at 170, and one of 120 would end at 290, so it moves down to 16.
        if (x > left && x + w > right) {
            x = left;
            y += tall + 4;
        }
        boxes << QRectF(x, y, w, tall);
        x += w + 4;
    }
    return boxes;
}

int TicketRow::heightForWidth(int width) const {
    const QList<QRectF> boxes = badgeBoxes(badges(), width);
    // Without badges the gap of 6 before them is taken back. With badges starting at 44 that gives
    // 38, and 46 with the 8 below; one badge 19 tall gives 63, and 71.
    const int bottom = boxes.isEmpty() ? badgesTop() - 6 : int(std::ceil(boxes.last().bottom()));
    return bottom + 8;
}

// Before the first layout the width is 0, and 300 stands in so that the hint isn't worked out for
// a sliver.
QSize TicketRow::sizeHint() const { return {300, heightForWidth(width() > 0 ? width() : 300)}; }

// The title in paintContent ends 44 from the right edge to stay clear of this button; moving or
// enlarging it means changing that limit.
void TicketRow::resizeEvent(QResizeEvent*) { m_play->move(width() - m_play->width() - 10, 5); }

QColor TicketRow::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    // Pressed is tested first because the pointer is normally still over a pressed row, and the
    // weaker hover tint would win otherwise.
    if (isPressed()) return withAlpha(ds.colors().onSurface, 0.10);
    if (isHovered()) return withAlpha(ds.colors().onSurface, 0.05);
    return Qt::transparent;
}

void TicketRow::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), currentBackground());
    const int left = 16, right = width() - 44;
    int y = 8;
    p.setFont(themeFont(12, 600));
    p.setPen(ds.colors().onSurface);
    QFontMetrics fm(p.font());
    p.drawText(QRect(left, y, right - left, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(firstLine(m_chamado), Qt::ElideRight, right - left));
    y += fm.height() + 2;
    p.setFont(themeFont(10.5));
    p.setPen(withAlpha(ds.colors().onSurface, 0.55));
    // Metrics don't follow the painter's font, so they have to be taken again after it changes.
    fm = QFontMetrics(p.font());
    const QString requester = ticketField(m_chamado, "solicitante");
    const QString secondLine = ticketField(m_chamado, "status_descricao") + kSep +
                            (requester.isEmpty() ? QStringLiteral("sem solicitante") : requester);
    p.drawText(QRect(left, y, width() - left - 16, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(secondLine, Qt::ElideRight, width() - left - 16));
    const QFont badgeFont = themeFont(10, 600);
    const QFontMetrics bfm(badgeFont);
    // The badges are fetched once and their boxes worked out from that same list, which keeps both
    // the same length for the shared index below.
    const QList<std::pair<QString, StatusTone>> shown = badges();
    const QList<QRectF> boxes = badgeBoxes(shown, width());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const auto& [text, tone] = shown[i];
        const QRectF box = boxes[i];
        const int w = int(box.width());
        p.setPen(Qt::NoPen);
        p.setBrush(tone.ground);
        p.drawRoundedRect(box, 8, 8);
        p.setPen(tone.ink);
        p.setFont(badgeFont);
        // A box is its text plus 18, so 6 remain spare after the insets of 12. Only a badge capped
        // at the row's width loses its end to the ellipsis.
        p.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   bfm.elidedText(text, Qt::ElideRight, w - 12));
    }
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    // The half pixel centres the one-pixel line on the row's last line of pixels, keeping it
    // sharp.
    p.drawLine(QPointF(left, height() - 0.5), QPointF(width() - 16, height() - 0.5));
}

PressableWidget::RingShape TicketRow::focusRingShape() const {
    const QColor ring = DornellDesignSystemX::of(this).colors().primary;
    // Not laid out yet, the row may be smaller than the ring's inset: the ring goes around it.
    if (width() <= 16 || height() <= 12) return {QRectF(rect()), 0, ring, false};
    // The inset takes 8 from the width and 4 from the height: a row of 300 by 46 gets a ring of
    // 292 by 42.
    return {QRectF(rect()).adjusted(4, 2, -4, -2), 8, ring, true};
}

// ---------------------------------------------------------------------------

TicketCard::TicketCard(const Chamado& chamado, bool meuQuandoOmisso, bool collapsible, const QDateTime& now,
                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ticketCard"));
    const auto ds = DornellDesignSystemX::of(this);
    const QColor ink = ds.colors().onSurface;
    // Ownership decides the band's colour, the wording of the first badge and, together with the
    // open state, whether the card can start the stopwatch.
    m_meu = chamadoEhMeu(chamado, meuQuandoOmisso);
    const bool isOpen = lenient::isTrue(chamado, "em_aberto");
    const QStringList missing = pendencias(chamado);
    // Stored at construction like the label and badge colours, while paintEvent reads the ground
    // and outline from the theme each time. A card must therefore be made again after a theme
    // change.
    m_band = m_meu ? ds.status().success.strong : ds.status().warning.strong;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 10, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* titleLabel = label(firstLine(chamado), 12, 600, ink, this);
    titleLabel->setWordWrap(true);
    top->addWidget(titleLabel, 1);
    if (collapsible) {
        m_collapse = new RoundIconButton(ChatIcons::svgPath(ChatIcons::Glyph::ExpandLess), 26, 16, this);
        m_collapse->setTip(QStringLiteral("Recolher"));
        connect(m_collapse, &QAbstractButton::clicked, this, &TicketCard::collapse);
        top->addWidget(m_collapse, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    // The status always leads; the other fields join only when filled, so a missing one leaves no
    // stray separator.
    QStringList meta{ticketField(chamado, "status_descricao")};
    if (const QString s = ticketField(chamado, "solicitante"); !s.isEmpty()) meta << s;
    if (const QString s = ticketField(chamado, "prioridade"); !s.isEmpty()) meta << QStringLiteral("prioridade ") + s;
    if (const QString s = ticketField(chamado, "abertura"); !s.isEmpty())
        meta << QStringLiteral("aberto em ") + formatarDataHoraBr(s);
    auto* metaLabel = label(meta.join(kSep), 10.5, 400, withAlpha(ink, 0.60), this);
    metaLabel->setWordWrap(true);
    column->addWidget(metaLabel);

    // The converted text is what gets tested, so a description that converts to nothing shows no
    // empty box.
    if (const QString description = textoDaDescricao(ticketField(chamado, "descricao")); !description.isEmpty()) {
        auto* box = new RoundedGround(ds.colors().surfaceContainerLow, 8, this);
        box->setObjectName(QStringLiteral("ticketDescription"));
        auto* inside = new QVBoxLayout(box);
        inside->setContentsMargins(8, 6, 8, 6);
        auto* text = new TextBlock(themeFont(11), 11 * 1.35, box);
        // The card has no width yet while it is being built, so the cut to three lines uses a
        // fixed width of 330.
        text->setText(threeLines(description, themeFont(11), 330), withAlpha(ink, 0.78));
        inside->addWidget(text);
        column->addWidget(box);
    }

    auto* badges = new QHBoxLayout;
    badges->setSpacing(4);
    // Exactly one of three badges is shown: someone else's ticket, an open one of the user's, or
    // one of the user's that is no longer open.
    if (!m_meu) {
        const QString nome = ticketField(chamado, "atendente_nome");
        badges->addWidget(new Selo(QStringLiteral("Atendido por ") + (nome.isEmpty() ? QStringLiteral("outra pessoa") : nome) +
                                       QStringLiteral(" — o agente não escreve aqui"),
                                   ds.status().warning, this));
    } else if (isOpen) {
        badges->addWidget(new Selo(QStringLiteral("Seu chamado"), ds.status().success, this));
    } else {
        const QString status = ticketField(chamado, "status_descricao");
        // Lower-cased because it follows "Já": a status of "Encerrado" reads "Já encerrado".
        badges->addWidget(new Selo(QStringLiteral("Já ") + (status.isEmpty() ? QStringLiteral("fora de atendimento") : status).toLower(),
                                   ds.status().warning, this));
    }
    badges->addStretch(1);
    column->addLayout(badges);
    // What is missing to close matters only to someone who can still close the ticket, so it is
    // left out for other people's tickets and for those no longer open.
    if (m_meu && isOpen && !missing.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(new Selo(QStringLiteral("Falta para encerrar: ") + missing.join(QStringLiteral(", ")), ds.status().warning, this));
        row->addStretch(1);
        column->addLayout(row);
    }

    const ClassifiedDeadline deadline = deadlineOf(chamado, now);
    if (const QString detalhe = detalheDoPrazo(deadline.situation, deadline.deadline, now); !detalhe.isEmpty()) {
        auto* row = new QHBoxLayout;
        // Expired and due today get a badge; any other deadline with a text gets a quiet clock and
        // label. The list row differs, giving every labelled deadline a badge.
        if (deadline.situation == SituacaoPrazo::vencido) row->addWidget(new Selo(detalhe, ds.status().danger, this));
        else if (deadline.situation == SituacaoPrazo::venceHoje) row->addWidget(new Selo(detalhe, ds.status().warning, this));
        else {
            row->setSpacing(4);
            row->addWidget(new IconMark(ChatIcons::svgPath(ChatIcons::Glyph::Schedule), 12, withAlpha(ink, 0.50), this));
            row->addWidget(label(detalhe, 10.5, 400, withAlpha(ink, 0.60), this));
        }
        row->addStretch(1);
        column->addLayout(row);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Starting the stopwatch is offered only for the user's own open ticket, while the use button
    // below is made for every card.
    if (m_meu && isOpen) {
        m_start = compactButton(kStart, ChatIcons::Glyph::PlayCircle, ds.colors().primary, this);
        connect(m_start, &QAbstractButton::clicked, this, &TicketCard::iniciar);
        buttons->addWidget(m_start);
    }
    m_use = compactButton(kUse, ChatIcons::Glyph::ArrowDownward, ds.colors().primary, this);
    connect(m_use, &QAbstractButton::clicked, this, &TicketCard::use);
    buttons->addWidget(m_use);
    column->addLayout(buttons);
}

QList<Selo*> TicketCard::badges() const { return findChildren<Selo*>(); }

// Lists the labels first and the badges after them, one text per line, so the order isn't that on
// the screen.
QString TicketCard::texts() const {
    QStringList out;
    for (const PlainLabel* l : findChildren<PlainLabel*>()) out << l->text();
    for (const Selo* s : badges()) out << s->text();
    return out.join(QLatin1Char('\n'));
}

void TicketCard::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on whole pixels and keeps it from
    // being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, ds.colors().surface);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.drawPath(path);
    p.save();
    // The clip makes the band of 3 follow the rounded corners. It is painted after the outline and
    // so covers its left side.
    p.setClipPath(path);
    p.fillRect(QRectF(0, 0, 3, height()), m_band);
    p.restore();
}

// ---------------------------------------------------------------------------

CronometroBar::CronometroBar(CronometroController& cronometro, Clock& clock, QWidget* parent)
    : QWidget(parent), m_cronometro(cronometro), m_clock(clock) {
    setObjectName(QStringLiteral("cronometroBar"));
    // tone() needs only the two references, already set by now. textBox() reads this button's
    // size, so the button must exist before anything measures the bar.
    m_stop = compactButton(kStop, ChatIcons::Glyph::StopCircle, tone().ink, this);
    ChatButton::Look look = m_stop->look();
    look.iconSize = 15;
    m_stop->setLook(look);
    connect(m_stop, &QAbstractButton::clicked, this, &CronometroBar::parar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// False when no stopwatch is running, so tone() then falls back to the info colours.
bool CronometroBar::forgotten() const {
    const auto& c = m_cronometro.state();
    return c && c->esquecidoEm(m_clock.now());
}

StatusTone CronometroBar::tone() const {
    const auto ds = DornellDesignSystemX::of(this);
    return forgotten() ? ds.status().warning : ds.status().info;
}

QString CronometroBar::text() const {
    const auto& c = m_cronometro.state();
    if (!c) return {};
    // One reading of the clock serves both the duration and the forgotten test, so the two halves
    // of the text can't disagree.
    const QDateTime now = m_clock.now();
    return QStringLiteral("#") + QString::number(c->codigo) + QStringLiteral(" · ") +
           formatarDuracao(c->decorridoEm(now)) +
           (c->esquecidoEm(now) ? QStringLiteral(" — confira antes de apontar") : QStringLiteral(" em atendimento"));
}

namespace {
constexpr int kBarHeight = 40;      // one line
constexpr int kBarPaddingY = 8;     // above and below the text when it wraps
constexpr int kBarTextLeft = 34;    // right of the icon
// Shared by the measuring and the painting; different flags would wrap the text differently and
// make the height wrong.
const int kBarTextFlags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap;
}  // namespace

QRect CronometroBar::textBox(QSize size) const {
    // From the right come a margin of 10, the button and a gap of 8. With a bar of 420 and a
    // button of 90 the text runs from 34 to 312, so 278 wide.
    const int right = size.width() - 10 - m_stop->sizeHint().width() - 8;
    return QRect(kBarTextLeft, 0, qMax(1, right - kBarTextLeft), size.height());
}

int CronometroBar::heightForWidth(int width) const {
    // Only the box's width and left edge are used, so the height passed in doesn't affect the
    // result.
    const QRect box = textBox(QSize(width, kBarHeight));
    const QRect needed = QFontMetrics(themeFont(11.5, 600)).boundingRect(QRect(box.x(), 0, box.width(), 10000),
                                                                     kBarTextFlags, text());
    // One line of 18 needs 34 and so gets the minimum of 40; two lines, 36 tall, need 52.
    return qMax(kBarHeight, needed.height() + 2 * kBarPaddingY);
}

QSize CronometroBar::sizeHint() const { return {300, heightForWidth(width() > 0 ? width() : 300)}; }
QSize CronometroBar::minimumSizeHint() const { return {0, kBarHeight}; }

void CronometroBar::refresh() {
    // The text grows with the duration and changes when the stopwatch counts as forgotten, which
    // can add or remove a line. The layout is disturbed only when the needed height really
    // differs; the repaint below is wanted every time.
    if (heightForWidth(width()) != height()) updateGeometry();
    update();
}

void CronometroBar::resizeEvent(QResizeEvent*) {
    const QSize s = m_stop->sizeHint();
    m_stop->setGeometry(width() - s.width() - 10, (height() - s.height()) / 2, s.width(), s.height());
}

void CronometroBar::paintEvent(QPaintEvent*) {
    ++m_paints;
    const StatusTone t = tone();
    const QColor c = t.ink;
    // The tone can change through the passing of time alone, so the button's colour is brought
    // into line here. The comparison keeps an unchanged colour from setting the look again at
    // every paint.
    if (m_stop->look().ink != c) {
        ChatButton::Look look = m_stop->look();
        look.ink = c;
        m_stop->setLook(look);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), t.ground);
    ChatIcons::paint(p, forgotten() ? ChatIcons::Glyph::Warning : ChatIcons::Glyph::Timer, QRectF(14, 0, 14, height()),
                     14, c);
    p.setPen(c);
    p.setFont(themeFont(11.5, 600));
    p.drawText(textBox(size()), kBarTextFlags, text());
}

// ---------------------------------------------------------------------------

PrintThumb::PrintThumb(const QImage& thumbnail, QWidget* parent)
    : QWidget(parent), m_picture(QPixmap::fromImage(thumbnail)) {
    // The picture box is 56 by 42 and starts 6 down, leaving 6 free above and to the right for the
    // remove button to stand over the corner.
    setFixedSize(62, 48);
    const auto ds = DornellDesignSystemX::of(this);
    m_remove = ChatButton::removeAttachment(this, ds.colors().onSurface, kRemoveTip, "removerPrint");
    ChatButton::Look look = m_remove->look();
    look.height = 20;
    look.iconSize = 15;
    look.fill = ds.colors().surfaceContainerHighest;
    m_remove->setLook(look);
    // Has to follow both setFixedSize, which gives width(), and setLook, which settles the
    // button's size.
    m_remove->move(width() - m_remove->sizeHint().width(), 0);
    connect(m_remove, &QAbstractButton::clicked, this, &PrintThumb::remove);
}

void PrintThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box(0, 6, 56, 42);
    path.addRoundedRect(box, 8, 8);
    p.setClipPath(path);
    // Made at the highest pixel ratio of the screens; scaled down on any other.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole picture is fitted to the 56 by 42 box, so a shape other than 4:3 comes out
    // stretched. A null picture leaves a plain ground.
    if (!m_picture.isNull()) p.drawPixmap(box, m_picture, QRectF(m_picture.rect()));
    else p.fillRect(box, DornellDesignSystemX::of(this).colors().surfaceContainerHighest);
}

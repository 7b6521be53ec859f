/*
 * Builds the scrolling welcome page and keeps it in step with the values it is given. The
 * QuendraWelcome constructor makes the fixed widgets once and ends in apply(); present() stores
 * changed values and runs apply() again, which writes the greeting, the colours and the suggestion
 * cards. Each card measures its wrapped question in heightForWidth() and draws it in
 * paintContent() with the same paddings and columns, so the two must change together. A click
 * travels back as suggestionChosen() with the question the card holds at that moment.
 */
#include "features/quendra/views/welcome.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/views/view_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A question gets the card's width less 2 * 18 of padding, 40 for the number and 30 for the arrow:
// 374 of 480.
constexpr int kCardPadX = 18;
constexpr int kCardPadY = 14;
constexpr int kNumberColumn = 40;
constexpr int kArrowColumn = 30;

QFont numberFont() { return Fonts::font(Fonts::fraunces, 18, 500); }
QFont questionFont() { return Fonts::font({}, 14, 500); }


}  // namespace

QString quendraGreeting(const std::optional<QString>& userName) {
    // Trimming comes first, because a leading space would make the first section empty: "  Ana
    // Maria" gives "Ana". A missing name and a blank one both end in the fallback. Only a plain
    // space separates words here.
    QString nome = userName.value_or(QString()).trimmed();
    nome = nome.section(u' ', 0, 0);
    if (nome.isEmpty()) nome = QStringLiteral("Colaborador");
    return QStringLiteral("Olá, ") + nome + QStringLiteral(".");
}

// The width of 2 is a minimum: index 0 gives "01", 9 gives "10" and 99 gives "100".
QString suggestionNumber(int index) { return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0')); }

// ---- one suggestion ----

QuendraSuggestion::QuendraSuggestion(QWidget* parent) : PressableWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QuendraSuggestion::setSuggestion(const QString& numero, const QString& pergunta, const CoresDoQuendra& cores) {
    // Compared before m_pergunta is overwritten. Of the three values only the question affects the
    // height, so a new number or new colours keep the measured heights and cost just a repaint.
    const bool resized = pergunta != m_pergunta;
    m_numero = numero;
    m_pergunta = pergunta;
    if (resized) m_measured.clear();
    m_cores = cores;
    setAccessibleName(pergunta);
    if (resized) updateGeometry();
    update();
}

int QuendraSuggestion::heightForWidth(int width) const {
    // Layouts ask again and again for the same widths; each answer costs a text layout.
    if (const std::optional<int> known = m_measured.find(width)) return *known;
    const QFontMetricsF fm(questionFont());
    // The floor of 40 keeps the wrapping width positive when a layout asks about a very narrow
    // card.
    const qreal textWidth = std::max(40, width - 2 * kCardPadX - kNumberColumn - kArrowColumn);
    const qreal text = fm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, m_pergunta).height();
    // Text lower than 22 counts as 22, so the lowest card is 22 + 2 * 14 = 50. Rounding up keeps a
    // fractional text height from being cut off.
    const int height = int(std::ceil(std::max<qreal>(text, 22) + 2 * kCardPadY));
    m_measured.remember(width, height);
    return height;
}

QSize QuendraSuggestion::sizeHint() const { return {480, heightForWidth(480)}; }

QColor QuendraSuggestion::targetBackground() const {
    // Pressed is tested inside the hover case, so a card that is both takes the stronger 0.12.
    return isHovered() || isPressed() ? blend(m_cores.acento, m_cores.superficie, isPressed() ? 0.12 : 0.06)
                                      : m_cores.superficie;
}

void QuendraSuggestion::paintContent(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path; the half-pixel inset keeps the whole stroke inside
    // the widget and on full pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(m_cores.acento, isHovered() ? 0.40 : 0.18), 1));
    p.setBrush(currentBackground());
    p.drawRoundedRect(box, 14, 14);

    p.setFont(numberFont());
    p.setPen(m_cores.titulo);
    p.drawText(QRectF(kCardPadX, kCardPadY, kNumberColumn, height() - 2 * kCardPadY), Qt::AlignLeft | Qt::AlignTop,
               m_numero);

    p.setFont(questionFont());
    p.setPen(m_cores.texto);
    const qreal left = kCardPadX + kNumberColumn;
    // The width equals the one heightForWidth() wraps at (above its floor of 40). If they
    // differed, the question could break into more lines than the card has room for.
    const QRectF text(left, kCardPadY, width() - left - kCardPadX - kArrowColumn, height() - 2 * kCardPadY);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_pergunta);

    // The 18-wide arrow sits at the right end of its 30-wide column, which leaves 12 between it
    // and the question.
    paintQuendraIcon(p, QuendraIcon::arrow, QRectF(width() - kCardPadX - 18, (height() - 18) / 2.0, 18, 18),
                     m_cores.acento);
}

PressableWidget::RingShape QuendraSuggestion::focusRingShape() const {
    return {QRectF(rect()), 14, FocusRing::color(this), true};
}

// ---- the block ----

QuendraWelcome::QuendraWelcome(Values valores, CoresDoQuendra cores, QWidget* parent)
    : QScrollArea(parent), m_valores(std::move(valores)), m_cores(std::move(cores)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The scroll area is no stop for the keyboard itself; Tab goes to the cards.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral(
        // The viewport and the page by name: a rule that reached the scroll
        // bar would draw it in the style sheet's way, not the program's.
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));

    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 40, 24, 32);
    m_content = new QWidget(page);
    // The content has the only stretch, so it takes all the width up to its maximum and the
    // spacers share the rest: a 1000-wide page leaves 952 inside its margins, 640 for the content
    // and 156 on either side.
    m_content->setMaximumWidth(kMaxWidth);
    centre->addStretch(0);
    centre->addWidget(m_content, 1);
    centre->addStretch(0);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_kicker = new ElidedText(m_content);
    QFont kicker = Fonts::font({}, 11, 700);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    m_kicker->setFont(kicker);
    m_kicker->setText(kKicker);
    column->addWidget(m_kicker);
    column->addSpacing(10);

    m_greeting = new PlainLabel(m_content);
    m_greeting->setFont(Fonts::font(Fonts::fraunces, 30, 400));
    m_greeting->setWordWrap(true);
    column->addWidget(m_greeting);
    column->addSpacing(8);

    m_linha = new PlainLabel(kTagline, m_content);
    m_linha->setFont(Fonts::font({}, 15, 400));
    m_linha->setWordWrap(true);
    column->addWidget(m_linha);
    column->addSpacing(24);

    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setSpacing(10);
    column->addLayout(m_cardsColumn);
    // Takes the spare height, so that the cards stay together at the top of a tall window.
    column->addStretch(1);

    // The scroll area takes ownership of the page here. QScrollArea wants the page's layout in
    // place before this call, and apply() needs the labels and the card column made above.
    setWidget(page);
    apply();
}

void QuendraWelcome::present(const Values& valores, const CoresDoQuendra& cores) {
    if (valores == m_valores && cores == m_cores) return;
    m_valores = valores;
    m_cores = cores;
    apply();
}

void QuendraWelcome::apply() {
    m_kicker->setColor(m_cores.acento);
    const QString greeting = quendraGreeting(m_valores.userName);
    if (m_greeting->text() != greeting) m_greeting->setText(greeting);
    setTextColor(m_greeting, m_cores.texto);
    setTextColor(m_linha, withAlpha(m_cores.texto, 0.70));

    // Cards are reused by position, so the focused one keeps the focus.
    const QStringList& suggestions = m_valores.suggestions;
    // Adds just the cards that are lacking: with 3 cards and 5 suggestions it makes those at 3 and
    // 4. The click handler asks the card for its question when clicked, so a reused card reports
    // its present text and not the one it began with.
    for (qsizetype i = m_cards.size(); i < suggestions.size(); ++i) {
        auto* card = new QuendraSuggestion(m_content);
        connect(card, &QAbstractButton::clicked, this, [this, card] { Q_EMIT suggestionChosen(card->pergunta()); });
        m_cardsColumn->addWidget(card);
        m_cards << card;
    }
    // Surplus cards go from the end, which leaves the positions of the others alone. Deletion
    // waits for the event loop, as a card may still be emitting the click that led here; hiding it
    // takes it off the screen at once.
    while (m_cards.size() > suggestions.size()) {
        QuendraSuggestion* card = m_cards.takeLast();
        m_cardsColumn->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    // Both loops above have made the counts equal, so every index has its card, and new cards get
    // their first content here.
    for (qsizetype i = 0; i < suggestions.size(); ++i)
        m_cards[i]->setSuggestion(suggestionNumber(int(i)), suggestions[i], m_cores);
}

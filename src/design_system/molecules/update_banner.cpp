/*
 * Shows the progress of an app update as a thin strip or as a banner with two buttons.
 * UpdateBanner keeps phase, progress, version and dismissal; each change goes through setState()
 * to refresh(), which fills the texts and shows the strip, the banner or neither, as look()
 * decides. FaixaDiscreta paints its own icon, text and bar, and measures the text to find where
 * the bar goes. The buttons just emit signals, so the owner must answer them with a new state.
 */
#include "design_system/molecules/update_banner.h"

#include "design_system/theme/theme.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/indeterminate_bar.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/tabular_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Strip.
constexpr int stripPadX = 16;
constexpr int stripPadY = 6;
constexpr int stripIcon = 16;
constexpr int stripIconGap = 8;
constexpr int stripBarGap = 12;
constexpr int barWidth = 120;
constexpr int barHeight = 4;
constexpr double stripBackground = 0.55;
constexpr double trackOpacity = 0.15;

// Ready banner.
constexpr double readyTint = 0.10;
constexpr int readyIcon = 20;

TextStyle stripTextStyle() {
    TextStyle style = AppTypography::standard().tabular;
    // The height is a ratio to the font size: a line of 16 over a size of 12.
    style.size = 12;
    style.height = 16.0 / 12.0;
    return style;
}

// The ready banner: a blue tint, a blue line under it.
class ReadyBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor blue = UpdateBanner::updateBlue();
        p.fillRect(rect(), withAlpha(blue, readyTint));
        // Painted after the tint and inside the widget's own rectangle, which is why the row
        // layout keeps one more pixel at the bottom than at the top.
        p.fillRect(QRect(0, height() - 1, width(), 1), blue);
    }
};

// One glyph, drawn for the screen it is on.
class GlyphView final : public QWidget {
public:
    GlyphView(DornellIcons::Glyph glyph, int side, QColor color, QWidget* parent)
        : QWidget(parent), m_glyph(glyph), m_color(color) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawPixmap(0, 0, DornellIcons::pixmap(m_glyph, width(), m_color, devicePixelRatioF()));
    }

private:
    DornellIcons::Glyph m_glyph;
    QColor m_color;
};

}  // namespace

FaixaDiscreta::FaixaDiscreta(QWidget* parent)
    : QWidget(parent),
      m_bar(new IndeterminateBar(this, IndeterminateBar::Pattern::Chase,
                                 [this] { update(barRect()); })) {  // only the bar moves
    setObjectName(QStringLiteral("faixaDiscreta"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // No progress is stored yet, so the strip counts as indeterminate from the start.
    m_bar->setRunning(isIndeterminate());
}

void FaixaDiscreta::set(const QString& texto, std::optional<double> progresso) {
    // Repeated reports of the same state stop here, sparing a new layout and repaint.
    if (texto == m_texto && progresso == m_progresso) return;
    m_texto = texto;
    m_progresso = progresso;
    // text() is built from the two fields, so they must be assigned first.
    setAccessibleName(text());
    // The preferred width follows the text, so the layout has to ask for the size hint again.
    updateGeometry();
    m_bar->setRunning(isIndeterminate());
    update();
}

QString FaixaDiscreta::textFor(const QString& texto, std::optional<double> progresso) {
    // A missing progress gives the ellipsis, while a progress of 0 still reads 0%, although
    // isIndeterminate() treats both alike.
    if (!progresso) return texto + QStringLiteral("…");
    // 0.426 becomes 43, and 1.2 is held at 100. The last % in the pattern has no digit after it,
    // so arg() leaves it in place.
    const int percent = qBound(0, qRound(*progresso * 100), 100);
    return QStringLiteral("%1 · %2%").arg(texto).arg(percent);
}

double FaixaDiscreta::barFill() const {
    return m_progresso ? qBound(0.0, *m_progresso, 1.0) : 0.0;
}

QRect FaixaDiscreta::barRect() const {
    const TextStyle style = stripTextStyle();
    const qreal textWidth = TabularText::width(QFontMetricsF(style.font()), text());
    // The bar follows the text: a text 100.2 wide is rounded up to 101, so x = 16 + 16 + 8 + 101 +
    // 12 = 153. sizeHint() and paintEvent() use the same offsets and must change together with
    // this sum.
    const int x = stripPadX + stripIcon + stripIconGap + qCeil(textWidth) + stripBarGap;
    return QRect(x, (height() - barHeight) / 2, barWidth, barHeight);
}

QSize FaixaDiscreta::sizeHint() const {
    const TextStyle style = stripTextStyle();
    const qreal textWidth = TabularText::width(QFontMetricsF(style.font()), text());
    const int row = qMax(stripIcon, qCeil(style.lineHeight()));
    // For the same 101 wide text the hint is 153 + 120 + 16 = 289; a row of 16 gives a height of
    // 28.
    return QSize(stripPadX + stripIcon + stripIconGap + qCeil(textWidth) + stripBarGap + barWidth +
                     stripPadX,
                 row + 2 * stripPadY);
}

// A minimum width of 0 lets the window become narrower than the text and bar, while the height is
// kept.
QSize FaixaDiscreta::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void FaixaDiscreta::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    const SemanticColors& sem = ds.sem();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), withAlpha(sem.infoContainer, stripBackground));

    const qreal mid = height() / 2.0;
    p.drawPixmap(QPointF(stripPadX, mid - stripIcon / 2.0),
                 DornellIcons::pixmap(DornellIcons::Glyph::Download, stripIcon, sem.onInfoContainer,
                                      devicePixelRatioF()));

    const TextStyle style = stripTextStyle();
    const QString shown = text();
    const qreal textWidth = TabularText::width(QFontMetricsF(style.font()), shown);
    const qreal left = stripPadX + stripIcon + stripIconGap;
    p.setFont(style.font());
    p.setPen(sem.onInfoContainer);
    TabularText::draw(p, QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown, style.lineHeight());

    // Passing no value selects the indeterminate bar, by the same test that set() uses to run it.
    // A progress of 0 therefore gets the running bar too.
    m_bar->paint(p, barRect(), withAlpha(sem.onInfoContainer, trackOpacity), sem.info,
                 isIndeterminate() ? std::nullopt : std::optional(barFill()));
}

// Members are initialised in the order the class declares them, so m_ready must stay declared
// before the label and buttons that take it as parent.
UpdateBanner::UpdateBanner(QWidget* parent)
    : QWidget(parent),
      m_strip(new FaixaDiscreta(this)),
      m_ready(new ReadyBar(this)),
      m_readyText(new PlainLabel(m_ready)),
      m_install(new QPushButton(QStringLiteral("Reiniciar para atualizar"), m_ready)),
      m_dismiss(new QPushButton(QStringLiteral("Depois"), m_ready)) {
    setObjectName(QStringLiteral("updateBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_strip);
    column->addWidget(m_ready);

    m_ready->setObjectName(QStringLiteral("updateReadyBar"));
    auto* row = new QHBoxLayout(m_ready);
    row->setContentsMargins(16, 8, 16, 9);  // the last pixel is the blue line
    row->setSpacing(12);
    row->addWidget(new GlyphView(DornellIcons::Glyph::SystemUpdate, readyIcon, updateBlue(), m_ready));
    m_readyText->setWordWrap(true);
    m_readyText->setFont(DornellDesignSystemX::of(this).text().bodyMedium.font());
    m_readyText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch of 1 gives spare width to the text, which wraps when there is little of it; the
    // buttons have no stretch.
    row->addWidget(m_readyText, 1);

    m_install->setObjectName(QStringLiteral("installNowButton"));
    m_install->setIcon(DornellIcons::icon(DornellIcons::Glyph::RestartAlt, Qt::white));
    m_install->setIconSize(QSize(18, 18));
    m_install->setCursor(Qt::PointingHandCursor);
    const QColor blue = updateBlue();
    // A minimum height of 20 with 10 of padding above and below makes 40, so the radius of 20
    // rounds the ends fully. The focus ring attached below is given the same radius.
    m_install->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none;"
                       " border-radius: 20px; padding: 10px 24px 10px 16px; min-height: 20px;"
                       " font-size: 14px; font-weight: 500; }"
                       " QPushButton:hover { background-color: %2; }"
                       " QPushButton:pressed { background-color: %3; }")
            .arg(css(blue), css(blend(Qt::white, blue, 0.08)), css(blend(Qt::white, blue, 0.10))));
    row->addWidget(m_install);

    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    m_dismiss->setProperty(ThemeVariant::property, ThemeVariant::text);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_dismiss);

    for (QPushButton* button : {m_install, m_dismiss}) {
        FocusRing::attach(button, 20);
        KeyboardPress::onEnter(button);
    }

    connect(m_install, &QPushButton::clicked, this, &UpdateBanner::installNowRequested);
    connect(m_dismiss, &QPushButton::clicked, this, &UpdateBanner::dismissRequested);
    // Starts from the Idle phase, so the banner is hidden until a state with something to show
    // arrives.
    refresh();
}

void UpdateBanner::setState(Phase phase, double progress, const QString& latest, bool dismissed) {
    m_phase = phase;
    m_progress = progress;
    m_latest = latest;
    m_dismissed = dismissed;
    refresh();
}

// Each of these setters passes on the other three stored values and refreshes at once. Several
// calls in a row therefore pass through mixed states, which one setState() avoids.
void UpdateBanner::setPhase(Phase phase) { setState(phase, m_progress, m_latest, m_dismissed); }
void UpdateBanner::setProgress(double progress) { setState(m_phase, progress, m_latest, m_dismissed); }
void UpdateBanner::setLatest(const QString& latest) { setState(m_phase, m_progress, latest, m_dismissed); }
void UpdateBanner::setDismissed(bool dismissed) { setState(m_phase, m_progress, m_latest, dismissed); }

UpdateBanner::Look UpdateBanner::look() const {
    // Dismissal outranks the phase, so it hides the strip as well as the banner until the flag is
    // cleared.
    if (m_dismissed) return Look::Nothing;
    switch (m_phase) {
    case Phase::Downloading:
    case Phase::Installing:
        return Look::Strip;
    case Phase::Ready:
        return Look::Banner;
    case Phase::Idle:
    case Phase::Error:
        break;
    }
    return Look::Nothing;
}

QString UpdateBanner::readyText(const QString& latest) {
    QString text = QStringLiteral("Nova versão ");
    // The space is added along with the version, so an empty one gives "Nova versão disponível"
    // without a double space.
    if (!latest.isEmpty()) text += latest + QLatin1Char(' ');
    return text + QStringLiteral("disponível. Reinicie para atualizar (o app reabre sozinho).");
}

QString UpdateBanner::text() const {
    // Goes by look(), not by what is on screen: the hidden child's old text is left out, but the
    // sentence is still returned when the owner has hidden the banner.
    switch (look()) {
    case Look::Strip:
        return m_strip->text();
    case Look::Banner:
        return m_readyText->text();
    case Look::Nothing:
        break;
    }
    return {};
}

void UpdateBanner::refresh() {
    const Look now = look();
    // Tests the phase and not the look, so the strip's text stays current while dismissed and is
    // right as soon as it shows again.
    if (m_phase == Phase::Downloading) {
        QString texto = QStringLiteral("Baixando atualização");
        if (!m_latest.isEmpty()) texto += QLatin1Char(' ') + m_latest;
        m_strip->set(texto, m_progress);
    } else if (m_phase == Phase::Installing) {
        // No progress is known for this step, so the strip shows the ellipsis and the running bar.
        m_strip->set(QStringLiteral("Aplicando atualização"), std::nullopt);
    }
    m_readyText->setText(readyText(m_latest));
    m_strip->setVisible(now == Look::Strip);
    m_ready->setVisible(now == Look::Banner);
    // Must follow the text updates above, since text() reads them back from the strip or the
    // label.
    setAccessibleName(text());
    // Calls the base class on purpose: the override would store this result in m_wanted, and a
    // banner hidden for lack of content would then stay hidden when content came.
    QWidget::setVisible(m_wanted && now != Look::Nothing);
}

void UpdateBanner::setVisible(bool visible) {
    // The owner's wish is remembered even when there is nothing to show. Shown while Idle, the
    // banner stays hidden, then appears by itself once refresh() sees Downloading.
    m_wanted = visible;
    QWidget::setVisible(visible && look() != Look::Nothing);
}

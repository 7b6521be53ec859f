/*
 * Builds two announcement pop-ups on a shared body of title, text and attachments: one closes
 * freely, the other waits for an acknowledgement. In the urgent one the pop-up owns the ticked
 * state and the count of refused attempts. The acknowledgement box only reports what the user
 * asked for through toggled(), and refresh() then pushes the resulting state back into the box,
 * the hint and the close tip. On a close by the user, both pop-ups raise m_fechando, emit their
 * signal and then call dismiss(), in that order.
 */
#include "features/avisos/views/announcement_popups.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/icon_mark.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/scrim_colors.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/state/announcement_texts.h"
#include "features/avisos/state/attachment_services.h"
#include "platform/clock.h"
#include "widgets/await_dialog.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Without services the system clock stands in, so a pop-up can still work out its subtitle.
QDateTime nowFor(const AttachmentServices* services) {
    return services ? services->clock().now() : QDateTime::currentDateTime();
}

// The acknowledgement's check box: a rounded square, filled in the danger
// colour with the check mark in on danger when ticked.
class CienciaCheck final : public PressableWidget {
public:
    explicit CienciaCheck(QWidget* parent) : PressableWidget(parent) {
        setCheckable(true);
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(AnnouncementCienciaBox::kDeclaration);
    }

protected:
    void paintContent(QPainter& p) override {
        const auto ds = DornellDesignSystemX::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 22 pixel widget keeps 2 pixels free on each side, which leaves an 18 pixel box. The
        // 16 pixel mark drawn 1 pixel in is therefore centred.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            p.fillPath(path, ds.status().danger.strong);
            p.drawPixmap(box.topLeft() + QPointF(1, 1),
                         DornellIcons::pathPixmap(announcement_icons::kCheck, 16, Qt::white, devicePixelRatioF()));
        } else {
            p.setPen(QPen(ds.colors().onSurfaceVariant, 2));
            p.setBrush(Qt::NoBrush);
            // A 2 pixel pen straddles its path, so the outline is drawn 1 pixel further in. Its
            // outer edge then matches the filled box (16 + 2 = 18) and the radius of 3 grows to
            // the same 4, so ticking does not change the box's size.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        }
    }
    RingShape focusRingShape() const override {
        // Repeats the box and radius of paintContent(); the two have to change together or the
        // ring leaves the box's edge.
        return {QRectF(rect()).adjusted(2, 2, -2, -2), 4, FocusRing::color(this), false};
    }
    void interactionChanged() override { update(); }
};

// "Ciência obrigatória" on a danger pill.
class RequiredChip final : public QWidget {
public:
    explicit RequiredChip(QWidget* parent) : QWidget(parent) {
        setAccessibleName(AnnouncementCienciaBox::kRequired);
        // The font is set on the widget itself so that sizeHint() measures with the one
        // paintEvent() draws with.
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        setFont(f);
    }
    QSize sizeHint() const override {
        // The 32 covers the 22 pixels before the text and the 8 after it in paintEvent(), with 2
        // to spare.
        return {QFontMetrics(font()).horizontalAdvance(AnnouncementCienciaBox::kRequired) + 32, 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(pill, ds.status().danger.strong);
        // The 12 pixel sign runs from x 7 to 19, which leaves 3 pixels before the text at 22.
        p.drawPixmap(QPointF(7, (height() - 12) / 2.0),
                     DornellIcons::pathPixmap(announcement_icons::kExclamation, 12, Qt::white, devicePixelRatioF()));
        p.setPen(Qt::white);
        p.drawText(QRectF(rect()).adjusted(22, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   AnnouncementCienciaBox::kRequired);
    }
};

// The box's rounded ground, neutral or highlighted.
class CienciaGround final : public QWidget {
public:
    using QWidget::QWidget;
    // A plain field that does not repaint by itself: whoever sets it must also call update(), as
    // showState() does.
    bool highlighted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset puts the 1 pixel border on whole pixels instead of smearing it over
        // two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(ds.colors().surfaceContainerLow);
        p.setPen(QPen(highlighted ? ds.status().danger.strong : withAlpha(ds.colors().outline, 0.7), highlighted ? 1.5 : 1));
        p.drawRoundedRect(box, 12, 12);
        if (!highlighted) return;
        // The tint over the box's own ground, so the palette's ground reads the same on every card.
        p.setPen(Qt::NoPen);
        p.setBrush(ds.status().danger.ground);
        p.drawRoundedRect(box, 12, 12);
    }
};

}  // namespace

// --- body ----------------------------------------------------------------------

AnnouncementPopupBody::AnnouncementPopupBody(const TessuroAnnouncement& a, AttachmentServices* services,
                                             QWidget* parent)
    : QWidget(parent), m_title(selectableText(a.tituloExibicao(), this)) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    m_title->setObjectName(QStringLiteral("popupTitle"));
    QFont titleFont = ds.text().headlineSmall.font();
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    const QString corpo = a.corpoExibicao();
    // Text made of blanks alone counts as no text: m_body stays null, which tint() and
    // focusStops() allow for.
    if (!corpo.trimmed().isEmpty()) {
        // A label cannot space its lines; this text can, and stays selectable.
        TextStyle style = ds.text().bodyLarge;
        // Changes a local copy, so the theme's own bodyLarge keeps its line height.
        style.height = kLineHeight;
        m_body = new LazyPlainText(corpo, this);
        m_body->setObjectName(QStringLiteral("popupText"));
        m_body->setFont(style.font());
        m_body->setLineHeight(style.lineHeight());
        // Has to follow the creation of m_body, since tint() does nothing while that is null.
        tint();
        m_body->setKeyboardSelectable(4);
        m_body->setAccessibleName(corpo);
        column->addWidget(m_body);
    }
    if (!a.anexos().isEmpty()) {
        m_anexos = new AnnouncementAnexos(a, false, services, this);
        column->addWidget(m_anexos);
    }
    // Takes up the spare height, so a short announcement stays at the top instead of spreading
    // out.
    column->addStretch(1);
}

void AnnouncementPopupBody::tint() {
    if (m_body) m_body->setTextColor(withAlpha(DornellDesignSystemX::of(this).colors().onSurface, 0.9));
}

void AnnouncementPopupBody::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The text's colour is its own; the theme's change reaches it here.
    if (event->type() == QEvent::PaletteChange) tint();
}

QList<QWidget*> AnnouncementPopupBody::focusStops() const {
    QList<QWidget*> stops;
    if (m_body) stops << m_body;
    // The cast gives null for a null pointer too, so a body without attachments simply adds no
    // stops.
    if (auto* anexos = qobject_cast<AnnouncementAnexos*>(m_anexos)) stops << anexos->focusStops();
    return stops;
}

// --- ordinary pop-up -------------------------------------------------------------

AnnouncementPopup::AnnouncementPopup(TessuroAnnouncement announcement, AttachmentServices* services, QWidget* parent)
    : AnnouncementDialogFrame(parent, 560, 0.82), m_announcement(std::move(announcement)) {
    setObjectName(QStringLiteral("announcementPopup"));
    const auto ds = DornellDesignSystemX::of(this);
    // Reads m_announcement because the parameter has already been moved from. The subtitle is
    // worked out against the time of construction and is not renewed while the pop-up is open.
    m_header = new AnnouncementDialogHeader(
        kTitle, announcement_text::popupSubtitle(m_announcement, nowFor(services)), announcement_icons::kMegaphone,
        {ds.sem().info, ds.sem().onInfo, ds.sem().infoContainer, ds.sem().onInfoContainer}, card());
    m_header->setCloseTip(kCloseTip);
    connect(m_header->closeButton(), &QAbstractButton::clicked, this, &AnnouncementPopup::fechar);
    setHeader(m_header);
    m_body = new AnnouncementPopupBody(m_announcement, services);
    setBody(m_body);

    auto* footer = new QWidget(card());
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 12, 16, 14);
    auto* stays = new PlainLabel(kStays, footer);
    stays->setFont(ds.text().bodySmall.font());
    stays->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(stays, 1);
    m_gotIt = dialogButton(kGotIt, true, footer);
    m_gotIt->setObjectName(QStringLiteral("entendido"));
    connect(m_gotIt, &QPushButton::clicked, this, &AnnouncementPopup::fechar);
    row->addWidget(m_gotIt);
    setFooter(footer);
    coverWindow();
}

QList<QWidget*> AnnouncementPopup::focusStops() const {
    // The list follows the layout from top to bottom: the X, the body's own stops, then the
    // button.
    QList<QWidget*> stops{m_header->closeButton()};
    stops << m_body->focusStops();
    stops << m_gotIt;
    return stops;
}

void AnnouncementPopup::fechar() {
    // The X, the button and Escape all arrive here. The first check drops a second press, the
    // second drops a press after the pop-up was closed from outside, so dismissed() goes out at
    // most once.
    if (m_fechando || isClosed()) return;
    // Raised before the signal, so a receiver that asks closedByUser() already gets true and one
    // that leads back here is turned away.
    m_fechando = true;
    Q_EMIT dismissed(m_announcement.id);
    dismiss();
}

QCoro::Task<void> AnnouncementPopup::show(QWidget* parent, AnnouncementPopup* popup) {
    // With either pointer null the task completes at once and nothing is opened.
    if (!parent || !popup) co_return;
    popup->open();
    // Waits for closed() and not dismissed(), because a close from outside sends no dismissed()
    // and would leave the caller waiting. closedByUser() tells the two endings apart.
    co_await awaitDialog(popup, &AnnouncementDialogFrame::closed, parent);
}

// --- acknowledgement box ------------------------------------------------------------

AnnouncementCienciaBox::AnnouncementCienciaBox(QWidget* parent)
    : QWidget(parent), m_box(new CienciaGround(this)), m_check(new CienciaCheck(m_box)),
      m_text(new PlainLabel(kDeclaration, m_box)), m_chip(new RequiredChip(m_box)), m_shake(new QVariantAnimation(this)) {
    // Members are initialised in the order the class declares them, so m_box has to stay declared
    // ahead of the check, the sentence and the chip, which take it as their parent.
    setObjectName(QStringLiteral("caixaCiencia"));
    // The sentence wraps, so the height needed depends on the width given.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_check->setObjectName(QStringLiteral("cienciaCheck"));
    m_text->setWordWrap(true);
    m_text->setCursor(Qt::PointingHandCursor);
    // The label has no click signal of its own; eventFilter() turns a press on it into a toggle.
    m_text->installEventFilter(this);
    m_chip->setObjectName(QStringLiteral("cienciaObrigatoria"));
    m_chip->hide();
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    // Listens to clicked(), which setChecked() does not emit. That lets showState() set the check
    // from the owner's state without sending toggled() back to the owner in a loop.
    connect(m_check, &QAbstractButton::clicked, this, [this](bool checked) { Q_EMIT toggled(checked); });
    m_shake->setStartValue(0.0);
    m_shake->setEndValue(1.0);
    connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Four swings that die away.
        const double t = v.toDouble();
        // The sine makes four full turns while its reach falls from 8 pixels to 0. At t = 1/16 it
        // peaks at 8 * 15/16 = 7.5, rounded to 8; at t = 3/16 it reaches -6.5, rounded to -7; at
        // both ends the offset is 0.
        m_offset = int(std::lround(8 * (1 - t) * std::sin(t * 4 * 2 * M_PI)));
        place();
    });
    connect(m_shake, &QVariantAnimation::finished, this, [this] {
        m_offset = 0;
        place();
    });
}

bool AnnouncementCienciaBox::shaking() const { return m_shake->state() == QAbstractAnimation::Running; }

void AnnouncementCienciaBox::showState(bool ciente, bool highlighted, int tentativas) {
    // Both comparisons need the old values, so they come before the members are overwritten. A
    // first refused close changes the count from 0 to 1 and shakes. Ticking removes the highlight
    // without a shake, and unticking later brings it back at the same count, which shakes through
    // highlightCame alone.
    const bool highlightCame = highlighted && !m_highlighted;
    const bool attempt = tentativas != m_tentativas;
    m_ciente = ciente;
    m_highlighted = highlighted;
    m_tentativas = tentativas;
    m_check->setChecked(ciente);
    // The cast holds because the constructor always makes m_box a CienciaGround. The new value
    // shows with the m_box->update() below.
    static_cast<CienciaGround*>(m_box)->highlighted = highlighted;
    const auto ds = DornellDesignSystemX::of(this);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, highlighted ? ds.status().danger.ink : ds.colors().onSurface);
    m_text->setPalette(palette);
    m_chip->setVisible(highlighted);
    m_box->update();
    if (highlighted && (highlightCame || attempt)) {
        // Screen readers hear the chip each time (Qt 6.4 has no live region).
        QAccessibleEvent alert(m_chip, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        shake();
    }
    // The chip takes width from the sentence, which may then wrap to another line. m_box is placed
    // by hand and not by a layout of this widget, so the outer layout has to be told here.
    updateGeometry();
}

void AnnouncementCienciaBox::shake() {
    // Starting a running animation does nothing, so a further attempt in mid-shake needs the stop
    // to begin again from the first swing.
    m_shake->stop();
    const int ms = Motion::scaled(kShakeMs);
    // When the scaled duration is zero there is no movement; the highlight, the chip and the alert
    // still mark the refusal.
    if (ms <= 0) return;
    m_shake->setDuration(ms);
    m_shake->start();
}

// This widget has no layout of its own, so its size questions are passed on to the inner box,
// which has one.
QSize AnnouncementCienciaBox::sizeHint() const { return m_box->sizeHint(); }
QSize AnnouncementCienciaBox::minimumSizeHint() const { return m_box->minimumSizeHint(); }
int AnnouncementCienciaBox::heightForWidth(int width) const { return m_box->heightForWidth(width); }

// The offset moves the box sideways at an unchanged size. The sentence therefore does not wrap
// anew during a shake, and whatever passes the widget's edge is clipped.
void AnnouncementCienciaBox::place() { m_box->setGeometry(m_offset, 0, width(), height()); }

void AnnouncementCienciaBox::resizeEvent(QResizeEvent*) { place(); }

bool AnnouncementCienciaBox::eventFilter(QObject* watched, QEvent* event) {
    // A press on the sentence ticks or unticks, unless it selects text.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_text->hasSelectedText())
        Q_EMIT toggled(!m_ciente);
    return QWidget::eventFilter(watched, event);
}

// --- urgent pop-up -------------------------------------------------------------------

AnnouncementUrgentePopup::AnnouncementUrgentePopup(TessuroAnnouncement announcement, AttachmentServices* services,
                                                   QWidget* parent)
    : AnnouncementDialogFrame(parent, 560, 0.86), m_announcement(std::move(announcement)) {
    setObjectName(QStringLiteral("announcementUrgentePopup"));
    setScrim(QColor::fromRgba(ScrimColors::dark));
    const auto ds = DornellDesignSystemX::of(this);
    m_header = new AnnouncementDialogHeader(
        kTitle, announcement_text::popupSubtitle(m_announcement, nowFor(services)), announcement_icons::kExclamation,
        {ds.sem().danger, ds.sem().onDanger, ds.sem().dangerContainer, ds.sem().onDangerContainer}, card());
    // The X leads to an attempt and not straight to a close; tentarFechar() decides which it is.
    connect(m_header->closeButton(), &QAbstractButton::clicked, this, &AnnouncementUrgentePopup::tentarFechar);
    setHeader(m_header);
    m_body = new AnnouncementPopupBody(m_announcement, services);
    setBody(m_body);

    auto* footer = new QWidget(card());
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(20, 14, 20, 16);
    column->setSpacing(10);
    m_cienciaBox = new AnnouncementCienciaBox(footer);
    connect(m_cienciaBox, &AnnouncementCienciaBox::toggled, this, &AnnouncementUrgentePopup::setCiente);
    column->addWidget(m_cienciaBox);
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(8);
    // Made without a colour, as refresh() sets both sign and colour for the current state.
    m_hintIcon = new IconMark(announcement_icons::kLock, 16, QColor(), footer);
    m_hint = new PlainLabel(footer);
    m_hint->setObjectName(QStringLiteral("urgenteHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(ds.text().bodySmall.font());
    hintRow->addWidget(m_hintIcon, 0, Qt::AlignVCenter);
    hintRow->addWidget(m_hint, 1);
    column->addLayout(hintRow);
    setFooter(footer);
    // Uses the header, the box, the hint and its icon, so it can run only once all of them exist.
    // It also gives the hint its first text.
    refresh();
    // Lets eventFilter() see the card's first paint, from which shown() follows.
    card()->installEventFilter(this);
    coverWindow();
}

QList<QWidget*> AnnouncementUrgentePopup::focusStops() const {
    QList<QWidget*> stops{m_header->closeButton()};
    stops << m_body->focusStops();
    // The check box alone stands for the acknowledgement here; the sentence beside it is reached
    // with the mouse.
    stops << m_cienciaBox->checkBox();
    return stops;
}

// Focus starts on the control that has to be ticked before the X can close anything.
void AnnouncementUrgentePopup::opened() { m_cienciaBox->checkBox()->setFocus(Qt::OtherFocusReason); }

bool AnnouncementUrgentePopup::eventFilter(QObject* watched, QEvent* event) {
    // On screen once its card has been drawn; told on the next turn, while still open.
    if (watched == card() && event->type() == QEvent::Paint && !m_shownSent) {
        // Set before the timer is queued, so repaints that come before it fires do not queue a
        // second signal.
        m_shownSent = true;
        // The filter runs before the card handles the paint, hence the wait for the next turn.
        // With this as the context, the call is dropped if the pop-up is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (!isClosed() && isVisible()) Q_EMIT shown(m_announcement.id);
        });
    }
    return AnnouncementDialogFrame::eventFilter(watched, event);
}

void AnnouncementUrgentePopup::escapePressed() {
    // Escape never closes this one: unticked it counts as an attempt.
    if (m_ciente) return;
    ++m_tentativas;
    refresh();
}

void AnnouncementUrgentePopup::tentarFechar() {
    if (m_fechando || isClosed()) return;
    if (m_ciente) {
        // Raised before ciencia() goes out, so a receiver cannot set off a second acknowledgement,
        // and setCiente() ignores changes from here on.
        m_fechando = true;
        Q_EMIT ciencia(m_announcement.id);
        dismiss();
        return;
    }
    // The higher count is what makes refresh() shake the box: a second refused press goes from 1
    // to 2 with the highlight already on, and the count is then the only difference.
    ++m_tentativas;
    refresh();
}

void AnnouncementUrgentePopup::setCiente(bool ciente) {
    if (m_fechando) return;
    // The count of attempts is kept, so unticking after a refused close highlights the box again
    // at once.
    m_ciente = ciente;
    refresh();
}

void AnnouncementUrgentePopup::refresh() {
    const auto ds = DornellDesignSystemX::of(this);
    // The highlight needs a refused attempt and an empty box: 0 attempts show a plain box, 2
    // attempts unticked a highlighted one, 2 attempts ticked a plain one again. Repeating the same
    // values does not shake it.
    m_cienciaBox->showState(m_ciente, m_tentativas >= 1 && !m_ciente, m_tentativas);
    m_header->setCloseTip(m_ciente ? kCloseAndAcknowledgeTip : kBlockedTip);
    m_hint->setText(m_ciente ? kReadyHint : kBlockedHint);
    const QColor mark = m_ciente ? ds.status().success.strong : ds.colors().onSurfaceVariant;
    static_cast<IconMark*>(m_hintIcon)->setLook(m_ciente ? announcement_icons::kCheckCircle : announcement_icons::kLock,
                                            mark);
    QPalette palette = m_hint->palette();
    // Unticked, the text shares the icon's colour; ticked, it takes the success ink while the icon
    // takes the strong tone.
    palette.setColor(QPalette::WindowText, m_ciente ? ds.status().success.ink : mark);
    m_hint->setPalette(palette);
    // Comes last because the new hint and the chip can change the footer's height.
    coverWindow();
}

/*
 * Shows a list of announcements one page at a time in a single dialog, with arrows, dots and a
 * counter when there is more than one. The arrow buttons and keys go through ir(), which checks
 * the range and lets showPage() swap the card, start the fade and bring the navigation up to date.
 * An event filter reports the first paint through shown() and takes the keys before the focused
 * button gets them. The dialog's own ways out all end in fechar(), which emits dismissed() before
 * it closes.
 */
#include "features/avisos/views/announcement_digest.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/icon_mark.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/lerp.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/tabular_text.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_card.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/state/announcement_texts.h"
#include "features/avisos/state/attachment_services.h"
#include "platform/clock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// A picture of the page that left, fading out over the new one.
class FadingPicture final : public QWidget {
public:
    FadingPicture(QPixmap picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {
        // The picture lies on top of the new card, so clicks during the fade must pass through to
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Written by the dialog's fade animation, which then calls update().
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

}  // namespace

// --- dot -------------------------------------------------------------------------------

AnnouncementDigestDot::AnnouncementDigestDot(bool active, QWidget* parent)
    : QWidget(parent), m_active(active), m_shown(active ? 1 : 0), m_change(new QVariantAnimation(this)) {
    place();
    connect(m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        place();
    });
}

void AnnouncementDigestDot::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    // Stopped first, so a change still running can't write over m_shown after the direct
    // assignment below.
    m_change->stop();
    const int ms = Motion::scaled(AnnouncementDigestDialog::kFadeMs);
    if (ms <= 0) {
        m_shown = active ? 1 : 0;
        place();
        return;
    }
    m_change->setDuration(ms);
    // Starts from the value on screen, not from 0 or 1, so a dot turned back halfway continues
    // without a jump.
    m_change->setStartValue(m_shown);
    m_change->setEndValue(active ? 1.0 : 0.0);
    m_change->start();
}

void AnnouncementDigestDot::place() {
    // The pill and 2 pixels on each side: 10 wide inactive, 20 active.
    setFixedSize(qRound(6 + 10 * m_shown) + 4, 6);
    update();
}

void AnnouncementDigestDot::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Must follow the same formula as place(): halfway, at 0.5, the pill is 11 wide in a widget of
    // 15, which leaves 2 pixels on each side.
    const double w = 6 + 10 * m_shown;
    const QRectF pill((width() - w) / 2, 0, w, 6);
    QPainterPath path;
    path.addRoundedRect(pill, 3, 3);
    p.fillPath(path, lerpColor(withAlpha(ds.colors().onSurfaceVariant, 0.35), ds.colors().primary, m_shown));
}

// --- dialog --------------------------------------------------------------------------

AnnouncementDigestDialog::AnnouncementDigestDialog(AnnouncementPendencias digest, AttachmentServices* services,
                                                   QWidget* parent)
    : AnnouncementDialogFrame(parent, 640, 0.82), m_digest(std::move(digest)), m_services(services),
      m_fadeAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("announcementDigest"));
    const auto ds = DornellDesignSystemX::of(this);
    const QDateTime now = services ? services->clock().now() : QDateTime::currentDateTime();
    // The last value turns the band off, so the header stands directly on the card's own surface.
    AnnouncementDialogHeader::Look look{ds.sem().infoContainer, ds.sem().onInfoContainer,
                                        ds.colors().surfaceContainerHigh, ds.colors().onSurface, false};
    m_header = new AnnouncementDialogHeader(kTitle, announcement_text::digestSubtitle(m_digest, now),
                                            announcement_icons::kMegaphone, look, card());
    m_header->setCloseTip(kCloseTip);
    connect(m_header->closeButton(), &QAbstractButton::clicked, this, [this] { fechar(false); });
    setHeader(m_header);

    // Made without a parent; setBody() passes it to the scroll area, which then owns it.
    m_bodyContent = new QWidget;
    auto* bodyColumn = new QVBoxLayout(m_bodyContent);
    bodyColumn->setContentsMargins(20, 4, 20, 12);
    setBody(m_bodyContent);

    auto* footer = new QWidget(card());
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 10, 16, 14);
    footerColumn->setSpacing(10);
    const qsizetype n = m_digest.avisos.size();
    // A single announcement gets no navigation, which is why the other methods test m_previous and
    // m_counter before using them.
    if (n > 1) {
        auto* nav = new QHBoxLayout;
        m_previous = new RoundIconButton(announcement_icons::kChevronLeft, 36, 22, footer);
        m_previous->setObjectName(QStringLiteral("avisoAnterior"));
        m_previous->setTip(kPreviousTip);
        connect(m_previous, &QAbstractButton::clicked, this, [this] { ir(-1); });
        m_next = new RoundIconButton(announcement_icons::kChevronRight, 36, 22, footer);
        m_next->setObjectName(QStringLiteral("proximoAviso"));
        m_next->setTip(kNextTip);
        connect(m_next, &QAbstractButton::clicked, this, [this] { ir(+1); });
        auto* middle = new QVBoxLayout;
        middle->setSpacing(6);
        // Beyond kMaxDots the counter alone tells the position.
        if (n <= kMaxDots) {
            auto* dots = new QHBoxLayout;
            dots->setSpacing(0);
            dots->addStretch(1);
            for (qsizetype i = 0; i < n; ++i) {
                m_dots << new AnnouncementDigestDot(i == 0, footer);
                dots->addWidget(m_dots.back());
            }
            dots->addStretch(1);
            middle->addLayout(dots);
        }
        m_counter = new TabularLabel(footer);
        m_counter->setObjectName(QStringLiteral("digestCounter"));
        m_counter->setTextStyle(ds.typo().tabular);
        m_counter->setAlignment(Qt::AlignCenter);
        middle->addWidget(m_counter, 0, Qt::AlignHCenter);
        nav->addWidget(m_previous);
        nav->addLayout(middle, 1);
        nav->addWidget(m_next);
        footerColumn->addLayout(nav);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The surplus is a number without pages of its own: the label states it, and the button closes
    // the dialog with the wish to see the mural.
    if (m_digest.excedente > 0) {
        // The three dots before "e mais …".
        actions->addWidget(new IconMark(announcement_icons::kMoreHoriz, 18,
                                        [footer] { return DornellDesignSystemX::of(footer).colors().onSurfaceVariant; },
                                        footer),
                           0, Qt::AlignVCenter);
        m_excedente = new PlainLabel(announcement_text::excedente(m_digest.excedente), footer);
        m_excedente->setObjectName(QStringLiteral("digestExcedente"));
        m_excedente->setFont(ds.text().bodySmall.font());
        m_excedente->setForegroundRole(QPalette::PlaceholderText);
        actions->addWidget(m_excedente);
        m_verMuralButton = dialogButton(kVerMural, false, footer);
        m_verMuralButton->setObjectName(QStringLiteral("verMural"));
        connect(m_verMuralButton, &QPushButton::clicked, this, [this] { fechar(true); });
        actions->addWidget(m_verMuralButton);
    }
    actions->addStretch(1);
    m_gotIt = dialogButton(kGotIt, true, footer);
    m_gotIt->setObjectName(QStringLiteral("entendi"));
    connect(m_gotIt, &QPushButton::clicked, this, [this] { fechar(false); });
    actions->addWidget(m_gotIt);
    footerColumn->addLayout(actions);
    setFooter(footer);

    m_fadeAnimation->setStartValue(1.0);
    m_fadeAnimation->setEndValue(0.0);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The cast holds because showPage() stores nothing but a FadingPicture in m_fade.
        if (auto* fade = static_cast<FadingPicture*>(m_fade)) {
            fade->opacity = v.toDouble();
            fade->update();
        }
    });
    // Runs when a fade reaches its end. Setting m_fade to null is also what makes fading() false
    // again.
    connect(m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
        delete m_fade;
        m_fade = nullptr;
    });
    // The first page comes without a fade, and after the footer is built because showPage() sets
    // its arrows, dots and counter.
    showPage(false);
    card()->installEventFilter(this);
    // showPage() returns early for an empty digest, so the window is covered here in every case.
    coverWindow();
}

// Covers a dialog destroyed without passing through fechar(); removing a filter that is no longer
// installed does nothing.
AnnouncementDigestDialog::~AnnouncementDigestDialog() { qApp->removeEventFilter(this); }

bool AnnouncementDigestDialog::fading() const { return m_fade != nullptr; }

// Put together anew at each call because the attachments change with the page. The order is that
// of the dialog from top to bottom: close button, attachments, arrows, mural, confirmation.
QList<QWidget*> AnnouncementDigestDialog::focusStops() const {
    QList<QWidget*> stops{m_header->closeButton()};
    // The card's pictures and downloads, in the order they show.
    if (m_card && m_card->anexos()) stops << m_card->anexos()->focusStops();
    if (m_previous) stops << m_previous << m_next;
    if (m_verMuralButton) stops << m_verMuralButton;
    stops << m_gotIt;
    return stops;
}

void AnnouncementDigestDialog::opened() {
    // Installed on the application, so keys are seen before the focused button handles them.
    qApp->installEventFilter(this);
    m_gotIt->setFocus(Qt::OtherFocusReason);
}

void AnnouncementDigestDialog::ir(int delta) {
    const int target = m_page + delta;
    // The pages don't wrap: with 5 announcements, a step forward from page 4 asks for 5 and is
    // ignored.
    if (target < 0 || target >= m_digest.avisos.size()) return;
    m_page = target;
    showPage(true);
}

void AnnouncementDigestDialog::showPage(bool animated) {
    const qsizetype n = m_digest.avisos.size();
    if (n == 0) return;
    const int index = std::clamp<int>(m_page, 0, int(n - 1));
    const TessuroAnnouncement& a = m_digest.avisos.at(index);
    // The same announcement stays as it is; another one fades in over the old picture.
    if (!m_card || m_card->announcement().id != a.id) {
        QPixmap before;
        const int ms = Motion::scaled(kFadeMs);
        // The picture has to be taken before the old card is deleted below. Without animation, or
        // with the card not visible, it stays null and the page changes at once.
        if (m_card && animated && ms > 0 && m_card->isVisible()) before = m_card->grab();
        const QPoint at = m_card ? m_card->pos() : QPoint();
        delete m_card;
        m_card = new AnnouncementCard(a, a.novo, false, m_services, m_bodyContent);
        m_bodyContent->layout()->addWidget(m_card);
        m_card->show();
        // When pages are turned quickly an earlier fade may still be running. Stopping it before
        // its end emits no finished(), so its picture is deleted here and not by that handler.
        delete m_fade;
        m_fade = nullptr;
        m_fadeAnimation->stop();
        if (!before.isNull()) {
            auto* fade = new FadingPicture(before, m_bodyContent);
            // A grab is sized in device pixels: at a ratio of 2, a card of 600 by 200 gives 1200
            // by 400, and the device-independent size brings it back to 600 by 200.
            fade->setGeometry(QRect(at, before.deviceIndependentSize().toSize()));
            fade->show();
            fade->raise();
            m_fade = fade;
            m_fadeAnimation->setDuration(ms);
            m_fadeAnimation->start();
        }
    }
    if (m_previous) {
        // With 3 pages, index 0 turns off only the left arrow and index 2 only the right one.
        m_previous->setEnabled(index >= 1);
        m_next->setEnabled(index < n - 1);
    }
    for (qsizetype i = 0; i < m_dots.size(); ++i) m_dots[i]->setActive(i == index);
    if (m_counter) m_counter->setText(QStringLiteral("%1 de %2").arg(index + 1).arg(n));
    // Another page can need another height, so the window is covered again after each one, unless
    // the dialog is already closed.
    if (!isClosed()) coverWindow();
}

// Returns true for a key it has used up. The arrows count as used even on the first and last page,
// so there too they don't move the focus between the buttons.
bool AnnouncementDigestDialog::teclado(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: ir(-1); return true;
    case Qt::Key_Right: ir(+1); return true;
    case Qt::Key_Escape: fechar(false); return true;
    default: return false;
    }
}

bool AnnouncementDigestDialog::eventFilter(QObject* watched, QEvent* event) {
    // The card's paints can come in through the card's filter and the application's; the flag
    // keeps shown() to one emission at most.
    if (watched == card() && event->type() == QEvent::Paint && !m_shownSent) {
        m_shownSent = true;
        // Waits until the paint is over and checks again, so a dialog closed in the meantime
        // doesn't report that it was shown.
        QTimer::singleShot(0, this, [this] {
            if (!isClosed() && isVisible()) Q_EMIT shown();
        });
    }
    // Key-down and repeats only, and only while the focus is inside: the
    // buttons would take the arrows to move the focus.
    if (event->type() == QEvent::KeyPress && !isClosed() && isVisible()) {
        // The application's filter also sees objects that aren't widgets, such as the native
        // window; the cast gives null for those and they pass on.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)) && teclado(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return AnnouncementDialogFrame::eventFilter(watched, event);
}

void AnnouncementDigestDialog::fechar(bool verMural) {
    // Handlers of dismissed() may try to close the dialog again; the flag is set before the
    // signal, so a second call ends here.
    if (m_fechando || isClosed()) return;
    m_fechando = true;
    // Set before any signal goes out, so the choice is in place when the handlers run.
    m_verMural = verMural;
    qApp->removeEventFilter(this);
    // Carries the whole list, including pages that were never turned to.
    Q_EMIT dismissed(m_digest.avisos);
    dismiss();
}

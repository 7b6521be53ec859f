/*
 * Draws the side panel that lists one company's announcements and keeps it in step with an
 * AnnouncementList. The constructor builds the header and an empty body, then rebuild fills the
 * body, again on each change of the list or of the company. The body holds one widget at a time,
 * m_content: a spinner, a message or a lazy column of cards. The column asks for cards by position
 * in m_shown, while m_cards keeps the built ones by id, so rebuild has to bring both up to date
 * before it gives the column a new count.
 */
#include "features/avisos/views/mural_overlay.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/theme/theme.h"
#include "features/avisos/views/announcement_card.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/state/announcement_list.h"
#include "widgets/lazy_card_column.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSet>

#include <utility>
#include <QVBoxLayout>

namespace {
const QString kCloseIcon = QStringLiteral(
    "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z");
}

// The list is held by reference and used again in the destructor, so it must outlive the panel.
// onFechar must hold a callable, since the close button calls it without a check.
MuralOverlay::MuralOverlay(QString empresa, std::function<void()> onFechar, AnnouncementList& avisos,
                           QWidget* parent, AttachmentServices* attachments)
    : QWidget(parent), m_empresa(std::move(empresa)), m_onFechar(std::move(onFechar)), m_announcements(avisos),
      m_close(new RoundIconButton(kCloseIcon, 32, 18)), m_header(new QWidget), m_attachments(attachments) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(ds.space().lg, ds.space().md, ds.space().md, ds.space().md);
    row->setSpacing(ds.space().sm);
    auto* icon = new RoundIconButton(announcement_icons::megaphoneOutlineIcon(), 28, 20);
    // A button used as a plain picture: disabled and out of the focus chain, it takes neither
    // clicks nor Tab.
    icon->setEnabled(false);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setInk(ds.colors().primary);
    row->addWidget(icon);
    auto* title = new PlainLabel(kTitle);
    QFont titleFont = ds.text().titleMedium.font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title, 1);
    m_close->setObjectName(QStringLiteral("fecharMural"));
    m_close->setTip(kCloseTip);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_onFechar(); });
    row->addWidget(m_close);
    column->addWidget(m_header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);

    // Paired with unwatch in the destructor. The direct rebuild below shows the state the list
    // already has, without waiting for a first change.
    m_announcements.watch();
    connect(&m_announcements, &AnnouncementList::changed, this, &MuralOverlay::rebuild);
    rebuild();
}

MuralOverlay::~MuralOverlay() { m_announcements.unwatch(); }

// The limit itself gets the fixed width: a window of 459 gives 459, one of 460 gives 400.
int MuralOverlay::widthFor(int windowWidth) { return windowWidth < kFullWidthBelow ? windowWidth : kWidth; }

void MuralOverlay::setEmpresa(const QString& empresa) {
    if (empresa == m_empresa) return;
    m_empresa = empresa;
    rebuild();
}

// Compares by class name, so renaming SmallSpinner means changing this string too.
bool MuralOverlay::isLoading() const { return m_content && m_content->inherits("SmallSpinner"); }

QString MuralOverlay::message() const {
    const auto* label = qobject_cast<const PlainLabel*>(m_content);
    return label ? label->text() : QString();
}

QStringList MuralOverlay::shownIds() const { return m_order; }

// The cards are children of the column and go with it, so only the pointers to them are dropped
// here. Hiding comes first because deleteLater leaves the widget alive until control is back in
// the event loop.
void MuralOverlay::clearContent() {
    if (!m_content) return;
    m_body->removeWidget(m_content);
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
    m_cardColumn = nullptr;
    m_cards.clear();
    m_order.clear();
    m_shown.clear();
}

void MuralOverlay::rebuild() {
    const auto ds = DornellDesignSystemX::of(this);
    const AnnouncementList::State state = m_announcements.state();
    const auto message = [&](const QString& text) {
        auto* label = new PlainLabel(text);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setContentsMargins(ds.space().lg, ds.space().lg, ds.space().lg, ds.space().lg);
        return label;
    };
    QList<TessuroAnnouncement> shown;
    // Any status but Ready leaves the list empty, and the branch below then replaces cards that
    // were on screen.
    if (state.status == AnnouncementList::Status::Ready)
        shown = avisos::announcementsForMural(state.avisos, m_empresa, m_announcements.now());
    if (shown.isEmpty()) {
        clearContent();
        if (state.status == AnnouncementList::Status::Loading) {
            m_content = new SmallSpinner(24, ds.colors().primary);
            m_body->addWidget(m_content, 1, Qt::AlignCenter);
        } else {
            m_content = message(state.status == AnnouncementList::Status::Failed ? kSyncFailed : kEmpty);
            m_body->addWidget(m_content, 1);
        }
        m_content->show();
        return;
    }
    // An existing column is reused, so its built cards survive the reload.
    if (!m_cardColumn) {
        clearContent();
        // Reads m_shown when called, not when made, so the same callback serves later reloads.
        m_cardColumn = new LazyCardColumn([this](qsizetype index) -> QWidget* {
            const TessuroAnnouncement& a = m_shown.at(index);
            AnnouncementCard* card = m_cards.value(a.id);
            if (!card) {
                card = new AnnouncementCard(a, false, true, m_attachments, m_cardColumn->column());
                m_cards.insert(a.id, card);
                ++m_cardsBuilt;
            }
            return card;
        });
        // Tab goes from the close button through the cards' controls in the
        // order they stand, then to the list itself (its keys scroll).
        m_cardColumn->chainFocusFrom(m_close);
        m_cardColumn->setScrollStop();
        m_cardColumn->setMargin(ds.space().md);
        m_cardColumn->setSpacing(ds.space().sm);
        // Cards below the view are made in idle turns, so a scroll step finds them ready.
        m_cardColumn->setPrepareAhead(2);
        m_content = m_cardColumn;
        m_body->addWidget(m_content, 1);
        m_content->show();
    }
    // Kept by id and updated in place; new ones are built as they near the
    // view, gone ones go.
    QHash<QString, AnnouncementCard*> kept;
    QStringList order;
    QList<TessuroAnnouncement> unique;
    QSet<QString> listed;
    for (const TessuroAnnouncement& a : shown) {
        // One id has one card, which cannot stand in two places: ids A, B, A give A, B, with the
        // first A's content.
        if (listed.contains(a.id)) continue;
        listed.insert(a.id);
        // Taking the card out leaves in m_cards just those no longer listed. With cards A, B, C
        // and a new list B, D, B is kept, A and C go, and D waits for the callback.
        if (AnnouncementCard* card = m_cards.take(a.id)) {
            card->setAnnouncement(a);
            kept.insert(a.id, card);
        }
        order << a.id;
        unique << a;
    }
    const QHash<QString, AnnouncementCard*> gone = std::exchange(m_cards, std::move(kept));
    for (AnnouncementCard* card : gone) {
        card->hide();
        card->deleteLater();
    }
    m_order = std::move(order);
    // Must come before setCount, as the callback indexes m_shown by the positions that count
    // allows.
    m_shown = std::move(unique);
    m_cardColumn->setCount(m_shown.size());
}

void MuralOverlay::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.fillRect(rect(), ds.colors().surface);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
    // QRect's bottom is the last row inside: a header 56 high at the top gives 55, and 55.5
    // centres the one-pixel line on that row.
    const qreal y = m_header->geometry().bottom() + 0.5;
    p.drawLine(QPointF(0, y), QPointF(width(), y));
}

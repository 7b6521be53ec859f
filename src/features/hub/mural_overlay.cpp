/*
 * Builds the announcement panel and keeps it in step with the list it watches. The constructor
 * lays out the header and renders once; after that a change of the list or of the company runs
 * rebuild, which leaves one content widget under the header: a spinner, a message, or a scroll
 * area with cards. isLoading and message read their answer off that widget instead of keeping
 * flags. The list must outlive the panel, which holds it by reference and unwatches it on
 * destruction.
 */
#include "features/hub/mural_overlay.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/theme/theme.h"
#include "features/avisos/announcement_card.h"
#include "features/avisos/announcement_list.h"
#include "features/hub/hub_catalog.h"
#include "features/hub/sidebar_navigation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString kCloseIcon = QStringLiteral(
    "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z");
}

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
    // A disabled button that takes no focus, used only as a picture beside the title.
    auto* icon = new RoundIconButton(hub::sidebarIcon(hub::SidebarGlyph::Megaphone), 28, 20);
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

    // A change raised inside watch() is not lost although the connection comes after it: the
    // rebuild below reads the state anew.
    m_announcements.watch();
    connect(&m_announcements, &AnnouncementList::changed, this, &MuralOverlay::rebuild);
    rebuild();
}

// Pairs with the watch() in the constructor.
MuralOverlay::~MuralOverlay() { m_announcements.unwatch(); }

// A window 459 wide gives 459, one 460 wide gives 400.
int MuralOverlay::widthFor(int windowWidth) { return windowWidth < kFullWidthBelow ? windowWidth : kWidth; }

void MuralOverlay::setEmpresa(const QString& empresa) {
    if (empresa == m_empresa) return;
    m_empresa = empresa;
    rebuild();
}

// Compares the class name as text, so renaming the spinner class would make this false without a
// compile error.
bool MuralOverlay::isLoading() const { return m_content && m_content->inherits("SmallSpinner"); }

QString MuralOverlay::message() const {
    // The cast gives null for a spinner, a scroll area or no content, and each of these reads as
    // an empty message.
    const auto* label = qobject_cast<const PlainLabel*>(m_content);
    return label ? label->text() : QString();
}

QStringList MuralOverlay::shownIds() const { return m_order; }

void MuralOverlay::clearContent() {
    if (!m_content) return;
    m_body->removeWidget(m_content);
    m_content->hide();
    // Hidden at once but deleted from the event loop, so a handler still running inside the old
    // content keeps its object.
    m_content->deleteLater();
    m_content = nullptr;
    // The column and the cards live inside the content and go with it; pointers kept here would
    // dangle.
    m_cardColumn = nullptr;
    m_cards.clear();
    m_order.clear();
}

void MuralOverlay::rebuild() {
    const auto ds = DornellDesignSystemX::of(this);
    // A copy, so the whole rebuild works from one state.
    const AnnouncementList::State state = m_announcements.state();
    const auto message = [&](const QString& text) {
        auto* label = new PlainLabel(text);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setContentsMargins(ds.space().lg, ds.space().lg, ds.space().lg, ds.space().lg);
        return label;
    };
    // Stays empty unless the list is ready, so loading and failure share the branch below with a
    // list that has nothing for this company.
    QList<TessuroAnnouncement> shown;
    if (state.status == AnnouncementList::Status::Ready)
        shown = hub::announcementsForMural(state.avisos, m_empresa, m_announcements.now());
    if (shown.isEmpty()) {
        clearContent();
        if (state.status == AnnouncementList::Status::Loading) {
            m_content = new SmallSpinner(24, ds.colors().primary);
            m_body->addWidget(m_content, 1, Qt::AlignCenter);
        } else {
            m_content = message(state.status == AnnouncementList::Status::Failed ? kSyncFailed : kVazio);
            m_body->addWidget(m_content, 1);
        }
        m_content->show();
        return;
    }
    // A null column means a spinner, a message or nothing is showing; otherwise the scroll area
    // stays, and with it the scroll position.
    if (!m_cardColumn) {
        clearContent();
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget;
        m_cardColumn = new QVBoxLayout(list);
        m_cardColumn->setContentsMargins(ds.space().md, ds.space().md, ds.space().md, ds.space().md);
        m_cardColumn->setSpacing(ds.space().sm);
        // Cards are inserted at indices before this stretch, so it stays last and keeps a short
        // list at the top.
        m_cardColumn->addStretch(1);
        scroll->setWidget(list);
        m_content = scroll;
        m_body->addWidget(m_content, 1);
        m_content->show();
    }
    // Kept by id and updated in place; only new ones are built, gone ones go.
    QHash<QString, AnnouncementCard*> kept;
    QStringList order;
    for (const TessuroAnnouncement& a : shown) {
        // The first of two entries with one id wins. A second would find its card already taken,
        // build another and overwrite the first in `kept`, leaving that one without an owner here.
        if (kept.contains(a.id)) continue;
        // Taken out of the old map, so what remains there after the loop is exactly the cards no
        // longer wanted.
        AnnouncementCard* card = m_cards.take(a.id);
        if (card) {
            card->setAnnouncement(a);
        } else {
            card = new AnnouncementCard(a, false, true, m_attachments);
            ++m_cardsBuilt;
        }
        kept.insert(a.id, card);
        order << a.id;
    }
    for (AnnouncementCard* gone : std::as_const(m_cards)) {
        m_cardColumn->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    // A new or a gone card changes the order too, so cards built above get their place and parent
    // here. From A, B to C, A: B has left already, A is lifted out, then C goes in at 0 and A at
    // 1. An unchanged order leaves the layout alone.
    if (order != m_order) {
        for (const QString& id : order) m_cardColumn->removeWidget(m_cards.value(id));
        for (qsizetype i = 0; i < order.size(); ++i) m_cardColumn->insertWidget(int(i), m_cards.value(order.at(i)));
        m_order = order;
    }
    // Shown now, not a turn later: the list is already on screen.
    for (AnnouncementCard* card : std::as_const(m_cards)) card->show();
}

void MuralOverlay::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.fillRect(rect(), ds.colors().surface);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
    // bottom() is the last pixel row inside the header: for a header 48 high it is 47, and the
    // line at 47.5 fills just that row.
    const qreal y = m_header->geometry().bottom() + 0.5;
    p.drawLine(QPointF(0, y), QPointF(width(), y));
}

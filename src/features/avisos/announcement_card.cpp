/*
 * Fills two labels once from the announcement and paints the rounded box behind them. The compact
 * flag picks padding, spacing and fonts at construction; the highlight flag is read on each paint.
 * No setter changes the content later, so other content takes a new card.
 */
#include "features/avisos/announcement_card.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"

#include <QPainter>
#include <QVBoxLayout>

AnnouncementCard::AnnouncementCard(TessuroAnnouncement announcement, bool destacarNovo, bool compacto,
                                   QWidget* parent)
    : QWidget(parent), m_announcement(std::move(announcement)), m_destacarNovo(destacarNovo),
      m_compacto(compacto), m_title(new PlainLabel(this)), m_body(new PlainLabel(this)) {
    const auto ds = DornellDesignSystemX::of(this);
    const int pad = m_compacto ? ds.space().md : ds.space().lg;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(m_compacto ? ds.space().xs : ds.space().sm);
    QFont titleFont = (m_compacto ? ds.text().titleSmall : ds.text().titleMedium).font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    // Reads the member, since the parameter was moved from above. A title of spaces only shows as
    // "Aviso", which titleText() then returns too.
    m_title->setText(m_announcement.title.trimmed().isEmpty() ? QStringLiteral("Aviso") : m_announcement.title.trimmed());
    m_body->setFont((m_compacto ? ds.text().bodySmall : ds.text().bodyMedium).font());
    m_body->setWordWrap(true);
    m_body->setForegroundRole(QPalette::PlaceholderText);
    m_body->setText(m_announcement.message.trimmed());
    // A hidden label takes no room or spacing in the layout.
    m_body->setVisible(!m_body->text().isEmpty());
    column->addWidget(m_title);
    column->addWidget(m_body);
}

QString AnnouncementCard::titleText() const { return m_title->text(); }
QString AnnouncementCard::bodyText() const { return m_body->text(); }

void AnnouncementCard::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(ds.colors().surfaceContainerLow);
    p.setPen(QPen(m_destacarNovo ? ds.colors().primary : ds.colors().outlineVariant, m_destacarNovo ? 1.5 : 1));
    // The half-pixel inset keeps the 1 px outline inside the widget: a width of 200 runs from 0.5
    // to 199.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

/*
 * Builds the docked panel's header row over an empty stretch and turns clicks and Esc into the
 * callbacks given at construction. The panel doesn't close or detach itself: that is left to the
 * callbacks. Background and separator lines are painted by the panel, which finds the header by
 * its object name to place the lower line.
 */
#include "features/atendimento/chat_atendimento_panel.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
const QString kCloseIcon = QStringLiteral(
    "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z");
// A small window inside a larger one.
const QString kDetachIcon = QStringLiteral(
    "M19 11h-8v6h8v-6zm4 8V4.98C23 3.88 22.1 3 21 3H3c-1.1 0-2 .88-2 1.98V19c0 1.1.9 2 2 2h18c1.1 0 2-.9 "
    "2-2zm-2 .02H3V4.97h18v14.05z");
const QString kForumIcon = QStringLiteral(
    "M21 6h-2v9H6v2c0 .55.45 1 1 1h11l4 4V7c0-.55-.45-1-1-1zm-4 6V3c0-.55-.45-1-1-1H3c-.55 0-1 .45-1 1v14l4-4h10"
    "c.55 0 1-.45 1-1z");
}  // namespace

// onFechar is called unchecked and must hold a function; onSoltar may be empty, and then m_detach
// stays null. Title and close button start without a parent and get one when the header's layout
// takes them in.
ChatAtendimentoPanel::ChatAtendimentoPanel(std::function<void()> onFechar, int largura,
                                           std::function<void()> onSoltar, QWidget* parent)
    : QWidget(parent), m_onFechar(std::move(onFechar)), m_onSoltar(std::move(onSoltar)),
      m_title(new PlainLabel(kTitle)), m_close(new RoundIconButton(kCloseIcon, 32, 18)) {
    setFixedWidth(largura);
    setFocusPolicy(Qt::StrongFocus);
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("atendimentoHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(ds.space().lg, ds.space().md, ds.space().md, ds.space().md);
    row->setSpacing(ds.space().sm);
    auto* icon = new RoundIconButton(kForumIcon, 32, 20);
    // Decoration only: disabled and without focus, so it takes no click and no Tab stop.
    icon->setEnabled(false);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setInk(ds.colors().primary);
    row->addWidget(icon);
    QFont titleFont = ds.text().titleMedium.font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    row->addWidget(m_title, 1);
    if (m_onSoltar) {
        m_detach = new RoundIconButton(kDetachIcon, 32, 18);
        m_detach->setTip(kDetachTip);
        connect(m_detach, &QAbstractButton::clicked, this, [this] { m_onSoltar(); });
        row->addWidget(m_detach);
    }
    m_close->setTip(kCloseTip);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_onFechar(); });
    row->addWidget(m_close);
    column->addWidget(header);
    column->addStretch(1);

    // Esc closes wherever the focus is inside the panel.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { m_onFechar(); });
}

QString ChatAtendimentoPanel::title() const { return m_title->text(); }

// Qt tries shortcuts first and sends no key press for one that matched, so a single Esc doesn't
// close twice; this catches an Esc the shortcut didn't take.
void ChatAtendimentoPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_onFechar();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatAtendimentoPanel::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.fillRect(rect(), ds.colors().surface);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    // x = 0.5 is the middle of the first pixel column. bottom() is top + height - 1, so a 56 px
    // header at 0 puts the lower line at 55.5, the middle of its last row.
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
    const QWidget* header = findChild<QWidget*>(QStringLiteral("atendimentoHeader"));
    if (header) p.drawLine(QPointF(0, header->geometry().bottom() + 0.5), QPointF(width(), header->geometry().bottom() + 0.5));
}

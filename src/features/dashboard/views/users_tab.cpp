/*
 * Shows the dashboard's user list as a read-only table that stays quick to scroll. UsersTab
 * watches a fetched list and rebuilds the whole page on a change: a new model over a copy of the
 * users, a new view and a new delegate. The model answers text and tags by role, and the delegate
 * draws the cells itself from shaped texts it caches by row and column. Those caches hold because
 * the rows and column widths stay fixed while a page lives. Row heights are worked out beforehand
 * with the same tagBoxes that places the tags when painting.
 */
#include "features/dashboard/views/users_tab.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "features/dashboard/state/dashboard_format.h"
#include "features/dashboard/views/dashboard_parts.h"

#include <QHeaderView>
#include <QCache>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kTagHeight = 20;
constexpr int kTagGap = 4;
constexpr int kCellPad = 8;

QFont tagFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The tags laid out in rows inside the cell's width: their boxes.
QList<QRect> tagBoxes(const QStringList& tags, const QFont& font, int width) {
    // Callers pass the cell's font; the tag font is derived here, so the measured widths match the
    // text paintTags draws.
    const QFontMetrics fm(tagFont(font));
    QList<QRect> boxes;
    int x = 0, y = 0;
    for (const QString& tag : tags) {
        // Seven pixels of room on either side, as paintTags centres the text in its box.
        const int w = fm.horizontalAdvance(tag) + 14;
        // A tag wider than the cell stays at the start of its row, since wrapping it would gain
        // nothing. With a width of 204, two tags of 100 end at 100 and 204 and share a row; a
        // third would start at 208 and drops to y 24.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kTagHeight + kTagGap;
        }
        boxes.append(QRect(x, y, w, kTagHeight));
        x += w + kTagGap;
    }
    return boxes;
}

// Paints every cell of the table. Each cell's text is elided and shaped once
// and drawn from the cache afterwards: a scroll repaints some twenty rows of
// seven cells every frame, and laying their texts out again each time was
// most of the frame.
class UsersTableDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const DornellDesignSystemX ds = DornellDesignSystemX::of(qobject_cast<const QWidget*>(parent()));
        // A change of font makes the shaped texts and tag boxes stale, so both caches are emptied.
        // The flag forces the first pass even if the view's font equals a default QFont, as
        // m_tagFont would otherwise stay unset.
        if (!m_shaped || option.font != m_font) {
            m_shaped = true;
            m_font = option.font;
            m_tagFont = tagFont(option.font);
            m_texts.clear();
            m_tags.clear();
        }
        p->save();
        p->setPen(ds.colors().outlineVariant);
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        if (index.column() == DashboardUsersModel::Systems) paintTags(p, option.rect, index, ds);
        else paintText(p, option.rect, index, ds);
        p->restore();
    }

private:
    // The lists run in parallel: texts[i] is drawn in boxes[i], whose origin is the cell's padded
    // corner.
    struct RowTags {
        QList<QStaticText> texts;
        QList<QRect> boxes;
    };

    void paintText(QPainter* p, const QRect& rect, const QModelIndex& index, const DornellDesignSystemX& ds) const {
        const QRect box = rect.adjusted(kTextInset, 0, -kTextInset, 0);
        // The column fits in the low eight bits, so row 3, column 1 gives 769 and no two cells
        // share a key. The width is not part of it, so a text elided for one width would be reused
        // at another.
        const quint64 key = (quint64(index.row()) << 8) | quint64(index.column());
        QStaticText* text = m_texts.object(key);
        if (!text) {
            const QFontMetrics fm(m_font);
            text = new QStaticText(fm.elidedText(index.data().toString(), Qt::ElideRight, box.width()));
            text->setTextFormat(Qt::PlainText);
            text->setPerformanceHint(QStaticText::AggressiveCaching);
            // Shaping with the same font the painter gets below gives size() its right measure and
            // spares a new layout at drawing.
            text->prepare(QTransform(), m_font);
            // The cache owns the text from here. At the default cost of 1 the insert can't reject
            // it, so the pointer stays good for this paint.
            m_texts.insert(key, text);
        }
        const QSizeF size = text->size();
        const bool right = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight;
        const qreal x = right ? box.right() + 1 - size.width() : box.left();
        p->setFont(m_font);
        p->setPen(ds.colors().onSurface);
        p->drawStaticText(QPointF(x, box.top() + (box.height() - size.height()) / 2), *text);
    }

    // The systems column: rounded tags, or a grey "-".
    void paintTags(QPainter* p, const QRect& rect, const QModelIndex& index, const DornellDesignSystemX& ds) const {
        const QRect cell = rect.adjusted(kCellPad, kCellPad, -kCellPad, -kCellPad);
        RowTags* tags = m_tags.object(index.row());
        if (!tags) {
            tags = new RowTags;
            const QStringList names = index.data(DashboardUsersModel::TagsRole).toStringList();
            tags->boxes = tagBoxes(names, m_font, cell.width());
            for (const QString& name : names) {
                QStaticText text(name);
                text.setTextFormat(Qt::PlainText);
                text.prepare(QTransform(), m_tagFont);
                tags->texts.append(text);
            }
            m_tags.insert(index.row(), tags);
        }
        // A user without systems has no boxes, so this return must come before boxes.last() below.
        if (tags->texts.isEmpty()) {
            p->setFont(m_font);
            p->setPen(ds.colors().outline);
            p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("-"));
            return;
        }
        p->setRenderHint(QPainter::Antialiasing);
        p->setFont(m_tagFont);
        // The last box is on the lowest row, so its bottom gives the height of the block. In a
        // 40-pixel row the cell keeps 24, one row of tags uses 20 and starts 2 lower; a block
        // taller than the cell starts at its top.
        const int used = tags->boxes.last().bottom() + 1;
        const int top = cell.top() + std::max(0, (cell.height() - used) / 2);
        QColor fill = ds.colors().primary;
        fill.setAlphaF(0.14);
        for (qsizetype i = 0; i < tags->texts.size(); ++i) {
            const QRect box = tags->boxes[i].translated(cell.left(), top);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(box, 6, 6);
            p->setPen(ds.colors().primary);
            const QSizeF size = tags->texts[i].size();
            p->drawStaticText(QPointF(box.left() + (box.width() - size.width()) / 2,
                                      box.top() + (box.height() - size.height()) / 2),
                              tags->texts[i]);
        }
    }

    // Where the cell's text stands: the cell's padding and the style's text margin.
    static constexpr int kTextInset = 11;
    // Far more than the cells on screen; a long scroll sheds the oldest.
    mutable QCache<quint64, QStaticText> m_texts{3000};
    mutable QCache<int, RowTags> m_tags{600};
    mutable bool m_shaped = false;
    mutable QFont m_font;
    mutable QFont m_tagFont;
};

}  // namespace

// The list has no setter: row numbers keep their meaning for the model's life, which the
// delegate's caches rely on.
DashboardUsersModel::DashboardUsersModel(QList<DashboardUser> users, QObject* parent)
    : QAbstractTableModel(parent), m_users(std::move(users)) {}

int DashboardUsersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_users.size()); }

int DashboardUsersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DashboardUsersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const DashboardUser& u = m_users[index.row()];
    // Relies on Messages, Conversations and Logins standing next to each other in the enum;
    // headerData repeats the test.
    const bool numeric = index.column() >= Messages && index.column() <= Logins;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
    if (role == TagsRole) {
        QStringList tags;
        for (const QString& key : u.systemsUsed) tags << dashboard::systemTag(key);
        return tags;
    }
    // The tooltip shares the display text, so a value elided in its cell can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case Email: return u.email;
    case Company: return dashboard::formatCompanyDisplayName(u.company);
    case Messages: return QString::number(u.messageCount);
    case Conversations: return QString::number(u.conversationCount);
    case Logins: return QString::number(u.loginCount);
    // The delegate draws this column from TagsRole, so it has no text and no tooltip.
    case Systems: return {};
    case LastSeen: return dashboard::beforeT(u.lastSeen);
    default: return {};
    }
}

QVariant DashboardUsersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((section >= Messages && section <= Logins ? Qt::AlignRight : Qt::AlignLeft) |
                                                 Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    // In the order of the Column enum, which the section number follows.
    static const QStringList names = {QStringLiteral("E-mail"),   QStringLiteral("Empresa"),
                                      QStringLiteral("Mensagens"), QStringLiteral("Conversas"),
                                      QStringLiteral("Logins"),    QStringLiteral("Sistemas Ativos"),
                                      QStringLiteral("Última visita")};
    return names.value(section);
}

UsersTab::UsersTab(DashboardProviders& providers, QWidget* parent)
    : QWidget(parent), m_users(providers.usersList()), m_page(new TabPage(this)) {
    setObjectName(QStringLiteral("usersTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    connect(m_users.get(), &CachedFetchSignals::changed, this, [this] { m_page->refreshSoon([this] { refresh(); }); });
    refresh();
}

void UsersTab::refresh() {
    const auto& users = m_users->state();
    // The order matters: value is dereferenced at the end, once loading and error are both ruled
    // out.
    if (users.loading) return m_page->show(dashboard_parts::progress(m_page));
    if (users.error)
        return m_page->show(
            dashboard_parts::centredText(QStringLiteral("Erro: ") + users.error->message(), m_page, "usersError"));
    m_page->show(buildPage(*users.value));
}

QWidget* UsersTab::buildPage(const QList<DashboardUser>& users) {
    auto* content = new QWidget(m_page);
    content->setObjectName(QStringLiteral("usersPage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* heading = dashboard_parts::title(
        QStringLiteral("Controle de Usuários (") + QString::number(users.size()) + QLatin1Char(')'), content, 24);
    heading->setObjectName(QStringLiteral("usersTitle"));
    column->addWidget(heading);

    const DornellDesignSystemX ds = DornellDesignSystemX::of(this);
    auto* table = new QTableView(content);
    table->setObjectName(QStringLiteral("usersTable"));
    auto* model = new DashboardUsersModel(users, table);
    table->setModel(model);
    // The view doesn't own its delegate, so the table is made its parent. The delegate also looks
    // up the theme through that parent on every paint.
    table->setItemDelegate(new UsersTableDelegate(table));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed sections keep the widths the row heights and cached texts were computed for.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(false);
    const int widths[] = {300, 150, 110, 110, 90, DashboardUsersModel::kSystemsWidth, 130};
    for (int c = 0; c < DashboardUsersModel::ColumnCount; ++c) table->setColumnWidth(c, widths[c]);
    const int rowHeight = 40;
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Rows whose tags wrap grow to hold them.
    const QFont font = table->font();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStringList tags = model->data(model->index(row, DashboardUsersModel::Systems), DashboardUsersModel::TagsRole)
                                     .toStringList();
        // One tag takes 20 + 16 = 36 pixels, which the 40-pixel row holds; this also keeps last()
        // off an empty list.
        if (tags.size() < 2) continue;
        // 220 - 16 = 204, the inner width paintTags gets, so both wrap at the same tags.
        const QList<QRect> boxes = tagBoxes(tags, font, DashboardUsersModel::kSystemsWidth - 2 * kCellPad);
        // Two rows of tags end at bottom 43, giving 43 + 1 + 16 = 60, so the row grows from 40 to
        // 60.
        const int needed = boxes.last().bottom() + 1 + 2 * kCellPad;
        if (needed > rowHeight) table->setRowHeight(row, needed);
    }
    table->setStyleSheet(QStringLiteral("QTableView#usersTable { border: 1px solid %1; border-radius: 12px;"
                                        " background: %2; color: %3; }"
                                        " QHeaderView::section { background: %4; color: %5; border: none;"
                                        " border-bottom: 1px solid %1; padding: 8px; font-weight: 600; }")
                             .arg(ds.colors().outlineVariant.name(), ds.colors().surfaceContainerLow.name(),
                                  ds.colors().onSurface.name(), ds.colors().surfaceContainer.name(),
                                  ds.colors().onSurfaceVariant.name()));
    column->addWidget(table, 1);
    return content;
}

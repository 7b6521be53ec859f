/*
 * Shows the announcement history as a searchable list, with filter menus, a count and a row of
 * actions for each match. The search box and the menus write to m_filter and call render, which
 * also runs when the provider reports a change. A new list is put in order once, as m_built; a
 * filter change then only works out m_shownAt, the places in m_built that pass. The lazy column
 * gets its rows from rowAt, and m_rowOf keeps them by place, so a row filtered out can return
 * without being built again. searchChanged hands the search out and restore puts one back.
 */
#include "features/avisos_screen/history_search.h"

#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/avisos/announcement_history.h"
#include "features/avisos_screen/management_icons.h"
#include "features/avisos_screen/management_views.h"
#include "platform/clock.h"
#include "widgets/flow_layout.h"
#include "widgets/lazy_card_column.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace avisos_admin {

namespace {

// The validity chip: "VIGENTE" on the success container, "VENCIDO" muted.
class StatusChip final : public QWidget {
public:
    // The size depends on the text and the text on m_expired, so the flag is set in the
    // initialiser list before sizeHint is called. State and size are then fixed for the chip's
    // life.
    StatusChip(bool expired, QWidget* parent) : QWidget(parent), m_expired(expired) {
        setFixedSize(sizeHint());
        setAccessibleName(text());
    }
    QString text() const { return m_expired ? QStringLiteral("VENCIDO") : QStringLiteral("VIGENTE"); }
    QSize sizeHint() const override {
        const QFont font = DornellDesignSystemX::of(this).text().labelSmall.font();
        // Eight pixels on each side of the text: a text 50 wide gives a chip 66 wide.
        return {QFontMetrics(font).horizontalAdvance(text()) + 16, 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The radius is half the fixed height of 22, which makes both ends half circles.
        path.addRoundedRect(QRectF(rect()), 11, 11);
        p.fillPath(path, m_expired ? ds.colors().surfaceContainerHighest : ds.sem().successContainer);
        QFont font = ds.text().labelSmall.font();
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(m_expired ? ds.colors().onSurfaceVariant : ds.sem().onSuccessContainer);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_expired;
};

RoundIconButton* actionButton(const QString& path, const QString& tip, QWidget* parent) {
    auto* button = new RoundIconButton(path, 32, 18, parent);
    button->setTip(tip);
    return button;
}

}  // namespace

// Whether the announcement has expired is judged once, against the given now, and sets both the
// chip and the title's colour. Members are initialised in the order they are declared, so
// m_expired has to be declared before m_status, which reads it.
LinhaHistorico::LinhaHistorico(const TessuroAnnouncement& aviso, const QDateTime& now,
                               const HistoryCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), m_aviso(aviso), m_expired(aviso.isExpired(now)), m_title(new ElidedText(this)),
      m_meta(new ElidedText(this)), m_status(new StatusChip(m_expired, this)) {
    const auto ds = DornellDesignSystemX::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 6, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setObjectName(QStringLiteral("historicoTitulo"));
    m_title->setText(aviso.tituloExibicao());
    QFont titleFont = ds.text().titleSmall.font();
    m_title->setFont(titleFont);
    // An expired title is dimmed to 60% opacity, so it recedes even before the chip is read.
    m_title->setColor(m_expired ? withAlpha(ds.colors().onSurface, 0.6) : ds.colors().onSurface);
    // The chip beside the title, so the meta line below has the width of both.
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(m_title, 1);
    titleLine->addWidget(m_status, 0, Qt::AlignVCenter);
    texts->addLayout(titleLine);
    m_meta->setObjectName(QStringLiteral("historicoMeta"));
    m_meta->setText(metaHead(aviso));
    m_meta->setTail(metaTail(aviso));
    m_meta->setFont(ds.text().bodySmall.font());
    m_meta->setColor(ds.colors().onSurfaceVariant);
    texts->addWidget(m_meta);
    row->addLayout(texts, 1);
    // The lambda keeps its own copy of the callback, so the HistoryCallbacks passed in need not
    // outlive the constructor. An empty callback leaves a button that does nothing when clicked.
    const auto bind = [this](RoundIconButton* button, const std::function<void(const TessuroAnnouncement&)>& call) {
        connect(button, &QAbstractButton::clicked, this, [this, call] {
            if (call) call(m_aviso);
        });
    };
    // Only urgent pop-ups get this button; for other modes m_ciencias is not set here, so check it
    // before use.
    if (aviso.deliveryMode == AnnouncementMode::popupUrgente) {
        m_ciencias = actionButton(management_icons::kChecklist, QStringLiteral("Ver quem deu ciência"), this);
        m_ciencias->setObjectName(QStringLiteral("verCiencias"));
        bind(m_ciencias, callbacks.onVerCiencias);
        row->addWidget(m_ciencias);
    }
    m_editar = actionButton(management_icons::kEdit, QStringLiteral("Editar e republicar"), this);
    m_editar->setObjectName(QStringLiteral("editar"));
    bind(m_editar, callbacks.onEditar);
    row->addWidget(m_editar);
    m_excluir = actionButton(management_icons::kDelete, QStringLiteral("Excluir"), this);
    m_excluir->setObjectName(QStringLiteral("excluir"));
    m_excluir->setInk(ds.colors().error);
    bind(m_excluir, callbacks.onExcluir);
    row->addWidget(m_excluir);
}

// The cast holds because the constructor puts nothing but a StatusChip in m_status.
QString LinhaHistorico::statusText() const { return static_cast<StatusChip*>(m_status)->text(); }

void LinhaHistorico::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Moved in by half a pixel so that the one-pixel outline falls on whole pixels and is not cut
    // off at the widget's edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(box, ds.colors().surface);
    p.setPen(QPen(withAlpha(ds.colors().outlineVariant, 0.7), 1));
    p.drawPath(box);
    // The colour for each mode that is not one of the two pop-up kinds below.
    QColor bar = ds.colors().outline;
    if (m_aviso.deliveryMode == AnnouncementMode::popupUrgente) bar = ds.sem().danger;
    else if (m_aviso.deliveryMode == AnnouncementMode::popup) bar = ds.sem().info;
    // The clip makes the three-pixel bar follow the box's rounded corners; restore lifts it again.
    p.save();
    p.setClipPath(box);
    p.fillRect(QRectF(0, 0, 3, height()), bar);
    p.restore();
}

// The column's callback captures this and reads m_shownAt, m_built and m_rowOf, so it gives valid
// rows only for a count that render has set. The widgets are made here and arranged in the body,
// which ends with the first render.
AnnouncementHistorySearch::AnnouncementHistorySearch(AnnouncementHistoryProvider& history, const Clock& clock,
                                                     HistoryCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_history(history), m_clock(clock), m_callbacks(std::move(callbacks)),
      m_search(new QLineEdit(this)), m_refresh(new RoundIconButton(management_icons::kRefresh, 34, 18, this)),
      m_chipRow(new QWidget(this)), m_spinner(new SmallSpinner(28, DornellDesignSystemX::of(parent).colors().primary, this)),
      m_failure(new PlainLabel(QStringLiteral("Não foi possível carregar o histórico."), this)),
      m_count(new PlainLabel(this)), m_empty(new PlainLabel(this)),
      m_rows(new LazyCardColumn([this](qsizetype index) { return rowAt(index); }, this)) {
    const auto ds = DornellDesignSystemX::of(this);
    setObjectName(QStringLiteral("historico"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* sign = new QLabel(this);
    sign->setPixmap(DornellIcons::pathPixmap(management_icons::kHistory, 20, ds.colors().primary, devicePixelRatioF()));
    header->addWidget(sign);
    auto* title = new PlainLabel(QStringLiteral("Histórico de avisos"), this);
    QFont titleFont = ds.text().titleMedium.font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    m_refresh->setObjectName(QStringLiteral("atualizarHistorico"));
    m_refresh->setTip(QStringLiteral("Atualizar"));
    header->addWidget(m_refresh);
    column->addLayout(header);

    auto* note = new PlainLabel(QStringLiteral("Inclui os vencidos. Aviso que saiu do mural continua consultável aqui."),
                                this);
    note->setWordWrap(true);
    note->setFont(ds.text().bodySmall.font());
    paintTextIn(note, ds.colors().onSurfaceVariant);
    column->addWidget(note);

    m_search->setObjectName(QStringLiteral("buscaHistorico"));
    m_search->setPlaceholderText(QStringLiteral("Buscar por título, texto, empresa ou autor"));
    m_search->addAction(DornellIcons::pathPixmap(management_icons::kSearch, 18, ds.colors().onSurfaceVariant,
                                                 devicePixelRatioF()),
                        QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    FocusRing::attach(m_search, 8);
    column->addWidget(m_search);

    // The labels are listed in the order of kPeriodos and kSituacoes, because the menus report a
    // position and the handlers below look it up in those same lists: choosing the third period
    // sends 2, read back as kPeriodos.value(2).
    QStringList periodos;
    for (Periodo p : kPeriodos) periodos << periodoLabel(p);
    QStringList situacoes;
    for (Situacao s : kSituacoes) situacoes << situacaoLabel(s);
    m_periodoChip = new MenuFiltro(management_icons::kDateRange, periodos, int(kPeriodos.indexOf(m_filter.periodo)),
                                   m_chipRow);
    m_periodoChip->setObjectName(QStringLiteral("filtroPeriodo"));
    m_situacaoChip = new MenuFiltro(management_icons::kFlag, situacoes, int(kSituacoes.indexOf(m_filter.situacao)),
                                    m_chipRow);
    m_situacaoChip->setObjectName(QStringLiteral("filtroSituacao"));
    // Starts with the single entry for all companies; render puts in the real names once a list
    // has loaded.
    m_empresaChip = new MenuFiltro(management_icons::kBusiness, {kTodasAsEmpresas}, 0, m_chipRow);
    m_empresaChip->setObjectName(QStringLiteral("filtroEmpresa"));
    auto* flow = new FlowLayout(m_chipRow, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_periodoChip);
    flow->addWidget(m_situacaoChip);
    flow->addWidget(m_empresaChip);
    column->addWidget(m_chipRow);

    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_failure->setObjectName(QStringLiteral("historicoFalha"));
    m_failure->setWordWrap(true);
    paintTextIn(m_failure, ds.colors().error);
    column->addWidget(m_failure);
    m_count->setObjectName(QStringLiteral("historicoContagem"));
    m_count->setFont(ds.text().labelMedium.font());
    paintTextIn(m_count, ds.colors().onSurfaceVariant);
    column->addWidget(m_count);
    m_empty->setObjectName(QStringLiteral("historicoVazio"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    paintTextIn(m_empty, ds.colors().onSurfaceVariant);
    column->addWidget(m_empty);
    m_rows->setObjectName(QStringLiteral("historicoLinhas"));
    // The column itself takes no focus; Tab passes from the company menu to the controls in the
    // rows.
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rows->setSpacing(8);
    // Viewport and inner column both stop filling their background, so the page shows between the
    // rows, which paint their own boxes.
    m_rows->viewport()->setAutoFillBackground(false);
    m_rows->column()->setAutoFillBackground(false);
    m_rows->chainFocusFrom(m_empresaChip);
    column->addWidget(m_rows);
    column->addStretch(1);

    // The raw text goes out beside the filter because the filter holds only what queryOf makes of
    // it, and restore needs the text as typed.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.query = queryOf(text);
        render();
        Q_EMIT searchChanged({text, m_filter});
    });
    // Does not redraw by itself: the view follows when the provider emits changed.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_history.invalidate(); });
    connect(m_periodoChip, &MenuFiltro::chosen, this, [this](int at) { setPeriodo(kPeriodos.value(at)); });
    connect(m_situacaoChip, &MenuFiltro::chosen, this, [this](int at) { setSituacao(kSituacoes.value(at)); });
    connect(m_empresaChip, &MenuFiltro::chosen, this, [this](int at) { setEmpresa(m_empresas.value(at)); });
    connect(&m_history, &CachedFetchSignals::changed, this, &AnnouncementHistorySearch::render);
    // Each call places its second widget right after its first, so the pairs must follow one
    // another in this order.
    QWidget::setTabOrder(m_refresh, m_search);
    QWidget::setTabOrder(m_search, m_periodoChip);
    QWidget::setTabOrder(m_periodoChip, m_situacaoChip);
    QWidget::setTabOrder(m_situacaoChip, m_empresaChip);
    // Comes last because it sets the menus, labels and rows made above. A list the provider
    // already holds shows at once.
    render();
}

// The rows' column asks this one for rows: it goes before the members do.
AnnouncementHistorySearch::~AnnouncementHistorySearch() { delete m_rows; }

QString AnnouncementHistorySearch::searchText() const { return m_search->text(); }

// Puts back a saved search without emitting searchChanged, so the one who restores it does not get
// it back as a new change.
void AnnouncementHistorySearch::restore(const HistorySearch& search) {
    {
        // Without the blocker setText would fire textChanged, which renders with the old period,
        // status and company and announces that mixture.
        const QSignalBlocker quiet(m_search);
        m_search->setText(search.text);
    }
    m_filter = search.filter;
    // Worked out from the text again, so the box and the query agree whatever query the saved
    // filter carried.
    m_filter.query = queryOf(search.text);
    render();
}

// Also the way for code to set the filter: render moves the menu's selection to match, so the menu
// need not have been clicked.
void AnnouncementHistorySearch::setPeriodo(Periodo periodo) {
    m_filter.periodo = periodo;
    render();
    Q_EMIT searchChanged({m_search->text(), m_filter});
}

void AnnouncementHistorySearch::setSituacao(Situacao situacao) {
    m_filter.situacao = situacao;
    render();
    Q_EMIT searchChanged({m_search->text(), m_filter});
}

void AnnouncementHistorySearch::setEmpresa(const QString& empresa) {
    // m_empresas.value gives an empty string for a position outside the list, and such a choice
    // leaves the filter as it was.
    if (empresa.isEmpty()) return;
    m_filter.empresa = empresa;
    render();
    Q_EMIT searchChanged({m_search->text(), m_filter});
}

// Returns just the rows the column has placed, which can be fewer than the matches. The cast holds
// because rowAt is the column's only source and makes nothing else.
QList<LinhaHistorico*> AnnouncementHistorySearch::shownRows() const {
    QList<LinhaHistorico*> out;
    for (QWidget* row : m_rows->placedCards()) out << static_cast<LinhaHistorico*>(row);
    return out;
}

void AnnouncementHistorySearch::scrollWith(QAbstractScrollArea* page) { m_rows->scrollWith(page); }

// Takes the full ordered list, not a filtered one, since m_rowOf is keyed by place in it.
void AnnouncementHistorySearch::rebuildRows(const QList<TessuroAnnouncement>& sorted) {
    // A reload with equal content keeps the rows, the search texts and m_builtAt.
    if (sorted == m_built) return;
    // The focus stays where it was when its row survives; rows are rebuilt only for a new list.
    for (LinhaHistorico* row : std::as_const(m_rowOf)) {
        row->hide();
        row->deleteLater();
    }
    // The places are about to mean other announcements, so no old row may stay under its number.
    // The search texts below follow the same places and are dropped for the same reason.
    m_rowOf.clear();
    m_built = sorted;
    m_searchTexts.clear();
    // Rows are made later, as they are needed; this one time for the whole list makes them all
    // judge expiry at the same moment.
    m_builtAt = m_clock.now();
}

QWidget* AnnouncementHistorySearch::rowAt(qsizetype index) {
    // Turns a position among the matches into a place in m_built. If places 1 and 4 pass,
    // m_shownAt is [1, 4] and index 1 gives the row for place 4. A first request makes a null
    // entry, which the new row fills through the reference.
    LinhaHistorico*& row = m_rowOf[m_shownAt.at(index)];
    if (!row) row = new LinhaHistorico(m_built.at(m_shownAt.at(index)), m_builtAt, m_callbacks, m_rows->column());
    return row;
}

// Brings the whole view in line with the provider's state and m_filter. It can run at any time and
// as often as needed, since it emits no searchChanged and builds rows only through the column.
void AnnouncementHistorySearch::render() {
    const auto& state = m_history.state();
    const bool holdsList = state.value.has_value();
    // An error counts here only when there is no list to fall back on; the spinner shows when
    // there is neither list nor error.
    const bool failed = !holdsList && state.error.has_value();
    // While a reload runs the rows already shown stay.
    m_spinner->setVisible(!holdsList && !failed);
    // An error from an earlier load stays hidden while a new one runs.
    m_failure->setVisible(state.error.has_value() && !state.loading);
    m_chipRow->setVisible(holdsList && !m_failure->isVisible());
    if (!holdsList || m_failure->isVisible()) {
        m_count->hide();
        m_empty->hide();
        m_rows->setVisible(false);
        return;
    }
    const QList<TessuroAnnouncement>& loaded = *state.value;
    // One reading of the clock serves both the ordering and the filter in this pass.
    const QDateTime now = m_clock.now();
    // Everything, newest first, worked out again only for a new list (a
    // keystroke redraws the same one).
    if (!m_loaded || loaded.constData() != m_loaded->constData() || loaded.size() != m_loaded->size()) {
        // The copy shares its buffer with the provider's list. Holding it keeps that memory from
        // being reused, so an equal address and size do mean the same list.
        m_loaded = loaded;
        HistoryFilter everything;
        // The base list must not be cut by period, because passing can only pick from what m_built
        // holds; a wider period chosen later would otherwise find rows missing.
        everything.periodo = Periodo::tudo;
        rebuildRows(filtrar(loaded, everything, now));
        m_empresas = empresasDe(loaded);
    }
    m_periodoChip->setOptions(m_periodoChip->labels(), int(kPeriodos.indexOf(m_filter.periodo)), QString());
    m_situacaoChip->setOptions(m_situacaoChip->labels(), int(kSituacoes.indexOf(m_filter.situacao)), QString());
    // A reload may no longer contain the chosen company. indexOf then gives -1, and the name is
    // passed as well so that the menu still receives the active filter.
    m_empresaChip->setOptions(m_empresas, int(m_empresas.indexOf(m_filter.empresa)), m_filter.empresa);

    // The ordered list is filtered in place, so each shown one keeps the row
    // made for its place; the lower-cased texts are made once per list.
    if (!m_filter.query.isEmpty() && m_searchTexts.size() != m_built.size()) {
        m_searchTexts.clear();
        m_searchTexts.reserve(m_built.size());
        for (const TessuroAnnouncement& a : std::as_const(m_built)) m_searchTexts << searchTextOf(a);
    }
    m_shownAt = passing(m_built, m_searchTexts, m_filter, now);
    const qsizetype visible = m_shownAt.size();
    m_rows->setVisible(visible > 0);
    // Follows the new m_shownAt, because the column may ask rowAt for any index below this count.
    m_rows->setCount(visible);
    m_count->setVisible(visible > 0);
    // Takes the matches and the full total, for example 3 and 40 when a filter leaves 3 of 40.
    m_count->setText(avisos_admin::countLine(visible, loaded.size()));
    m_empty->setVisible(visible == 0);
    // Gets the total of the loaded list, as the number of matches is always zero when this text
    // shows.
    m_empty->setText(emptyText(loaded.size()));
}

}  // namespace avisos_admin

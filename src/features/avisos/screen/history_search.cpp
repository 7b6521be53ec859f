/*
 * Shows the published announcements as a searchable, filterable column of rows that paint their
 * own text. A change in the provider, a keystroke or a chip choice ends in render(), which picks
 * between spinner, failure line and list, rebuilds the ordered list when the provider holds
 * another one, and turns the filter into places in that list. The lazy column then asks rowAt()
 * for the rows it needs; they are kept by place, so a new filter reuses them. Row actions leave
 * through the callbacks, and the user's changes to the search leave as searchChanged, which
 * restore() can later take up again.
 */
#include "features/avisos/screen/history_search.h"

#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/screen/management_icons.h"
#include "features/avisos/screen/management_views.h"
#include "platform/clock.h"
#include "widgets/flow_layout.h"
#include "widgets/lazy_card_column.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVBoxLayout>

#include <cmath>

namespace avisos_admin {

namespace {

// sizeHint() and place() both work from these numbers, so the height a row asks for and the layout
// inside it change together.
constexpr int kRowLeft = 14;
constexpr int kRowTop = 8;
constexpr int kRowRight = 6;
constexpr int kRowBottom = 8;
constexpr int kRowGap = 8;
constexpr int kActionSize = 32;
constexpr int kChipHeight = 22;

RoundIconButton* actionButton(const QString& path, const QString& tip, QWidget* parent) {
    auto* button = new RoundIconButton(path, kActionSize, 18, parent);
    button->setTip(tip);
    return button;
}

// Rounded up, so a fractional height of 16.4 takes 17 pixels and the line is not cut at the
// bottom.
int lineHeight(const QFont& font) { return int(std::ceil(QFontMetricsF(font).height())); }

// Plain text is forced, so a title holding something like a tag is shown as typed instead of being
// read as rich text. The layout made here is reused as long as the painter has the same font when
// it draws; with another font QStaticText lays the text out again.
QStaticText prepared(const QString& text, const QFont& font) {
    QStaticText out(text);
    out.setTextFormat(Qt::PlainText);
    out.setPerformanceHint(QStaticText::AggressiveCaching);
    out.prepare(QTransform(), font);
    return out;
}

// The line drawn in `box`, centred on its height as a one-line label is.
void drawLine(QPainter& p, const QRect& box, const QStaticText& text, const QFont& font, const QColor& color) {
    p.setFont(font);
    p.setPen(color);
    // drawStaticText() takes the top left corner and not the baseline, so half of the spare height
    // is added: a font 16 high in a box of 20 starts 2 pixels down.
    p.drawStaticText(QPointF(box.left(), box.top() + (box.height() - QFontMetricsF(font).height()) / 2), text);
}

}  // namespace

// Expiry is judged once, against the `now` passed in, and the title's colour, the chip's text and
// its colours all follow from that answer. A row does not turn expired while it stands. The fonts
// have to be set before place() runs, as it measures with them.
LinhaHistorico::LinhaHistorico(const TessuroAnnouncement& aviso, const QDateTime& now,
                               const HistoryCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), m_aviso(aviso), m_expired(aviso.isExpired(now)) {
    const auto ds = DornellDesignSystemX::of(this);
    m_titleFont = ds.text().titleSmall.font();
    m_metaFont = ds.text().bodySmall.font();
    m_statusFont = ds.text().labelSmall.font();
    m_titleColor = m_expired ? withAlpha(ds.colors().onSurface, 0.6) : ds.colors().onSurface;
    m_metaColor = ds.colors().onSurfaceVariant;
    QFont bold = m_statusFont;
    bold.setWeight(QFont::Bold);
    m_statusShown = prepared(statusText(), bold);
    // The texts are painted and not held by labels, so assistive tools learn them from the name
    // and description set here.
    setAccessibleName(aviso.tituloExibicao());
    setAccessibleDescription(metaLine(aviso) + QStringLiteral(" · ") + statusText());
    // The callback is copied into the connection, so the row does not depend on the caller's
    // HistoryCallbacks staying alive. It is given the row's own copy of the announcement, and an
    // empty callback makes the press do nothing.
    const auto bind = [this](RoundIconButton* button, const std::function<void(const TessuroAnnouncement&)>& call) {
        connect(button, &QAbstractButton::clicked, this, [this, call] {
            if (call) call(m_aviso);
        });
    };
    // In the other modes m_ciencias stays null, and place() gives its room to the texts.
    if (aviso.deliveryMode == AnnouncementMode::popupUrgente) {
        m_ciencias = actionButton(management_icons::kChecklist, QStringLiteral("Ver quem deu ciência"), this);
        m_ciencias->setObjectName(QStringLiteral("verCiencias"));
        bind(m_ciencias, callbacks.onVerCiencias);
    }
    m_edit = actionButton(management_icons::kEdit, QStringLiteral("Editar e republicar"), this);
    m_edit->setObjectName(QStringLiteral("editar"));
    bind(m_edit, callbacks.onEditar);
    m_delete = actionButton(management_icons::kDelete, QStringLiteral("Excluir"), this);
    m_delete->setObjectName(QStringLiteral("excluir"));
    m_delete->setInk(ds.colors().error);
    bind(m_delete, callbacks.onExcluir);
    // Comes last because it needs the fonts and the buttons; later calls come from resizeEvent().
    place();
}

QString LinhaHistorico::statusText() const {
    return m_expired ? QStringLiteral("VENCIDO") : QStringLiteral("VIGENTE");
}

// The taller of the text block and the action button sets the height. With a title line of 20 and
// a meta line of 16, the texts need max(20, 22) + 2 + 16 = 40, more than the button's 32, so the
// row asks for 8 + 40 + 8 = 56.
QSize LinhaHistorico::sizeHint() const {
    const int texts = std::max(lineHeight(m_titleFont), kChipHeight) + 2 + lineHeight(m_metaFont);
    return {kRowLeft + kRowRight + 200, kRowTop + std::max(texts, kActionSize) + kRowBottom};
}

void LinhaHistorico::resizeEvent(QResizeEvent*) { place(); }

// Lays the row out from the right edge inwards: actions first, then the chip, then whatever width
// is left for the title. The shown texts are cut again here because their cut depends on these
// widths.
void LinhaHistorico::place() {
    const int inner = height() - kRowTop - kRowBottom;
    int right = width() - kRowRight;
    // In a row 400 wide, `right` starts at 394. The delete button takes 362 and the edit button
    // 322, which leaves `right` at 314; an urgent row puts its third button at 282 and ends at
    // 274.
    for (RoundIconButton* button : {m_delete, m_edit, m_ciencias}) {
        if (!button) continue;
        button->setGeometry(right - kActionSize, kRowTop + (inner - kActionSize) / 2, kActionSize, kActionSize);
        right -= kActionSize + kRowGap;
    }
    // `right` now stands a gap left of the first action.
    const int titleHeight = lineHeight(m_titleFont), metaHeight = lineHeight(m_metaFont);
    const int titleLine = std::max(titleHeight, kChipHeight);
    // The title line and meta line are centred as one block, so a row taller than its hint shares
    // the spare height above and below them.
    const int top = kRowTop + (inner - (titleLine + 2 + metaHeight)) / 2;
    const int chipWidth = QFontMetrics(m_statusFont).horizontalAdvance(statusText()) + 16;
    m_statusRect = QRect(right - chipWidth, top + (titleLine - kChipHeight) / 2, chipWidth, kChipHeight);
    // In a narrow row the chip can reach past the left margin; the width then stops at 0 instead
    // of going negative. The meta line below is bounded in the same way.
    m_titleRect = QRect(kRowLeft, top + (titleLine - titleHeight) / 2,
                        std::max(0, m_statusRect.left() - kRowGap - kRowLeft), titleHeight);
    m_metaRect = QRect(kRowLeft, top + titleLine + 2, std::max(0, right - kRowLeft), metaHeight);
    m_titleShown = prepared(elideBeforeTail(QFontMetrics(m_titleFont), m_aviso.tituloExibicao(), {}, m_titleRect.width()),
                            m_titleFont);
    // The title is passed with an empty tail and can be cut to its end, while the meta line passes
    // its tail separately so that the cut falls before it.
    m_metaShown = prepared(
        elideBeforeTail(QFontMetrics(m_metaFont), metaHead(m_aviso), metaTail(m_aviso), m_metaRect.width()), m_metaFont);
}

// The box, its mode's bar and the chip's pill: the same for every row of one
// size, mode and validity in a theme, so drawn once and shared.
QPixmap LinhaHistorico::box() const {
    const auto ds = DornellDesignSystemX::of(this);
    // The outline colour stands for any mode that is neither of the two pop-up ones.
    QColor bar = ds.colors().outline;
    if (m_aviso.deliveryMode == AnnouncementMode::popupUrgente) bar = ds.status().danger.strong;
    else if (m_aviso.deliveryMode == AnnouncementMode::popup) bar = ds.status().info.strong;
    const QColor fill = ds.colors().surface;
    const QColor edge = withAlpha(ds.colors().outlineVariant, 0.7);
    const QColor chip = m_expired ? ds.colors().surfaceContainerHighest : ds.status().success.ground;
    const qreal dpr = devicePixelRatioF();
    // Rows with equal keys share one picture, so anything new that changes the drawing has to join
    // the key, or a row would show another's box. The chip's left and width are in it because the
    // number of actions and the status text move the pill.
    const QString key = QStringLiteral("linhaHistorico:%1x%2@%3:%4:%5:%6:%7:%8,%9")
                            .arg(width())
                            .arg(height())
                            .arg(dpr)
                            .arg(fill.rgba())
                            .arg(edge.rgba())
                            .arg(bar.rgba())
                            .arg(chip.rgba())
                            .arg(m_statusRect.left())
                            .arg(m_statusRect.width());
    QPixmap picture;
    // The cache may drop a picture at any time, so a miss is ordinary and the box is simply drawn
    // again.
    if (QPixmapCache::find(key, &picture)) return picture;
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below can use
    // the row's logical coordinates: at 1.5 a height of 56 becomes 84 device pixels.
    picture = QPixmap(size() * dpr);
    picture.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, and the corners outside the rounded outline are not
    // painted below.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Half a pixel inwards on each side puts the 1 pixel stroke on whole pixels and keeps it
    // inside the picture.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(outline, fill);
    p.setPen(QPen(edge, 1));
    p.drawPath(outline);
    p.save();
    // The clip makes the bar follow the rounded corners at the left; restore() lifts it again
    // before the pill is drawn.
    p.setClipPath(outline);
    p.fillRect(QRectF(0, 0, 3, height()), bar);
    p.restore();
    QPainterPath pill;
    // A radius of 11 is half of kChipHeight, which makes the ends full half circles; the two
    // numbers go together.
    pill.addRoundedRect(QRectF(m_statusRect), 11, 11);
    p.fillPath(pill, chip);
    // Painting has to end before the pixmap is handed to the cache and returned.
    p.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

void LinhaHistorico::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.drawPixmap(0, 0, box());
    drawLine(p, m_titleRect, m_titleShown, m_titleFont, m_titleColor);
    drawLine(p, m_metaRect, m_metaShown, m_metaFont, m_metaColor);
    // Must be the same bold font that the constructor prepared the status with, or the text would
    // be laid out anew at each paint.
    QFont bold = m_statusFont;
    bold.setWeight(QFont::Bold);
    const QSizeF status = m_statusShown.size();
    p.setFont(bold);
    p.setPen(m_expired ? ds.colors().onSurfaceVariant : ds.status().success.ink);
    p.drawStaticText(QPointF(m_statusRect.left() + (m_statusRect.width() - status.width()) / 2,
                             m_statusRect.top() + (m_statusRect.height() - status.height()) / 2),
                     m_statusShown);
}

// The provider and the clock are held by reference and have to outlive this widget. The
// constructor makes the widgets and connects them; which of the state lines are seen is left to
// the render() at its end.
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

    // The labels follow the order of kPeriodos and kSituacoes, because a chip reports its choice
    // as an index that is looked up in those same lists.
    QStringList periodLabels;
    for (Periodo p : kPeriodos) periodLabels << periodoLabel(p);
    QStringList situacaoLabels;
    for (Situacao s : kSituacoes) situacaoLabels << situacaoLabel(s);
    m_periodoChip = new MenuFiltro(management_icons::kDateRange, periodLabels, int(kPeriodos.indexOf(m_filter.periodo)),
                                   m_chipRow);
    m_periodoChip->setObjectName(QStringLiteral("filtroPeriodo"));
    m_situacaoChip = new MenuFiltro(management_icons::kFlag, situacaoLabels, int(kSituacoes.indexOf(m_filter.situacao)),
                                    m_chipRow);
    m_situacaoChip->setObjectName(QStringLiteral("filtroSituacao"));
    // No company is known before a list is loaded; render() replaces these options with those of
    // the loaded list.
    m_empresaChip = new MenuFiltro(management_icons::kBusiness, {kAllCompanies}, 0, m_chipRow);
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
    // The scroll area takes no focus itself, which leaves the buttons inside the rows as the
    // stops.
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rows->setSpacing(8);
    m_rows->viewport()->setAutoFillBackground(false);
    m_rows->column()->setAutoFillBackground(false);
    m_rows->chainFocusFrom(m_empresaChip);
    // Rows below are made in idle turns, so a scroll finds them ready.
    m_rows->setPrepareAhead(2);
    column->addWidget(m_rows);
    column->addStretch(1);

    // The filter holds the text as queryOf() returns it, while the signal also carries it as
    // typed, so restore() can put back exactly what the user wrote.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.query = queryOf(text);
        render();
        Q_EMIT searchChanged({text, m_filter});
    });
    // Nothing is drawn here: the provider's changed signal brings the column up to date.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_history.invalidate(); });
    connect(m_periodoChip, &MenuFiltro::chosen, this, [this](int at) { setPeriodo(kPeriodos.value(at)); });
    connect(m_situacaoChip, &MenuFiltro::chosen, this, [this](int at) { setSituacao(kSituacoes.value(at)); });
    // An index outside the list gives an empty string, which setEmpresa() ignores.
    connect(m_empresaChip, &MenuFiltro::chosen, this, [this](int at) { setEmpresa(m_empresas.value(at)); });
    connect(&m_history, &CachedFetchSignals::changed, this, &AnnouncementHistorySearch::render);
    QWidget::setTabOrder(m_refresh, m_search);
    QWidget::setTabOrder(m_search, m_periodoChip);
    QWidget::setTabOrder(m_periodoChip, m_situacaoChip);
    QWidget::setTabOrder(m_situacaoChip, m_empresaChip);
    // The provider may already hold a list, in which case no changed signal need come for it.
    render();
}

// The rows' column asks this one for rows: it goes before the members do.
AnnouncementHistorySearch::~AnnouncementHistorySearch() { delete m_rows; }

QString AnnouncementHistorySearch::searchText() const { return m_search->text(); }

void AnnouncementHistorySearch::restore(const HistorySearch& search) {
    {
        // Without the blocker, setText() would run the textChanged handler, which would draw with
        // the old filters and emit searchChanged for a search the user did not make.
        const QSignalBlocker quiet(m_search);
        m_search->setText(search.text);
    }
    m_filter = search.filter;
    // The query is worked out from the text again, so the field and the filter agree even if the
    // stored pair did not.
    m_filter.query = queryOf(search.text);
    render();
}

// As with the other two setters, the column is redrawn before the signal goes out, so a listener
// finds rows and count that already match the filter it receives.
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
    // An empty name leaves the filter as it was, and neither redraws nor emits.
    if (empresa.isEmpty()) return;
    m_filter.empresa = empresa;
    render();
    Q_EMIT searchChanged({m_search->text(), m_filter});
}

QList<LinhaHistorico*> AnnouncementHistorySearch::shownRows() const {
    QList<LinhaHistorico*> out;
    // The cast holds because rowAt() supplies the cards and makes nothing but LinhaHistorico.
    for (QWidget* row : m_rows->placedCards()) out << static_cast<LinhaHistorico*>(row);
    return out;
}

void AnnouncementHistorySearch::scrollWith(QAbstractScrollArea* page) { m_rows->scrollWith(page); }

void AnnouncementHistorySearch::rebuildRows(const QList<TessuroAnnouncement>& sorted) {
    // A reload that brings equal content ends here, and the rows, their search texts and m_builtAt
    // all stay.
    if (sorted == m_built) return;
    // The focus stays where it was when its row survives; rows are rebuilt only for a new list.
    for (LinhaHistorico* row : std::as_const(m_rowOf)) {
        // The change may have started from a button of this very row, still on the call stack, so
        // the row is hidden now and deleted once control is back in the event loop.
        row->hide();
        row->deleteLater();
    }
    // The keys are places in the old list and would point at other announcements in the new one.
    m_rowOf.clear();
    m_built = sorted;
    m_searchTexts.clear();
    m_builtAt = m_clock.now();
}

QWidget* AnnouncementHistorySearch::rowAt(qsizetype index) {
    // Goes from the shown index to the place in m_built: with m_shownAt {0, 3, 7}, index 1 means
    // place 3. For a new place operator[] inserts a null pointer, and the reference lets the next
    // line fill that same entry.
    LinhaHistorico*& row = m_rowOf[m_shownAt.at(index)];
    // Every row of one list is given the same m_builtAt, so a row made late in a scroll judges
    // expiry by the same moment as the first.
    if (!row) row = new LinhaHistorico(m_built.at(m_shownAt.at(index)), m_builtAt, m_callbacks, m_rows->column());
    return row;
}

void AnnouncementHistorySearch::render() {
    const auto& state = m_history.state();
    const bool holdsList = state.value.has_value();
    // An error counts as failed here when there is no list to fall back on; with neither list nor
    // error the spinner shows.
    const bool failed = !holdsList && state.error.has_value();
    // While a reload runs the rows already shown stay.
    m_spinner->setVisible(!holdsList && !failed);
    // The error of an earlier attempt is not shown while a new load runs.
    m_failure->setVisible(state.error.has_value() && !state.loading);
    m_chipRow->setVisible(holdsList && !m_failure->isVisible());
    if (!holdsList || m_failure->isVisible()) {
        // The filter is kept meanwhile, and is applied by the render() that finds a list.
        m_count->hide();
        m_empty->hide();
        m_rows->setVisible(false);
        return;
    }
    const QList<TessuroAnnouncement>& loaded = *state.value;
    const QDateTime now = m_clock.now();
    // Everything, newest first, worked out again only for a new list (a
    // keystroke redraws the same one).
    if (!m_loaded || loaded.constData() != m_loaded->constData() || loaded.size() != m_loaded->size()) {
        // The copy shares the provider's storage, so comparing addresses tells cheaply whether the
        // list is the same. Holding it also keeps that address from being reused, and a provider
        // that edits its list detaches to a new one.
        m_loaded = loaded;
        HistoryFilter everything;
        // The user's filter is left out on purpose: m_built has to hold the whole list, as
        // m_shownAt and the rows are numbered by places in it.
        everything.periodo = Periodo::tudo;
        rebuildRows(filtrar(loaded, everything, now));
        m_empresas = empresasDe(loaded);
    }
    m_periodoChip->setOptions(m_periodoChip->labels(), int(kPeriodos.indexOf(m_filter.periodo)), QString());
    m_situacaoChip->setOptions(m_situacaoChip->labels(), int(kSituacoes.indexOf(m_filter.situacao)), QString());
    // A new list may lack the chosen company. indexOf() then gives -1, the filter stays on that
    // company, and its name is passed along as well.
    m_empresaChip->setOptions(m_empresas, int(m_empresas.indexOf(m_filter.empresa)), m_filter.empresa);

    // The ordered list is filtered in place, so each shown one keeps the row
    // made for its place; the lower-cased texts are made once per list.
    if (!m_filter.query.isEmpty() && m_searchTexts.size() != m_built.size()) {
        // Entry i belongs to m_built[i]. The size tells whether the texts are there, since
        // rebuildRows() empties them, and a history viewed without a query does not pay for them.
        m_searchTexts.clear();
        m_searchTexts.reserve(m_built.size());
        for (const TessuroAnnouncement& a : std::as_const(m_built)) m_searchTexts << searchTextOf(a);
    }
    // Uses the present time and not m_builtAt, so what passes can change between two draws of the
    // same list.
    m_shownAt = passing(m_built, m_searchTexts, m_filter, now);
    const qsizetype visible = m_shownAt.size();
    m_rows->setVisible(visible > 0);
    // m_shownAt has to be set by now, because the column's requests reach rowAt(), which looks
    // each index up in it.
    m_rows->setCount(visible);
    m_count->setVisible(visible > 0);
    // The qualifier is needed: inside the class the plain name finds the member countLine().
    m_count->setText(avisos_admin::countLine(visible, loaded.size()));
    m_empty->setVisible(visible == 0);
    // Gets the size of the whole list, which tells an empty history from a filter that nothing
    // passes.
    m_empty->setText(emptyText(loaded.size()));
}

}  // namespace avisos_admin

/*
 * Draws an announcement's attachments as a block of wrapping thumbnails above file rows, with an
 * enlarged view for pictures and a download button for files. Pictures and sizes are requested
 * from AttachmentServices by address and come back as signals, which each widget compares with its
 * own address; a download is awaited in a coroutine instead. The service is held through guarded
 * pointers, and without it or an address the widgets fall back to a broken sign or a bare name.
 * Download notices go to one snack bar per dialog or window, shared by the buttons within it.
 */
#include "features/avisos/views/announcement_attachments.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/scrim_colors.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/state/announcement_texts.h"
#include "features/avisos/state/attachment_services.h"
#include "widgets/await_dialog.h"
#include "core/async/detached.h"

#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <QWheelEvent>

namespace {

constexpr int kGap = 8;
constexpr int kRowHeight = 44;

// The notice of a download, over the dialog the button stands in, else over its window.
QWidget* noticeHost(QWidget* from) {
    for (QWidget* w = from->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<ModalOverlay*>(w)) return w;
    return from->window();
}

// Finds the host's bar again by its object name, so repeated downloads reuse one bar. Only direct
// children count: a bar inside a dialog must not be taken for the window's own.
SnackBar* noticeBar(QWidget* from) {
    QWidget* host = noticeHost(from);
    auto* bar = host->findChild<SnackBar*>(QStringLiteral("attachmentNotice"), Qt::FindDirectChildrenOnly);
    if (!bar) {
        bar = new SnackBar(host);
        bar->setObjectName(QStringLiteral("attachmentNotice"));
    }
    return bar;
}

enum class NoticeLook { Saved, Failed };

// Saved on green with its action; a failure on the bright red accent.
void notice(SnackBar* bar, const QString& text, NoticeLook look, int ms, const QString& action = {},
            std::function<void()> onAction = {}) {
    SnackOptions options;
    options.durationMs = ms;
    options.actionLabel = action;
    options.onAction = std::move(onAction);
    bar->show(text, look == NoticeLook::Saved ? SnackLook::Success : SnackLook::ErrorAccent, options);
}

// The enlarged picture: fitted, zoomed by the wheel about the pointer, panned by a drag.
class ZoomView final : public QWidget {
public:
    ZoomView(QString url, AttachmentServices* services, QWidget* parent)
        : QWidget(parent), m_url(std::move(url)), m_services(services) {
        setCursor(Qt::OpenHandCursor);
        if (m_services) {
            // The whole picture, held only while the zoom is open.
            connect(m_services, &AttachmentServices::pictureDecoded, this, [this](const QString& u, const QImage& image) {
                // The signal carries answers for other pictures as well.
                if (u != m_url) return;
                m_image = image;
                update();
            });
            // Requested after the connection is made, so an answer given at once is not missed.
            m_services->requestPicture(m_url);
        }
    }
    // A factor on top of the fitted size, from 1 up to kMaxZoom.
    double zoom = 1;
    // Offset of the picture's centre from the view's centre, in widget pixels.
    QPointF pan;

protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing is drawn until the picture arrives; this also keeps placed() from dividing by a
        // zero size.
        if (m_image.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(placed(m_image.size()), m_image);
    }
    void wheelEvent(QWheelEvent* event) override {
        const double before = zoom;
        // The factor grows by powers, so equal turns forth and back cancel out as long as neither
        // limit is hit. A usual notch of 120 units multiplies it by about 1.2.
        zoom = std::clamp(zoom * std::pow(1.0015, event->angleDelta().y()), 1.0, AnnouncementImageZoom::kMaxZoom);
        // About the pointer: the point under it stays under it.
        const QPointF at = event->position() - QPointF(width() / 2.0, height() / 2.0);
        // Uses the zoom after clamping, so a turn at the limit has ratio 1 and moves nothing.
        // Example: pointer 100 right of the centre, no pan, zoom from 1 to 2 gives 100 - 100 * 2 =
        // -100; the picture point once at 100 now lies at 200 - 100, again under the pointer.
        pan = at - (at - pan) * (zoom / before);
        // Back at the fitted size the picture is centred again. The exact comparison works because
        // the clamp returns its lower limit itself.
        if (zoom == 1) pan = {};
        update();
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_dragFrom = event->position();
        // A drag is measured from the press and added to the pan of that moment, so single moves
        // do not add up rounding errors.
        m_panFrom = pan;
        setCursor(Qt::ClosedHandCursor);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        pan = m_panFrom + (event->position() - m_dragFrom);
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override { setCursor(Qt::OpenHandCursor); }

private:
    QRectF placed(const QSize& size) const {
        // The 1.0 keeps small pictures from being enlarged by the fit. A 4000 x 2000 picture in a
        // 1000 x 800 view gets min(1, 0.25, 0.4) = 0.25 and shows as 1000 x 500; a 300 x 200 one
        // keeps its size.
        const double fit = std::min({1.0, width() / double(size.width()), height() / double(size.height())});
        const QSizeF shown = QSizeF(size) * fit * zoom;
        const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + pan;
        return QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown);
    }

    QString m_url;
    QPointer<AttachmentServices> m_services;
    QImage m_image;
    QPointF m_dragFrom;
    QPointF m_panFrom;
};

}  // namespace

// --- thumbnail ---------------------------------------------------------------------

AnnouncementThumbnail::AnnouncementThumbnail(std::optional<QString> url, int side, AttachmentServices* services,
                                             QWidget* parent)
    : PressableWidget(parent), m_url(std::move(url)), m_side(side), m_services(services),
      m_spinner(new SmallSpinner(18, DornellDesignSystemX::of(this).colors().primary, this)) {
    setFixedSize(side, side);
    setToolTip(PlainText::toolTip(kTip));
    setAccessibleName(kTip);
    setCursor(Qt::PointingHandCursor);
    m_spinner->move((side - m_spinner->width()) / 2, (side - m_spinner->height()) / 2);
    if (m_services && m_url) {
        connect(m_services, &AttachmentServices::imageFinished, this, &AnnouncementThumbnail::picture);
        m_services->requestThumbnail(*m_url, pixels());
    }
    // Read after the request, so the spinner follows the status the request left behind.
    m_spinner->setVisible(loading());
    connect(this, &QAbstractButton::clicked, this, &AnnouncementThumbnail::ampliar);
}

bool AnnouncementThumbnail::broken() const {
    // Without a service or an address no request is made, so no answer will come; that counts as
    // broken from the start and not as loading.
    return !m_services || !m_url || m_services->imageStatus(*m_url) == AttachmentServices::Status::failed;
}

bool AnnouncementThumbnail::loading() const {
    return m_services && m_url && m_services->imageStatus(*m_url) == AttachmentServices::Status::loading;
}

// Rounded up so the decoded picture is not a pixel short: 72 at a ratio of 1.1 is 79.2 and gives
// 80.
int AnnouncementThumbnail::pixels() const { return qCeil(m_side * devicePixelRatioF()); }

void AnnouncementThumbnail::picture(const QString& url) {
    if (!m_url || url != *m_url) return;
    m_spinner->setVisible(loading());
    update();
}

void AnnouncementThumbnail::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(square, ds.colors().surfaceContainerHighest);
    const QImage image = m_services && m_url ? m_services->thumbnail(*m_url, pixels()) : QImage();
    if (!image.isNull()) {
        // Scaled to cover the square, cropped in the middle.
        const double scale = std::max(width() / double(image.width()), height() / double(image.height()));
        const QSizeF shown = QSizeF(image.size()) * scale;
        p.save();
        // Cuts the overhang and the rounded corners; the save and restore around it keep the clip
        // off later painting.
        p.setClipPath(square);
        p.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), image);
        p.restore();
    } else if (broken()) {
        // A third of the square: 24 for 72, 32 for 96.
        const int side = m_side / 3;
        p.drawPixmap((width() - side) / 2, (height() - side) / 2,
                     DornellIcons::pathPixmap(announcement_icons::kBrokenImage, side, ds.colors().onSurfaceVariant,
                                              devicePixelRatioF()));
    }
    // Comes last, so the tint lies over the picture or the broken sign alike.
    if (isHovered()) p.fillPath(square, withAlpha(ds.colors().onSurface, 0.06));
}

PressableWidget::RingShape AnnouncementThumbnail::focusRingShape() const {
    // The radius matches the square filled in paintContent(), so the ring follows its corners.
    return {QRectF(rect()), 10, FocusRing::color(this), true};
}

void AnnouncementThumbnail::ampliar() {
    // Only the address and the service matter here: a thumbnail that failed still opens the zoom,
    // which makes its own request for the whole picture.
    if (!m_url || !m_services) return;
    // Opened by a click too, the zoom gives the focus back here.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    auto* zoom = new AnnouncementImageZoom(*m_url, m_services, this);
    zoom->open();
    detached(awaitDialog(zoom, &AnnouncementImageZoom::closed, window()), QStringLiteral("picture zoom"));
}

// --- zoom ----------------------------------------------------------------------------

AnnouncementImageZoom::AnnouncementImageZoom(QString url, AttachmentServices* services, QWidget* parent)
    : ModalOverlay(parent), m_close(nullptr), m_view(nullptr) {
    setObjectName(QStringLiteral("announcementImageZoom"));
    setScrim(QColor::fromRgba(ScrimColors::dark));
    auto* card = new QWidget(this);
    setCard(card);
    m_view = new ZoomView(std::move(url), services, card);
    m_close = new RoundIconButton(announcement_icons::kClose, 40, 24, card);
    m_close->setObjectName(QStringLiteral("zoomClose"));
    m_close->setTip(kCloseTip);
    m_close->setInk(QColor(Qt::white));
    connect(m_close, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
    // placeCard() uses m_view and m_close, which start out null, so the window is covered only
    // once both exist.
    coverWindow();
}

// By the time the base destructor runs, announceClosed() no longer resolves to this class, so the
// closing is settled here, while closed() can still go out.
AnnouncementImageZoom::~AnnouncementImageZoom() { closeOnDestruction(); }

// The cast holds because the constructor alone sets m_view, and to a ZoomView. The header knows it
// as a plain QWidget since the class is local to this source file.
double AnnouncementImageZoom::zoom() const { return static_cast<ZoomView*>(m_view)->zoom; }
QPointF AnnouncementImageZoom::pan() const { return static_cast<ZoomView*>(m_view)->pan; }

void AnnouncementImageZoom::placeCard(const QRect& area) {
    const QRect inner = area.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    card()->setGeometry(inner);
    m_view->setGeometry(QRect(QPoint(0, 0), inner.size()));
    m_close->move(inner.width() - m_close->width(), 0);
    // The view fills the whole card, so the button overlaps it and has to stay on top to be seen
    // and pressed.
    m_close->raise();
}

QList<QWidget*> AnnouncementImageZoom::focusStops() const { return {m_close}; }

// --- download ------------------------------------------------------------------------

AnnouncementDownloadButton::AnnouncementDownloadButton(QString url, QString nome, AttachmentServices* services,
                                                       QWidget* parent)
    : QWidget(parent), m_url(std::move(url)), m_nome(std::move(nome)), m_services(services),
      m_button(new RoundIconButton(announcement_icons::kDownload, 32, 18, this)),
      m_spinner(new SmallSpinner(16, DornellDesignSystemX::of(this).colors().primary, this)) {
    setFixedSize(32, 32);
    m_button->setObjectName(QStringLiteral("baixarAnexo"));
    m_button->setTip(kTip);
    // Centres the 16 pixel spinner in the 32 pixel square: (32 - 16) / 2.
    m_spinner->move(8, 8);
    m_spinner->hide();
    connect(m_button, &QAbstractButton::clicked, this, &AnnouncementDownloadButton::baixar);
}

QString AnnouncementDownloadButton::folder(const QString& savedPath) {
    // Either kind of separator counts, whichever comes last: "C:\Docs/a.pdf" gives "C:\Docs". A
    // path with none is returned whole.
    const qsizetype at = std::max(savedPath.lastIndexOf(u'\\'), savedPath.lastIndexOf(u'/'));
    return at < 0 ? savedPath : savedPath.left(at);
}

void AnnouncementDownloadButton::baixar() {
    // One download at a time per button; a further call while one runs is dropped.
    if (m_busy || !m_services) return;
    m_busy = true;
    // Read before hide(), because a hidden widget gives up its focus.
    const bool hadFocus = m_button->hasFocus();
    m_button->hide();
    m_spinner->show();
    // This widget takes the focus over from the hidden button, so it does not jump to some other
    // control.
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the lambda object when baixar()
    // returns, long before the download ends.
    auto run = [](AnnouncementDownloadButton* self, AnswerTicket ticket, QPointer<AttachmentServices> services,
                  QString url, QString nome) -> QCoro::Task<void> {
        // Stays empty when the call throws, so an exception and an answer without a path end in
        // the same failure notice.
        std::optional<QString> saved;
        try {
            saved = co_await services->baixar(url, nome);
        } catch (const std::exception&) {
        }
        // Its view closed meanwhile: the file stays saved, nothing is said.
        if (!ticket) co_return;
        // Busy from the press to the end of the download, shown or hidden.
        self->m_busy = false;
        self->m_spinner->hide();
        self->m_button->show();
        self->m_pendingOutcome = saved ? Outcome{*saved} : Outcome{std::nullopt};
        // A hidden card (scrolled out of the mural, the window in the tray)
        // says it when it shows again.
        if (self->isVisible()) self->tellOutcome();
    };
    // The ticket belongs to m_answers, and the coroutine may touch `self` only after checking it,
    // since the button can be gone when the download ends.
    detached(run(this, m_answers.ticket(), m_services, m_url, m_nome), QStringLiteral("attachment download"));
}

void AnnouncementDownloadButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_pendingOutcome) tellOutcome();
}

void AnnouncementDownloadButton::tellOutcome() {
    // Taken out before anything is shown or emitted, so one outcome is told once and later shows
    // stay quiet.
    const std::optional<QString> saved = std::exchange(m_pendingOutcome, std::nullopt).value_or(Outcome{}).saved;
    SnackBar* bar = noticeBar(this);
    if (!saved) {
        notice(bar, kFailed, NoticeLook::Failed, kFailedMs);
        Q_EMIT finished(false);
        return;
    }
    QString action;
    std::function<void()> onAction;
    // Files that are not opened in a program of their own get the notice without an action.
    if (m_services && AttachmentServices::opensInItsProgram(*saved)) {
        action = kOpen;
        QPointer<SnackBar> guardBar(bar);
        // The bar sits on the dialog or window and can outlive this button, so the action holds
        // the path and guarded pointers to the service and the bar, but not `this`.
        onAction = [services = m_services, path = *saved, guardBar] {
            if (!services) return;
            const auto failed = [guardBar] {
                if (guardBar) notice(guardBar, kOpenFailed, NoticeLook::Failed, kFailedMs);
            };
            // A failure can show as a false return or through the callback; both lead to the same
            // notice.
            if (!services->open(path, failed)) failed();
        };
    }
    // On Windows "C:/Docs/a.pdf" is told as "Salvo em C:\Docs".
    notice(bar, kSavedIn + QDir::toNativeSeparators(folder(*saved)), NoticeLook::Saved, kSavedMs, action, onAction);
    Q_EMIT finished(true);
}

// --- file row ------------------------------------------------------------------------

AnnouncementFileRow::AnnouncementFileRow(const AnnouncementAttachment& anexo, std::optional<QString> url,
                                         AttachmentServices* services, QWidget* parent)
    : QWidget(parent), m_sign(announcement_icons::forExtension(anexo.extensao())), m_nome(anexo.nome()),
      m_url(std::move(url)), m_services(services), m_name(new ElidedText(this)), m_size(new PlainLabel(this)) {
    const auto ds = DornellDesignSystemX::of(this);
    setFixedHeight(kRowHeight);
    auto* row = new QHBoxLayout(this);
    // The left margin leaves room for the sign that paintEvent() draws at x = 12 with a width of
    // 20, plus 8 pixels of space: 12 + 20 + 8 = 40.
    row->setContentsMargins(40, 4, 6, 4);
    row->setSpacing(8);
    // Cut with an ellipsis at whatever room it has, also when the size comes in beside it.
    m_name->setObjectName(QStringLiteral("anexoNome"));
    m_name->setFont(ds.text().bodyMedium.font());
    m_name->setText(m_nome);
    m_name->setToolTip(PlainText::toolTip(m_nome));
    row->addWidget(m_name, 1);
    m_size->setObjectName(QStringLiteral("anexoTamanho"));
    m_size->setFont(ds.text().bodySmall.font());
    m_size->setForegroundRole(QPalette::PlaceholderText);
    m_size->hide();
    row->addWidget(m_size);
    // Without an address or a service m_download stays null and the size stays hidden, which
    // leaves sign and name.
    if (m_url && m_services) {
        m_download = new AnnouncementDownloadButton(*m_url, m_nome, m_services, this);
        row->addWidget(m_download);
        connect(m_services, &AttachmentServices::sizeFound, this, [this](const QString& u) {
            if (m_url && u == *m_url) showSize();
        });
        m_services->requestSize(*m_url);
        // Shows a size the service already holds, without waiting for sizeFound.
        showSize();
    }
}

void AnnouncementFileRow::showSize() {
    if (!m_services || !m_url) return;
    const std::optional<qint64> size = m_services->size(*m_url);
    m_size->setVisible(size.has_value());
    if (size) m_size->setText(announcement_text::tamanhoLegivel(*size));
}

void AnnouncementFileRow::paintEvent(QPaintEvent*) {
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerLowest);
    // A pen 1 wide is centred on its path; moved in by half a pixel, the outline stays inside the
    // widget and falls on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.drawPixmap(12, (height() - 20) / 2,
                 DornellIcons::pathPixmap(m_sign, 20, ds.colors().primary, devicePixelRatioF()));
}

// --- block ---------------------------------------------------------------------------

AnnouncementAnexos::AnnouncementAnexos(const TessuroAnnouncement& a, bool compacto, AttachmentServices* services,
                                       QWidget* parent)
    : QWidget(parent), m_side(compacto ? 72 : 96) {
    setObjectName(QStringLiteral("announcementAnexos"));
    const auto addressOf = [services](const AnnouncementAttachment& anexo) -> std::optional<QString> {
        // An empty address makes a thumbnail show the broken sign and a file row go without its
        // download button.
        if (!services) return std::nullopt;
        return services->addressOf(anexo.path);
    };
    for (const AnnouncementAttachment& image : a.imagens())
        m_thumbnails << new AnnouncementThumbnail(addressOf(image), m_side, services, this);
    for (const AnnouncementAttachment& file : a.arquivos())
        m_rows << new AnnouncementFileRow(file, addressOf(file), services, this);
    // The wrapping makes the height depend on the width, so layouts have to ask heightForWidth().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QWidget*> AnnouncementAnexos::focusStops() const {
    QList<QWidget*> stops;
    for (AnnouncementThumbnail* t : m_thumbnails) stops << t;
    // A row without a download button has nothing to focus and adds no stop.
    for (AnnouncementFileRow* row : m_rows)
        if (row->download()) stops << row->download()->button();
    return stops;
}

// Measures and places in one pass of the same arithmetic, so the reported height and the real
// placement cannot drift apart. Example with side 72 and width 320: four thumbnails start at 0,
// 80, 160 and 240, the fifth would end at 392 and wraps to y = 80, so the bottom is 152. Two file
// rows then start at 160 and 208, and the height is 252. With no attachments it is 0.
int AnnouncementAnexos::layOut(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int bottom = 0;
    for (AnnouncementThumbnail* t : m_thumbnails) {
        // The first thumbnail of a line stays there even when the width is smaller than its side;
        // otherwise a narrow block would begin with an empty line.
        if (x > 0 && x + m_side > width) {
            x = 0;
            y += m_side + kGap;
        }
        if (apply) t->move(x, y);
        x += m_side + kGap;
        bottom = y + m_side;
    }
    // The space between the two groups is added only when both exist.
    if (!m_rows.isEmpty() && !m_thumbnails.isEmpty()) bottom += kGap;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (i > 0) bottom += kGap / 2;
        // Allowed in a const method because the lists hold pointers: the children move, the
        // members stay as they are.
        if (apply) m_rows[i]->setGeometry(0, bottom, width, kRowHeight);
        bottom += kRowHeight;
    }
    return bottom;
}

int AnnouncementAnexos::heightForWidth(int width) const { return layOut(width, false); }

// 320 is only a width to measure at; the real height comes from heightForWidth().
QSize AnnouncementAnexos::sizeHint() const { return {320, layOut(320, false)}; }

// One thumbnail is the narrowest useful width. The height is left at 0, since it depends on the
// width given.
QSize AnnouncementAnexos::minimumSizeHint() const { return {m_side, 0}; }

// Moves the children only and leaves this widget's own size alone, so it does not set off another
// resize of the block.
void AnnouncementAnexos::resizeEvent(QResizeEvent*) { layOut(width(), true); }

/*
 * Builds the screen that covers the application during a mandatory update and runs that update.
 * The first show queues runUpdate(), which hands the download to the service and receives progress
 * through a callback and a failure through the finished task. Both only write the busy, progress
 * and error fields and then call refresh(), which copies them into the widgets and emits
 * changed(). A failure clears busy and so brings up the retry button, whose click enters
 * runUpdate() again. Success leaves the screen busy.
 */
#include "features/update/screen/forced_update_screen.h"

#include "core/update/update_service.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/indeterminate_bar.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/update_banner.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <exception>
#include <utility>

namespace {

constexpr int kColumnWidth = 460;
constexpr int kBadge = 72;
constexpr int kBadgeIcon = 36;
constexpr int kBarHeight = 6;

QColor white(double opacity) { return withAlpha(Qt::white, opacity); }

QColor blue(double opacity = 1.0) { return withAlpha(UpdateBanner::updateBlue(), opacity); }

// Labels come out wrapped and centred; the notes label is realigned to the left by its caller. The
// transparent background lets the painted screen show through.
QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setFont(Fonts::font(Fonts::inter, pixelSize, weight));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(css(color)));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// The Material "refresh" glyph, white, for the retry button.
QIcon refreshIcon() {
    static const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#FFFFFF\" "
        "d=\"M17.65 6.35C16.2 4.9 14.21 4 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 6.84-2.55 "
        "7.73-6h-2.08c-.82 2.33-3.04 4-5.65 4-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 3.14.69 4.22 1.78L13 "
        "11h7V4l-2.35 2.35z\"/></svg>";
    QIcon icon;
    // One pixmap each for the 18 pixel icon at device pixel ratios 1, 2 and 3, so QIcon need not
    // enlarge a small one.
    for (const int side : {18, 36, 54}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(svg).render(&p, QRectF(0, 0, side, side));
        // Painting has to end before the image is turned into a pixmap.
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The system-update glyph in a tinted circle.
class UpdateBadge final : public QWidget {
public:
    explicit UpdateBadge(QWidget* parent) : QWidget(parent) { setFixedSize(kBadge, kBadge); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(blue(0.16));
        p.drawEllipse(rect());
        // (72 - 36) / 2 = 18 pixels on each side centre the glyph in the circle.
        const int offset = (kBadge - kBadgeIcon) / 2;
        p.drawPixmap(offset, offset,
                     DornellIcons::pixmap(DornellIcons::Glyph::SystemUpdate, kBadgeIcon, blue(), devicePixelRatioF()));
    }
};

}  // namespace

// ---------------------------------------------------------------------------

UpdateProgressBar::UpdateProgressBar(QWidget* parent)
    : QWidget(parent), m_bar(new IndeterminateBar(this, IndeterminateBar::Pattern::Glide)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The value starts at 0, which counts as indeterminate, so the bar is set running from the
    // start.
    m_bar->setRunning(isIndeterminate());
}

// Clamps first, so 1.5 fills the bar and a negative value becomes 0 and sets it running again. An
// unchanged value returns early, which lets refresh() pass the progress on every call without a
// repaint.
void UpdateProgressBar::setValue(double value) {
    value = qBound(0.0, value, 1.0);
    if (value == m_value) return;
    m_value = value;
    m_bar->setRunning(isIndeterminate());
    update();
}

QSize UpdateProgressBar::sizeHint() const { return QSize(kColumnWidth, kBarHeight); }

void UpdateProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An empty optional asks for the running pattern; a number asks for a fill up to that share.
    m_bar->paint(p, rect(), blue(0.22), blue(), isIndeterminate() ? std::nullopt : std::optional(m_value));
}

// ---------------------------------------------------------------------------

ForcedUpdateScreen::ForcedUpdateScreen(UpdateService& service, UpdateStatus status, QWidget* parent)
    : QWidget(parent), m_service(service), m_status(std::move(status)) {
    setObjectName(QStringLiteral("forcedUpdateScreen"));
    // paintEvent() fills the whole rectangle itself.
    setAutoFillBackground(false);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("forcedUpdateColumn"));
    // The upper limit of the width; the minimum set near the end of the constructor is the lower
    // one.
    column->setMaximumWidth(kColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch();
    badgeRow->addWidget(new UpdateBadge(column));
    badgeRow->addStretch();
    layout->addLayout(badgeRow);
    layout->addSpacing(24);

    layout->addWidget(textLabel(QStringLiteral("Atualizando o Tessuro"), 24, 600, white(1.0), column));
    layout->addSpacing(10);
    layout->addWidget(textLabel(QStringLiteral("Uma nova versão está sendo instalada automaticamente. "
                                               "O app vai reabrir sozinho em instantes."),
                                14, 400, white(0.72), column));
    layout->addSpacing(12);
    auto* version = textLabel(versionText(), 13, 500, white(0.52), column);
    version->setObjectName(QStringLiteral("forcedUpdateVersion"));
    layout->addWidget(version);

    // Each optional part carries its own gap above it, so a hidden part leaves none.
    const auto section = [column, layout](int gapAbove) {
        auto* wrap = new QWidget(column);
        auto* box = new QVBoxLayout(wrap);
        box->setContentsMargins(0, gapAbove, 0, 0);
        box->setSpacing(0);
        layout->addWidget(wrap);
        // The caller fills the box and keeps the wrap, because hiding the wrap removes content and
        // gap together.
        return std::pair{wrap, box};
    };

    auto [notesWrap, notesColumn] = section(20);
    m_notesBox = notesWrap;
    auto* notesFrame = new QFrame(notesWrap);
    notesFrame->setObjectName(QStringLiteral("forcedUpdateNotes"));
    // The selector names the frame's object, so the border and radius do not spread to the label
    // inside it.
    notesFrame->setStyleSheet(QStringLiteral("#forcedUpdateNotes { background-color: %1; border: 1px solid %2;"
                                             " border-radius: 12px; }")
                                  .arg(css(white(0.05)), css(white(0.10))));
    auto* notesLayout = new QVBoxLayout(notesFrame);
    notesLayout->setContentsMargins(16, 12, 16, 12);
    m_notes = textLabel(m_status.notes, 13, 400, white(0.82), notesFrame);
    // Overrides the centring from textLabel(), as release notes read as running text.
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notesLayout->addWidget(m_notes);
    notesColumn->addWidget(notesFrame);
    // Decided once here: the status does not change afterwards and refresh() leaves this box
    // alone.
    m_notesBox->setVisible(!m_status.notes.isEmpty());

    auto [busyWrap, busyColumn] = section(28);
    m_busyBox = busyWrap;
    m_bar = new UpdateProgressBar(busyWrap);
    m_bar->setObjectName(QStringLiteral("forcedUpdateBar"));
    m_bar->setFixedHeight(kBarHeight);
    busyColumn->addWidget(m_bar);
    busyColumn->addSpacing(10);
    // Created empty, like the error label below; refresh() supplies the text.
    m_caption = textLabel(QString(), 13, 500, white(0.72), busyWrap);
    m_caption->setObjectName(QStringLiteral("forcedUpdateCaption"));
    busyColumn->addWidget(m_caption);

    auto [retryWrap, retryColumn] = section(28);
    m_retryBox = retryWrap;
    m_retry = new QPushButton(refreshIcon(), QStringLiteral("Tentar novamente"), retryWrap);
    m_retry->setObjectName(QStringLiteral("forcedUpdateRetry"));
    m_retry->setIconSize(QSize(18, 18));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The three colours fill normal, hover and pressed in that order; lighter(110) and darker(110)
    // shift the blue by about a tenth.
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none; border-radius: 12px;"
                       " padding: 12px 20px; min-height: 24px; font-size: 15px; font-weight: 600; }"
                       " QPushButton:hover { background-color: %2; }"
                       " QPushButton:pressed { background-color: %3; }")
            .arg(css(blue()), css(blue().lighter(110)), css(blue().darker(110))));
    retryColumn->addWidget(m_retry);
    FocusRing::attach(m_retry, 12, &FocusRing::brandColor);
    KeyboardPress::onEnter(m_retry);
    // A retry takes the same path as the first run, with the busy check in runUpdate() ignoring a
    // second click.
    connect(m_retry, &QPushButton::clicked, this, &ForcedUpdateScreen::runUpdate);

    auto [errorWrap, errorColumn] = section(14);
    m_errorBox = errorWrap;
    m_errorLabel = textLabel(QString(), 13, 500, errorColor(), errorWrap);
    m_errorLabel->setObjectName(QStringLiteral("forcedUpdateError"));
    errorColumn->addWidget(m_errorLabel);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(column);
    middle->addStretch(1);
    // The 100 against 1 and 1 gives the column nearly all the width while space is short. Once the
    // column reaches its maximum, the two side stretches share what is left and keep it centred.
    outer->addLayout(middle, 100);
    outer->addStretch(1);
    // The column keeps its 460 logical pixels when there is room.
    column->setMinimumWidth(qMin(kColumnWidth, 320));

    // Has to come last, since refresh() uses the boxes, labels and bar created above.
    refresh();
}

// Rounds to whole percent: 0.426 gives 43%. A tiny positive value such as 0.004 already leaves the
// preparing text and reads 0%.
QString ForcedUpdateScreen::captionFor(double progress) {
    if (progress <= 0) return QStringLiteral("Preparando…");
    return QStringLiteral("Baixando… %1%").arg(qRound(progress * 100));
}

QString ForcedUpdateScreen::versionText() const {
    return QStringLiteral("Versão atual ") + m_status.current + QStringLiteral(" → nova ") + m_status.latest;
}

// A widget gets this event every time it is shown; m_started lets only the first one start the
// update, and later runs come from the retry button.
void ForcedUpdateScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    // The zero timer lets showEvent() return before the work starts, and passing this as context
    // drops the call if the screen is destroyed first.
    m_started = true;
    // Once the first frame is out.
    QTimer::singleShot(0, this, &ForcedUpdateScreen::runUpdate);
}

void ForcedUpdateScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), background());
}

// Runs one attempt at a time. Busy is set and the old error dropped before the first refresh(), so
// the retry button and the failure text disappear together.
void ForcedUpdateScreen::runUpdate() {
    if (m_busy) return;
    m_busy = true;
    m_error.reset();
    refresh();

    // The callback holds its own ticket and checks it before touching this, because a progress
    // report may arrive after the screen has been destroyed.
    auto onProgress = [this, alive = m_guard.ticket()](double value) {
        if (!alive) return;
        m_progress = value;
        refresh();
    };
    // Only the failure's sentence comes back; success ends the process.
    auto run = [](UpdateService& service, UpdateStatus status,
                  UpdateService::Progress progress) -> QCoro::Task<std::optional<QString>> {
        // The lambda captures nothing and takes status and progress by value, so the coroutine
        // frame owns them after runUpdate() has returned and `run` itself is gone. The service is
        // only referenced and must outlive the task.
        std::optional<QString> failure;
        try {
            co_await service.downloadAndInstall(status.downloadUrl, status.sha256, std::move(progress));
        } catch (const UpdateError& e) {
            // An UpdateError brings its own sentence for the user; any other exception gets the
            // general download text. Nothing escapes as an exception, so the handler below needs
            // to look only at the optional.
            failure = e.message();
        } catch (...) {
            failure = kDownloadFailed;
        }
        co_return failure;
    };
    QCoro::connect(run(m_service, m_status, onProgress), this, [this](const std::optional<QString>& failure) {
        // No failure means the installer is taking over: busy stays true and the retry button
        // stays hidden.
        if (!failure) return;
        m_busy = false;
        m_error = failure;
        refresh();
    });
}

// The one place where state reaches the widgets, so code that changes busy, progress or error must
// call it afterwards. The busy box and the retry box are never both set visible. changed() goes
// out on each call, even if the values are the same.
void ForcedUpdateScreen::refresh() {
    m_busyBox->setVisible(m_busy);
    m_bar->setValue(m_progress);
    m_caption->setText(captionFor(m_progress));
    m_retryBox->setVisible(!m_busy);
    m_errorBox->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    Q_EMIT changed();
}

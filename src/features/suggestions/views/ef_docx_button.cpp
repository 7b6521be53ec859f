/*
 * A press starts one download through the repository, shows progress on the button and reports the
 * outcome in a snack bar. The click handler starts the coroutine baixar(), which brackets the
 * await with setBusy(true) and setBusy(false). The widget may be destroyed during the await, so
 * the coroutine works on local copies and checks its ticket before it touches a member again.
 */
#include "features/suggestions/views/ef_docx_button.h"

#include "core/async/detached.h"
#include "core/saved_files.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/suggestions/views/ef_parts.h"
#include "features/suggestions/data/suggestion_repository.h"
#include "platform/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>

namespace {

// An exception that is not an AppError, and an AppError of class Other, both end in the general
// failure text.
QString failureTextOf(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const AppError*>(&failure)) {
        switch (classifyError(*error)) {
        case ErrorClass::MissingRight:
            return EfDocxButton::kNoPermission;
        case ErrorClass::ServerNotUpdated:
            return EfDocxButton::kServerOutdated;
        case ErrorClass::Other:
            break;
        }
    }
    return EfDocxButton::kFailed;
}

}  // namespace

EfDocxButton::EfDocxButton(QString id, QString title, bool compact, SuggestionRepository& repository,
                           QPointer<SnackBar> snack, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)), m_title(std::move(title)), m_compact(compact),
      m_repository(repository), m_snack(std::move(snack)) {
    setObjectName(QStringLiteral("efDocxButton"));
    const auto ds = DornellDesignSystemX::of(parent ? parent : this);
    EfButton::Look look;
    look.ink = ds.colors().primary;
    if (compact) {
        look.height = 36;
        look.padX = 9;
        look.radius = 18;
        look.iconSize = 18;
    } else {
        look.outline = withAlpha(ds.colors().outline, 0.6);
        look.height = 36;
        look.padX = 14;
        look.radius = 18;
        look.iconSize = 16;
        look.textSize = 13;
    }
    m_button = new EfButton(compact ? QString() : kLabel, ef_look::Icon::Document, look, this);
    m_button->setObjectName(QStringLiteral("efDocxPress"));
    // EfButton takes its text as accessible name, which is empty in the compact form, so the name
    // is set here after construction.
    m_button->setAccessibleName(compact ? kTooltip : kLabel);
    if (compact) m_button->setToolTip(kTooltip);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    if (compact) {
        m_spinner = new SmallSpinner(14, ds.colors().primary, this);
        m_spinner->setObjectName(QStringLiteral("efDocxSpinner"));
        m_spinner->hide();
        layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    }
    connect(m_button, &PressableWidget::clicked, this, [this] {
        if (!m_busy) detached(baixar(), QStringLiteral("EF document download"));
    });
}

QSize EfDocxButton::sizeHint() const { return m_button->sizeHint(); }

// The compact form swaps the button for the spinner and holds the button's size as minimum while
// busy, so its surroundings do not shift. The full form leaves the spinner to EfButton. m_spinner
// exists in the compact form alone and must not be used outside that branch.
void EfDocxButton::setBusy(bool busy) {
    m_busy = busy;
    if (m_compact) {
        const bool hadFocus = m_button->hasFocus();
        m_button->setVisible(!busy);
        m_spinner->setVisible(busy);
        if (!busy && hadFocus) m_button->setFocus();
        setMinimumSize(busy ? m_button->sizeHint() : QSize());
    } else {
        m_button->setBusy(busy);
        m_button->setEnabled(!busy);
    }
}

QCoro::Task<void> EfDocxButton::baixar() {
    // The ticket is taken before the await, so that afterwards it can tell whether this answer
    // still counts.
    const AnswerTicket ticket = m_answers.ticket();
    SuggestionRepository& repository = m_repository;
    const QString id = m_id;
    // The copy also fixes the title for this download: a setTitle() call while it runs affects the
    // next one.
    const QString title = m_title;
    setBusy(true);
    QString path;
    QString failure;
    try {
        path = co_await repository.downloadDocx(id, title);
    } catch (const std::exception& e) {
        failure = failureTextOf(e);
    }
    // Nothing above this check, after the await, may use a member, because the button may be gone
    // by then.
    if (!ticket) co_return;
    setBusy(false);
    SnackBar* snack = m_snack;
    if (!snack) co_return;
    if (!failure.isEmpty()) {
        snack->show(failure, SnackLook::ErrorAccent);
        co_return;
    }
    // Qt's path functions work with forward slashes, so the path is converted for QFileInfo and
    // back for display. On Windows, C:\Docs\ef.docx is shown as C:\Docs.
    const QString folder = QDir::toNativeSeparators(QFileInfo(QDir::fromNativeSeparators(path)).absolutePath());
    SnackOptions options;
    options.durationMs = kSavedMs;
    if (canOpenSavedFile(path)) {
        options.actionLabel = kOpen;
        // The action can run long after this coroutine has ended, so it holds its own path and a
        // QPointer that turns null if the snack bar is destroyed.
        options.onAction = [path, snack = QPointer<SnackBar>(snack)] {
            openSavedFile(path, [snack] {
                if (snack) snack->show(kOpenFailed, SnackLook::ErrorAccent);
            });
        };
    }
    snack->show(kSavedIn + folder, SnackLook::Success, options);
}

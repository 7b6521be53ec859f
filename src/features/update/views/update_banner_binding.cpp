/*
 * Connects the update banner to its controller in both directions: state changes flow to the
 * banner through one function, and its button signals call back into the controller.
 */
#include "features/update/views/update_banner_binding.h"

#include "core/async/detached.h"
#include "core/update/update_controller.h"

UpdateBanner::Phase bannerPhase(UpdatePhase phase) {
    // Without a default label the compiler can warn about a phase not handled; the return below
    // covers values outside the enum.
    switch (phase) {
    case UpdatePhase::idle: return UpdateBanner::Phase::Idle;
    case UpdatePhase::downloading: return UpdateBanner::Phase::Downloading;
    case UpdatePhase::ready: return UpdateBanner::Phase::Ready;
    case UpdatePhase::installing: return UpdateBanner::Phase::Installing;
    case UpdatePhase::error: return UpdateBanner::Phase::Error;
    }
    return UpdateBanner::Phase::Idle;
}

void bindUpdateBanner(UpdateBanner& banner, UpdateController& controller) {
    const auto show = [b = &banner](const UpdateUiState& s) {
        b->setState(bannerPhase(s.phase), s.progress, s.status.latest, s.dismissed);
    };
    // stateChanged reports only later changes, so the present state is shown by hand.
    show(controller.state());
    QObject::connect(&controller, &UpdateController::stateChanged, &banner, show);
    // With the controller as context, the connection ends when either object is destroyed.
    QObject::connect(&banner, &UpdateBanner::installNowRequested, &controller,
                     [&controller] { detached(controller.installNow(), QStringLiteral("update install")); });
    QObject::connect(&banner, &UpdateBanner::dismissRequested, &controller, [&controller] { controller.dismiss(); });
}

UpdateBanner* createUpdateBanner(UpdateController& controller, QWidget* parent) {
    auto* banner = new UpdateBanner(parent);
    bindUpdateBanner(*banner, controller);
    return banner;
}

/*
 * Builds the real app over fake services, expands the ball, and reads the centre of each control
 * in window coordinates. The app is shown only while it is measured, then hidden and destroyed
 * before the points are returned.
 */
#include "support/ball_layout.h"

#include "design_system/atoms/round_icon_button.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "app/bolinha_app.h"
#include "features/bolinha/state/bolinha_controller.h"
#include "app/bolinha_services.h"
#include "support/async_test.h"
#include "support/ball_fakes.h"
#include "support/fakes.h"
#include "widgets/composer_field.h"

#include <QCoreApplication>

BallPanelLayout ballPanelLayout() {
    FakePlatform fakes;
    auto window = std::make_shared<QtBallWindow>();
    BolinhaServices services(BolinhaServices::Parts{fakes.services(), window, std::make_shared<FakeDisplays>()});
    BallPanelLayout layout;
    {
        BolinhaApp app(services, {});
        window->attach(&app);
        app.mount();
        runTask(services.bolinha().expandir());
        app.show();
        // Qt posts layout work as events, so they must run before any position is read.
        QCoreApplication::processEvents();
        ChatAtendimentoPanel* panel = app.panel();
        const auto centre = [&app](QWidget* w) { return w ? w->mapTo(&app, w->rect().center()) : QPoint(); };
        layout.areaToggle = centre(panel->areaToggle());
        layout.openHub = centre(panel->openHubButton());
        layout.collapse = centre(panel->closeButton());
        layout.end = centre(panel->endButton());
        layout.titleBlock = centre(panel->headerTitleBlock());
        layout.input = centre(panel->input());
        app.hide();
    }
    // Runs the deletions deferred while the app was alive or being destroyed, with the services
    // and fakes still in scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return layout;
}

#pragma once

#include "core/update/update_status.h"
#include "design_system/molecules/update_banner.h"

class UpdateController;

UpdateBanner::Phase bannerPhase(UpdatePhase phase);

// Makes `banner` show `controller`'s state, now and on every change, and its
// two buttons call installNow() and dismiss(), for as long as the banner lives.
void bindUpdateBanner(UpdateBanner& banner, UpdateController& controller);

// The home screen's banner, already bound.
UpdateBanner* createUpdateBanner(UpdateController& controller, QWidget* parent = nullptr);

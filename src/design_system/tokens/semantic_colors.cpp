/*
 * Supplies the meaning-bearing colours for each brightness and the blend between the two sets.
 * Each status group has a colour, a container and an "on" ink for either, and an ink must stay
 * readable on its own ground in both sets. lerp() works on whatever two sets it is given and keeps
 * no state.
 */
#include "design_system/tokens/semantic_colors.h"

#include "design_system/tokens/lerp.h"

namespace {
// Reads the literal as ARGB with its alpha, so each opaque colour needs the leading FF.
QColor c(QRgb argb) { return QColor::fromRgba(argb); }
}  // namespace

SemanticColors SemanticColors::light() {
    return {
        .success = c(0xFF2E7D32),
        .onSuccess = c(0xFFFFFFFF),
        .successContainer = c(0xFFC8E6C9),
        .onSuccessContainer = c(0xFF0B3D0E),
        .warning = c(0xFF8A6100),
        .onWarning = c(0xFFFFFFFF),
        .warningContainer = c(0xFFFDE9C8),
        .onWarningContainer = c(0xFF4A3200),
        .amber = c(0xFFF59E0B),
        .danger = c(0xFFC62828),
        .onDanger = c(0xFFFFFFFF),
        .dangerContainer = c(0xFFF9DEDC),
        .onDangerContainer = c(0xFF5F1412),
        .info = c(0xFF0B6E99),
        .onInfo = c(0xFFFFFFFF),
        .infoContainer = c(0xFFCBEAF5),
        .onInfoContainer = c(0xFF053246),
    };
}

// The containers turn dark here, and their inks are the light set's container colours:
// onSuccessContainer is C8E6C9, which light() uses for successContainer. Amber is the same in both
// sets.
SemanticColors SemanticColors::dark() {
    return {
        .success = c(0xFF7FD98A),
        .onSuccess = c(0xFF0B3D0E),
        .successContainer = c(0xFF1B5E20),
        .onSuccessContainer = c(0xFFC8E6C9),
        .warning = c(0xFFF5C46B),
        .onWarning = c(0xFF3B2A00),
        .warningContainer = c(0xFF5C4200),
        .onWarningContainer = c(0xFFFDE9C8),
        .amber = c(0xFFF59E0B),
        .danger = c(0xFFF2B8B5),
        .onDanger = c(0xFF601410),
        .dangerContainer = c(0xFF8C1D18),
        .onDangerContainer = c(0xFFF9DEDC),
        .info = c(0xFF7FD1E8),
        .onInfo = c(0xFF053246),
        .infoContainer = c(0xFF0A4D66),
        .onInfoContainer = c(0xFFCBEAF5),
    };
}

SemanticColors SemanticColors::lerp(const SemanticColors& a, const SemanticColors& b, double t) {
    // Each channel is rounded and clamped to 0..255, so a t outside 0..1 cannot overflow. For
    // example, success at t = 0.5 has a red channel of 46 + (127 - 46) * 0.5 = 86.5, which becomes
    // 87.
    auto l = [t](const QColor& x, const QColor& y) { return lerpColor(x, y, t); };
    return {
        .success = l(a.success, b.success),
        .onSuccess = l(a.onSuccess, b.onSuccess),
        .successContainer = l(a.successContainer, b.successContainer),
        .onSuccessContainer = l(a.onSuccessContainer, b.onSuccessContainer),
        .warning = l(a.warning, b.warning),
        .onWarning = l(a.onWarning, b.onWarning),
        .warningContainer = l(a.warningContainer, b.warningContainer),
        .onWarningContainer = l(a.onWarningContainer, b.onWarningContainer),
        .amber = l(a.amber, b.amber),
        .danger = l(a.danger, b.danger),
        .onDanger = l(a.onDanger, b.onDanger),
        .dangerContainer = l(a.dangerContainer, b.dangerContainer),
        .onDangerContainer = l(a.onDangerContainer, b.onDangerContainer),
        .info = l(a.info, b.info),
        .onInfo = l(a.onInfo, b.onInfo),
        .infoContainer = l(a.infoContainer, b.infoContainer),
        .onInfoContainer = l(a.onInfoContainer, b.onInfoContainer),
    };
}

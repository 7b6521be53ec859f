#pragma once

#include <QColor>

// Colours that carry a meaning (status groups plus one amber). The dark set is
// its own palette, not the light one inverted.
struct SemanticColors {
    QColor success;
    QColor onSuccess;
    QColor successContainer;
    QColor onSuccessContainer;
    QColor warning;
    QColor onWarning;
    QColor warningContainer;
    QColor onWarningContainer;
    QColor amber;
    QColor danger;
    QColor onDanger;
    QColor dangerContainer;
    QColor onDangerContainer;
    QColor info;
    QColor onInfo;
    QColor infoContainer;
    QColor onInfoContainer;

    static SemanticColors light();
    static SemanticColors dark();
    // Every colour channel by channel.
    static SemanticColors lerp(const SemanticColors& a, const SemanticColors& b, double t);

    bool operator==(const SemanticColors&) const = default;
};

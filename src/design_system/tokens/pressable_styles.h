#pragma once

#include <QMargins>
#include <QtGlobal>

// The metrics of the custom-painted pressable controls: sizes and paddings in
// logical pixels, durations in milliseconds (before Motion::scaled), opacities
// of the state layers laid over a control in its ink colour.

// The state layers every pressable draws over its shape.
struct PressFeedbackStyle {
    double pressOpacity = 0.12;  // the ripple
    double focusOpacity = 0.10;  // while the keyboard focus ring shows
};

struct SidebarItemStyle {
    int minHeight = 40;
    int padX = 12;
    int padY = 8;
    int iconSide = 18;
    int iconGap = 12;
    int badgeGap = 8;
    int backgroundMs = 160;
    double hoverOpacity = 0.10;  // the primary over an unselected item
    PressFeedbackStyle feedback;
    double disabledContent = 0.38;
    double disabledContainer = 0.12;
    int labelWeight = 500;
    int selectedLabelWeight = 600;
};

struct SidebarSectionStyle {
    int padLeft = 12;
    int padTop = 16;
    int padRight = 8;
    int padBottom = 4;
    int chevronSize = 16;
    int badgeGap = 4;
    double titleLetterSpacing = 1.1;
    int cornerRadius = 8;  // of the ripple's and the focus ring's shape
    int turnMs = 160;      // the chevron, linear
    int sizeMs = 180;      // the body opening or closing
    double collapsedTurns = -0.25;
    PressFeedbackStyle feedback;
    double disabledContent = 0.38;
};

struct SignInButtonStyle {
    // A blurred copy of the button's shape under it.
    struct Shadow {
        qreal dy;
        int blur;
        double opacity;
    };

    int bodyHeight = 52;
    qreal cornerRadius = 14;
    int feedbackMs = 200;
    QMargins shadowRoom{24, 12, 24, 32};  // around the button, for its shadow
    int sidePadding = 24;
    int logoGap = 12;
    int labelSize = 15;
    int labelWeight = 600;
    qreal spinnerSide = 20;
    qreal spinnerStroke = 2.5;
    Shadow restShadow{4, 5, 0.22};
    Shadow hoverShadow{10, 8, 0.34};
};

#pragma once

// Spacing steps in logical pixels; the same in both themes.
struct Spacing {
    int xxs = 2;
    int xs = 4;
    int sm = 8;
    int md = 12;
    int lg = 16;
    int xl = 20;
    int xxl = 24;

    // Spacing does not blend: a layout that moved a pixel per frame would jitter.
    // It switches in one step at the midpoint of a theme change.
    static Spacing lerp(const Spacing& a, const Spacing& b, double t) { return t < 0.5 ? a : b; }

    bool operator==(const Spacing&) const = default;
};

#pragma once

#include "design_system/tokens/motion.h"

// Tests run with animations switched off (TESSURO_ANIMATION_SCALE=0 from
// CTest). A test that looks at an animation part-way, or at how long it takes,
// holds one of these: the factor it names while it lives, the run's after.
class AnimationScaleOverride {
public:
    explicit AnimationScaleOverride(double scale) : m_saved(Motion::animationScale()) {
        Motion::setAnimationScaleForTests(scale);
    }
    ~AnimationScaleOverride() { Motion::setAnimationScaleForTests(m_saved); }
    AnimationScaleOverride(const AnimationScaleOverride&) = delete;
    AnimationScaleOverride& operator=(const AnimationScaleOverride&) = delete;

private:
    double m_saved;
};

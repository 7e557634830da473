#pragma once
#include "engine/ui/ContentSizeFitter.h"

// A size-to-content container that code can ask to fit again.
class UIContentFitter : public engine::ContentSizeFitter {
public:
    // Refits in the next layout pass, whether or not anything looks changed.
    void Change();
};

#pragma once
#include <string>

#include "engine/scene/Component.h"

// Opens the window named `windowName` when the Button on its object is clicked.
class WindowOpenButton : public engine::Component {
public:
    std::string windowName;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;

    void Open();
};

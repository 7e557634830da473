#pragma once
#include <string>

#include "engine/scene/Component.h"

// Opens the window named `windowName` when the Button on its object is clicked.
// Every button that opens a window ends in OpenNamed: one whose window has a
// handler of its own for it (the main screen's OpenX, which also break the
// debug run) sends that message; any other carries this component.
class WindowOpenButton : public engine::Component {
public:
    std::string windowName;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;

    void Open();

    // By name, as a template gives it; the old top window stays, shown
    // beneath unless `hideOld`.
    static void OpenNamed(const std::string& name, bool hideOld);
};

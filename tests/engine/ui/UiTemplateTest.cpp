/*
 * Builds a window from a JSON template and checks that the resulting components hold the values
 * written there. Type names are looked up in a registry the fixture fills, Instantiate makes the
 * objects under the canvas, and the fields are read back before the test runs a frame. That frame
 * then confirms that the window can be hit, clicked and drawn.
 */
#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIComponents.h"

using namespace uitest;

namespace {

class UiTemplateTest : public UiWorld {
public:
    // Must run before Instantiate, which is given this registry to turn names such as "Button"
    // into components.
    UiTemplateTest() { engine::RegisterUiComponents(registry); }
    engine::ComponentRegistry registry;
};

TEST_F(UiTemplateTest, ControlsAreBuiltFromTemplatesByClassName) {
    // References are written as paths from the template's root, as in btn/bg, even when the target
    // is a child of the object that holds them. Enum values are given by name, and padding may
    // list only some of its sides.
    auto asset = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
      "name": "Window",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"type": "UILayer", "overrideSorting": true, "sortingOrder": 20, "additionalShaderChannels": 3},
                     {"type": "HitTester"}],
      "children": [
        {"name": "bar", "rect": {"sizeDelta": [200, 20]},
         "components": [{"type": "Image", "color": "#ff000080", "imageType": "Filled", "fillAmount": 0.5}]},
        {"name": "btn", "rect": {"anchoredPosition": [0, -200], "sizeDelta": [200, 80]},
         "components": [{"type": "Button", "targetGraphic": "btn/bg", "interactable": false}],
         "children": [{"name": "bg", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                       "components": [{"type": "Image"}]},
                      {"name": "txt", "components": [{"type": "Text", "text": "OK", "alignment": "MiddleCenter", "fontSize": 30}]}]},
        {"name": "grid", "components": [{"type": "GridLayoutGroup", "cellSize": [50, 60], "constraint": "FixedColumnCount",
                                         "padding": {"left": 4, "top": 2}, "childAlignment": "UpperCenter"},
                                        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]},
        {"name": "email", "components": [{"type": "InputField", "contentType": "EmailAddress", "characterLimit": 40,
                                          "textComponent": "email/t"}],
         "children": [{"name": "t", "components": [{"type": "Text"}]}]}
      ]})"),
                                                 "templates/Window.json");
    SceneObject* window = engine::Instantiate(*asset, scene(), canvas, registry, engine.Assets());
    auto* layer = window->GetComponent<engine::UILayer>();
    EXPECT_EQ(layer->sortingOrder, 20);
    EXPECT_EQ(layer->additionalShaderChannels, 3);
    auto* button = window->Find("btn")->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->Interactable());
    SceneObject* background = window->Find("btn/bg");
    ASSERT_NE(background, nullptr);
    // The path has become a handle to the Image of this very instance, not just to an object with
    // the same name.
    EXPECT_EQ(button->targetGraphic.Get(), background->GetComponent<engine::Image>());
    auto* text = window->Find("btn/txt")->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "OK");
    EXPECT_EQ(text->Alignment(), engine::TextAlign::MiddleCenter);
    auto* grid = window->Find("grid")->GetComponent<engine::GridLayoutGroup>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->constraint, engine::GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(grid->padding.left, 4);
    EXPECT_EQ(grid->childAlignment, engine::ChildAlignment::UpperCenter);
    auto* field = window->Find("email")->GetComponent<engine::InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->contentType, engine::InputField::ContentType::EmailAddress);
    EXPECT_EQ(field->textComponent.Get(), window->Find("email/t")->GetComponent<engine::Text>());

    Frame();
    // Drawn and clickable as a window: the bar over the canvas, the button swallowing clicks.
    EXPECT_EQ(HitName({0, -200}), "txt");
    // The pointer meets the label first because it lies on top; the click is then credited to the
    // button that holds it, even though that button is not interactable.
    EXPECT_EQ(ClickName({0, -200}), "btn");
    // The bar is the first thing drawn, and its alpha of hex 80 is 128 / 255.
    EXPECT_EQ(ui.LastDrawList().items.front().color, (Color{1, 0, 0, 128.0f / 255}));
}

} // namespace

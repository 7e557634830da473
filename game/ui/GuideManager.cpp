#include "game/ui/GuideManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/UILayer.h"
#include "engine/ui/UISystem.h"
#include "game/core/PlayerMananger.h"

bool GuideManager::guiding = false;

namespace {

// Far outside any screen, so the hand is out of sight while the mask waits.
constexpr engine::Vec2 offScreen{-999999, -999999};

// DoGuide compares these strings with the names of the objects under "handle/info", so they must
// match the names used in the scene.
std::string_view StepName(GuideState s) {
    switch (s) {
    case GuideState::none: return "none";
    case GuideState::checkday: return "checkday";
    case GuideState::clickTree: return "clickTree";
    case GuideState::getMoney: return "getMoney";
    case GuideState::uplevelTree: return "uplevelTree";
    case GuideState::clickCashOut: return "clickCashOut";
    case GuideState::clickPCard: return "clickPCard";
    case GuideState::redeem: return "redeem";
    case GuideState::end: return "end";
    case GuideState::complete: return "complete";
    }
    return "";
}

// Space between the step's text and the edge of the screen.
constexpr float screenMargin = 12;

struct WorldBox {
    engine::Vec2 min, max;
};

WorldBox BoxOf(const engine::Affine2D& world, engine::Vec2 min, engine::Vec2 max) {
    WorldBox box{world.Apply(min), world.Apply(min)};
    for (engine::Vec2 corner : {max, engine::Vec2{min.x, max.y}, engine::Vec2{max.x, min.y}}) {
        const engine::Vec2 p = world.Apply(corner);
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    return box;
}

WorldBox BoxOf(const engine::Transform& t) {
    engine::RectArea r = t.Rect();
    return BoxOf(t.WorldMatrix(), r.min, r.Max());
}

bool Overlap(const WorldBox& a, const WorldBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The part of a picture that is not see-through, as shares of its width and
// height from its top left: a sapling fills little of the tree's frame.
struct Share {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    bool any = true;
};

Share OpaqueShare(const engine::Picture& picture) {
    // A small copy is enough to place a text beside it, and quick to make.
    const int w = std::clamp(picture.width, 1, 96);
    const int h = std::max(1, picture.height * w / std::max(1, picture.width));
    std::vector<std::uint8_t> rgba;
    int width = w, height = h;
    if (!picture.pixels.empty()) {
        rgba = picture.pixels;
        width = picture.width;
        height = picture.height;
    } else if (picture.source) {
        rgba.resize(static_cast<std::size_t>(w) * h * 4);
        if (!picture.source->DecodeInto(w, h, rgba.data(), w * 4)) return {};
    } else {
        return {};
    }
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] > 32) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {0, 0, 0, 0, false};
    return {static_cast<float>(x0) / width, static_cast<float>(y0) / height, static_cast<float>(x1 + 1) / width,
            static_cast<float>(y1 + 1) / height, true};
}

// What the pictures under `art` show, in canvas units.
void AddOpaqueBoxes(engine::SceneObject* art, std::vector<WorldBox>& out) {
    for (engine::Image* image : art->GetComponentsInChildren<engine::Image>()) {
        if (!image->IsActiveAndEnabled()) continue;
        std::vector<engine::DrawItem> items;
        image->AddDrawItems(image->GetTransform().WorldMatrix(), items);
        for (const engine::DrawItem& item : items) {
            Share share = item.picture ? OpaqueShare(*item.picture) : Share{};
            if (!share.any) continue;
            const engine::RectArea& r = item.rect;
            out.push_back(BoxOf(item.transform, {r.min.x + share.x0 * r.size.x, r.Max().y - share.y1 * r.size.y},
                                {r.min.x + share.x1 * r.size.x, r.Max().y - share.y0 * r.size.y}));
        }
    }
}

// How far [lo, hi] must move to lie inside [from, to]; centred when it is wider.
float Shift(float lo, float hi, float from, float to) {
    // Within [0, 100], a span of [-5, 15] moves by 5, [95, 110] by -10, and the too wide [0, 120]
    // by -10, which centres it.
    if (hi - lo > to - from) return (from + to) / 2 - (lo + hi) / 2;
    if (lo < from) return from - lo;
    if (hi > to) return to - hi;
    return 0;
}

} // namespace

GuideState GuideManager::state() const { return PlayerMananger::Instance().playerData().guideState; }

void GuideManager::Init(engine::UILayer* overlay) {
    guiding = false;
    begun = false;
    lifts.clear();
    currTarget = {};
    beginAction = nullptr;
    closeAction = nullptr;
    // A PointHand still waiting from before sees a changed counter and stops.
    ++begins;
    guideHandle = engine::Handle<engine::UILayer>(overlay);
    engine::SceneObject* go = overlay ? overlay->GetGameObject() : nullptr;
    engine::SceneObject* bg = go ? go->Find("bg") : nullptr;
    maskBg = engine::Handle<engine::Image>(bg ? bg->GetComponent<engine::Image>() : nullptr);
    infoTextParent = engine::Handle<engine::SceneObject>(go ? go->Find("handle/info") : nullptr);
    // The authored position is kept because KeepInfoOnScreen moves the text and needs a fixed
    // place to start from.
    if (infoTextParent) infoHome = infoTextParent->GetTransform().AnchoredPosition();
    handle = engine::Handle<engine::SceneObject>(go ? go->Find("handle") : nullptr);
    if (go) go->SetActive(false);
    doGuideDic.clear();
    doGuideDic[GuideState::none] = nullptr;
}

void GuideManager::AddAcition(GuideState guideState, Action action) { doGuideDic[guideState] = std::move(action); }

void GuideManager::DoGuide(GuideState guideState) {
    auto it = doGuideDic.find(guideState);
    // A step without a registered entry returns here and leaves the shown text as it was. An entry
    // with an empty action, such as none, still switches the texts.
    if (it == doGuideDic.end()) return;
    // A copy: the action may register the next step's action.
    if (Action action = it->second) action();
    if (engine::SceneObject* info = infoTextParent.Get()) {
        for (const auto& child : info->Children()) child->SetActive(child->Name() == StepName(guideState));
    }
}

void GuideManager::Save(GuideState guideState) {
    PlayerMananger::Instance().playerData().guideState = guideState;
    PlayerMananger::Instance().Save();
}

void GuideManager::Lift(engine::SceneObject* node, bool clickable) {
    LiftRecord record;
    record.node = engine::Handle<engine::SceneObject>(node);
    auto* layer = node->GetComponent<engine::UILayer>();
    record.layerAdded = layer == nullptr;
    if (record.layerAdded) {
        layer = node->AddComponent<engine::UILayer>();
    } else {
        record.savedSortingOrder = layer->sortingOrder;
        record.savedOverrideSorting = layer->overrideSorting;
    }
    layer->overrideSorting = true;
    layer->sortingOrder = (guideHandle ? guideHandle->sortingOrder : 0) + 1;
    record.layer = engine::Handle<engine::UILayer>(layer);
    record.art = !clickable;

    if (clickable) {
        auto* hitTester = node->GetComponent<engine::HitTester>();
        record.hitTesterAdded = hitTester == nullptr;
        if (record.hitTesterAdded) hitTester = node->AddComponent<engine::HitTester>();
        record.hitTester = engine::Handle<engine::HitTester>(hitTester);
    }
    lifts.push_back(std::move(record));
}

void GuideManager::RestoreTarget() {
    // Removed at once, so the control's next click already sees its old layer.
    for (LiftRecord& record : lifts) {
        // If the node has been destroyed its handle is empty, and there is no scene to remove
        // anything from.
        engine::Scene* scene = record.node ? record.node->GetScene() : nullptr;
        if (engine::UILayer* layer = record.layer.Get()) {
            if (record.layerAdded) {
                if (scene) scene->DestroyImmediate(layer);
            } else {
                layer->sortingOrder = record.savedSortingOrder;
                layer->overrideSorting = record.savedOverrideSorting;
            }
        }
        if (engine::HitTester* hitTester = record.hitTester.Get(); hitTester && record.hitTesterAdded && scene)
            scene->DestroyImmediate(hitTester);
    }
    lifts.clear();
}

void GuideManager::LightAlso(engine::SceneObject* node) {
    if (!node || !guiding) return;
    Lift(node, false);
}

void GuideManager::Begin(engine::SceneObject* target, engine::Vec2 offset, Action action) {
    beginAction = std::move(action);
    guiding = true;
    begun = true;
    const int beginId = ++begins;
    // Comes before the new lift. If the same control is lit twice in a row, lifting first would
    // record the raised order as its original one.
    RestoreTarget();
    currTarget = engine::Handle<engine::SceneObject>(target);
    if (target) Lift(target, true);

    engine::UILayer* overlay = guideHandle.Get();
    if (!overlay) {
        engine::Log::Error("GuideManager.Begin before Init: no overlay to show");
        return;
    }
    overlay->GetGameObject()->SetActive(true);
    // Clear but already catching taps.
    if (engine::Image* mask = maskBg.Get()) mask->SetColor({1, 1, 1, 1.0f / 255});
    // The hand may still hang under the previous control, so it is brought back to the overlay and
    // kept out of sight during the wait.
    if (engine::SceneObject* hand = handle.Get()) {
        hand->SetParent(overlay->GetGameObject(), false);
        hand->GetTransform().SetAnchoredPosition(offScreen);
    }
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    // Owned by the overlay, so the wait ends with it.
    engine->StartRoutine(PointHand(beginId, currTarget, offset), overlay);
}

engine::Task<void> GuideManager::PointHand(int beginId, engine::Handle<engine::SceneObject> target,
                                           engine::Vec2 offset) {
    co_await engine::WaitForSeconds(0.5);
    // A later Begin has moved the light, or Close took the overlay down: this
    // wait no longer owns the hand.
    if (beginId != begins || !guiding) co_return;
    if (engine::Image* mask = maskBg.Get()) mask->SetColor({1, 1, 1, 120.0f / 255});
    engine::SceneObject* hand = handle.Get();
    if (hand && target) {
        hand->SetActive(true);
        hand->SetParent(target.Get(), false);
        hand->GetTransform().SetAnchoredPosition(offset);
        KeepInfoOnScreen();
    }
    if (Action action = beginAction) action();
    // A desktop window changes shape at any time: the text follows the screen.
    engine::UISystem* ui = engine::UISystem::Current();
    engine::Vec2 placedFor = ui ? ui->CanvasSize() : engine::Vec2{};
    while (ui && beginId == begins && guiding) {
        co_await engine::NextFrame();
        if (beginId != begins || !guiding) break;
        if (ui->CanvasSize() == placedFor) continue;
        placedFor = ui->CanvasSize();
        KeepInfoOnScreen();
    }
}

void GuideManager::KeepInfoOnScreen() {
    engine::SceneObject* info = infoTextParent.Get();
    engine::SceneObject* hand = handle.Get();
    engine::UILayer* overlay = guideHandle.Get();
    if (!info || !hand || !overlay || !info->Parent()) return;
    engine::Transform& t = info->GetTransform();
    t.SetAnchoredPosition(infoHome);
    // The overlay covers the screen; a control near an edge would otherwise
    // push its text out of sight.
    const WorldBox text = BoxOf(t);
    const WorldBox screen = BoxOf(overlay->GetGameObject()->GetTransform());
    const engine::Vec2 scale = overlay->GetGameObject()->GetTransform().LossyScale();
    const float mx = screenMargin * std::abs(scale.x);
    const float my = screenMargin * std::abs(scale.y);
    engine::Vec2 move{Shift(text.min.x, text.max.x, screen.min.x + mx, screen.max.x - mx), 0};
    // What the player must see: the art lit for an invisible control (the
    // tree behind its tap area), else the lit control itself.
    std::vector<WorldBox> keepClear;
    for (const LiftRecord& record : lifts)
        if (record.art && record.node) AddOpaqueBoxes(record.node.Get(), keepClear);
    if (keepClear.empty() && hand->Parent()) keepClear.push_back(BoxOf(hand->Parent()->GetTransform()));
    const WorldBox shifted{{text.min.x + move.x, text.min.y}, {text.max.x + move.x, text.max.y}};
    const bool covers =
        std::any_of(keepClear.begin(), keepClear.end(), [&](const WorldBox& b) { return Overlap(shifted, b); });
    if (text.min.y < screen.min.y + my || covers) {
        // No room below the hand (a control at the bottom), or the text would
        // hide what it explains: above it and the hand instead.
        float top = BoxOf(hand->GetTransform()).max.y;
        for (const WorldBox& b : keepClear) top = std::max(top, b.max.y);
        move.y = top + my - text.min.y;
    }
    move.y += Shift(text.min.y + move.y, text.max.y + move.y, screen.min.y + my, screen.max.y - my);
    if (move == engine::Vec2{}) return;
    const engine::Transform& parent = info->Parent()->GetTransform();
    const engine::Vec2 local = parent.InverseTransformPoint(text.min + move) - parent.InverseTransformPoint(text.min);
    t.SetAnchoredPosition(infoHome + local);
}

engine::Vec2 GuideManager::HandTip() const {
    engine::SceneObject* hand = handle.Get();
    if (!hand) return {};
    engine::SceneObject* tip = hand->Find("tip");
    const engine::Transform& t = (tip ? tip : hand)->GetTransform();
    return t.TransformPoint(t.Rect().Center());
}

void GuideManager::Close(Action action) {
    // Nothing was ever lit: there is no overlay up to take down.
    if (!begun) return;
    // begun stays true until the next Init, so closing a guide that is already closed still runs
    // the action given.
    closeAction = std::move(action);
    guiding = false;
    ++begins;
    RestoreTarget();
    if (engine::UILayer* overlay = guideHandle.Get()) {
        // The hand is a child of the lit control, so without this it would stay visible there
        // after the overlay is hidden, or be destroyed along with the control.
        if (engine::SceneObject* hand = handle.Get()) hand->SetParent(overlay->GetGameObject(), false);
        overlay->GetGameObject()->SetActive(false);
    }
    // Runs last and from a copy, so the action can begin another guide without this call undoing
    // it.
    if (Action run = closeAction) run();
}

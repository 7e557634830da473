/*
 * Runs the UI of an engine frame by frame: queued input first has its own step, then layout sizes
 * the root canvases and places what is below them, and the draw step flattens the live graphics
 * into one sorted list and hands it to listeners. Canvases register themselves through AddCanvas
 * and are kept as handles, so a destroyed one is skipped. Clipping and sorting state is gathered
 * on a single walk down each tree, which lets drawing and hit-testing work from the same entries.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/EngineHost.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/LayoutContext.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIQuery.h"

namespace engine {
namespace {

// Keyed on the engine's id, not its address: a new engine may reuse one.
std::unordered_map<std::uint64_t, std::weak_ptr<UISystem>>& Systems() {
    static std::unordered_map<std::uint64_t, std::weak_ptr<UISystem>> systems;
    return systems;
}

RectArea Intersect(RectArea a, RectArea b) {
    Vec2 lo{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)};
    Vec2 hi{std::min(a.Max().x, b.Max().x), std::min(a.Max().y, b.Max().y)};
    return {lo, {std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y)}};
}

// Touching edges count as overlapping, so only boxes with a gap between them are told apart.
bool Overlaps(RectArea a, RectArea b) {
    return a.min.x <= b.Max().x && b.min.x <= a.Max().x && a.min.y <= b.Max().y && b.min.y <= a.Max().y;
}

// What an object inherits from those above it. It is passed by value, so a change made at one
// object reaches its subtree but not its siblings.
struct VisitState {
    int sortingOrder = 0;
    int group = 0;
    bool hittable = false;
    bool clipped = false;
    RectArea clip;
};

// Appends an object's graphics before those of its children, which yields the pre-order the sort
// later relies on. `groups` is a reference because numbering has to run on across siblings and
// canvases, unlike the rest of the state.
void Visit(SceneObject* object, const Affine2D& parentWorld, VisitState state, bool root, int& groups,
           std::vector<DrawEntry>& out) {
    if (!object->ActiveInHierarchy() || object->IsDestroying()) return;
    Affine2D world = parentWorld * object->GetTransform().LocalMatrix();
    if (auto* layer = FindLive<UILayer>(object)) {
        // Set for nested layers without override sorting as well: a layer lacking a live HitTester
        // turns hits off below it even when its parent layer has one.
        state.hittable = FindLive<HitTester>(object) != nullptr;
        if (root || layer->overrideSorting) {
            state.sortingOrder = layer->sortingOrder;
            state.group = ++groups;
        }
    }
    // Done before the components are read, so graphics on the mask's own object are clipped too.
    // Nested masks can only narrow the box.
    if (FindLive<RectMask>(object)) {
        RectArea box = BoxOf(world, object->GetTransform().Rect());
        state.clip = state.clipped ? Intersect(state.clip, box) : box;
        state.clipped = true;
    }
    for (const auto& c : object->Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->IsActiveAndEnabled() || g->IsDestroying()) continue;
        out.push_back({g, world, state.hittable, state.clipped, state.clip, state.sortingOrder, state.group});
    }
    for (std::size_t i = 0; i < object->ChildCount(); ++i) Visit(object->Child(i), world, state, false, groups, out);
}

// Sibling indices from the top of the scene, for hierarchy order.
std::vector<int> HierarchyKey(SceneObject* object) {
    // Built from the object upwards and then reversed. The third child of the second root gets {1,
    // 2}; compared as vectors, an ancestor sorts before its descendants because its key is a
    // prefix of theirs.
    std::vector<int> key;
    SceneObject* top = object;
    for (SceneObject* o = object; o; o = o->Parent()) {
        top = o;
        if (o->Parent()) key.push_back(o->SiblingIndex());
    }
    int topIndex = 0;
    if (Scene* scene = top->GetScene()) {
        auto roots = scene->RootObjects();
        topIndex = static_cast<int>(std::find(roots.begin(), roots.end(), top) - roots.begin());
    }
    key.push_back(topIndex);
    std::reverse(key.begin(), key.end());
    return key;
}

} // namespace

UISystem::UISystem(EngineHost&) : input(*this) {}

UISystem& UISystem::Of(EngineHost& engine) {
    auto& systems = Systems();
    if (auto it = systems.find(engine.Id()); it != systems.end()) {
        // An entry may outlive its system, as the map holds only weak pointers; a dead one falls
        // through and is replaced.
        if (auto live = it->second.lock()) return *live;
    }
    std::erase_if(systems, [](const auto& entry) { return entry.second.expired(); });
    auto ui = std::make_shared<UISystem>(engine);
    systems[engine.Id()] = ui;
    // The engine's frame steps own the system, so it lives exactly as long
    // as the engine and outlasts the scene's teardown.
    // (The connections hold the engine's slots weakly: no cycle.)
    ui->phaseHandlers.push_back(engine.AddPhaseHandler(FramePhase::Input, [ui] { ui->input.ProcessQueued(); }));
    ui->phaseHandlers.push_back(engine.AddPhaseHandler(FramePhase::Layout, [ui] { ui->RunLayout(); }));
    ui->phaseHandlers.push_back(engine.AddPhaseHandler(FramePhase::Draw, [ui] { ui->BuildDrawList(); }));
    return *ui;
}

// Creates the system if the current engine has none yet, so null means only that no engine is
// current.
UISystem* UISystem::Current() {
    EngineHost* engine = EngineHost::Current();
    return engine ? &Of(*engine) : nullptr;
}

UISystem& Ui() {
    UISystem* ui = UISystem::Current();
    if (!ui) throw std::logic_error("The UI needs a running engine");
    return *ui;
}

// The new size is stored before the event is raised, so listeners reading ScreenSize get it.
// Canvases registered earlier are resized by the next RunLayout.
void UISystem::SetScreenSize(Vec2 pixels) {
    if (pixels == screenSize) return;
    screenSize = pixels;
    screenSizeChanged.Invoke(pixels);
}

void UISystem::AddCanvas(Canvas* canvas) {
    for (auto& c : canvases) {
        if (c.Get() == canvas) return;
    }
    canvases.emplace_back(canvas);
    // Sized at once, so what is built under it before the first frame already
    // sees the screen's rectangle.
    if (canvas->IsRootCanvas()) SizeRootCanvas(canvas);
}

// Centring anchors and pivot puts the canvas origin in the middle, as pointer positions expect.
// This overwrites whatever rectangle the canvas had, on each layout pass.
Vec2 UISystem::SizeRootCanvas(Canvas* canvas) {
    Vec2 size = CanvasSizeOf(canvas);
    Transform& t = canvas->GetTransform();
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetPivot({0.5f, 0.5f});
    t.SetAnchoredPosition({0, 0});
    t.SetSize(size);
    return size;
}

void UISystem::RemoveCanvas(Canvas* canvas) {
    // Handles whose canvas is already gone are swept out along the way.
    std::erase_if(canvases, [canvas](const Handle<Canvas>& c) { return !c || c.Get() == canvas; });
}

// Sorted by place in the hierarchy, not by registration order, so the group numbers and the choice
// of the first canvas do not depend on which one was added first.
std::vector<Canvas*> UISystem::RootCanvases() const {
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (const auto& handle : canvases) {
        Canvas* c = handle.Get();
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroying() || !c->IsRootCanvas()) continue;
        keyed.emplace_back(HierarchyKey(c->GetGameObject()), c);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Canvas*> out;
    for (auto& [key, c] : keyed) out.push_back(c);
    return out;
}

// Without a live scaler one canvas unit is one screen pixel.
Vec2 UISystem::CanvasSizeOf(Canvas* canvas) const {
    if (auto* scaler = FindLive<CanvasScaler>(canvas->GetGameObject())) return scaler->CanvasSizeFor(screenSize);
    return screenSize;
}

void UISystem::RunLayout() {
    bool first = true;
    for (Canvas* canvas : RootCanvases()) {
        Vec2 size = SizeRootCanvas(canvas);
        // Only the first root canvas sets the size used for screen-to-canvas conversion and the
        // draw list. With no root canvas the last size stays.
        if (first) canvasSize = size;
        first = false;
        // Clamping waits until the whole tree is laid out, when content and viewport sizes are
        // final.
        for (ScrollRect* scroll : LayoutContext::Run(canvas->GetGameObject())) scroll->Clamp();
    }
}

std::vector<DrawEntry> UISystem::CollectDrawOrder() const {
    std::vector<DrawEntry> out;
    int groups = 0;
    for (Canvas* canvas : RootCanvases()) {
        SceneObject* object = canvas->GetGameObject();
        Affine2D parentWorld;
        // Visit applies the canvas's own local matrix, so it must start from the parent's world
        // matrix; a canvas at the top starts from the default one.
        if (SceneObject* parent = object->Parent()) parentWorld = parent->GetTransform().WorldMatrix();
        Visit(object, parentWorld, {}, true, groups, out);
    }
    // Has to be stable: entries of one group compare equal and must keep the order of the walk.
    // Groups 1, 2 and 3 with sorting orders 0, 5 and 0 are drawn as 1, 3, 2.
    std::stable_sort(out.begin(), out.end(), [](const DrawEntry& a, const DrawEntry& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.group < b.group;
    });
    return out;
}

void UISystem::BuildDrawList() {
    drawList.canvasSize = canvasSize;
    drawList.clearColor = clearColor;
    drawList.items.clear();
    for (const DrawEntry& entry : CollectDrawOrder()) {
        // One graphic may append several items, such as a text and its caret, so the range it
        // added is remembered. An index is kept because growing the vector invalidates iterators.
        std::size_t first = drawList.items.size();
        entry.graphic->AddDrawItems(entry.world, drawList.items);
        if (!entry.clipped) continue;
        // Wholly outside: not drawn at all; across the edge: cut there.
        auto begin = drawList.items.begin() + static_cast<std::ptrdiff_t>(first);
        drawList.items.erase(std::remove_if(begin, drawList.items.end(),
                                            [&](const DrawItem& item) {
                                                return !Overlaps(BoxOf(item.transform, item.rect), entry.clip);
                                            }),
                             drawList.items.end());
        // The start is worked out again from the index, since the erase above may have invalidated
        // `begin`.
        for (auto it = drawList.items.begin() + static_cast<std::ptrdiff_t>(first); it != drawList.items.end(); ++it) {
            it->clipped = true;
            it->clip = entry.clip;
        }
    }
    // Listeners get a reference to the list that the next build clears and refills, so one that
    // needs it for longer must copy it.
    drawListReady.Invoke(drawList);
}

} // namespace engine

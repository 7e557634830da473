/*
 * Supplies the fixture folders and the component types that the asset tests share. Components name
 * their members in Fields, and the binder passed in fills those whose keys the JSON holds; Reward
 * does the same as a nested record. Probe also writes its lifecycle calls to a journal owned by
 * the test, which makes their order and the state they saw checkable.
 */
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Math.h"
#include "engine/json/EnumNames.h"
#include "engine/scene/Component.h"
#include "support/Recorder.h"

namespace assettest {

// JSON may give a mood by number as well as by name, 2 being sleepy, so reordering these changes
// what such files mean.
enum class Mood { calm, angry, sleepy };

struct Reward {
    std::string name;
    int coins = 0;
    // A template, so that a record can be visited without deriving from Component; errors inside
    // it are reported under a joined name such as "reward.coins".
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("coins", coins);
    }
};

} // namespace assettest

// Must come before anything uses EnumNames with Mood, since a specialization has to be declared
// before its first use.
template <>
struct engine::EnumNames<assettest::Mood> {
    static constexpr std::array<std::pair<std::string_view, assettest::Mood>, 3> entries{
        {{"calm", assettest::Mood::calm}, {"angry", assettest::Mood::angry}, {"sleepy", assettest::Mood::sleepy}}};
};

namespace assettest {

inline std::string Fixtures() { return std::string(ZAVREL_TEST_FIXTURES) + "/assets"; }
inline std::string StoreRoot() { return Fixtures() + "/store"; }

class Label : public engine::Component {
public:
    std::string text;
    int fontSize = 12;
    engine::Color color;

    void Fields(engine::FieldBinder& b) override {
        b("text", text);
        b("fontSize", fontSize);
        b("color", color);
    }
};

// One field of every kind a template can set; records what its lifecycle saw.
class Probe : public engine::Component {
public:
    explicit Probe(testsupport::Journal& log) : journal(log) {}

    bool flag = false;
    int count = 0;
    std::int64_t big = 0;
    std::uint8_t small = 0;
    float speed = 0;
    double ratio = 0;
    std::string title;
    Mood mood = Mood::calm;
    Mood moodByNumber = Mood::calm;
    engine::Color tint;
    engine::Color tintList;
    engine::Vec2 size;
    // A value of two numbers leaves z as it was; the 7 makes that visible.
    engine::Vec3 offset{0, 0, 7};
    std::vector<int> numbers;
    std::vector<engine::Color> palette;
    Reward reward;
    std::vector<Reward> rewards;
    std::optional<int> maybe;
    engine::Handle<engine::SceneObject> self;
    engine::Handle<engine::SceneObject> panel;
    engine::Handle<Label> label;
    std::vector<engine::Handle<engine::SceneObject>> items;
    std::shared_ptr<engine::TextAsset> notes;
    std::shared_ptr<const engine::JsonAsset> config;

    void Fields(engine::FieldBinder& b) override {
        b("flag", flag);
        b("count", count);
        b("big", big);
        b("small", small);
        b("speed", speed);
        b("ratio", ratio);
        b("title", title);
        b("mood", mood);
        b("moodByNumber", moodByNumber);
        b("tint", tint);
        b("tintList", tintList);
        b("size", size);
        b("offset", offset);
        b("numbers", numbers);
        b("palette", palette);
        b("reward", reward);
        b("rewards", rewards);
        b("maybe", maybe);
        b("self", self);
        b("panel", panel);
        b("label", label);
        b("items", items);
        b("notes", notes);
        b("config", config);
    }

    void Awake() override {
        // Shows whether references and assets were already set when Awake ran; an unbound probe
        // gives ":Awake label=- notes=no".
        std::string seen = label ? label->text : "-";
        journal.Add(title + ":Awake label=" + seen + " notes=" + (notes ? "yes" : "no"));
    }
    void OnEnable() override { journal.Add(title + ":OnEnable"); }
    void OnDestroy() override { journal.Add(title + ":OnDestroy"); }

    testsupport::Journal& journal;
};

// The factory keeps a reference to the journal, and so does each Probe it makes, so the journal
// must outlive them both.
inline void RegisterTestComponents(engine::ComponentRegistry& registry, testsupport::Journal& journal) {
    registry.Register<Label>("Label");
    registry.Register<Probe>("Probe", [&journal] { return std::make_unique<Probe>(journal); });
}

} // namespace assettest

/*
 * Checks how the binder copies JSON values into typed fields, what it records when a value does
 * not fit, and when object references are filled in. Sample's Bind offers its fields to a binder,
 * which reads the matching keys and gathers errors instead of stopping. Assets are fetched during
 * that call through the store given to the binder, if there is one. Object references are only
 * noted then, and need a later ResolveReferences call with the root of the finished tree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/MainThreadQueue.h"

using namespace engine;
using assettest::Mood;
using assettest::Reward;
using Json = nlohmann::ordered_json;

namespace {

// Plain fields, bound the way a component binds them.
struct Sample {
    bool b = false;
    // Starting values such as 42, "keep" and the 9s differ from the types' zero values, so a field
    // left alone can be told from one that was reset.
    int i = 42;
    std::uint8_t u8 = 0;
    std::int64_t i64 = 0;
    float f = 0;
    std::string s = "keep";
    Mood mood = Mood::calm;
    Color c;
    Vec2 v2;
    Vec3 v3{0, 0, 9};
    std::vector<int> list{9};
    Reward reward;
    std::vector<Handle<SceneObject>> objects;
    std::shared_ptr<TextAsset> text;

    void Bind(FieldBinder& binder) {
        binder("b", b);
        binder("i", i);
        binder("u8", u8);
        binder("i64", i64);
        binder("f", f);
        binder("s", s);
        binder("mood", mood);
        binder("c", c);
        binder("v2", v2);
        binder("v3", v3);
        binder("list", list);
        binder("reward", reward);
        binder("objects", objects);
        binder("text", text);
    }
};

TEST(FieldBinder, ReadsEveryValueForm) {
    // The i64 value is -(2^53 + 1), which a double cannot hold: a detour through one would give
    // -9007199254740992. The colour has eight hex digits, the last two being alpha: 80 is 128,
    // hence 128/255.
    Json json = Json::parse(R"({
        "b": true, "i": 3.0, "u8": 255, "i64": -9007199254740993, "f": 2,
        "s": "hi", "mood": 2, "c": "#FF000080", "v2": [1.5, -2], "v3": [1, 2],
        "list": [], "reward": {"coins": 7}
    })");
    Sample sample;
    sample.reward.name = "kept";
    FieldBinder binder(json);
    sample.Bind(binder);

    // The message reads the first error, which exists just when this assertion fails; the streamed
    // part is not evaluated otherwise.
    ASSERT_FALSE(binder.HasErrors()) << binder.Errors()[0].field << ": " << binder.Errors()[0].message;
    EXPECT_TRUE(sample.b);
    EXPECT_EQ(sample.i, 3) << "an integral float is an integer";
    EXPECT_EQ(sample.u8, 255);
    EXPECT_EQ(sample.i64, -9007199254740993LL) << "not rounded through a double";
    EXPECT_EQ(sample.f, 2.0f);
    EXPECT_EQ(sample.s, "hi");
    EXPECT_EQ(sample.mood, Mood::sleepy) << "enums also take their number";
    EXPECT_EQ(sample.c, (Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(sample.v2, (Vec2{1.5f, -2}));
    EXPECT_EQ(sample.v3, (Vec3{1, 2, 9})) << "a missing z keeps the old one";
    EXPECT_TRUE(sample.list.empty());
    EXPECT_EQ(sample.reward.coins, 7);
    EXPECT_EQ(sample.reward.name, "kept") << "record fields absent from the file stay";
    EXPECT_TRUE(binder.UnusedKeys().empty());
}

TEST(FieldBinder, NullAndAbsentKeysLeaveFieldsAlone) {
    Json json = Json::parse(R"({"i": null, "s": null, "extra": 1})");
    Sample sample;
    FieldBinder binder(json);
    sample.Bind(binder);
    EXPECT_FALSE(binder.HasErrors());
    EXPECT_EQ(sample.i, 42);
    EXPECT_EQ(sample.s, "keep");
    // A key whose value is null still counts as used. The list names keys that no field asked for,
    // which is how a misspelt key in a file shows up.
    EXPECT_EQ(binder.UnusedKeys(), std::vector<std::string>{"extra"});
}

// One faulty document with the error it must cause. The field is a path into the value, such as
// "list[1]" or "reward.coins".
struct BadValue {
    const char* json;
    const char* field;
    const char* message; // a part of it
    // GoogleTest finds this function by its name and prints the JSON as the parameter of a failing
    // case.
    friend void PrintTo(const BadValue& v, std::ostream* os) { *os << v.json; }
};

class FieldBinderErrors : public ::testing::TestWithParam<BadValue> {};

TEST_P(FieldBinderErrors, RecordTheFieldAndKeepItsValue) {
    const BadValue& bad = GetParam();
    Json json = Json::parse(bad.json);
    Sample sample;
    // A second, unbound Sample holds the defaults to compare with.
    const Sample before;
    FieldBinder binder(json);
    sample.Bind(binder);

    ASSERT_EQ(binder.Errors().size(), 1u);
    EXPECT_EQ(binder.Errors()[0].field, bad.field);
    EXPECT_NE(binder.Errors()[0].message.find(bad.message), std::string::npos) << binder.Errors()[0].message;
    EXPECT_EQ(sample.i, before.i);
    EXPECT_EQ(sample.s, before.s);
    EXPECT_EQ(sample.c, before.c);
    // Catches a half-done write: [1, "2"] must not store the 1 in x before the string is rejected.
    EXPECT_EQ(sample.v3, before.v3);
    // Likewise, [1, "two"] must leave the list as {9}, not {1}.
    EXPECT_EQ(sample.list, before.list);
}

// The numeric cases sit just past a limit or well beyond it: 256 is one more than a uint8 holds,
// 3000000000 exceeds the 2147483647 of a 32-bit int, and 1e39 is above the largest float, about
// 3.4e38. A colour string needs its # and a suitable number of digits, so five are refused. The
// "notes" case fails for want of a store, as the test's binder is made without one, not because of
// the name.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldBinderErrors,
    ::testing::Values(
        BadValue{R"({"b": 1})", "b", "expected a boolean, got a number"},
        BadValue{R"({"i": "7"})", "i", "expected an integer, got a string"},
        BadValue{R"({"i": 1.5})", "i", "expected an integer, got 1.5"},
        BadValue{R"({"i": 3000000000})", "i", "out of range"},
        BadValue{R"({"u8": 256})", "u8", "256 is out of range for uint8"},
        BadValue{R"({"u8": -1})", "u8", "out of range"}, BadValue{R"({"f": 1e39})", "f", "out of range for float"},
        BadValue{R"({"s": 5})", "s", "expected a string"},
        BadValue{R"({"mood": "furious"})", "mood", "unknown value \"furious\" (one of: calm, angry, sleepy)"},
        BadValue{R"({"mood": true})", "mood", "expected a name or a number"},
        BadValue{R"({"c": "#12345"})", "c", "expected a colour"},
        BadValue{R"({"c": "ff0000"})", "c", "expected a colour"},
        BadValue{R"({"c": "#gg0000"})", "c", "not a hex colour"}, BadValue{R"({"c": [255, 0, 0]})", "c", "0 to 1"},
        BadValue{R"({"c": [1, 0]})", "c", "expected a colour"}, BadValue{R"({"v2": [1]})", "v2", "expected [x, y]"},
        BadValue{R"({"v3": [1, 2, 3, 4]})", "v3", "expected [x, y] or [x, y, z]"},
        BadValue{R"({"v3": [1, "2"]})", "v3", "expected [x, y] or [x, y, z]"},
        BadValue{R"({"list": [1, "two"]})", "list[1]", "expected an integer"},
        BadValue{R"({"list": 3})", "list", "expected an array"},
        BadValue{R"({"reward": {"coins": "many"}})", "reward.coins", "expected an integer"},
        BadValue{R"({"reward": 3})", "reward", "expected an object"},
        BadValue{R"({"objects": [5]})", "objects[0]", "expected an object path"},
        BadValue{R"({"objects": ["../up"]})", "objects[0]", "leaves the template"},
        BadValue{R"({"text": "notes"})", "text", "no asset store"}));

TEST(FieldBinder, AssetsAreLoadedThroughTheStore) {
    MainThreadQueue queue;
    AssetStore assets(assettest::StoreRoot(), queue);
    Json json = Json::parse(R"({"text": "notes"})");
    Sample sample;
    FieldBinder binder(json, &assets);
    sample.Bind(binder);
    ASSERT_FALSE(binder.HasErrors());
    // The field shares the store's cached object, so both pointers are equal.
    EXPECT_EQ(sample.text, assets.Load<TextAsset>("notes"));

    Json missing = Json::parse(R"({"text": "nowhere"})");
    // A binder belongs to one JSON document, so the second document gets a new one, with an error
    // list of its own.
    FieldBinder again(missing, &assets);
    sample.Bind(again);
    ASSERT_EQ(again.Errors().size(), 1u);
    EXPECT_EQ(again.Errors()[0].message, "missing asset \"nowhere\"");
}

TEST(FieldBinder, ReferencesWaitForTheSecondPass) {
    SceneObject root("root");
    Json json = Json::parse(R"({"objects": ["later", ".", ""]})");
    Sample sample;
    FieldBinder binder(json);
    sample.Bind(binder);
    ASSERT_FALSE(binder.HasErrors());
    // Binding succeeds although no "later" object exists yet: a path is checked for its form now
    // and looked up in the second pass.
    EXPECT_EQ(binder.PendingReferences(), 3u);

    // Created after the binding, as a later sibling in a template would be.
    SceneObject* later = root.CreateChild("later");
    binder.ResolveReferences(root);
    EXPECT_FALSE(binder.HasErrors());
    ASSERT_EQ(sample.objects.size(), 3u);
    // The handles keep the order of the JSON array, and "." stands for the root itself.
    EXPECT_EQ(sample.objects[0].Get(), later);
    EXPECT_EQ(sample.objects[1].Get(), &root);
    EXPECT_EQ(sample.objects[2].Get(), &root);
    EXPECT_EQ(binder.PendingReferences(), 0u);
}

TEST(FieldBinder, AFailedListDropsItsPendingReferences) {
    // The list is built aside and thrown away; resolving into it later would
    // write into freed memory.
    SceneObject root("root");
    // The child exists, so a reference wrongly kept from the failed list would resolve and not go
    // unnoticed as a missing object.
    root.CreateChild("a");
    // The first element is a good path and registers a reference; the 5 after it then fails the
    // whole list, so that reference has to be withdrawn.
    Json json = Json::parse(R"({"objects": ["a", 5]})");
    Sample sample;
    FieldBinder binder(json);
    sample.Bind(binder);
    ASSERT_EQ(binder.Errors().size(), 1u);
    EXPECT_EQ(binder.PendingReferences(), 0u);
    binder.ResolveReferences(root);
    EXPECT_TRUE(sample.objects.empty());
}

} // namespace

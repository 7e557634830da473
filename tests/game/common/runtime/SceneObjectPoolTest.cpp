/*
 * Exercises an object pool that parks released instances under its own object and hands them out
 * again for the template they came from. The fixture makes a pool, a parent for the instances and
 * two templates carrying a probe that counts wake-ups and pops. An instance goes from Get to a
 * parent, from Release back under the pool, and from there to reuse, trimming or clearing.
 * RegisteredCount covers handed out and parked instances, CacheCount the parked ones. Destroying
 * flags an object at once but frees it at the end of the frame, so tests run a frame before
 * checking RegisteredCount after a destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/SceneObjectPool.h"
#include "game/common/runtime/SceneObjectPoolItem.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using KestinCommon::PoolTemplate;
using KestinCommon::SceneObjectPool;
using KestinCommon::SceneObjectPoolItem;

namespace {

// Counts how often it woke and how often the pool handed it out again.
class PoolProbe : public engine::Component {
public:
    PoolProbe() {
        RegisterMessage("OnPopFromPool", [this](const std::string&) { ++pops; });
    }
    void Awake() override { ++awakes; }
    int awakes = 0;
    int pops = 0;
};

// The braces build JSON: a list of pairs that start with a string becomes an object, and the extra
// braces around the type make components an array with one object in it. The scale applies to x
// and y, while z stays 1.
PoolTemplate MakeTemplate(const std::string& name, bool active = true, float scale = 1) {
    return engine::TemplateAsset::FromJson(
        {{"name", name}, {"active", active}, {"scale", {scale, scale, 1}}, {"components", {{{"type", "PoolProbe"}}}}},
        name);
}

class SceneObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates name the probe by this string, so it has to be registered before a test calls
        // Get.
        engine::ComponentRegistry::Global().Register<PoolProbe>("PoolProbe");
        pool = SceneObjectPool::CreateActivationPool("Coins");
        list = Scene().CreateObject("List");
    }

    engine::Scene& Scene() { return world.engine->GetScene(); }
    // Ends the frame, so what was destroyed is freed.
    void Frame(double dt = 0.1) { world.Frames(1, dt); }
    // Takes a snapshot of raw pointers, so an earlier list can still be compared after the
    // children have moved. The pointers own nothing.
    static std::vector<SceneObject*> ChildrenOf(const SceneObject* parent) {
        std::vector<SceneObject*> out;
        for (const auto& c : parent->Children()) out.push_back(c.get());
        return out;
    }
    bool Warned(const std::string& text) const { return world.Logged(text, engine::LogKind::Warning); }

    testsupport::TestWorld world;
    PoolTemplate coin = MakeTemplate("Coin");
    PoolTemplate gem = MakeTemplate("Gem");
    SceneObjectPool* pool = nullptr;
    SceneObject* list = nullptr;
};

TEST_F(SceneObjectPoolTest, FactoriesMakeTheirObjectOrUseTheGivenOne) {
    SceneObject* poolObject = pool->GetGameObject();
    EXPECT_EQ(poolObject->Name(), "[Coins]");
    EXPECT_EQ(poolObject->Parent(), nullptr);
    EXPECT_EQ(pool->DisplayName, "Coins");
    Scene().UnloadScene();
    Frame();
    EXPECT_FALSE(poolObject->IsDestroying()) << "a pool without a parent survives scene loads";

    SceneObject* holder = Scene().CreateObject("Holder");
    SceneObjectPool* under = SceneObjectPool::CreateSetScalePool("Gems", holder);
    EXPECT_EQ(under->GetGameObject()->Parent(), holder);
    // The false makes CreateRaw put the pool on the given object instead of a new one; without an
    // object to use, as in the Lost case below, it returns null and logs an error.
    SceneObjectPool* onIt = SceneObjectPool::CreateRaw("Raw", holder, false);
    EXPECT_EQ(onIt->GetGameObject(), holder);
    EXPECT_EQ(onIt->CacheProcessor, nullptr);

    EXPECT_EQ(SceneObjectPool::CreateRaw("Lost", nullptr, false), nullptr);
    EXPECT_TRUE(world.Logged("Create SceneObjectPool parent not found! Lost", engine::LogKind::Error));
}

TEST_F(SceneObjectPoolTest, AReleasedInstanceIsHandedOutAgainForItsTemplateOnly) {
    int created = 0;
    SceneObject* first = pool->Get(coin, list, [&](SceneObject*) { ++created; });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(first->Parent(), list);
    auto* probe = first->GetComponent<PoolProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->pops, 0) << "a new instance gets no pop call";
    EXPECT_NE(first->GetComponent<SceneObjectPoolItem>(), nullptr);

    // Parking moves the instance under the pool's object and switches it off. The template it came
    // from is remembered, so the gem request below passes it by although it is free.
    pool->Release(first);
    EXPECT_EQ(first->Parent(), pool->GetGameObject());
    EXPECT_FALSE(first->ActiveSelf()) << "parked instances are switched off";
    EXPECT_EQ(pool->CacheCount(), 1);

    SceneObject* other = pool->Get(gem, list);
    EXPECT_NE(other, first) << "another template makes a new instance";
    EXPECT_EQ(pool->CacheCount(), 1);

    SceneObject* again = pool->Get(coin, list, [&](SceneObject*) { ++created; });
    EXPECT_EQ(again, first);
    EXPECT_EQ(created, 1) << "a reused instance gets no create call";
    EXPECT_TRUE(again->ActiveSelf());
    EXPECT_EQ(again->Parent(), list);
    EXPECT_EQ(probe->pops, 1);
    // Awake ran when the instance was made and does not run again on reuse, so state to be reset
    // per use belongs in the OnPopFromPool handler.
    EXPECT_EQ(probe->awakes, 1);
    EXPECT_EQ(pool->CacheCount(), 0);
    EXPECT_EQ(pool->RegisteredCount(), 2);
}

TEST_F(SceneObjectPoolTest, ReleasingTwiceParksOnceAndWarns) {
    SceneObject* instance = pool->Get(coin, list);
    pool->Release(instance);
    EXPECT_FALSE(Warned("SceneObjectPool:Release failed! item.IsInPool, ignored!"));
    // A second entry in the cache would let two callers get the same object; the two Get calls at
    // the end check that the second one yields a different instance.
    pool->Release(instance);
    EXPECT_TRUE(Warned("SceneObjectPool:Release failed! item.IsInPool, ignored!"));
    EXPECT_EQ(pool->CacheCount(), 1);
    EXPECT_FALSE(instance->IsDestroying());
    EXPECT_EQ(pool->Get(coin, list), instance);
    EXPECT_NE(pool->Get(coin, list), instance) << "it was parked once, so it comes out once";
}

TEST_F(SceneObjectPoolTest, ReleasingWhatThePoolNeverMadeDestroysIt) {
    SceneObject* stranger = Scene().CreateObject("Stranger", list);
    std::size_t before = world.logged.size();
    // An object with no pool record has no template to be filed under, so it is destroyed instead
    // of parked. ReleaseForTemplate is the call that supplies one.
    pool->Release(stranger);
    EXPECT_TRUE(stranger->IsDestroying());
    EXPECT_EQ(list->ChildCount(), 0u) << "it leaves its parent at once";
    EXPECT_EQ(world.logged.size(), before) << "without a log line";
    EXPECT_EQ(pool->CacheCount(), 0);
}

TEST_F(SceneObjectPoolTest, ReleasingTheFirstChildOfAParent) {
    SceneObject* a = pool->Get(coin, list);
    SceneObject* b = pool->Get(coin, list);
    pool->Release(&list->GetTransform());
    EXPECT_EQ(ChildrenOf(list), (std::vector<SceneObject*>{b}));
    EXPECT_EQ(a->Parent(), pool->GetGameObject());
    pool->Release(&list->GetTransform());
    EXPECT_EQ(list->ChildCount(), 0u);
    // With no child left there is nothing to release.
    pool->Release(&list->GetTransform());
    EXPECT_EQ(pool->CacheCount(), 2);
    EXPECT_EQ(list->ChildCount(), 0u);
}

TEST_F(SceneObjectPoolTest, AnInstanceWhoseTemplateIsGoneIsDestroyedOnRelease) {
    PoolTemplate shortLived = MakeTemplate("Spark");
    SceneObject* spark = pool->Get(shortLived, list);
    // Drops the last owner of the template. The pool does not keep it alive, so the release finds
    // no template and destroys the instance instead of parking it.
    shortLived.reset();
    pool->Release(spark);
    EXPECT_TRUE(Warned("SceneObjectPool:Release failed! template == null, destroyed!"));
    EXPECT_TRUE(spark->IsDestroying());
    EXPECT_EQ(pool->CacheCount(), 0);
}

TEST_F(SceneObjectPoolTest, AHandedOutInstanceDestroyedElsewhereIsForgotten) {
    SceneObject* kept = pool->Get(coin, list);
    SceneObject* doomed = pool->Get(coin, list);
    pool->Release(kept);
    // Destroyed without going through the pool, which has dropped its record by the time the frame
    // ends. Without that a later Get could hand out a freed object.
    Scene().Destroy(doomed);
    Frame();
    EXPECT_EQ(pool->RegisteredCount(), 1);
    EXPECT_EQ(pool->CacheCount(), 1);
    // A parked one destroyed from outside leaves the counts too.
    Scene().Destroy(kept);
    Frame();
    EXPECT_EQ(pool->RegisteredCount(), 0);
    EXPECT_EQ(pool->CacheCount(), 0);
    EXPECT_EQ(pool->CacheCountCanDestroy(), 0);
    EXPECT_NE(pool->Get(coin, list), nullptr);
}

TEST_F(SceneObjectPoolTest, CacheControlDestroysTheLongestParkedDownToTheMinimum) {
    std::vector<SceneObject*> made;
    for (int i = 0; i < 5; ++i) made.push_back(pool->Get(coin, list));
    // Trimming starts when the count goes above 4 and continues down to 2, not just back to 4. The
    // fifth release makes 5, so 5 - 2 = 3 go, and these are the first three parked.
    pool->StartCacheCountControl(2, 4);
    for (int i = 0; i < 4; ++i) {
        pool->Release(made[i]);
        Frame(); // each is parked at a later game time
    }
    EXPECT_EQ(pool->CacheCountCanDestroy(), 4) << "at the maximum nothing is trimmed";
    pool->Release(made[4]);
    EXPECT_TRUE(world.Logged("Coins start clear cache min:2 max:4 cur:5", engine::LogKind::Log));
    EXPECT_TRUE(world.LoggedAny("DestroyCacheByTime: ["));
    EXPECT_EQ(pool->CacheCount(), 2);
    EXPECT_EQ(pool->CacheCountCanDestroy(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(made[i]->IsDestroying()) << i;
    EXPECT_FALSE(made[3]->IsDestroying());
    EXPECT_FALSE(made[4]->IsDestroying());
    Frame();
    EXPECT_EQ(pool->RegisteredCount(), 2);
}

TEST_F(SceneObjectPoolTest, InstancesThatMayNotBeDestroyedStayOutOfTrimming) {
    SceneObject* keeper = pool->Get(coin, list);
    keeper->GetComponent<SceneObjectPoolItem>()->CanDestroy = false;
    std::vector<SceneObject*> others;
    for (int i = 0; i < 3; ++i) others.push_back(pool->Get(coin, list));
    pool->Release(keeper);
    Frame();
    EXPECT_EQ(pool->CacheCount(), 1);
    EXPECT_EQ(pool->CacheCountCanDestroy(), 0);
    for (SceneObject* o : others) pool->Release(o);
    // Three destroyable instances are parked, above the maximum of 2, so trimming goes to the
    // minimum of 0 and leaves the keeper as the one in the cache.
    pool->StartCacheCountControl(0, 2); // trims at once
    EXPECT_EQ(pool->CacheCountCanDestroy(), 0);
    EXPECT_EQ(pool->CacheCount(), 1);
    EXPECT_FALSE(keeper->IsDestroying());
    pool->TestClearCache();
    EXPECT_FALSE(keeper->IsDestroying());
}

TEST_F(SceneObjectPoolTest, CacheControlRefusesAMinimumAboveTheMaximum) {
    // A refused call changes nothing: both limits keep -1, the value that stands for no control,
    // which StopCacheCountControl also restores.
    pool->StartCacheCountControl(5, 2);
    EXPECT_TRUE(world.LoggedAny("cache control min 5 is above max 2"));
    EXPECT_EQ(pool->MinCacheCount(), -1);
    EXPECT_EQ(pool->MaxCacheCount(), -1);
    pool->StartCacheCountControl(1, 3);
    pool->StopCacheCountControl();
    EXPECT_EQ(pool->MinCacheCount(), -1);
    EXPECT_EQ(pool->MaxCacheCount(), -1);
}

TEST_F(SceneObjectPoolTest, ConstrainBringsAParentToAnExactCount) {
    pool->Constrain(coin, list, 5);
    std::vector<SceneObject*> five = ChildrenOf(list);
    ASSERT_EQ(five.size(), 5u);
    pool->Constrain(coin, list, 2);
    EXPECT_EQ(ChildrenOf(list), (std::vector<SceneObject*>{five[3], five[4]})) << "the first ones are parked";
    EXPECT_EQ(pool->CacheCount(), 3);
    // The two missing children come out of the cache, which drops from 3 to 1; nothing new is
    // made, so RegisteredCount stays at 5.
    pool->Constrain(coin, list, 4);
    std::vector<SceneObject*> four = ChildrenOf(list);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], five[3]) << "new ones come after the existing children";
    EXPECT_EQ(pool->CacheCount(), 1);
    EXPECT_EQ(pool->RegisteredCount(), 5);

    std::vector<SceneObject*> got = pool->ConstrainAndGetList(coin, list, 3);
    EXPECT_EQ(got, ChildrenOf(list));
    std::vector<int> seen;
    // The count already fits, so no child has to move, yet the callback still runs for each child
    // with its index. A missing component would show up as -1.
    std::vector<PoolProbe*> probes =
        pool->ConstrainAndGetList<PoolProbe>(coin, list, 3, [&](PoolProbe* p, int i) { seen.push_back(p ? i : -1); });
    EXPECT_EQ(probes.size(), 3u);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(SceneObjectPoolTest, ConstrainRefusesBadArguments) {
    struct Case {
        const char* what;
        SceneObject* parent;
        int count;
        const char* message;
    };
    // The pool's own object holds the parked instances as children, so it cannot also be a parent
    // whose children are counted.
    const Case cases[] = {
        {"no parent", nullptr, 1, "parentshould not be null in SceneObject::Constrain"},
        {"the pool itself", pool->GetGameObject(), 1, "parent transform should not be pool itself!"},
        {"a negative count", list, -1, "count should not be negative in SceneObject::Constrain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            pool->Constrain(coin, c.parent, c.count);
            ADD_FAILURE() << "no throw";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(pool->RegisteredCount(), 0);
}

TEST_F(SceneObjectPoolTest, AGetThatMakesNothingIsNotCountedAsAChild) {
    PoolTemplate broken =
        engine::TemplateAsset::FromJson({{"name", "Broken"}, {"components", {{{"type", "Nope"}}}}}, "Broken");
    auto errors = [&] {
        int n = 0;
        for (const auto& m : world.logged) n += m.kind == engine::LogKind::Error;
        return n;
    };
    const int before = errors();
    pool->Constrain(broken, list, 3);
    EXPECT_EQ(list->ChildCount(), 0u);
    // The first failure stops the loop: no child is counted that is not
    // there, and the template is not tried again and again.
    EXPECT_EQ(errors() - before, 1);
    pool->Constrain(broken, list, 0);
    EXPECT_EQ(pool->CacheCount(), 0);
}

TEST_F(SceneObjectPoolTest, PrepareParksTheInstancesAndEveryOtherChild) {
    // Prepare fills the cache ahead of use: the three instances are made and parked in one call,
    // which leaves the list empty and both counts at 3.
    pool->Prepare(coin, list, 3);
    EXPECT_EQ(list->ChildCount(), 0u);
    EXPECT_EQ(pool->CacheCount(), 3);
    EXPECT_EQ(pool->RegisteredCount(), 3);
    std::size_t before = SceneObject::CreatedCount();
    pool->Constrain(coin, list, 3);
    EXPECT_EQ(SceneObject::CreatedCount(), before) << "all three come from the cache";
}

TEST_F(SceneObjectPoolTest, GetManyCallsUpdateWithEachIndex) {
    std::vector<int> indices;
    pool->Get<PoolProbe>(coin, list, 3, [&](PoolProbe* p, int i) {
        EXPECT_NE(p, nullptr);
        indices.push_back(i);
    });
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->ChildCount(), 3u);
}

TEST_F(SceneObjectPoolTest, ReleaseForTemplateAdoptsAnObjectMadeElsewhere) {
    SceneObject* loose = Scene().CreateObject("Loose", list);
    // The caller names the template, so an object the pool never made is parked instead of
    // destroyed and then answers a Get for coin like one built from it.
    pool->ReleaseForTemplate(loose, coin);
    EXPECT_FALSE(loose->IsDestroying());
    EXPECT_EQ(loose->Parent(), pool->GetGameObject());
    EXPECT_EQ(pool->CacheCount(), 1);
    EXPECT_EQ(pool->Get(coin, list), loose);
}

TEST_F(SceneObjectPoolTest, ReleaseAllChildrenReleasesThoseThatPassTheCheck) {
    SceneObject* a = Scene().CreateObject("a", list);
    SceneObject* b = Scene().CreateObject("skip", list);
    SceneObject* c = Scene().CreateObject("c", list);
    // Released children leave the parent during the call; a and c on both sides of the skipped b
    // check that neither is missed.
    pool->ReleaseAllChildren(&list->GetTransform(), coin, [](SceneObject* o) { return o->Name() != "skip"; });
    EXPECT_EQ(ChildrenOf(list), (std::vector<SceneObject*>{b}));
    EXPECT_EQ(a->Parent(), pool->GetGameObject());
    EXPECT_EQ(c->Parent(), pool->GetGameObject());
    EXPECT_EQ(pool->CacheCount(), 2);
    pool->ReleaseAllChildren(&list->GetTransform(), coin);
    EXPECT_EQ(list->ChildCount(), 0u);
}

TEST_F(SceneObjectPoolTest, ClearingDestroysParkedInstancesOnly) {
    SceneObject* coinOut = pool->Get(coin, list);
    SceneObject* coinIn = pool->Get(coin, list);
    SceneObject* gemIn = pool->Get(gem, list);
    pool->Release(coinIn);
    pool->Release(gemIn);
    // Touches the parked coin alone: the parked gem belongs to another template and coinOut is in
    // use.
    pool->ClearOneTemplate(coin);
    EXPECT_TRUE(coinIn->IsDestroying());
    EXPECT_FALSE(gemIn->IsDestroying());
    EXPECT_EQ(pool->CacheCount(), 1);
    pool->ClearAll();
    EXPECT_TRUE(gemIn->IsDestroying());
    EXPECT_FALSE(coinOut->IsDestroying()) << "what is handed out stays";
    EXPECT_EQ(pool->CacheCount(), 0);
    Frame();
    EXPECT_EQ(pool->RegisteredCount(), 1);
}

TEST_F(SceneObjectPoolTest, TestClearCacheDestroysTheLongestParked) {
    SceneObject* older = pool->Get(coin, list);
    SceneObject* newer = pool->Get(coin, list);
    pool->Release(older);
    // Gives the two releases different game times; parked in the same frame, neither would count
    // as parked longer.
    Frame();
    pool->Release(newer);
    pool->TestClearCache();
    EXPECT_TRUE(older->IsDestroying());
    EXPECT_FALSE(newer->IsDestroying());
}

TEST_F(SceneObjectPoolTest, DestroyingThePoolDestroysItsParkedInstances) {
    SceneObject* out = pool->Get(coin, list);
    SceneObject* parked = pool->Get(coin, list);
    pool->Release(parked);
    // The raw pointer dangles once the frame frees the instance, so a handle is used, which turns
    // false when its object is gone.
    engine::Handle<SceneObject> parkedHandle(parked);
    Scene().Destroy(pool->GetGameObject());
    Frame();
    EXPECT_FALSE(parkedHandle);
    EXPECT_FALSE(out->IsDestroying());
}

TEST_F(SceneObjectPoolTest, APoolWithoutACacheProcessorRefuses) {
    // CreateRaw sets no CacheProcessor, and Get and Release both stop at that. Release leaves the
    // stranger alone here, where a pool with a processor would destroy it.
    SceneObjectPool* raw = SceneObjectPool::CreateRaw("Bare");
    EXPECT_EQ(raw->Get(coin, list), nullptr);
    EXPECT_TRUE(world.LoggedAny("SceneObjectPool Bare has no CacheProcessor; Get refused"));
    SceneObject* stranger = Scene().CreateObject("Stranger", list);
    raw->Release(stranger);
    EXPECT_TRUE(world.LoggedAny("SceneObjectPool Bare has no CacheProcessor; Release refused"));
    EXPECT_FALSE(stranger->IsDestroying());
    EXPECT_EQ(list->ChildCount(), 1u);
}

TEST_F(SceneObjectPoolTest, AMissingTemplateIsAnError) {
    EXPECT_EQ(pool->Get(nullptr, list), nullptr);
    EXPECT_TRUE(world.Logged("SceneObjectPool Get template == null", engine::LogKind::Error));
}

TEST_F(SceneObjectPoolTest, TheScaleProcessorShrinksParkedInstancesAndNewOnesKeepTheTemplatesScale) {
    SceneObjectPool* scaler = SceneObjectPool::CreateSetScalePool("Scaled");
    PoolTemplate big = MakeTemplate("Big", true, 2);
    SceneObject* instance = scaler->Get(big, list);
    EXPECT_EQ(instance->GetTransform().LocalScale(), (engine::Vec3{2, 2, 1}));
    // This pool hides an instance by scaling it to 0 and leaves it active. On reuse it gets a
    // scale of 1, not the template's 2, so the template's scale holds for the first use.
    scaler->Release(instance);
    EXPECT_TRUE(instance->ActiveSelf()) << "it stays on";
    EXPECT_EQ(instance->GetTransform().LocalScale(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(scaler->Get(big, list), instance);
    EXPECT_EQ(instance->GetTransform().LocalScale(), (engine::Vec3{1, 1, 1}));
}

TEST_F(SceneObjectPoolTest, AnInactiveTemplatesInstanceIsRegisteredAndStaysInactive) {
    PoolTemplate sleeping = MakeTemplate("Sleeping", false);
    SceneObject* instance = pool->Get(sleeping, list);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->ActiveSelf());
    // Awake has run by the time Get returns even though the instance comes out inactive. It is
    // registered all the same, so Release parks it instead of treating it as a stranger.
    EXPECT_EQ(instance->GetComponent<PoolProbe>()->awakes, 1);
    EXPECT_EQ(pool->RegisteredCount(), 1);
    pool->Release(instance);
    EXPECT_EQ(pool->Get(sleeping, list), instance);
}

TEST_F(SceneObjectPoolTest, ReportsListParkedAndRegisteredInstances) {
    SceneObject* out = pool->Get(coin, list);
    SceneObject* parked = pool->Get(gem, list);
    pool->Release(parked);
    // ToString lists parked instances, so the coin in use is missing from the lines, but the 2 in
    // the last line counts both. ReportAllInfo lists the coin as well.
    EXPECT_EQ(pool->ToString(), "instance:Gem template:Gem canDestroy:True\n\n\n2 / 1 / 1");
    pool->ReportAllInfo();
    EXPECT_TRUE(world.LoggedAny("instance:Coin template:Coin isInPool:False \n"));
    EXPECT_TRUE(world.LoggedAny("instance:Gem template:Gem isInPool:True \n"));
    (void)out;
}

} // namespace

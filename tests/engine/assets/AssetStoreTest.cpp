/*
 * Checks how the asset store turns a path or a catalogue address into a typed object, and which
 * failures stay quiet and which leave a log line. Direct loads run on a bare store, with a
 * listener collecting the log so that silence can be asserted as an empty list. Addressed loads
 * run on an engine, because their result arrives when a later Step drains the main-thread queue,
 * not in the call that asked for it. The closing tests go back to a bare store and queue, for a
 * store destroyed before the drain and for directory entries that are not regular files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/TextAssets.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "support/TestWorld.h"

#include <sys/stat.h>

using namespace engine;
using assettest::Fixtures;
using assettest::StoreRoot;

namespace {

constexpr double kStep = 1.0 / 60;

// A stand-in for the picture type that arrives later: it only needs a loader.
struct Picture {
    // The name the loader was given, extension included, so a test can tell which of several
    // candidate files was picked.
    std::string file;
    std::string bytes;
};

// Gathers log messages for as long as it lives and keeps them off stderr meanwhile, so expected
// errors do not clutter the test output.
class LogCapture {
public:
    LogCapture() {
        Log::SetEchoToStderr(false);
        // The listener holds this object's address, so a capture must stay in place until its
        // destructor removes the listener.
        id = Log::AddListener([this](const LogMessage& m) { lines.push_back(m); });
    }
    ~LogCapture() {
        Log::RemoveListener(id);
        Log::SetEchoToStderr(true);
    }
    std::vector<LogMessage> lines;

private:
    Log::ListenerId id = 0;
};

class AssetStoreTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the log listens before the store
    // exists, and the queue outlives the store that was given it.
    LogCapture log;
    MainThreadQueue queue;
    AssetStore store{StoreRoot(), queue};
};

TEST_F(AssetStoreTest, LoadsByPathWithoutExtensionPerType) {
    auto text = store.Load<TextAsset>("notes");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "first line\n");

    // The same file under two types: its text, and its parsed JSON.
    auto configText = store.Load<TextAsset>("GameConfig");
    ASSERT_TRUE(configText);
    EXPECT_EQ(configText->text, "{\"speed\": 3, \"title\": \"Zavrel\"}\n");
    auto config = store.Load<JsonAsset>("GameConfig");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->json["speed"], 3);
    EXPECT_EQ(config->json.begin().key(), "speed") << "key order is kept";

    auto tip = store.Load<TemplateAsset>("templates/TipWindow");
    ASSERT_TRUE(tip);
    // The path stays as it was asked for, while the name equals its last segment. The JSON carries
    // the same name, so this check does not tell which of the two supplies it.
    EXPECT_EQ(tip->path, "templates/TipWindow");
    EXPECT_EQ(tip->name, "TipWindow");
    EXPECT_EQ(tip->json["name"], "TipWindow");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AssetStoreTest, CachesPerTypeAndPath) {
    auto first = store.Load<JsonAsset>("GameConfig");
    EXPECT_EQ(store.Load<JsonAsset>("GameConfig"), first);
    // The two pointers have unrelated types, so they are compared as raw addresses: one path must
    // give a separate object per type.
    EXPECT_NE(static_cast<void*>(store.Load<TextAsset>("GameConfig").get()), static_cast<void*>(first.get()));

    store.ClearCache();
    auto reloaded = store.Load<JsonAsset>("GameConfig");
    ASSERT_TRUE(reloaded);
    // The old object is still held by first, so its address cannot have been reused and a
    // different pointer really means a second load.
    EXPECT_NE(reloaded, first);
}

TEST_F(AssetStoreTest, MissingOrEscapingPathsGiveNullQuietly) {
    // The escaping paths name real files, so only the check keeps them out.
    ASSERT_TRUE(std::filesystem::exists(Fixtures() + "/outside.json"));
    // With a relative root, the entry below that is built from StoreRoot() would no longer test an
    // absolute path.
    ASSERT_TRUE(std::filesystem::path(StoreRoot()).is_absolute());
    const std::vector<std::string> paths{
        "nothing",
        "templates/nothing",
        "templates",       // a folder
        "GameConfig.json", // paths come without the extension
        "",
        "../outside",
        "templates/../../outside",
        "..",
        StoreRoot() + "/GameConfig", // absolute
        "templates\\TipWindow",
    };
    // Load and Exists have to agree on each path; an Exists that skipped the escape check would
    // report files that Load refuses.
    for (const auto& path : paths) {
        EXPECT_FALSE(store.Load<JsonAsset>(path)) << path;
        EXPECT_FALSE(store.Exists<JsonAsset>(path)) << path;
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AssetStoreTest, BrokenFileIsLoggedWithItsNameAndGivesNull) {
    EXPECT_FALSE(store.Load<JsonAsset>("broken"));
    // A file that is there but does not parse is an error with a line, unlike the missing files
    // above, which pass in silence.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, LogKind::Error);
    EXPECT_NE(log.lines[0].text.find("broken.json"), std::string::npos) << log.lines[0].text;
    // Nothing broken was cached: the next try reads the file again.
    EXPECT_FALSE(store.Load<JsonAsset>("broken"));
    EXPECT_EQ(log.lines.size(), 2u);
    // As text the same file is fine.
    EXPECT_TRUE(store.Load<TextAsset>("broken"));
}

TEST_F(AssetStoreTest, NewAssetTypesBringTheirOwnExtensions) {
    EXPECT_FALSE(store.Load<Picture>("CashOutCards/visa"));
    EXPECT_EQ(log.lines.size(), 1u) << "asking for a type nobody registered is a mistake worth a line";

    // Extensions are accepted with or without the leading dot. The loader gets the file's bytes
    // and its path under the root with the extension added, so "CashOutCards/visa" arrives as
    // "CashOutCards/visa.png".
    store.RegisterLoader<Picture>({"svg", ".png"}, [](const std::string& bytes, const std::string& path) {
        return std::make_shared<Picture>(Picture{path, bytes});
    });

    auto visa = store.Load<Picture>("CashOutCards/visa");
    ASSERT_TRUE(visa);
    EXPECT_EQ(visa->file, "CashOutCards/visa.png");
    EXPECT_EQ(visa->bytes, "png:visa");
    EXPECT_TRUE(store.Exists<Picture>("CashOutCards/visa"));
    // The file on disk is visa.png, which is not an extension of TextAsset, so the same path
    // exists for one type and not for another.
    EXPECT_FALSE(store.Exists<TextAsset>("CashOutCards/visa"));

    auto both = store.Load<Picture>("CashOutCards/both");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->file, "CashOutCards/both.svg") << "the first registered extension wins";

    // Registering again replaces the loader and forgets what the old one made.
    store.RegisterLoader<Picture>({".png"}, [](const std::string& bytes, const std::string& path) {
        return std::make_shared<Picture>(Picture{path, bytes});
    });
    EXPECT_EQ(store.Load<Picture>("CashOutCards/both")->file, "CashOutCards/both.png");
    // Still the single line from the unregistered type: neither the replacement nor the failed
    // Exists added one.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(AssetStoreTest, DecoderFailuresAreContained) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / "asset_store_decoders";
    // A failed ASSERT leaves the test before the cleanup at its end, so files from such a run may
    // still be here.
    fs::remove_all(root);
    fs::create_directories(root);
    for (auto [name, content] : {std::pair{"empty.pic", ""}, std::pair{"bad.pic", "throw"}}) {
        std::FILE* f = std::fopen((root / name).string().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(content, f);
        std::fclose(f);
    }
    store.SetRoot(root.string());
    // The three ways a decoder can end: null for the empty file, an exception for the file holding
    // "throw", and a picture otherwise. The first counts as missing and is not logged; the second
    // must not escape Load, and is logged with the file name and the exception's text.
    store.RegisterLoader<Picture>({".pic"}, [](const std::string& bytes, const std::string& path) {
        if (bytes.empty()) return std::shared_ptr<Picture>();
        if (bytes == "throw") throw std::runtime_error("bad picture");
        return std::make_shared<Picture>(Picture{path, bytes});
    });

    EXPECT_FALSE(store.Load<Picture>("empty"));
    EXPECT_TRUE(log.lines.empty()) << "a decoder returning null means missing";
    EXPECT_FALSE(store.Load<Picture>("bad"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("bad.pic"), std::string::npos);
    EXPECT_NE(log.lines[0].text.find("bad picture"), std::string::npos);
    fs::remove_all(root);
}

TEST_F(AssetStoreTest, SetRootSwitchesFilesAndCatalogue) {
    auto before = store.Load<JsonAsset>("GameConfig");
    ASSERT_TRUE(before);
    // Shows that the address resolves under the first root, so that its absence after the switch
    // means something.
    ASSERT_TRUE(store.AddressPath("TipWindow"));

    store.SetRoot(Fixtures() + "/other");
    EXPECT_EQ(store.Root(), Fixtures() + "/other");
    auto after = store.Load<JsonAsset>("GameConfig");
    ASSERT_TRUE(after);
    // The first root's GameConfig, with speed 3, was already cached. Reading 5 here shows that
    // changing the root also drops cached assets.
    EXPECT_EQ(after->json["speed"], 5);
    EXPECT_FALSE(store.AddressPath("TipWindow")) << "that folder has no catalogue";
    EXPECT_FALSE(store.Load<TemplateAsset>("templates/TipWindow"));
}

// ---- addressed loads, driven by real frames --------------------------------

class AddressedLoadTest : public ::testing::Test {
protected:
    LogCapture log;
    Engine engine{EngineOptions{StoreRoot(), {}}};
};

TEST_F(AddressedLoadTest, CompletesOnALaterFrameNotInTheCall) {
    auto load = engine.Assets().LoadAddressedAsync<TemplateAsset>("TipWindow");
    EXPECT_EQ(load->Address(), "TipWindow");
    EXPECT_FALSE(load->IsDone());
    // None is the state of a load still waiting, distinct from Failed, so a caller can tell "not
    // yet" from "no such asset".
    EXPECT_EQ(load->Status(), LoadStatus::None);
    EXPECT_FALSE(load->Result());

    engine.Step(kStep);
    ASSERT_EQ(load->Status(), LoadStatus::Succeeded);
    EXPECT_TRUE(load->IsDone());
    ASSERT_TRUE(load->Result());
    EXPECT_EQ(load->Result()->name, "TipWindow");
    EXPECT_EQ(load->Result(), engine.Assets().Load<TemplateAsset>("templates/TipWindow")) << "shares the cache";
}

// The request is made from a callback that the drain itself is running. Its completion must wait
// for the following drain, so the first Step creates the load and leaves it pending, and the
// second finishes it.
TEST_F(AddressedLoadTest, RequestedDuringTheQueueDrainCompletesOnTheNextOne) {
    std::shared_ptr<AddressedLoad<JsonAsset>> load;
    engine.Queue().Post([&] { load = engine.Assets().LoadAddressedAsync<JsonAsset>("config"); });
    engine.Step(kStep);
    ASSERT_TRUE(load);
    EXPECT_FALSE(load->IsDone());
    engine.Step(kStep);
    EXPECT_EQ(load->Status(), LoadStatus::Succeeded);
}

TEST_F(AddressedLoadTest, UnknownAddressOrMissingTargetFailsQuietly) {
    for (const char* address : {"NoSuchWindow", "gone", ""}) {
        auto load = engine.Assets().LoadAddressedAsync<TemplateAsset>(address);
        engine.Step(kStep);
        EXPECT_EQ(load->Status(), LoadStatus::Failed) << address;
        EXPECT_FALSE(load->Result()) << address;
    }
    EXPECT_TRUE(log.lines.empty());
}

// Awaits one load and reports through pointers, which must stay valid until the routine ends. The
// address is taken by value because the routine's frame has to keep it across the suspension,
// while the store is held by reference and must outlive it. A failed load gives a null asset, so
// the separate resumed flag is what tells failure from a routine that was not woken.
Task<> AwaitLoad(AssetStore& assets, std::string address, std::shared_ptr<TemplateAsset>* out, bool* resumed,
                 std::uint64_t* frame) {
    *out = co_await assets.LoadAddressedAsync<TemplateAsset>(std::move(address));
    *resumed = true;
    *frame = Time::FrameCount();
}

TEST_F(AddressedLoadTest, RoutinesAwaitTheLoad) {
    std::shared_ptr<TemplateAsset> found, missing;
    bool foundResumed = false, missingResumed = false;
    std::uint64_t foundFrame = 0, missingFrame = 0;
    engine.StartRoutine(AwaitLoad(engine.Assets(), "TipWindow", &found, &foundResumed, &foundFrame));
    engine.StartRoutine(AwaitLoad(engine.Assets(), "NoSuchWindow", &missing, &missingResumed, &missingFrame));
    EXPECT_FALSE(foundResumed);
    EXPECT_FALSE(missingResumed);

    engine.Step(kStep);
    EXPECT_TRUE(foundResumed);
    // The routine resumes within the very frame that completed its load, here the engine's first,
    // not one frame later.
    EXPECT_EQ(foundFrame, 1u);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "TipWindow");
    EXPECT_TRUE(missingResumed) << "a failed load still resumes its routine";
    EXPECT_FALSE(missing);
}

// The inner block destroys the store while its load is outstanding; the queue and the load live
// on. The load must then settle as Failed, since one left pending would keep its waiters
// suspended.
TEST(AddressedLoadLifetime, StoreGoneBeforeTheDrainFailsTheLoad) {
    MainThreadQueue queue;
    std::shared_ptr<AddressedLoad<TemplateAsset>> load;
    {
        AssetStore store(StoreRoot(), queue);
        load = store.LoadAddressedAsync<TemplateAsset>("TipWindow");
    }
    queue.Drain();
    EXPECT_EQ(load->Status(), LoadStatus::Failed);
}

} // namespace

namespace {

// A FIFO, or a folder, where an asset should be is not read (opening a FIFO
// would wait for a writer for good): the asset is missing, with a line.
TEST(AssetStoreFiles, OnlyRegularFilesAreRead) {
    testsupport::TempDir dir;
    // Mode 0600 lets the owner read and write, so it is the kind of file and not its permissions
    // that makes the load fail.
    ASSERT_EQ(::mkfifo((dir.path / "GameConfig.json").c_str(), 0600), 0);
    // Unlike the plain "templates" folder tested earlier, this one carries the JSON extension, so
    // the lookup finds an entry of the right name and must reject it by its kind.
    std::filesystem::create_directories(dir.path / "Folder.json");
    LogCapture log;
    MainThreadQueue queue;
    AssetStore store(dir.path.string(), queue);
    EXPECT_EQ(store.Load<JsonAsset>("GameConfig"), nullptr);
    EXPECT_EQ(store.Load<JsonAsset>("Folder"), nullptr);
}

} // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/UserFolders.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
}

// Runs the real game with the XDG variables cleared, then `environment`
// ("HOME=... XDG_STATE_HOME=..."), from `cwd`. Its exit code; its output in `out`.
int Zavrel(const std::string& environment, const std::string& args, std::string* out = nullptr,
           const fs::path& cwd = fs::current_path()) {
    const std::string command = "cd " + cwd.string() +
                                " && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME " +
                                environment + " " + ZAVREL_BINARY + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every folder under `root` 0700 and every file 0600; how many files.
int ExpectPrivate(const fs::path& root) {
    EXPECT_EQ(ModeOf(root), 0700u) << root;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        SCOPED_TRACE(entry.path().string());
        if (entry.is_directory()) {
            EXPECT_EQ(ModeOf(entry.path()), 0700u);
        } else {
            EXPECT_EQ(ModeOf(entry.path()), 0600u);
            ++files;
        }
    }
    return files;
}

// A run of the real game leaves a data folder only the player can read: the
// folder 0700 and every file in it 0600, made so from the start. --data-dir
// keeps all there, settings and log too, whatever the desktop's variables say.
TEST(DataFolder, EverythingTheGameWritesIsPrivateAndInTheOneFolder) {
    testsupport::TempDir dir;
    const fs::path data = dir.path / "new" / "zavrel";
    const fs::path home = dir.path / "home";
    std::string out;
    ASSERT_EQ(Zavrel("HOME=" + home.string() + " XDG_CONFIG_HOME=" + (dir.path / "config").string(),
                     "--headless --frames 30 --data-dir " + data.string(), &out),
              0)
        << out;
    EXPECT_GE(ExpectPrivate(data), 3) << "the record, its log and the plug-in's files";
    EXPECT_TRUE(fs::is_regular_file(data / "zavrel.log"));
    EXPECT_TRUE(fs::is_regular_file(data / "PlayerData.json"));
    EXPECT_FALSE(fs::exists(home));
    EXPECT_FALSE(fs::exists(dir.path / "config"));

    // Settings already there stay: the folder is the settings folder too.
    const std::string settings = "{\n  \"mute\": true\n}\n";
    dir.Write("new/zavrel/settings.json", settings);
    ASSERT_EQ(Zavrel("HOME=" + home.string(), "--headless --frames 3 --data-dir " + data.string(), &out), 0) << out;
    EXPECT_EQ(dir.Read("new/zavrel/settings.json"), settings);
    EXPECT_EQ(out.find("Moved"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(home));
}

// Which folder each kind of file goes to, from the environment. A relative
// or empty variable counts as unset, as the base-directory rules say.
TEST(UserFolders, EachKindOfFileFollowsItsVariable) {
    struct Case {
        const char* name;
        zavrel::Environment env;
        zavrel::UserFolders want;
    };
    const zavrel::UserFolders defaults{"/h/.local/share/zavrel", "/h/.config/zavrel", "/h/.local/state/zavrel",
                                       "/h/.cache/zavrel"};
    const std::string cache = defaults.cache;
    const Case cases[] = {
        {"all unset", {"/h", "", "", ""}, defaults},
        {"data set", {"/h", "/d", "", ""}, {"/d/zavrel", defaults.config, defaults.state, cache}},
        {"config set", {"/h", "", "/c", ""}, {defaults.data, "/c/zavrel", defaults.state, cache}},
        {"state set", {"/h", "", "", "/s"}, {defaults.data, defaults.config, "/s/zavrel", cache}},
        {"cache set", {"/h", "", "", "", "/k"}, {defaults.data, defaults.config, defaults.state, "/k/zavrel"}},
        {"all set", {"/h", "/d/", "/c", "/s", "/k/"}, {"/d/zavrel", "/c/zavrel", "/s/zavrel", "/k/zavrel"}},
        {"all relative", {"/h", "d", "./c", "s/", "k"}, defaults},
        {"one relative, others set", {"/h", "/d", "c", "/s"}, {"/d/zavrel", defaults.config, "/s/zavrel", cache}},
        {"no HOME, all set", {"", "/d", "/c", "/s", "/k"}, {"/d/zavrel", "/c/zavrel", "/s/zavrel", "/k/zavrel"}},
        {"no HOME, one relative", {"", "/d", "c", "/s", "/k"}, {"/d/zavrel", "", "/s/zavrel", "/k/zavrel"}},
        {"no HOME, no cache", {"", "/d", "/c", "/s"}, {"/d/zavrel", "/c/zavrel", "/s/zavrel", ""}},
        {"nothing", {"", "", "", ""}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zavrel::UserFolders got = zavrel::DesktopFolders(c.env);
        EXPECT_EQ(got.data, c.want.data);
        EXPECT_EQ(got.config, c.want.config);
        EXPECT_EQ(got.state, c.want.state);
        EXPECT_EQ(got.cache, c.want.cache);
    }
}

// --data-dir keeps settings, log and progress in the folder it names, as it
// always did, and the picture cache in its cache/; without it the desktop's
// folders are used.
TEST(UserFolders, DataDirKeepsEverythingInOneFolder) {
    const zavrel::Environment env{"/h", "/d", "/c", "/s", "/k"};
    struct Case {
        std::vector<std::string> args;
        std::string data, config, state, cache;
    };
    const Case cases[] = {
        {{"--headless"}, "/d/zavrel", "/c/zavrel", "/s/zavrel", "/k/zavrel"},
        {{"--data-dir", "run"}, "run", "run", "run", "run/cache"},
        {{"--headless", "--data-dir=/x/y", "--frames", "3"}, "/x/y", "/x/y", "/x/y", "/x/y/cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const zavrel::UserFolders got = zavrel::FoldersForRun(c.args, "/assets", env);
        EXPECT_EQ(got.data, c.data);
        EXPECT_EQ(got.config, c.config);
        EXPECT_EQ(got.state, c.state);
        EXPECT_EQ(got.cache, c.cache);
    }
}

// Without --data-dir the real game puts its log in the state folder and its
// progress in the data folder, each folder private; relative variables are
// ignored (they would land in the working directory).
TEST(UserFolders, TheGameWritesWhereTheDesktopKeepsEachKind) {
    testsupport::TempDir dir;
    const fs::path home = dir.path / "home";
    const fs::path cwd = dir.path / "cwd";
    fs::create_directories(cwd);
    std::string out;
    ASSERT_EQ(Zavrel("HOME=" + home.string() +
                         " XDG_DATA_HOME=rel XDG_CONFIG_HOME= XDG_STATE_HOME=" + (dir.path / "state").string(),
                     "--headless --frames 30", &out, cwd),
              0)
        << out;
    EXPECT_TRUE(fs::is_empty(cwd)) << "nothing under a relative XDG_DATA_HOME";
    const fs::path data = home / ".local/share/zavrel";
    EXPECT_TRUE(fs::is_regular_file(data / "PlayerData.json"));
    EXPECT_FALSE(fs::exists(data / "zavrel.log"));
    EXPECT_TRUE(fs::is_regular_file(dir.path / "state/zavrel/zavrel.log"));
    EXPECT_TRUE(fs::is_directory(home / ".config/zavrel")) << "made at the start, private like the others";
    EXPECT_GE(ExpectPrivate(data), 2);
    EXPECT_EQ(ExpectPrivate(dir.path / "state/zavrel"), 1);
    EXPECT_EQ(ExpectPrivate(home / ".config/zavrel"), 0) << "settings are written once the player changes one";
    EXPECT_EQ(ExpectPrivate(home / ".cache/zavrel"), 0) << "pictures are kept once drawn: none headless";
}

// The pictures a start rasterised are kept in the cache folder, private, and
// the next start draws the very same frame from them; entries damaged in
// between are passed over, rasterised again and kept whole. A cache folder
// that is not the player's is refused with a warning, and the game draws
// without one.
TEST(UserFolders, PicturesRasterisedOnceAreKeptInTheCacheFolder) {
    testsupport::TempDir dir;
    const fs::path cache = dir.path / "cache/zavrel";
    auto start = [&](const std::string& cacheHome, const std::string& shot, std::string* out) {
        EXPECT_EQ(Zavrel("HOME=" + dir.File("home") + " XDG_CACHE_HOME=" + cacheHome,
                         "--headless --frames 1 --screenshot " + dir.File(shot), out),
                  0)
            << *out;
        return dir.Read(shot);
    };
    std::string out;
    const std::string first = start(dir.File("cache"), "first.png", &out);
    ASSERT_FALSE(first.empty());
    EXPECT_GE(ExpectPrivate(cache), 5) << "the sky, the logo, a cloud, the bar and the sides";
    std::vector<std::pair<fs::path, std::uintmax_t>> entries;
    for (const auto& entry : fs::directory_iterator(cache)) entries.emplace_back(entry.path(), entry.file_size());

    EXPECT_EQ(start(dir.File("cache"), "next.png", &out), first);
    for (const auto& [path, size] : entries) fs::resize_file(path, size / 2);
    EXPECT_EQ(start(dir.File("cache"), "damaged.png", &out), first);
    for (const auto& [path, size] : entries) EXPECT_EQ(fs::file_size(path), size) << path << " kept whole again";

    const fs::path elsewhere = dir.path / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dir.path / "linked");
    fs::create_directory_symlink(elsewhere, dir.path / "linked/zavrel");
    EXPECT_EQ(start(dir.File("linked"), "linked.png", &out), first);
    EXPECT_NE(out.find("not kept between runs"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A folder the game cannot call its own is refused before anything is written.
TEST(UserFolders, AFolderThatIsNotThePlayersIsRefused) {
    testsupport::TempDir dir;
    const fs::path elsewhere = dir.path / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dir.path / "config");
    fs::create_directory_symlink(elsewhere, dir.path / "config/zavrel");
    std::ofstream(dir.path / "file") << "x";
    fs::create_directories(dir.path / "theirs/zavrel");
    const bool chowned = ::chown((dir.path / "theirs/zavrel").c_str(), 65534, 65534) == 0;

    struct Case {
        zavrel::UserFolders folders;
        std::string error; // part of it
    };
    const std::string ok = dir.File("ok");
    std::vector<Case> cases = {
        {{ok, dir.File("config/zavrel"), ok},
         "the settings folder: '" + dir.File("config/zavrel") + "' is a symbolic link"},
        {{ok, ok, dir.File("file/zavrel")}, "the log folder: cannot create the directory"},
        {zavrel::OneFolder(dir.File("file/sub")), "--data-dir: cannot create the directory"},
        {{"", ok, ok}, "the data folder: neither its XDG variable nor HOME is set"},
    };
    if (chowned) cases.push_back({zavrel::OneFolder(dir.File("theirs/zavrel")), "belongs to another user"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::optional<std::string> problem = zavrel::PrepareFolders(c.folders);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.error), std::string::npos) << *problem;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    const std::string fresh = dir.File("fresh");
    EXPECT_EQ(zavrel::PrepareFolders({fresh + "/data/zavrel", fresh + "/config/zavrel", fresh + "/state/zavrel"}),
              std::nullopt);
    EXPECT_EQ(ModeOf(fresh), 0700u) << "a missing parent is made private too";
    EXPECT_EQ(ModeOf(fresh + "/state/zavrel"), 0700u);
}

// An earlier version's data folder, with the settings and log it kept there.
struct EarlierDataFolder {
    testsupport::TempDir dir;
    zavrel::UserFolders folders{dir.File("data"), dir.File("config"), dir.File("state")};
    const std::string settings = "{\n  \"musicVolume\": 0.25,\n  \"mute\": true\n}\n";

    EarlierDataFolder() {
        for (const std::string& f : {folders.data, folders.config, folders.state}) fs::create_directories(f);
        Write("data/settings.json", settings);
        Write("data/settings.json.corrupt-20260102-030405", "{ not settings");
        Write("data/zavrel.log", "the last run\n");
        Write("data/zavrel.log.prev", "the run before\n");
        Write("data/PlayerData.json", "{}");
    }
    void Write(const std::string& name, const std::string& text) const {
        dir.Write(name, text);
        ::chmod(dir.File(name).c_str(), 0600);
    }
    std::vector<std::string> Notes(const zavrel::EarlierFiles& found, engine::LogKind kind) const {
        std::vector<std::string> lines;
        for (const auto& [k, text] : found.logLines)
            if (k == kind) lines.push_back(text);
        return lines;
    }
};

TEST(EarlierFiles, SettingsAndLogMoveOnceAndStayExactly) {
    EarlierDataFolder old;
    zavrel::EarlierFiles first = zavrel::MoveEarlierFiles(old.folders);
    EXPECT_EQ(first.settingsFolder, old.folders.config);
    EXPECT_EQ(old.dir.Read("config/settings.json"), old.settings);
    EXPECT_EQ(old.dir.Read("config/settings.json.corrupt-20260102-030405"), "{ not settings");
    EXPECT_EQ(old.dir.Read("state/zavrel.log"), "the last run\n");
    EXPECT_EQ(old.dir.Read("state/zavrel.log.prev"), "the run before\n");
    EXPECT_EQ(ModeOf(old.dir.File("config/settings.json")), 0600u);
    EXPECT_EQ(old.Notes(first, engine::LogKind::Log).size(), 4u) << "each move is logged";
    EXPECT_TRUE(old.Notes(first, engine::LogKind::Warning).empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(old.folders.data)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"PlayerData.json"}) << "progress stays";

    // The next start finds nothing to move and the settings as they were.
    zavrel::EarlierFiles second = zavrel::MoveEarlierFiles(old.folders);
    EXPECT_TRUE(second.logLines.empty());
    EXPECT_EQ(second.settingsFolder, old.folders.config);
    EXPECT_EQ(old.dir.Read("config/settings.json"), old.settings);
}

TEST(EarlierFiles, ANewerFileAtTheNewPlaceIsNotReplaced) {
    EarlierDataFolder old;
    old.Write("config/settings.json", "{\"musicVolume\": 0.9}\n");
    old.Write("state/zavrel.log", "a newer run\n");
    zavrel::EarlierFiles found = zavrel::MoveEarlierFiles(old.folders);
    EXPECT_EQ(found.settingsFolder, old.folders.config);
    EXPECT_EQ(old.dir.Read("config/settings.json"), "{\"musicVolume\": 0.9}\n");
    EXPECT_EQ(old.dir.Read("state/zavrel.log"), "a newer run\n");
    EXPECT_EQ(old.dir.Read("data/settings.json"), old.settings) << "the older one is kept where it was";
    EXPECT_EQ(old.dir.Read("data/zavrel.log"), "the last run\n");
    EXPECT_EQ(old.dir.Read("state/zavrel.log.prev"), "the run before\n") << "a free name still takes its file";
    EXPECT_TRUE(old.Notes(found, engine::LogKind::Warning).empty());
}

// A settings file that cannot be moved is read where it is, with a warning.
TEST(EarlierFiles, AFailedMoveLeavesTheFileWhereTheGameReadsIt) {
    EarlierDataFolder old;
    // A link at the old name is never moved: what it points to is not ours to move.
    old.Write("elsewhere.json", old.settings);
    fs::remove(old.dir.File("data/settings.json"));
    fs::create_symlink(old.dir.File("elsewhere.json"), old.dir.File("data/settings.json"));
    zavrel::EarlierFiles found = zavrel::MoveEarlierFiles(old.folders);
    EXPECT_EQ(found.settingsFolder, old.folders.data);
    EXPECT_TRUE(fs::is_symlink(old.dir.File("data/settings.json")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(old.dir.File("config/settings.json"))));
    const std::vector<std::string> warnings = old.Notes(found, engine::LogKind::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Could not move " + old.dir.File("data/settings.json")), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("read from " + old.dir.File("data/settings.json")), std::string::npos) << warnings[1];
}

// A state folder on another file system (a tmpfs) gets a synced copy, and
// the original goes only then.
TEST(EarlierFiles, AMoveAcrossFileSystemsCopies) {
    struct stat shm {
    }, tmp{};
    testsupport::TempDir here;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(here.path.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    const fs::path there = fs::path("/dev/shm") / ("zavrel-test-" + std::to_string(::getpid()));
    fs::remove_all(there);
    EarlierDataFolder old;
    zavrel::UserFolders folders = old.folders;
    folders.config = (there / "config").string();
    folders.state = (there / "state").string();
    ASSERT_EQ(zavrel::PrepareFolders(folders), std::nullopt);
    zavrel::EarlierFiles found = zavrel::MoveEarlierFiles(folders);
    const std::string settings = (there / "config/settings.json").string();
    std::ifstream in(settings);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old.settings);
    EXPECT_EQ(ModeOf(settings), 0600u);
    EXPECT_FALSE(fs::exists(old.dir.File("data/settings.json")));
    EXPECT_FALSE(fs::exists(there / "config/settings.json.moving")) << "no temporary file is left";
    EXPECT_TRUE(fs::is_regular_file(there / "state/zavrel.log.prev"));
    EXPECT_TRUE(old.Notes(found, engine::LogKind::Warning).empty());
    fs::remove_all(there);
}

// The real game, twice, over an earlier version's data folder: the settings
// reach the config folder untouched and stay there; the log moves to the state
// folder and becomes the previous run's.
TEST(EarlierFiles, TheGameMovesThemAtItsFirstStart) {
    testsupport::TempDir dir;
    const fs::path home = dir.path / "home";
    const fs::path data = home / ".local/share/zavrel";
    fs::create_directories(data);
    const std::string settings = "{\n  \"musicVolume\": 0.25,\n  \"soundVolume\": 0.5\n}\n";
    dir.Write("home/.local/share/zavrel/settings.json", settings);
    dir.Write("home/.local/share/zavrel/zavrel.log", "an earlier run\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::string out;
        ASSERT_EQ(Zavrel("HOME=" + home.string(), "--headless --frames 10", &out), 0) << out;
        EXPECT_EQ(dir.Read("home/.config/zavrel/settings.json"), settings);
        EXPECT_FALSE(fs::exists(data / "settings.json"));
        EXPECT_FALSE(fs::exists(data / "zavrel.log"));
        EXPECT_EQ(out.find("WARN"), std::string::npos) << out;
    }
    EXPECT_NE(dir.Read("home/.local/state/zavrel/zavrel.log.prev").find("Moved " + (data / "settings.json").string()),
              std::string::npos)
        << "the first run's log says what it moved";
}

} // namespace

/*
 * Checks how asset, relative, absolute and parent paths are worked out as text, and how files are
 * searched for. The text tests run from tables: each row goes through one or more FilePathUtils
 * calls, and SCOPED_TRACE names the row when it fails. A refused path shows up either as an empty
 * optional or as an exception, depending on the call. Two tests need real folders, which they get
 * from a TempDir, and one of these also moves the process into it through CurrentFolder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/common/utils/FilePathUtils.h"
#include "support/TestWorld.h"

using KestinCommon::FilePathUtils;
using KestinCommon::SearchOption;

namespace {

using Maybe = std::optional<std::string>;

// Changes the current folder for one test.
class CurrentFolder {
public:
    // The old folder is read in the initializer list, which runs before the body moves the
    // process. Read after the move, it would just name the new folder.
    explicit CurrentFolder(const std::filesystem::path& to) : before(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    // The current folder belongs to the whole process, so it has to go back even when a test
    // leaves early. Otherwise relative paths in later tests would start elsewhere.
    ~CurrentFolder() { std::filesystem::current_path(before); }

private:
    std::filesystem::path before;
};

TEST(FilePathUtils, AssetPathsStartAtTheAssetsFolder) {
    struct Case {
        const char* path;
        // In these rows both forms are refused together: without a whole assets folder that has
        // something after it, neither has a value.
        Maybe packaged, project;
    } cases[] = {
        {"/home/me/zavrel/assets/UI/Tip.json", "UI/Tip", "assets/UI/Tip.json"},
        {"C:\\zavrel\\assets\\UI\\Tip.json", "UI/Tip", "assets/UI/Tip.json"},
        {"assets/GameConfig.json", "GameConfig", "assets/GameConfig.json"},
        // Cut at the first dot, folders included.
        {"assets/v1.2/pack.tar.gz", "v1", "assets/v1.2/pack.tar.gz"},
        {"assets/sounds/bg", "sounds/bg", "assets/sounds/bg"},
        // Only a whole folder named so counts; the first one does.
        {"/src/myassets/assets2/x.png", std::nullopt, std::nullopt},
        {"/a/assets/b/assets/c.png", "b/assets/c", "assets/b/assets/c.png"},
        {"/a/assets", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FilePathUtils::ToPackagedAssetPath(c.path), c.packaged);
        EXPECT_EQ(FilePathUtils::ToProjectAssetsPath(c.path), c.project);
    }
}

TEST(FilePathUtils, RelativePathsNeedTheFolderAsAPrefix) {
    struct Case {
        const char* file;
        const char* folder;
        const char* separator;
        Maybe relative; // null: refused
    } cases[] = {
        {"/a/b/c.txt", "/a", "/", "b/c.txt"},
        {"/a/b/c.txt", "/a/", "/", "b/c.txt"},
        {"C:\\p\\q.txt", "C:\\p", "\\", "q.txt"},
        // The folder further in, or only the start of a longer name, is not a prefix.
        {"/b/a/c.txt", "/a", "/", std::nullopt},
        {"/ab/c.txt", "/a", "/", std::nullopt},
        {"/a", "/a", "/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.folder);
        if (c.relative) {
            EXPECT_EQ(FilePathUtils::GetRelativePath(c.file, c.folder, c.separator), *c.relative);
            continue;
        }
        // EXPECT_THROW would check the type alone. Here the message is compared too, and
        // ADD_FAILURE reports a call that returns normally.
        try {
            FilePathUtils::GetRelativePath(c.file, c.folder, c.separator);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.file) + " not contain " + c.folder);
        }
    }
}

TEST(FilePathUtils, ProjectPathsAreMeasuredFromTheCurrentFolder) {
    testsupport::TempDir dir;
    // The folder must be a prefix as text, so it is resolved first. Where the temporary folder is
    // reached through a symbolic link, the system reports the real path as current, and the
    // unresolved one would not match it.
    const std::string here = std::filesystem::canonical(dir.path).string();
    CurrentFolder change(here);
    EXPECT_EQ(FilePathUtils::ToProjectRelativePath(here + "/assets/x.png"), "assets/x.png");
    EXPECT_THROW(FilePathUtils::ToProjectRelativePath("/elsewhere/x.png"), std::invalid_argument);
    EXPECT_EQ(FilePathUtils::ToAbsolutePath("assets/x.png"), here + "/assets/x.png");
    // Empty text gives no path, rather than the current folder itself.
    EXPECT_EQ(FilePathUtils::ToAbsolutePath(""), std::nullopt);
}

TEST(FilePathUtils, ParentFoldersSplitAtBothSeparators) {
    struct Case {
        const char* path;
        Maybe name, parent;
        std::vector<std::string> all;
    } cases[] = {
        {"a/b/c.txt", "b", "a/b", {"a/b", "a"}},
        {"a\\b/c.txt", "b", "a/b", {"a/b", "a"}},
        {"c.txt", std::nullopt, std::nullopt, {}},
        {"", std::nullopt, std::nullopt, {}},
        // A trailing separator leaves an empty last part.
        {"a/b/", "b", "a/b", {"a/b", "a"}},
        // The root's empty first part ends the list.
        {"/x/y", "x", "/x", {"/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FilePathUtils::GetParentFolderName(c.path), c.name);
        EXPECT_EQ(FilePathUtils::GetParentFolderPath(c.path), c.parent);
        EXPECT_EQ(FilePathUtils::GetAllParentFolderPath(c.path), c.all);
    }
    // The separator argument decides how the result is joined, not where the input is split:
    // a/b/c.txt is still cut at its slashes.
    EXPECT_EQ(FilePathUtils::GetParentFolderPath("a/b/c.txt", "\\"), "a\\b");
    EXPECT_EQ(FilePathUtils::GetAllParentFolderPath("a/b/c/d.txt", "\\"),
              (std::vector<std::string>{"a\\b\\c", "a\\b", "a"}));
}

TEST(FilePathUtils, SearchFilesMatchesEveryPatternAndSortsTheWholeList) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path / "sub" / "deep");
    // The upper-case e.PNG is there to be missed: it is absent from the expected lists because
    // *.png is matched by case.
    for (const char* name : {"b.png", "a.svg", "notes.txt", "sub/c.png", "sub/deep/d.svg", "sub/e.PNG"})
        dir.Write(name, "x");
    const std::string root = dir.path.string();

    // The order is that of the full paths, not of the patterns: a.svg comes before b.png although
    // *.png is asked for first.
    EXPECT_EQ(
        FilePathUtils::SearchFiles(root, "*.png|*.svg"),
        (std::vector<std::string>{root + "/a.svg", root + "/b.png", root + "/sub/c.png", root + "/sub/deep/d.svg"}));
    EXPECT_EQ(FilePathUtils::SearchFiles(root, "*.png|*.svg", SearchOption::TopDirectoryOnly),
              (std::vector<std::string>{root + "/a.svg", root + "/b.png"}));
    // A root that ends in a slash must not double it in the results. The question mark stands for
    // one character, so ?.txt misses notes.txt and notes.* finds it.
    EXPECT_EQ(FilePathUtils::SearchFiles(root + "/", "?.txt|notes.*"), (std::vector<std::string>{root + "/notes.txt"}));
    EXPECT_TRUE(FilePathUtils::SearchFiles(root, "*.jpg").empty());
    EXPECT_THROW(FilePathUtils::SearchFiles(root + "/missing", "*"), std::filesystem::filesystem_error);
}

} // namespace

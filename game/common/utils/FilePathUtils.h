#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KestinCommon {

enum class SearchOption { TopDirectoryOnly, AllDirectories };

// Paths of the project's folders, for tools that author assets. The shipped
// assets live in the folder `assets` of the project ("assets/GameConfig.json"
// is the packaged asset "GameConfig"). "Null" results are std::nullopt.
class FilePathUtils {
public:
    static constexpr std::string_view PackagedAssetFolderName = "assets";

    // The path a packaged load takes: what follows the first `assets` folder
    // of the path, up to the first '.', with '/' between folders
    // ("C:\\zavrel\\assets\\UI\\Tip.json" gives "UI/Tip"). Null when the path
    // has no such folder.
    static std::optional<std::string> ToPackagedAssetPath(std::string_view path);
    // From the first `assets` folder on, with '/' between folders
    // ("/home/me/zavrel/assets/UI/Tip.json" gives "assets/UI/Tip.json");
    // null for an empty path or one without that folder.
    static std::optional<std::string> ToProjectAssetsPath(std::string_view path);
    // Relative to the current folder; std::invalid_argument when the file is not under it.
    static std::string ToProjectRelativePath(std::string_view filePath);
    // What follows `folder` (and the separator, added when `folder` does not
    // end with it) in `filePath`. std::invalid_argument with
    // "<filePath> not contain <folder>" unless `filePath` starts with them.
    static std::string GetRelativePath(std::string_view filePath, std::string_view folder,
                                       std::string_view separator = "/");
    // The current folder, '/', then `path`; null for an empty path.
    static std::optional<std::string> ToAbsolutePath(std::string_view path);

    // Split at '/' and '\\', empty parts kept ("a/b/" has the parts a, b and
    // an empty one). The second-to-last part; null for fewer than two parts.
    static std::optional<std::string> GetParentFolderName(std::string_view path);
    // Every part but the last, joined with `separator`; null for fewer than two.
    static std::optional<std::string> GetParentFolderPath(std::string_view path, std::string_view separator = "/");
    // GetParentFolderPath again and again, nearest first, until it gives
    // null or an empty text: "a/b/c.txt" gives a/b, then a.
    static std::vector<std::string> GetAllParentFolderPath(std::string_view path, std::string_view separator = "/");

    // Files under `path` whose names match any of the '|'-separated
    // patterns ("*.png|*.svg"; '*' and '?' as in a shell), each as `path`,
    // '/', and its path below; all of them sorted. A file matched by two
    // patterns is listed twice. Links to folders are not followed.
    // std::filesystem::filesystem_error when `path` cannot be read.
    static std::vector<std::string> SearchFiles(const std::string& path, std::string_view searchPattern,
                                                SearchOption searchOption = SearchOption::AllDirectories);

private:
    static std::vector<std::string> SplitPath(std::string_view path);
    // Where the first path component named `assets` starts; npos for none.
    static std::size_t FindAssetsFolder(std::string_view normalised);
    static std::string Normalised(std::string_view path);
};

} // namespace KestinCommon

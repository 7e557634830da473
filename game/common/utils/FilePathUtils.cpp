/*
 * Works on paths mostly as text: finding the packaged asset folder inside them, making them
 * relative or absolute, and listing parent folders. Both slash kinds are accepted where a path
 * goes through Normalised or SplitPath; GetRelativePath compares the characters as given. Several
 * lookups return no value when the path lacks the wanted part, whereas GetRelativePath throws.
 * Only SearchFiles reads the disk's folders, and ToProjectRelativePath and ToAbsolutePath depend
 * on the current directory at the time of the call.
 */
#include "game/common/utils/FilePathUtils.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace KestinCommon {

std::string FilePathUtils::Normalised(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Returns where the first whole-part match begins. The input must already use '/', since a
// backslash is not seen as a boundary here.
std::size_t FilePathUtils::FindAssetsFolder(std::string_view normalised) {
    const std::string_view name = PackagedAssetFolderName;
    for (std::size_t at = normalised.find(name); at != std::string_view::npos; at = normalised.find(name, at + 1)) {
        // A whole folder name: "myassets/" or "assets2/" is not it.
        const bool startsPart = at == 0 || normalised[at - 1] == '/';
        const std::size_t end = at + name.size();
        // A slash must follow, so a path ending in the folder name is no match. That also keeps
        // the offset past the slash in ToPackagedAssetPath within the text.
        const bool endsPart = end < normalised.size() && normalised[end] == '/';
        if (startsPart && endsPart) return at;
    }
    return std::string_view::npos;
}

std::optional<std::string> FilePathUtils::ToPackagedAssetPath(std::string_view path) {
    const std::string text = Normalised(path);
    const std::size_t at = FindAssetsFolder(text);
    if (at == std::string::npos) return std::nullopt;
    std::string inside = text.substr(at + PackagedAssetFolderName.size() + 1);
    // Cuts at the first dot, so "ui/icon.png.meta" becomes "ui/icon". Without a dot, find gives
    // npos and the whole text stays.
    return inside.substr(0, inside.find('.'));
}

std::optional<std::string> FilePathUtils::ToProjectAssetsPath(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const std::string text = Normalised(path);
    const std::size_t at = FindAssetsFolder(text);
    if (at == std::string::npos) return std::nullopt;
    // Unlike the packaged form, this keeps the folder name and the extension.
    return text.substr(at);
}

std::string FilePathUtils::ToProjectRelativePath(std::string_view filePath) {
    return GetRelativePath(filePath, std::filesystem::current_path().string(), "/");
}

std::string FilePathUtils::GetRelativePath(std::string_view filePath, std::string_view folder,
                                           std::string_view separator) {
    std::string prefix(folder);
    // The added separator stops "/a" from matching "/ab/x". With it, "/a/b.txt" gives "b.txt",
    // while "/a" itself is rejected.
    if (!separator.empty() && !prefix.ends_with(separator)) prefix += separator;
    // A prefix, not anywhere: "/b/a/x" is not under "/a".
    if (!filePath.starts_with(prefix))
        throw std::invalid_argument(std::string(filePath) + " not contain " + std::string(folder));
    return std::string(filePath.substr(prefix.size()));
}

std::optional<std::string> FilePathUtils::ToAbsolutePath(std::string_view path) {
    if (path.empty()) return std::nullopt;
    // Only the current directory is normalised; the path is appended as it is, so it should be
    // relative.
    return Normalised(std::filesystem::current_path().string()) + "/" + std::string(path);
}

std::vector<std::string> FilePathUtils::SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one step past the end so the last part is stored by the same branch. Empty parts are
    // kept: "/a/b/" gives "", "a", "b", "", and an empty path gives one empty part.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<std::string> FilePathUtils::GetParentFolderName(std::string_view path) {
    std::vector<std::string> parts = SplitPath(path);
    if (parts.size() < 2) return std::nullopt;
    // The last part counts as the entry itself, so "a/b/c.txt" and "a/b/" both give "b".
    return parts[parts.size() - 2];
}

std::optional<std::string> FilePathUtils::GetParentFolderPath(std::string_view path, std::string_view separator) {
    std::vector<std::string> parts = SplitPath(path);
    if (parts.size() < 2) return std::nullopt;
    std::string joined;
    // Joins all parts but the last. The empty first part of "/a/b" preserves the root slash,
    // giving "/a", whereas "/a" gives an empty text.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    return joined;
}

std::vector<std::string> FilePathUtils::GetAllParentFolderPath(std::string_view path, std::string_view separator) {
    std::vector<std::string> parents;
    std::optional<std::string> parent = GetParentFolderPath(path, separator);
    // Nearest parent first: "/a/b/c" gives "/a/b", then "/a", and stops at the empty text. "a/b/c"
    // ends with no value after "a". Each result is split again, so a separator without a slash or
    // backslash ends the walk after one parent.
    while (parent && !parent->empty()) {
        parents.push_back(*parent);
        parent = GetParentFolderPath(*parent, separator);
    }
    return parents;
}

std::vector<std::string> FilePathUtils::SearchFiles(const std::string& path, std::string_view searchPattern,
                                                    SearchOption searchOption) {
    std::vector<std::string> patterns;
    for (std::size_t start = 0;;) {
        std::size_t bar = searchPattern.find('|', start);
        // "*.png|*.jpg" yields two patterns. For the last one the count is npos, which takes the
        // rest.
        patterns.emplace_back(searchPattern.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    namespace fs = std::filesystem;
    // Each file once, with its name; matched against every pattern below.
    std::vector<std::pair<std::string, std::string>> files;
    auto add = [&](const fs::directory_entry& entry) {
        // With the error code, an entry that cannot be examined is skipped instead of ending the
        // search with an exception.
        std::error_code ec;
        if (!entry.is_regular_file(ec)) return;
        std::string below = entry.path().lexically_relative(path).generic_string();
        // Results start with the folder as the caller wrote it, without doubling a final slash.
        std::string shown = path.ends_with('/') ? path + below : path + "/" + below;
        files.emplace_back(std::move(shown), entry.path().filename().string());
    };
    if (searchOption == SearchOption::AllDirectories) {
        // The iterators throw filesystem_error when the folder cannot be opened.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) add(entry);
    } else {
        for (const fs::directory_entry& entry : fs::directory_iterator(path)) add(entry);
    }
    std::vector<std::string> found;
    // Patterns see only the file name, not its folders. A file that fits two patterns is listed
    // twice.
    for (const std::string& pattern : patterns)
        for (const auto& [shown, name] : files)
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) found.push_back(shown);
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace KestinCommon

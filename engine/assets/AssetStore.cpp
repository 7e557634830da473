/*
 * Turns a type and an extensionless path into a cached asset: the type picks a loader, the
 * loader's extensions pick a file under the root, and its decoder turns the bytes into the object.
 * Addresses are a second way in, a table read from the root's catalogue that maps a name to such a
 * path. Both depend on the current root, so changing it drops the cached assets and rebuilds the
 * table. Broken files are logged and end as null instead of throwing to the caller.
 */
#include "engine/assets/AssetStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "engine/json/RecordJson.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// "svg" becomes ".svg" and ".svg" stays as it is. An empty extension stays empty, so the path is
// then tried exactly as given.
std::string NormalizeExtension(std::string ext) {
    if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
    return ext;
}

// Only a regular file is read, and the open never blocks: a FIFO or device
// at an asset's name would otherwise hang the loader.
bool ReadFile(const fs::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buffer[16 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            // A zero read is the end of the file; a read interrupted by a signal (EINTR) goes
            // round the loop again, and other errors give up.
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

nlohmann::ordered_json ParseJson(const std::string& bytes) { return ParseJsonDocument(bytes); }

} // namespace

std::shared_ptr<TemplateAsset> TemplateAsset::FromJson(nlohmann::ordered_json json, std::string path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // Only a dot after the last slash starts an extension: "Cards/visa.json" has its slash at 5
    // and dot at 10 and becomes "Cards/visa", while "v1.2/visa" is kept whole. The cut falls after
    // the slash, so that index still holds for the name, "visa".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
    auto asset = std::make_shared<TemplateAsset>();
    asset->json = std::move(json);
    asset->name = slash == std::string::npos ? path : path.substr(slash + 1);
    asset->path = std::move(path);
    return asset;
}

AssetStore::AssetStore(std::string rootDir, MainThreadQueue& mainQueue) : root(std::move(rootDir)), queue(mainQueue) {
    // Three types share ".json", and the type asked for decides how the file is decoded. Each has
    // its own cache, so one file may be held in several forms.
    RegisterLoader<TextAsset>({".txt", ".json", ".md"}, [](const std::string& bytes, const std::string&) {
        return std::make_shared<TextAsset>(TextAsset{bytes});
    });
    RegisterLoader<JsonAsset>({".json"}, [](const std::string& bytes, const std::string&) {
        return std::make_shared<JsonAsset>(JsonAsset{ParseJson(bytes)});
    });
    RegisterLoader<TemplateAsset>({".json"}, [](const std::string& bytes, const std::string& path) {
        return TemplateAsset::FromJson(ParseJson(bytes), path);
    });
    ReadCatalogue();
}

AssetStore::~AssetStore() = default;

bool AssetStore::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Whole segments are compared, so "a/../b" is refused at its second segment but "a..b" passes.
    // With "<=" a trailing slash yields one last empty segment, which is accepted, and then the
    // loop ends.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

void AssetStore::AddLoader(std::type_index type, std::vector<std::string> extensions, ErasedDecoder decode) {
    Loader& loader = loaders[type];
    loader.extensions.clear();
    for (auto& ext : extensions) loader.extensions.push_back(NormalizeExtension(std::move(ext)));
    loader.decode = std::move(decode);
    loader.cache.clear();
}

std::string AssetStore::FindFile(std::type_index type, std::string_view path) const {
    auto it = loaders.find(type);
    if (it == loaders.end() || root.empty() || !IsSafePath(path)) return {};
    std::error_code ec;
    for (const auto& ext : it->second.extensions) {
        std::string relative = std::string(path) + ext;
        // The extension is appended, never swapped in, and the first existing file wins. With the
        // error code, a filesystem error counts as no file instead of throwing.
        if (fs::is_regular_file(fs::path(root) / relative, ec)) return relative;
    }
    return {};
}

std::shared_ptr<void> AssetStore::LoadErased(std::type_index type, std::string_view path) {
    auto it = loaders.find(type);
    if (it == loaders.end()) {
        Log::Error("No asset loader is registered for " + DemangleTypeName(type.name()));
        return nullptr;
    }
    // A hit skips the disk, so a file changed since is not noticed until the cache is cleared.
    // Failures are not cached: a later call tries again.
    if (auto cached = it->second.cache.find(path); cached != it->second.cache.end()) return cached->second;

    std::string file = FindFile(type, path);
    if (file.empty()) return nullptr;
    std::string bytes;
    if (!ReadFile(fs::path(root) / file, bytes)) {
        Log::Error("Cannot read asset \"" + file + "\"");
        return nullptr;
    }
    std::shared_ptr<void> asset;
    try {
        asset = it->second.decode(bytes, file);
    } catch (const std::exception& e) {
        Log::Error("Cannot load asset \"" + file + "\": " + e.what());
        return nullptr;
    }
    // Looked up again: a decoder may load other assets meanwhile.
    if (asset) loaders.find(type)->second.cache.emplace(std::string(path), asset);
    return asset;
}

const std::string* AssetStore::AddressPath(std::string_view address) const {
    auto it = addresses.find(address);
    return it == addresses.end() ? nullptr : &it->second;
}

void AssetStore::SetRoot(std::string rootDir) {
    // The new root must be in place before the catalogue is read, since its location is built from
    // it. Assets already handed out live on through their shared pointers.
    root = std::move(rootDir);
    ClearCache();
    ReadCatalogue();
}

void AssetStore::ClearCache() {
    for (auto& [type, loader] : loaders) loader.cache.clear();
}

void AssetStore::ReadCatalogue() {
    // Cleared first, so a missing or broken catalogue leaves no addresses from the previous root.
    // A missing one is not logged.
    addresses.clear();
    if (root.empty()) return;
    const fs::path file = fs::path(root) / "addresses.json";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    std::string bytes;
    nlohmann::ordered_json catalogue;
    try {
        if (!ReadFile(file, bytes)) throw std::runtime_error("cannot read the file");
        catalogue = ParseJson(bytes);
        if (!catalogue.is_object()) throw std::runtime_error("expected an object of address to path");
    } catch (const std::exception& e) {
        Log::Error(std::string("Cannot load the address catalogue \"addresses.json\": ") + e.what());
        return;
    }
    for (const auto& [address, path] : catalogue.items()) {
        if (!path.is_string() || !IsSafePath(path.get_ref<const std::string&>())) {
            Log::Error("Address catalogue \"addresses.json\": address \"" + address +
                       "\" needs a relative path inside the assets folder");
            // One bad entry is logged and skipped; the rest of the catalogue still loads.
            continue;
        }
        addresses.emplace(address, path.get<std::string>());
    }
}

} // namespace engine

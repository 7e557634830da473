#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct SDL_Surface;

namespace engine {

// Pictures rasterised from SVG, kept in a folder between runs: a start after
// the first reads their pixels instead of rasterising them again.
//
// An entry is one picture at one size. Its file is named by a hash of the
// SVG's bytes, the rasteriser's version and the size; its header repeats
// them all, with a second hash of the bytes and their length, and ends with
// a checksum of the pixels. A file that does not match in every point (cut
// short, damaged, another picture's or another version's) is passed over
// and the picture rasterised and stored anew. An entry is written to a
// temporary file, synced and renamed into place, so a crash leaves the
// whole entry or none. Past `maxBytes` the entries used longest ago go.
//
// Syncing is the slow part of a write: it happens on a thread of the
// cache's own, while the game goes on; destroying the cache waits for it.
class PictureCache {
public:
    static constexpr std::uint64_t DefaultMaxBytes = std::uint64_t{96} << 20;

    // `folder` is made (0700) when the first entry is stored.
    explicit PictureCache(std::string folder, std::uint64_t maxBytes = DefaultMaxBytes);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // A new RGBA32 surface (the caller frees it) with the pixels kept for
    // the SVG `source` rasterised at `width` x `height`; null when none are.
    SDL_Surface* Find(std::string_view source, int width, int height);
    // Keeps `rgba` (RGBA32) as what `source` rasterised to when asked for
    // `width` x `height` (the surface may be a pixel off that).
    void Store(std::string_view source, int width, int height, const SDL_Surface& rgba);
    // Returns once everything stored is synced and in place, the folder
    // trimmed to its bound.
    void Flush();

    // The file an entry of `source` at that size is kept in.
    std::string EntryPath(std::string_view source, int width, int height) const;
    const std::string& Folder() const { return folder; }

private:
    struct Written {
        int fd = -1;
        std::string temporary, path;
    };
    void Sync();
    void Trim();

    std::string folder;
    std::uint64_t maxBytes;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Written> waiting;
    bool syncing = false, stopping = false;
    std::atomic<bool> unwritable{false}; // warned once, then nothing more is stored
    std::uint64_t written = 0;
    std::thread syncer;
};

// The cache every SVG decoded at a size goes through while one of these
// lives (one at a time); an empty folder means none.
class PictureCacheScope {
public:
    explicit PictureCacheScope(const std::string& folder);
    ~PictureCacheScope();
    PictureCacheScope(const PictureCacheScope&) = delete;
    PictureCacheScope& operator=(const PictureCacheScope&) = delete;
};

// The cache of the live scope, or null.
PictureCache* CurrentPictureCache();

} // namespace engine

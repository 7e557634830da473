/*
 * Keeps rasterised pixels as files made of a fixed header followed by RGBA rows without padding.
 * Find runs wholly on the calling thread and treats every mismatch as a miss. Store writes a
 * temporary file on the caller's thread and queues its open descriptor; a thread started by the
 * first such entry syncs and renames it, then trims the folder. The queue, its flags and the
 * counter for temporary names share one mutex, and one condition variable serves both directions:
 * work for the thread, idleness for Flush.
 */
#include "engine/platform/sdl/PictureCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Copied and compared by sizeof, so there is no terminating zero.
constexpr char Magic[8] = {'Z', 'V', 'R', 'L', 'P', 'X', '0', '1'};
constexpr const char* EntryEnd = ".px";
constexpr const char* TemporaryMark = ".tmp-";
// A temporary file this old was left by a run that died before renaming it.
constexpr std::time_t AbandonedSeconds = 15 * 60;

// Everything an entry must match, then the checksum of what follows it.
struct Header {
    char magic[8];
    std::uint32_t rasteriser;
    // The size asked for, as in the file name; the next pair is the size the surface really had,
    // which Find lets exceed this by one pixel at most.
    std::uint32_t askedWidth, askedHeight;
    std::uint32_t width, height;
    // Written as zero and not compared. It fills bytes 28 to 31, so the 64-bit fields start on an
    // 8-byte boundary without hidden padding.
    std::uint32_t reserved;
    std::uint64_t sourceLength;
    std::uint64_t sourceHash;  // the one in the name
    std::uint64_t sourceCheck; // another seed over the same bytes
    std::uint64_t pixelSum;
};
// 8 + 6 x 4 + 4 x 8 = 64. The struct goes to disk as raw bytes and the pixels start right after
// it, so a change of layout makes older entries unreadable.
static_assert(sizeof(Header) == 64);

// A fast 64-bit hash (four lanes of multiply and rotate, then a mix): not
// for secrets, for telling one picture's bytes from another's and a whole
// entry from a damaged one.
constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ull, P2 = 0xC2B2AE3D27D4EB4Full, P3 = 0x165667B19E3779F9ull;

// `r` must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined.
inline std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline std::uint64_t Round(std::uint64_t acc, std::uint64_t word) { return Rotl(acc + word * P2, 31) * P1; }
// memcpy because `p` may be unaligned. The word follows the machine's byte order, and so do the
// hashes.
inline std::uint64_t Word(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Takes 32 bytes a turn, then 8, then single ones: 45 bytes make one turn of the lanes, one word
// and five bytes. The size is mixed in as well.
std::uint64_t Hash(const void* data, std::size_t size, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lane[4] = {seed + P1 + P2, seed + P2, seed, seed - P1};
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        for (int i = 0; i < 4; ++i) lane[i] = Round(lane[i], Word(p + at + 8 * i));
    }
    std::uint64_t h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) + Rotl(lane[3], 18) + size;
    for (; at + 8 <= size; at += 8) h = Rotl(h ^ Round(0, Word(p + at)), 27) * P1 + P3;
    for (; at < size; ++at) h = Rotl(h ^ (p[at] * P3), 11) * P1;
    // Multiplying carries bits only upwards; these shifts bring the high ones back down.
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    return h ^ (h >> 32);
}

// Version 2.6.3 gives 2006003. It seeds the hash in the file name, so after a change of SDL_image
// the old entries are simply no longer found and age out in Trim.
std::uint32_t RasteriserVersion() {
    const SDL_version* v = IMG_Linked_Version();
    return static_cast<std::uint32_t>(v->major) * 1000000u + v->minor * 1000u + v->patch;
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads exactly `size` bytes or fails: short reads go round again, and the end of the file counts
// as failure. pread leaves the descriptor's own position alone.
bool ReadAll(int fd, void* into, std::size_t size, off_t at) {
    auto* p = static_cast<char*>(into);
    while (size > 0) {
        ssize_t got = ::pread(fd, p, size, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Writes at the descriptor's position, so successive calls lay the header and the rows one after
// another.
bool WriteAll(int fd, const void* from, std::size_t size) {
    const auto* p = static_cast<const char*>(from);
    while (size > 0) {
        ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Makes `dir` and its missing parents, each private to the player.
bool MakeFolders(const std::string& dir) {
    if (dir.empty()) return false;
    // Starting at 1 skips the root slash: "/a/b" makes "/a" first, then, with no slash left, the
    // whole "/a/b".
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST is also what a plain file of that name gives, so the result must still prove to be a
    // folder.
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EndsWith(const std::string& s, const char* end) {
    const std::size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
std::uint64_t PixelBytes(std::uint32_t width, std::uint32_t height) { return std::uint64_t{width} * height * 4; }

std::uint64_t PixelSum(const SDL_Surface& s) {
    const std::size_t row = static_cast<std::size_t>(s.w) * 4;
    if (static_cast<std::size_t>(s.pitch) == row) return Hash(s.pixels, row * s.h, 0);
    // Each row's sum seeds the next, so the order of rows counts, and the padding after them,
    // which no entry stores, stays out.
    std::uint64_t sum = 0;
    for (int y = 0; y < s.h; ++y)
        sum = Hash(static_cast<const unsigned char*>(s.pixels) + static_cast<std::size_t>(y) * s.pitch, row, sum);
    return sum;
}

// Owned on behalf of the live PictureCacheScope. No lock guards the pointer, so a scope must not
// begin or end while another thread is using the cache.
std::unique_ptr<PictureCache> current;

} // namespace

PictureCache::PictureCache(std::string cacheFolder, std::uint64_t bound)
    : folder(std::move(cacheFolder)),
      maxBytes(bound) {}

PictureCache::~PictureCache() {
    {
        // Set under the lock, or the thread could miss it between testing its condition and
        // falling asleep.
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    changed.notify_all();
    // There is no thread to join if nothing was queued. Otherwise Sync empties the queue before it
    // returns, so entries already handed over are still finished.
    if (syncer.joinable()) syncer.join();
}

std::string PictureCache::EntryPath(std::string_view source, int width, int height) const {
    // At most 16 + 1 + 11 + 1 + 11 + 3 = 43 characters, so the buffer cannot cut the name.
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d%s",
                  static_cast<unsigned long long>(Hash(source.data(), source.size(), RasteriserVersion())), width,
                  height, EntryEnd);
    return folder + "/" + name;
}

SDL_Surface* PictureCache::Find(std::string_view source, int width, int height) {
    if (folder.empty() || width <= 0 || height <= 0) return nullptr;
    // With O_NOFOLLOW a symbolic link in the entry's place fails to open and counts as a miss.
    FileCloser file{::open(EntryPath(source, width, height).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) return nullptr;
    struct stat info {};
    Header header{};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || !ReadAll(file.fd, &header, sizeof header, 0))
        return nullptr;
    const std::uint32_t rasteriser = RasteriserVersion();
    // The dimensions are bounded before PixelBytes multiplies them and before a surface is
    // allocated. The file length must fit exactly: 120 x 80 pixels need 64 + 38400 = 38464 bytes.
    const bool matches =
        std::memcmp(header.magic, Magic, sizeof Magic) == 0 && header.rasteriser == rasteriser &&
        header.askedWidth == static_cast<std::uint32_t>(width) &&
        header.askedHeight == static_cast<std::uint32_t>(height) && header.sourceLength == source.size() &&
        header.sourceHash == Hash(source.data(), source.size(), rasteriser) &&
        header.sourceCheck == Hash(source.data(), source.size(), ~std::uint64_t{rasteriser}) && header.width > 0 &&
        header.height > 0 && header.width <= static_cast<std::uint32_t>(width) + 1 &&
        header.height <= static_cast<std::uint32_t>(height) + 1 &&
        static_cast<std::uint64_t>(info.st_size) == sizeof header + PixelBytes(header.width, header.height);
    if (!matches) return nullptr;
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(header.width),
                                                         static_cast<int>(header.height), 32, SDL_PIXELFORMAT_RGBA32);
    if (!pixels) return nullptr;
    const std::size_t row = std::size_t{header.width} * 4;
    bool read = true;
    if (static_cast<std::size_t>(pixels->pitch) == row) {
        read = ReadAll(file.fd, pixels->pixels, row * header.height, sizeof header);
    } else {
        for (std::uint32_t y = 0; read && y < header.height; ++y)
            read = ReadAll(file.fd, static_cast<char*>(pixels->pixels) + std::size_t{y} * pixels->pitch, row,
                           static_cast<off_t>(sizeof header + y * row));
    }
    if (!read || PixelSum(*pixels) != header.pixelSum) {
        SDL_FreeSurface(pixels);
        return nullptr;
    }
    // Used now: the last to go when the folder is trimmed.
    ::futimens(file.fd, nullptr);
    return pixels;
}

void PictureCache::Store(std::string_view source, int width, int height, const SDL_Surface& rgba) {
    if (folder.empty() || unwritable || rgba.format->format != SDL_PIXELFORMAT_RGBA32 || rgba.w <= 0 || rgba.h <= 0)
        return;
    Header header{};
    std::memcpy(header.magic, Magic, sizeof Magic);
    header.rasteriser = RasteriserVersion();
    header.askedWidth = static_cast<std::uint32_t>(width);
    header.askedHeight = static_cast<std::uint32_t>(height);
    header.width = static_cast<std::uint32_t>(rgba.w);
    header.height = static_cast<std::uint32_t>(rgba.h);
    header.sourceLength = source.size();
    header.sourceHash = Hash(source.data(), source.size(), header.rasteriser);
    header.sourceCheck = Hash(source.data(), source.size(), ~std::uint64_t{header.rasteriser});
    // One picture larger than the whole bound would only push out the rest.
    if (sizeof header + PixelBytes(header.width, header.height) > maxBytes) return;
    header.pixelSum = PixelSum(rgba);

    const std::string path = EntryPath(source, width, height);
    std::string temporary;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The process id and the counter keep names apart between processes and between this
        // cache's own stores, as in "/.NAME.px.tmp-412-3". The leading dot keeps Trim from
        // counting an unfinished file as an entry.
        temporary = folder + "/." + path.substr(folder.size() + 1) + TemporaryMark + std::to_string(::getpid()) + "-" +
                    std::to_string(++written);
    }
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The folder is made only when opening reports it missing, and the opening is then tried once
    // more.
    if (fd < 0 && errno == ENOENT && MakeFolders(folder))
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (!unwritable.exchange(true))
            Log::Warning("Pictures are not kept between runs: cannot write in '" + folder +
                         "': " + std::strerror(errno));
        return;
    }
    const std::size_t row = static_cast<std::size_t>(rgba.w) * 4;
    bool ok = WriteAll(fd, &header, sizeof header);
    if (static_cast<std::size_t>(rgba.pitch) == row) {
        ok = ok && WriteAll(fd, rgba.pixels, row * rgba.h);
    } else {
        for (int y = 0; ok && y < rgba.h; ++y)
            ok = WriteAll(fd, static_cast<const char*>(rgba.pixels) + static_cast<std::size_t>(y) * rgba.pitch, row);
    }
    // A write that fails half way, say on a full disk, drops this entry alone: `unwritable` is
    // untouched, so later pictures are still tried.
    if (!ok) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return;
    }
    {
        // From here the descriptor belongs to the thread, which closes it. Starting the thread
        // under the lock keeps two stores from both starting one.
        std::lock_guard<std::mutex> hold(lock);
        waiting.push_back({fd, std::move(temporary), path});
        if (!syncer.joinable()) syncer = std::thread([this] { Sync(); });
    }
    // Flush waits on the same variable, so waking just one waiter could wake the wrong one.
    changed.notify_all();
}

void PictureCache::Flush() {
    std::unique_lock<std::mutex> hold(lock);
    // An empty queue is not enough: the last entry may have been taken out and still be syncing.
    // `syncing` stays set until Trim is done.
    changed.wait(hold, [this] { return waiting.empty() && !syncing; });
}

void PictureCache::Sync() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        changed.wait(hold, [this] { return stopping || !waiting.empty(); });
        // When stopping with entries left, they are handled first; the thread ends only on an
        // empty queue.
        if (waiting.empty()) return;
        syncing = true;
        while (!waiting.empty()) {
            Written entry = std::move(waiting.front());
            waiting.pop_front();
            // The disk calls run unlocked so that Store can go on queueing; what it adds meanwhile
            // is taken by this same loop before the folder is trimmed.
            hold.unlock();
            // Whole on disk before it takes the entry's name.
            const bool synced = ::fsync(entry.fd) == 0;
            // Done whatever fsync gave, so the descriptor does not leak.
            const bool closed = ::close(entry.fd) == 0;
            if (!(synced && closed && ::rename(entry.temporary.c_str(), entry.path.c_str()) == 0))
                ::unlink(entry.temporary.c_str());
            hold.lock();
        }
        // Trim reads only `folder` and `maxBytes`, which do not change after construction, so it
        // needs no lock.
        hold.unlock();
        Trim();
        hold.lock();
        syncing = false;
        changed.notify_all();
    }
}

void PictureCache::Trim() {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    struct Entry {
        std::string path;
        struct timespec used;
        std::uint64_t bytes;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    const std::time_t now = std::time(nullptr);
    while (const dirent* found = ::readdir(dir)) {
        const std::string name = found->d_name;
        const bool entry = EndsWith(name, EntryEnd) && name.front() != '.';
        const bool temporary = name.front() == '.' && name.find(TemporaryMark) != std::string::npos;
        if (!entry && !temporary) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat looks at a link itself rather than its target, so links are left alone, as are
        // names that vanished since they were listed.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (temporary) {
            if (now - info.st_mtime > AbandonedSeconds) ::unlink(path.c_str());
            continue;
        }
        entries.push_back({path, info.st_mtim, static_cast<std::uint64_t>(info.st_size)});
        total += static_cast<std::uint64_t>(info.st_size);
    }
    ::closedir(dir);
    if (total <= maxBytes) return;
    // Oldest modification time first. Find renews that time on each hit, which makes this the
    // order of last use.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const Entry& e : entries) {
        if (total <= maxBytes) break;
        // An entry somebody else has already removed counts as gone; one that cannot be removed
        // keeps its bytes in the total, so the next goes too. With a bound of 100 and entries of
        // 40, 50 and 30, dropping the first leaves 80 and ends the loop.
        if (::unlink(e.path.c_str()) == 0 || errno == ENOENT) total -= e.bytes;
    }
}

PictureCacheScope::PictureCacheScope(const std::string& folder) {
    // Replacing a cache destroys the earlier one, which waits for its thread.
    current = folder.empty() ? nullptr : std::make_unique<PictureCache>(folder);
}

PictureCacheScope::~PictureCacheScope() { current.reset(); }

PictureCache* CurrentPictureCache() { return current.get(); }

} // namespace engine

#pragma once
#include <optional>
#include <string>

// Files in the game's folders, which hold the player's progress, settings and
// e-mail address: folders are made 0700 and files 0600, a file is replaced
// whole (temporary file, fsync, rename, folder fsync), and nothing is
// written through a symbolic link someone left at a name we create.
namespace PrivateFiles {

// A failed step, for a log line: "sync PlayerData.json.tmp: No space left on device".
struct StepError {
    std::string step;
    int error = 0;
    std::string Text() const;
};

enum class ReadStatus { Missing, Read, Failed };

struct FileText {
    ReadStatus status = ReadStatus::Missing;
    std::string text;
    std::string error;
};

// The whole file. With `followLinks` false a symbolic link at `path` is a
// failure, not the file it points to. Anything but a regular file (a FIFO,
// a device, a folder) fails at once, without blocking.
FileText Read(const std::string& path, bool followLinks = true);

// Makes `dir` and any missing parents (new ones 0700). A name that exists
// but is not a folder, or is a link, fails.
std::optional<StepError> MakeFolder(const std::string& dir);

// Writes `text` to `file`, new or truncated, 0600, and syncs it. A link at
// `file` is refused. A missing parent folder is made. On failure the file is
// removed.
std::optional<StepError> WriteSynced(const std::string& file, const std::string& text);

// The same for a temporary file of ours: anything at `file` is removed first
// and the file is created exclusively, so a symbolic or hard link planted
// there is never written through.
std::optional<StepError> WriteTemporary(const std::string& file, const std::string& text);

// Syncs the folder holding `file`, so a rename or removal in it lasts.
std::optional<StepError> SyncFolder(const std::string& file);

// Writes `text` to `file` through `file`.tmp and a rename: a crash leaves
// the old file or the new one, never a part; the temporary file is written
// as WriteTemporary writes it.
std::optional<StepError> Replace(const std::string& file, const std::string& text);

// Moves `from` to `to`, or to `to`-1, `to`-2, ... when that name is taken:
// an earlier file is never replaced. The name used, or nothing with `error`.
std::optional<std::string> MoveToFreeName(const std::string& from, const std::string& to, std::string& error);

// Moves the regular file `from` to `to`, which must not exist: a file
// there is never replaced (EEXIST). Across file systems the file is copied
// to a temporary name beside `to`, synced, linked into place and only then
// removed from `from`. On failure `from` is as it was.
std::optional<StepError> MoveNoReplace(const std::string& from, const std::string& to);

// Local time as 20240131-154502, for names of files kept aside.
std::string TimeStamp();

} // namespace PrivateFiles

#pragma once
#include <string>

namespace zavrel::plugin {

// The player's invite code: made once per data folder and kept in its own
// file there, so it stays the same across runs.
class InviteCodeStore {
public:
    static constexpr const char* FileName = "invite_code.txt";
    static constexpr int Length = 8;

    explicit InviteCodeStore(std::string folderPath) : folder(std::move(folderPath)) {}

    // The folder's code; a missing or damaged file gets a new one. With no
    // folder (or one that cannot be written) the code lives for this run only.
    std::string Get();

    // Capitals and digits without the look-alikes (0/O, 1/I).
    static std::string Generate();
    static bool IsValid(const std::string& code);

private:
    std::string folder;
    std::string cached;
};

} // namespace zavrel::plugin

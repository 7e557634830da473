/*
 * Provides one invite code per data folder and keeps it across runs. Get answers from memory once
 * it has a code; before that it takes the stored one if it passes IsValid, and otherwise makes a
 * new one and tries to store it. With no folder the code lasts as long as the object.
 */
#include "plugin/InviteCodeStore.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/Log.h"

namespace zavrel::plugin {
namespace {

// Serves both Generate and IsValid; dropping a character would make stored codes that contain it
// invalid, and they would be replaced.
constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string Trim(std::string text) {
    const char* blanks = " \t\r\n";
    text.erase(0, text.find_first_not_of(blanks));
    // For text of blanks only, the search gives npos, and adding 1 wraps to 0, so the result is
    // empty.
    text.erase(text.find_last_not_of(blanks) + 1);
    return text;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A reader never sees half a file: the text goes to a temporary file beside
// it, which then takes the real name in one step.
bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
    static std::atomic<int> counter{0};
    std::filesystem::path temp = path;
    // Process id and counter keep concurrent writers off each other's temporary file.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Brings buffered write errors to light before the check below.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

} // namespace

std::string InviteCodeStore::Get() {
    if (!cached.empty()) return cached;
    if (folder.empty()) {
        cached = Generate();
        return cached;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / FileName;
    std::string kept = Trim(ReadFile(path));
    if (IsValid(kept)) {
        cached = kept;
        return cached;
    }
    cached = Generate();
    if (!WriteWhole(path, cached + "\n"))
        engine::Log::Warning("Desktop ads: cannot keep the invite code in " + path.string() +
                             "; it holds for this run only");
    return cached;
}

std::string InviteCodeStore::Generate() {
    std::random_device device;
    // Both bounds are inclusive, hence the minus 1: 32 characters give indexes 0 to 31.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string code;
    for (int i = 0; i < Length; ++i) code += alphabet[pick(device)];
    return code;
}

bool InviteCodeStore::IsValid(const std::string& code) {
    if (code.size() != static_cast<std::size_t>(Length)) return false;
    return code.find_first_not_of(alphabet) == std::string::npos;
}

} // namespace zavrel::plugin

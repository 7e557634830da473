#pragma once
// Shell commands for the tests that check what the build installs and packs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Output (both streams) and exit code of a shell command.
inline int Shell(const std::string& command, std::string& output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    output.clear();
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A word for the shell; the paths the tests quote hold no quote.
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The non-empty lines of a command's output.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The files a Debian package puts down, as absolute paths (folders left out).
inline std::set<std::string> DebContents(const std::string& deb) {
    std::string listing;
    EXPECT_EQ(Shell("dpkg-deb --fsys-tarfile " + Quoted(deb) + " | tar -t", listing), 0) << listing;
    std::set<std::string> files;
    for (auto& line : Lines(listing))
        if (line.back() != '/') files.insert(line.substr(line.rfind("./", 0) == 0 ? 1 : 0));
    return files;
}

// A field of a Debian package's control file, with its line break.
inline std::string DebField(const std::string& deb, const std::string& name) {
    std::string value;
    EXPECT_EQ(Shell("dpkg-deb -f " + Quoted(deb) + " " + name, value), 0) << value;
    return value;
}

} // namespace testsupport

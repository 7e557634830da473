#pragma once
// A command line read by the C library's getopt_long from a program's own
// table of long options, with what getopt_long refuses told in words. The
// game and the service each have one; neither links the other, so this is
// headers only.
#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Spec {
    const char* name;
    int code;          // what getopt_long returns for it
    const char* needs; // what its value is; null for a flag
};

inline std::string Needs(const Spec& s) { return "--" + std::string(s.name) + " needs " + s.needs; }

struct Found {
    int code = 0;
    const Spec* spec = nullptr; // null when refused
    std::string value;          // empty for a flag
    std::string refused;        // why the element was refused; empty when it was taken
};

// One scan at a time: getopt_long keeps its place in globals.
class LongOptions {
public:
    // `shortOptions` as getopt takes them, led by ':' so that a missing value
    // is told from an unknown option; `specs` outlives the scan.
    LongOptions(std::string program, const std::vector<std::string>& args, std::span<const Spec> specs,
                const char* shortOptions)
        : specs_(specs),
          shortOptions_(shortOptions) {
        words_.push_back(std::move(program));
        words_.insert(words_.end(), args.begin(), args.end());
        for (std::string& w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        for (const Spec& s : specs_)
            longOptions_.push_back({s.name, s.needs ? required_argument : no_argument, nullptr, s.code});
        longOptions_.push_back({});
        // 0 starts a fresh scan, and getopt_long's own messages are off so
        // that ours say what is wrong.
        optind = 0;
        opterr = 0;
    }
    LongOptions(const LongOptions&) = delete;
    LongOptions& operator=(const LongOptions&) = delete;

    // The next option into `found`; false once the options are over.
    bool Next(Found& found) {
        found = {};
        found.code = getopt_long(Argc(), argv_.data(), shortOptions_, longOptions_.data(), nullptr);
        if (found.code == -1) return false;
        if (found.code == '?' || found.code == ':') {
            found.refused = Refused(found.code, Element());
            return true;
        }
        found.value = optarg ? optarg : "";
        found.spec = &SpecOf(found.code);
        if (found.spec->needs && found.value.empty()) found.refused = Needs(*found.spec);
        return true;
    }

    // The element the last option came from.
    std::string Element() const { return argv_[optind - 1]; }

    // getopt_long moves operands behind the options; `--` makes the rest operands.
    std::optional<std::string> FirstOperand() const {
        if (optind < Argc()) return std::string(argv_[optind]);
        return std::nullopt;
    }

private:
    int Argc() const { return static_cast<int>(words_.size()); }

    const Spec& SpecOf(int code) const {
        for (const Spec& s : specs_)
            if (s.code == code) return s;
        return specs_[0];
    }

    // What getopt_long refused (`found` is its '?' or ':'), in the program's words.
    std::string Refused(int found, std::string_view element) const {
        if (found == ':') return Needs(SpecOf(optopt));
        if (optopt != 0 && element.starts_with("--"))
            return "--" + std::string(SpecOf(optopt).name) + " takes no value";
        if (optopt != 0) return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
        std::string_view typed = element.substr(2, element.find('=') - 2);
        std::string matches;
        for (const Spec& s : specs_) {
            if (std::string_view(s.name).starts_with(typed))
                matches += (matches.empty() ? "--" : ", --") + std::string(s.name);
        }
        if (!typed.empty() && matches.find(',') != std::string::npos)
            return "option '--" + std::string(typed) + "' is ambiguous: " + matches;
        return "unknown option '" + std::string(element) + "'";
    }

    std::span<const Spec> specs_;
    const char* shortOptions_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
    std::vector<option> longOptions_;
};

} // namespace cli

// The game as Debian players get it: the zavrel package CPack makes of the
// game component, its debug symbols package, and the metadata software
// centres and manuals read (desktop entry, AppStream, manual page).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/Shell.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DebContents;
using testsupport::DebField;
using testsupport::Lines;
using testsupport::Quoted;
using testsupport::Shell;
using testsupport::TempDir;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Why the hardening checks skip in a sanitized build: it leaves Debian's
// flags off (fortify gets in the sanitizers' way), so they would fail there
// on what the plain build checks.
constexpr const char* sanitizedBuild = "built without Debian's hardening flags (a sanitized build)";

// The build id the linker gave an ELF file, in hex; empty when none.
std::string BuildId(const std::string& file) {
    std::string notes;
    Shell("readelf -n " + Quoted(file), notes);
    std::smatch m;
    return std::regex_search(notes, m, std::regex("Build ID: ([0-9a-f]+)")) ? m[1].str() : std::string();
}

// The game's package (only it: the service's is checked with the service),
// made once for the suite.
class GamePackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out = std::make_unique<TempDir>();
        const std::string cpack = (fs::path(ZAVREL_CMAKE).parent_path() / "cpack").string();
        packed = Shell(cpack + " --config " + ZAVREL_BUILD_DIR +
                           "/CPackConfig.cmake -G DEB -D CPACK_COMPONENTS_ALL=game" + " -B " + Quoted(out->path),
                       log) == 0;
        deb = out->File("zavrel_0.1.0_amd64.deb");
        ddeb = out->File("zavrel-dbgsym_0.1.0_amd64.ddeb");
        if (packed) {
            unpacked = std::make_unique<TempDir>();
            std::string extracted;
            Shell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(unpacked->path) + " && dpkg-deb -x " + Quoted(ddeb) +
                      " " + Quoted(unpacked->path),
                  extracted);
        }
    }
    static void TearDownTestSuite() {
        unpacked.reset();
        out.reset();
    }
    void SetUp() override { ASSERT_TRUE(packed && fs::is_regular_file(deb) && fs::is_regular_file(ddeb)) << log; }

    static fs::path Unpacked(const std::string& path) { return unpacked->path / path.substr(1); }

    static inline std::unique_ptr<TempDir> out, unpacked;
    static inline bool packed = false;
    static inline std::string log, deb, ddeb;
};

TEST_F(GamePackage, LaysTheGameOutAsDebianKeepsGames) {
    const std::set<std::string> files = DebContents(deb);
    for (const char* file :
         {"/usr/games/zavrel", "/usr/share/games/zavrel/Settings.json", "/usr/share/games/zavrel/GameConfig.json",
          "/usr/share/applications/zavrel.desktop", "/usr/share/metainfo/org.zavrel.Zavrel.metainfo.xml",
          "/usr/share/icons/hicolor/scalable/apps/zavrel.svg", "/usr/share/man/man6/zavrel.6.gz",
          "/usr/share/doc/zavrel/copyright", "/usr/share/doc/zavrel/changelog.gz"})
        EXPECT_TRUE(files.count(file)) << file;
    for (const auto& file : files) {
        EXPECT_NE(file.rfind("/usr/bin/", 0), 0u) << file;
        EXPECT_NE(file.rfind("/usr/lib/debug/", 0), 0u) << "the symbols belong in the dbgsym package: " << file;
        EXPECT_FALSE(file.find("feedback") != std::string::npos && file.rfind("/usr/share/games/zavrel/", 0) != 0)
            << "the service is a package of its own: " << file;
    }

    EXPECT_EQ(DebField(deb, "Section"), "games\n");
    EXPECT_EQ(DebField(deb, "Maintainer"), "Zavrel developers <zavrel@example.org>\n");
    EXPECT_EQ(DebField(deb, "Homepage"), "https://zavrel.example.org/\n");
    // A summary and an extended description under it.
    EXPECT_GE(Lines(DebField(deb, "Description")).size(), 3u);
    const std::string depends = DebField(deb, "Depends");
    for (const char* package : {"libsdl2-2.0-0", "libc6", "libcurl4", "fonts-dejavu-core"})
        EXPECT_TRUE(Has(depends, package)) << depends;
}

// Debian's checks, on the package and its symbols: no error and no warning,
// and none of the notes a package of ours once had (hardening, unneeded
// sections, no manual page).
TEST_F(GamePackage, PassesLintian) {
    if (!ZAVREL_HARDENED) GTEST_SKIP() << sanitizedBuild;
    std::string report;
    ASSERT_EQ(Shell("lintian --display-info --tag-display-limit 0 " + Quoted(deb) + " " + Quoted(ddeb), report), 0)
        << report;
    for (const auto& line : Lines(report)) {
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
        for (const char* tag : {"hardening-", "binary-has-unneeded-section", "no-manual-page", "unstripped-binary",
                                "copyright", "changelog", "description"})
            EXPECT_FALSE(Has(line, tag)) << line;
    }
}

// The binary is stripped, its symbols are kept in zavrel-dbgsym under its
// build id, and it is hardened as Debian builds its packages.
TEST_F(GamePackage, TheBinaryIsHardenedAndItsSymbolsAreKeptApart) {
    const std::string binary = Unpacked("/usr/games/zavrel").string();
    std::string sections, dynamic, symbols, headers;
    ASSERT_EQ(Shell("readelf -S -W " + Quoted(binary), sections), 0) << sections;
    for (const char* section : {".debug_info", ".symtab", ".comment"})
        EXPECT_FALSE(Has(sections, std::string(" ") + section + " ")) << section << " is still in the binary";
    EXPECT_TRUE(Has(sections, ".gnu_debuglink"));

    const std::string id = BuildId(binary);
    ASSERT_GT(id.size(), 2u);
    const fs::path debug = Unpacked("/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug");
    ASSERT_TRUE(fs::is_regular_file(debug)) << DebContents(ddeb).size() << " files in the dbgsym package";
    EXPECT_EQ(BuildId(debug.string()), id);
    ASSERT_EQ(Shell("readelf -S -W " + Quoted(debug.string()), sections), 0) << sections;
    EXPECT_TRUE(Has(sections, " .debug_info ")) << "the debug file has no debugging information";
    EXPECT_EQ(DebField(ddeb, "Package"), "zavrel-dbgsym\n");
    EXPECT_TRUE(Has(DebField(ddeb, "Depends"), "zavrel (= 0.1.0)"));

    if (!ZAVREL_HARDENED) GTEST_SKIP() << sanitizedBuild;
    ASSERT_EQ(Shell("readelf -d -W " + Quoted(binary), dynamic), 0) << dynamic;
    EXPECT_TRUE(Has(dynamic, "BIND_NOW") || Has(dynamic, "Flags: NOW")) << dynamic;
    ASSERT_EQ(Shell("readelf -l -W " + Quoted(binary), headers), 0) << headers;
    EXPECT_TRUE(Has(headers, "GNU_RELRO"));
    ASSERT_EQ(Shell("readelf --dyn-syms -W " + Quoted(binary), symbols), 0) << symbols;
    EXPECT_TRUE(Has(symbols, "__stack_chk_fail")) << "no stack protector";
    EXPECT_TRUE(std::regex_search(symbols, std::regex("__[a-z]+_chk@"))) << "no fortified libc call";
}

// What the game component installs, for the metadata checks.
class GameMetadata : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out;
        ASSERT_EQ(Shell(std::string(ZAVREL_CMAKE) + " --install " + ZAVREL_BUILD_DIR + " --component game --prefix " +
                            Quoted(prefix.path.string()),
                        out),
                  0)
            << out;
    }
    std::string Installed(const std::string& path) const { return (prefix.path / path).string(); }
    TempDir prefix;
};

TEST_F(GameMetadata, TheDesktopEntryAndTheAppStreamMetadataValidate) {
    std::string out;
    const std::string desktop = Installed("share/applications/zavrel.desktop");
    // It prints hints (and nothing else) for an entry it accepts.
    EXPECT_EQ(Shell("desktop-file-validate " + Quoted(desktop), out), 0) << out;
    EXPECT_EQ(out, "");
    const std::string metainfo = Installed("share/metainfo/org.zavrel.Zavrel.metainfo.xml");
    EXPECT_EQ(Shell("appstreamcli validate --no-net " + Quoted(metainfo), out), 0) << out;

    // Software centres join the two by the entry's name and show the
    // release and licences the metadata names.
    const std::string xml = prefix.Read("share/metainfo/org.zavrel.Zavrel.metainfo.xml");
    EXPECT_TRUE(Has(xml, "<launchable type=\"desktop-id\">zavrel.desktop</launchable>"));
    EXPECT_TRUE(Has(xml, "<release version=\"0.1.0\""));
    EXPECT_TRUE(Has(xml, "<project_license>MIT</project_license>"));
    EXPECT_TRUE(Has(prefix.Read("share/applications/zavrel.desktop"), "Categories=Game;ArcadeGame;\n"));
}

// The manual page keeps up with the command line: every option --help
// shows is described, and its header names the version --version shows.
TEST_F(GameMetadata, TheManualPageNamesEveryOption) {
    std::string page, usage, version;
    ASSERT_EQ(Shell("gzip -dc " + Quoted(Installed("share/man/man6/zavrel.6.gz")), page), 0) << page;
    ASSERT_EQ(Shell(Quoted(ZAVREL_BINARY) + " --help", usage), 0) << usage;
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) options.insert(it->str());
    ASSERT_GE(options.size(), 8u) << usage;
    for (const auto& name : options) {
        // roff writes each hyphen of an option as \-.
        const std::string roff = std::regex_replace(name, std::regex("-"), "\\-");
        EXPECT_TRUE(Has(page, ".B " + roff) || Has(page, ".BI " + roff)) << name << " is not in the manual page";
    }
    ASSERT_EQ(Shell(Quoted(ZAVREL_BINARY) + " --version", version), 0) << version;
    EXPECT_TRUE(Has(page, "\"" + version.substr(0, version.find('\n')) + "\"")) << version;
    // man's own check of the page: no roff warning.
    EXPECT_EQ(Shell("{ LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " +
                        Quoted(Installed("share/man/man6/zavrel.6.gz")) + " >/dev/null; }",
                    page),
              0)
        << page;
    EXPECT_EQ(page, "");
}

} // namespace

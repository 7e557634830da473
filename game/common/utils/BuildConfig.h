#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KestinCommon {

// The settings a build was made with, written by the build tooling as the
// optional packaged asset "BuildConfig" (assets/BuildConfig.json). The
// game itself never reads it.
class BuildConfig {
public:
    static constexpr std::string_view CurConfigResPath = "BuildConfig";
    static constexpr std::string_view DefaultPackageNameFormat =
        "{ProductName}_{DefaultNowDateTimeStr}_{configName}_v{BundleVersion}b{BuildNumber}";
    static constexpr std::string_view AndroidKeystoreFolder = "AndroidKeystore";
    static constexpr std::string_view DefaultAndroidKeystore = "user.keystore";

    // A compile condition symbol as the tooling lists it.
    struct DefineSymbol {
        std::string Name;
        std::string Desc;
        std::string Group;

        // Name and Desc; the group is left empty.
        DefineSymbol CloneNewSymbol() const { return DefineSymbol{Name, Desc, {}}; }

        template <class V>
        void Fields(V& v) {
            v("Name", Name);
            v("Desc", Desc);
            v("Group", Group);
        }
    };

    std::vector<std::string> DefineList;
    std::string BundleIdentifier;
    std::string ProductName;
    std::int32_t BuildNumber = 0;
    std::string BundleVersion;
    std::int32_t BuildOptionInt = 0;
    bool IsLock = false;
    std::string PackageName;
    std::string AttachmentFolderName1;
    std::string OriginFileName;
    std::string VersionFlowConfig;
    bool IsNativeBuild = false;
    bool AndroidSplitObb = false;
    std::int32_t AndroidTargetAPILevel = 0;
    std::int32_t PlatformSource = 0;
    std::int32_t LanguageType = 0;
    // The tooling fills the names in braces.
    std::string PackageNameFormat{DefaultPackageNameFormat};
    // A file in the folder AndroidKeystoreFolder.
    std::string AndroidKeystore{DefaultAndroidKeystore};

    // Where the asset sits in the project: "assets/BuildConfig.json".
    static std::string CurConfigAssetPath();
    // The packaged asset at CurConfigResPath; null when there is none, when
    // it is not a BuildConfig (logged), or when no engine runs. The same
    // record is handed out until the asset store lets it go.
    static std::shared_ptr<const BuildConfig> LoadCurrentBuildConfig();

    // The defines joined with ';'.
    std::string DefineStr() const;
    // "<PackageName> <VersionFlowConfig> (<DefineStr>) native:<True|False> lan:<LanguageType>".
    std::string ToString() const;

    template <class V>
    void Fields(V& v) {
        v("DefineList", DefineList);
        v("BundleIdentifier", BundleIdentifier);
        v("ProductName", ProductName);
        v("BuildNumber", BuildNumber);
        v("BundleVersion", BundleVersion);
        v("BuildOptionInt", BuildOptionInt);
        v("IsLock", IsLock);
        v("PackageName", PackageName);
        v("AttachmentFolderName1", AttachmentFolderName1);
        v("OriginFileName", OriginFileName);
        v("VersionFlowConfig", VersionFlowConfig);
        v("IsNativeBuild", IsNativeBuild);
        v("AndroidSplitObb", AndroidSplitObb);
        v("AndroidTargetAPILevel", AndroidTargetAPILevel);
        v("PlatformSource", PlatformSource);
        v("LanguageType", LanguageType);
        v("PackageNameFormat", PackageNameFormat);
        v("AndroidKeystore", AndroidKeystore);
    }
};

} // namespace KestinCommon

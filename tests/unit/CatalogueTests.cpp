#include "InstallerCatalogue.h"
#include "VeltraneSettings.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using veltrane::InstallerCatalogue;
using veltrane::Platform;

namespace
{
struct Expected
{
    Platform platform;
    const char* label;
    const char* path;
};

// Written out independently of the program's table, from the vendor's list.
const Expected expectedEntries[] = {
    {Platform::Windows, "2021.2", "/akdlm/irc_nas/tec/17739/w_ipp_oneapi_p_2021.2.0.210_offline.exe"},
    {Platform::Windows, "2021.1", "/akdlm/irc_nas/tec/17432/w_ipp_oneapi_p_2021.1.1.47_offline.exe"},
    {Platform::Windows, "2020.3", "/akdlm/irc_nas/tec/17166/w_ipp_2020.3.311.exe"},
    {Platform::Windows, "2020.2", "/akdlm/irc_nas/tec/16847/w_ipp_2020.2.254.exe"},
    {Platform::Windows, "2020.1", "/akdlm/irc_nas/tec/16544/w_ipp_2020.1.216.exe"},
    {Platform::Windows, "2020", "/akdlm/irc_nas/tec/16223/w_ipp_2020.0.166.exe"},
    {Platform::Windows, "2019.5", "/akdlm/irc_nas/tec/15807/w_ipp_2019.5.281.exe"},
    {Platform::Windows, "2019.4", "/akdlm/irc_nas/tec/15550/w_ipp_2019.4.245.exe"},
    {Platform::Windows, "2019.3", "/akdlm/irc_nas/tec/15248/w_ipp_2019.3.203.exe"},
    {Platform::Windows, "2019.2", "/akdlm/irc_nas/tec/15099/w_ipp_2019.2.190.exe"},
    {Platform::Macintosh, "2021.2", "/akdlm/irc_nas/tec/17606/m_ipp_oneapi_p_2021.2.0.192_offline.dmg"},
    {Platform::Macintosh, "2021.1", "/akdlm/irc_nas/tec/17419/m_ipp_oneapi_p_2021.1.1.45_offline.dmg"},
    {Platform::Macintosh, "2020.3", "/akdlm/irc_nas/tec/17165/m_ipp_2020.3.301.dmg"},
    {Platform::Macintosh, "2020.2", "/akdlm/irc_nas/tec/16848/m_ipp_2020.2.258.dmg"},
    {Platform::Macintosh, "2020.1", "/akdlm/irc_nas/tec/16524/m_ipp_2020.1.216.dmg"},
    {Platform::Macintosh, "2020", "/akdlm/irc_nas/tec/16239/m_ipp_2020.0.166.dmg"},
    {Platform::Macintosh, "2019.5", "/akdlm/irc_nas/tec/15821/m_ipp_2019.5.281.dmg"},
    {Platform::Macintosh, "2019.4", "/akdlm/irc_nas/tec/15480/m_ipp_2019.4.233.dmg"},
    {Platform::Macintosh, "2019.3", "/akdlm/irc_nas/tec/15234/m_ipp_2019.3.199.dmg"},
    {Platform::Macintosh, "2019.2", "/akdlm/irc_nas/tec/15082/m_ipp_2019.2.184.dmg"},
    {Platform::Linux, "2021.2", "/akdlm/irc_nas/tec/17758/l_ipp_oneapi_p_2021.2.0.233_offline.sh"},
    {Platform::Linux, "2021.1", "/akdlm/irc_nas/tec/17436/l_ipp_oneapi_p_2021.1.1.47_offline.sh"},
    {Platform::Linux, "2020.3", "/akdlm/irc_nas/tec/17154/l_ipp_2020.3.304.tgz"},
    {Platform::Linux, "2020.2", "/akdlm/irc_nas/tec/16846/l_ipp_2020.2.254.tgz"},
    {Platform::Linux, "2020.1", "/akdlm/irc_nas/tec/16534/l_ipp_2020.1.217.tgz"},
    {Platform::Linux, "2020", "/akdlm/irc_nas/tec/16233/l_ipp_2020.0.166.tgz"},
    {Platform::Linux, "2019.5", "/akdlm/irc_nas/tec/15817/l_ipp_2019.5.281.tgz"},
    {Platform::Linux, "2019.4", "/akdlm/irc_nas/tec/15541/l_ipp_2019.4.243.tgz"},
    {Platform::Linux, "2019.3", "/akdlm/irc_nas/tec/15276/l_ipp_2019.3.199.tgz"},
    {Platform::Linux, "2019.2", "/akdlm/irc_nas/tec/15096/l_ipp_2019.2.187.tgz"},
};

const char* const labelsInRowOrder[] = {"2021.2", "2021.1", "2020.3", "2020.2", "2020.1",
                                        "2020",   "2019.5", "2019.4", "2019.3", "2019.2"};
} // namespace

TEST (Catalogue, HoldsExactlyTheThirtyInstallersInOrder)
{
    const auto& entries = InstallerCatalogue::entries();
    ASSERT_EQ (entries.size(), std::size (expectedEntries));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE ("entry " + std::to_string (i + 1));
        EXPECT_EQ (entries[i].platform, expectedEntries[i].platform);
        EXPECT_STREQ (entries[i].releaseLabel, expectedEntries[i].label);
        EXPECT_STREQ (entries[i].installerPath, expectedEntries[i].path);
        EXPECT_EQ (&InstallerCatalogue::entry ((int) i + 1), &entries[i]);
    }
}

TEST (Catalogue, IsColumnMajorWithTheSameLabelsInEveryColumn)
{
    const auto& entries = InstallerCatalogue::entries();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE ("entry " + std::to_string (i + 1));
        EXPECT_EQ ((int) entries[i].platform, (int) i / 10);
        EXPECT_STREQ (entries[i].releaseLabel, labelsInRowOrder[i % 10]);
    }
}

TEST (Catalogue, PathsFolderIdsAndFileNamesAgree)
{
    const char* const prefixes[] = {"w_ipp_", "m_ipp_", "l_ipp_"};

    for (const auto& e : InstallerCatalogue::entries())
    {
        SCOPED_TRACE (e.installerPath);
        const juce::String path (e.installerPath);

        EXPECT_EQ (path, "/akdlm/irc_nas/tec/" + e.folderId() + "/" + e.fileName());
        EXPECT_EQ (e.folderId().length(), 5);
        EXPECT_TRUE (e.folderId().containsOnly ("0123456789"));
        EXPECT_TRUE (e.fileName().startsWith (prefixes[(int) e.platform]));
        EXPECT_TRUE (path.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789/_."));

        const bool oneApi = juce::String (e.releaseLabel).startsWith ("2021");
        EXPECT_EQ (e.fileName().contains ("_oneapi_p_"), oneApi);
        EXPECT_EQ (e.fileName().contains ("_offline."), oneApi);
        EXPECT_EQ (path.length() == 45, !oneApi);
    }
}

TEST (Catalogue, PathsFolderIdsAndPlatformReleasePairsAreDistinct)
{
    std::set<juce::String> paths, folders;
    std::set<std::pair<int, juce::String>> pairs;

    for (const auto& e : InstallerCatalogue::entries())
    {
        paths.insert (e.installerPath);
        folders.insert (e.folderId());
        pairs.insert ({(int) e.platform, e.releaseLabel});
    }

    EXPECT_EQ (paths.size(), 30u);
    EXPECT_EQ (folders.size(), 30u);
    EXPECT_EQ (pairs.size(), 30u);
}

TEST (Catalogue, InstallerAddressIsTheHostFollowedByThePath)
{
    const juce::String host (veltrane::settings::downloadHost);
    EXPECT_EQ (veltrane::downloadHost, host);
    EXPECT_FALSE (host.endsWithChar ('/'));

    for (int n = 1; n <= 30; ++n)
    {
        const auto address = InstallerCatalogue::installerAddress (n);
        EXPECT_EQ (address, host + expectedEntries[n - 1].path);
        EXPECT_FALSE (address.containsAnyOf ("?# "));
    }
}

TEST (Catalogue, FixedLinkTargetsUseTheirHostsAndPaths)
{
    using namespace veltrane;
    const juce::String product (settings::productSiteHost);

    EXPECT_EQ (productSiteHost, product);
    EXPECT_EQ (productPageAddress,
               product + "/content/www/us/en/develop/tools/oneapi/components/ipp.html#gs.ynss4y");
    EXPECT_EQ (legalPageAddress, product + "/content/www/us/en/legal/trademarks.html");
    EXPECT_EQ (windowsPageAddress, juce::String (settings::windowsSiteHost) + "/en-in/windows");
    EXPECT_EQ (macintoshPageAddress, juce::String (settings::macintoshSiteHost) + "/");
    EXPECT_EQ (linuxPageAddress, juce::String (settings::linuxSiteHost) + "/");
    EXPECT_EQ (authorPageAddress, juce::String (settings::authorPageAddress));
    EXPECT_NE (juce::String (settings::downloadHost), product);

    for (const auto* address : {&productPageAddress, &windowsPageAddress, &macintoshPageAddress,
                                &linuxPageAddress, &legalPageAddress, &authorPageAddress})
        EXPECT_TRUE (address->startsWith ("https://")) << *address;
}

/*
 * Checks the installer catalogue and the fixed page addresses against separately kept expected
 * tables. The first two tests pin the order of the entries, which the rest of the catalogue is
 * addressed by: a position gives both platform and release, and a number from 1 to 30 selects an
 * entry. Later tests check that the parts of each path agree with one another, that nothing is
 * repeated, and that full addresses are a host joined directly to a path.
 */
#include "Golden.h"
#include "InstallerCatalogue.h"
#include "VeltraneSettings.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using veltrane::InstallerCatalogue;
using veltrane::Platform;

namespace
{
using veltrane::golden::installers;
using veltrane::golden::releaseLabels;

// Any name other than the first two becomes Linux, so a misspelt name in the expected table is not
// reported here.
Platform platformNamed (const juce::String& name)
{
    return name == "Windows"     ? Platform::Windows
           : name == "Macintosh" ? Platform::Macintosh
                                 : Platform::Linux;
}
} // namespace

TEST (Catalogue, HoldsExactlyTheThirtyInstallersInOrder)
{
    const auto& entries = InstallerCatalogue::entries();
    // Stops the test on a mismatch, because the loop indexes both tables with the same i.
    ASSERT_EQ (entries.size(), std::size (installers));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE ("entry " + std::to_string (i + 1));
        EXPECT_EQ (entries[i].platform, platformNamed (installers[i].platform));
        EXPECT_STREQ (entries[i].releaseLabel, installers[i].label);
        EXPECT_STREQ (entries[i].installerPath, installers[i].path);
        // Entry numbers start at 1, vector indexes at 0. Comparing addresses shows that the lookup
        // returns the stored element itself, not an equal copy.
        EXPECT_EQ (&InstallerCatalogue::entry ((int) i + 1), &entries[i]);
    }
}

TEST (Catalogue, IsColumnMajorWithTheSameLabelsInEveryColumn)
{
    const auto& entries = InstallerCatalogue::entries();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE ("entry " + std::to_string (i + 1));
        // Ten releases per platform: index 23 must have platform value 2 and release label 3. This
        // relies on the numeric values of the enumerators.
        EXPECT_EQ ((int) entries[i].platform, (int) i / 10);
        EXPECT_STREQ (entries[i].releaseLabel, releaseLabels[i % 10]);
    }
}

TEST (Catalogue, PathsFolderIdsAndFileNamesAgree)
{
    // Indexed by the platform's numeric value, so the order must follow the enumerators.
    const char* const prefixes[] = {"w_ipp_", "m_ipp_", "l_ipp_"};

    for (const auto& e : InstallerCatalogue::entries())
    {
        SCOPED_TRACE (e.installerPath);
        const juce::String path (e.installerPath);

        // Rebuilding the path from its two derived parts shows that they split it without losing
        // or adding a character.
        EXPECT_EQ (path, "/akdlm/irc_nas/tec/" + e.folderId() + "/" + e.fileName());
        EXPECT_EQ (e.folderId().length(), 5);
        EXPECT_TRUE (e.folderId().containsOnly ("0123456789"));
        EXPECT_TRUE (e.fileName().startsWith (prefixes[(int) e.platform]));
        EXPECT_TRUE (path.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789/_."));

        const bool oneApi = juce::String (e.releaseLabel).startsWith ("2021");
        EXPECT_EQ (e.fileName().contains ("_oneapi_p_"), oneApi);
        EXPECT_EQ (e.fileName().contains ("_offline."), oneApi);
        // The fixed directory takes 19 characters, the folder id 5 and the slash 1, so a length of
        // 45 means a 20-character file name. Entries labelled 2021 must have some other length.
        EXPECT_EQ (path.length() == 45, !oneApi);
    }
}

TEST (Catalogue, PathsFolderIdsAndPlatformReleasePairsAreDistinct)
{
    // Sets drop duplicates, so a repeated value shows up as a size below 30.
    std::set<juce::String> paths, folders;
    std::set<std::pair<int, juce::String>> pairs;

    for (const auto& e : InstallerCatalogue::entries())
    {
        paths.insert (e.installerPath);
        folders.insert (e.folderId());
        // Labels recur in each platform's column, so only the pair can be unique.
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
    // The paths begin with a slash, so one at the end of the host would be doubled when they are
    // joined.
    EXPECT_FALSE (host.endsWithChar ('/'));

    for (int n = 1; n <= 30; ++n)
    {
        const auto address = InstallerCatalogue::installerAddress (n);
        EXPECT_EQ (address, host + installers[n - 1].path);
        // Rules out a query, a fragment and an unescaped space in the address.
        EXPECT_FALSE (address.containsAnyOf ("?# "));
    }
}

TEST (Catalogue, FixedLinkTargetsUseTheirHostsAndPaths)
{
    using namespace veltrane;
    // Held as a juce::String so that the additions below join text.
    const juce::String product (settings::productSiteHost);

    EXPECT_EQ (productSiteHost, product);
    using test::pagePath;
    EXPECT_EQ (productPageAddress, product + pagePath ("product"));
    EXPECT_EQ (legalPageAddress, product + pagePath ("legal"));
    EXPECT_EQ (windowsPageAddress, juce::String (settings::windowsSiteHost) + pagePath ("windows"));
    EXPECT_EQ (macintoshPageAddress, juce::String (settings::macintoshSiteHost) + pagePath ("macintosh"));
    EXPECT_EQ (linuxPageAddress, juce::String (settings::linuxSiteHost) + pagePath ("linux"));
    EXPECT_EQ (authorPageAddress, juce::String (settings::authorPageAddress) + pagePath ("author"));
    // Installers and product pages must come from different hosts, so swapping the two settings
    // cannot go unnoticed.
    EXPECT_NE (juce::String (settings::downloadHost), product);

    // Pointers avoid copying the strings, and the streamed address names the one that fails.
    for (const auto* address : {&productPageAddress, &windowsPageAddress, &macintoshPageAddress,
                                &linuxPageAddress, &legalPageAddress, &authorPageAddress})
        EXPECT_TRUE (address->startsWith ("https://")) << *address;
}

/*
 * Holds the fixed installer table and the web addresses built from the hosts in the settings. The
 * table is a compile-time constant that stores paths only; installerAddress looks an entry up by
 * number and puts the download host in front of its path. The page addresses are strings built
 * once at start-up, so code that runs before then can read the table but not the addresses.
 */
#include "InstallerCatalogue.h"

#include "VeltraneSettings.h"

namespace veltrane
{

namespace
{
// Order is meaning here: an entry's number is its column times ten plus its place in the column.
// Linux 2020.3 is third in the third column, so 2 * 10 + 3 = 23. Too many rows fail to compile,
// but a missing row would leave a last entry with null texts.
constexpr InstallerCatalogue::Entries catalogue{{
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
}};
} // namespace

juce::String InstallerEntry::folderId() const
{
    // For entry 1 the first cut leaves "17739/w_ipp_oneapi_p_2021.2.0.210_offline.exe" and the
    // second "17739". A path without the prefix gives an empty string.
    return juce::String (installerPath)
        .fromFirstOccurrenceOf (InstallerCatalogue::installerPathPrefix, false, false)
        .upToFirstOccurrenceOf ("/", false, false);
}

juce::String InstallerEntry::fileName() const
{
    // Entry 3 gives "w_ipp_2020.3.311.exe"; a path without a slash would come back whole.
    return juce::String (installerPath).fromLastOccurrenceOf ("/", false, false);
}

const InstallerCatalogue::Entries& InstallerCatalogue::entries() noexcept
{
    return catalogue;
}

const InstallerEntry& InstallerCatalogue::entry (int n) noexcept
{
    // Checked in debug builds only, so callers must keep n in range themselves.
    jassert (n >= 1 && n <= numEntries);
    return catalogue[(size_t) (n - 1)];
}

juce::String InstallerCatalogue::installerAddress (int n)
{
    // Each path starts with a slash, so none is added between host and path.
    return downloadHost + entry (n).installerPath;
}

// Strings in this file are built from top to bottom, so productSiteHost must stay above the page
// addresses that read it. The order between files is not fixed: static objects elsewhere must not
// use these strings, or call installerAddress, while they are being constructed.
const juce::String downloadHost{settings::downloadHost};
const juce::String productSiteHost{settings::productSiteHost};

const juce::String productPageAddress =
    productSiteHost + "/content/www/us/en/develop/tools/oneapi/components/ipp.html#gs.ynss4y";
// Converted to juce::String first so that + joins text.
const juce::String windowsPageAddress = juce::String (settings::windowsSiteHost) + "/en-in/windows";
const juce::String macintoshPageAddress = juce::String (settings::macintoshSiteHost) + "/";
const juce::String linuxPageAddress = juce::String (settings::linuxSiteHost) + "/";
const juce::String legalPageAddress = productSiteHost + "/content/www/us/en/legal/trademarks.html";
const juce::String authorPageAddress{settings::authorPageAddress};

} // namespace veltrane

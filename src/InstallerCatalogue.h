#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace veltrane
{

/** The three installer columns, left to right. The names Platform,
    InstallerEntry and InstallerCatalogue are fixed on purpose: they are the
    names the program was specified with. */
enum class Platform
{
    Windows,
    Macintosh,
    Linux
};

/** One offline installer of the library. The path is the value that leaves the
    catalogue; the folder id and the file name are read off it. */
struct InstallerEntry
{
    Platform platform;
    const char* releaseLabel;
    const char* installerPath;

    /** The five-digit folder segment after "/akdlm/irc_nas/tec/". */
    juce::String folderId() const;

    /** The last path segment. */
    juce::String fileName() const;
};

/** The fixed table of 30 installers: ten releases per platform, column-major,
    newest release first. Entry numbers run from 1 to 30. */
class InstallerCatalogue final
{
public:
    static constexpr int numEntries = 30;
    static constexpr int releasesPerPlatform = 10;
    static constexpr const char* installerPathPrefix = "/akdlm/irc_nas/tec/";

    using Entries = std::array<InstallerEntry, numEntries>;

    /** All entries in catalogue order. */
    static const Entries& entries() noexcept;

    /** Entry n, for n from 1 to 30. */
    static const InstallerEntry& entry (int n) noexcept;

    /** The download server's host followed by entry n's path, used verbatim. */
    static juce::String installerAddress (int n);

    InstallerCatalogue() = delete;
};

/** Scheme and host of the download server and of the vendor's product site. */
extern const juce::String downloadHost;
extern const juce::String productSiteHost;

/** The fixed targets of the panel's informational links. */
extern const juce::String productPageAddress;
extern const juce::String windowsPageAddress;
extern const juce::String macintoshPageAddress;
extern const juce::String linuxPageAddress;
extern const juce::String legalPageAddress;
extern const juce::String authorPageAddress;

} // namespace veltrane

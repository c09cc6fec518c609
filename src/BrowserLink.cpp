#include "BrowserLink.h"

namespace veltrane
{

namespace
{
// Only touched on the message thread.
bool newestFailed = false;
} // namespace

bool BrowserLink::newestLaunchFailed() noexcept
{
    return newestFailed;
}

void BrowserLink::clicked()
{
    // As HyperlinkButton::clicked, keeping the answer.
    const auto address = getURL();
    launchFailed = address.isWellFormed() && !address.launchInDefaultBrowser();
    newestFailed = launchFailed;
}

} // namespace veltrane

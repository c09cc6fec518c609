#include "LinkAddress.h"
#include "PanelFixture.h"

using veltrane::LinkAddress;

TEST (LinkAddress, IsExactlyWhatTheBrowserWouldBeGiven)
{
    struct Case
    {
        const char* name;
        juce::URL url;
        juce::String address;
    };
    // The framework hands over the address with its query re-encoded, and a bare
    // mail address as a mailto: one; a copy must match it.
    const juce::URL withQuery ("https://example.org/get?file=a b&v=1");
    const Case cases[] = {
        {"plain page", juce::URL ("https://example.org/page"), "https://example.org/page"},
        {"query re-encoded", withQuery, withQuery.toString (true)},
        {"bare mail address", juce::URL ("someone@example.org"), "mailto:someone@example.org"},
        {"mail address with a scheme", juce::URL ("mailto:someone@example.org"),
         "mailto:someone@example.org"},
        {"no address", juce::URL(), {}},
    };
    ASSERT_NE (withQuery.toString (false), withQuery.toString (true));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::HyperlinkButton link ("link", c.url);
        EXPECT_EQ (LinkAddress::launchAddressOf (link), c.address);
    }
}

namespace
{
class LinkAddressPanelTest : public veltrane::test::PanelTest
{
};
} // namespace

TEST_F (LinkAddressPanelTest, FindsEveryLinkOfThePanelAndNothingElse)
{
    const auto found = LinkAddress::linksOf (*panel);

    // The 30 release links and the seven fixed ones.
    EXPECT_EQ (found.size(), 37u);
    EXPECT_NE (std::find (found.begin(), found.end(), &link (1)), found.end());
    EXPECT_NE (std::find (found.begin(), found.end(), &link (30)), found.end());
    EXPECT_NE (std::find (found.begin(), found.end(), creditLink), found.end());

    juce::Component empty;
    EXPECT_TRUE (LinkAddress::linksOf (empty).empty());
}

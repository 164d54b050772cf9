// The network provider: its reply read from fixtures (the service has no host browsing), its
// login on a channel of its own against a whole node, and FBBrowser's rules around it.
#include <gtest/gtest.h>

#include <string>

#include "console/dialogs/file_browser/lv_network_provider.h"
#include "console/dialogs/image_browser/tests/browser_node.h"
#include "control_client/command_builder.h"

namespace {

// Reduces the nodes to pairs of kind and name, so one comparison covers number, order, kind and
// name, and a failure prints readable values.
std::vector<std::pair<int, std::string>> Nodes(const IFBDataProvider::Nodes& nodes) {
  std::vector<std::pair<int, std::string>> seen;
  for (const auto& node : nodes) seen.emplace_back(node->GetKind(), node->GetName());
  return seen;
}

// The first case puts "dirs" ahead of "hosts", yet the folder comes last, as the reading order is
// fixed. The second drops a host with an empty name and one with no name child. The third has two
// "hosts" lists and only the first is read. The last two, text that is not XML and a root other
// than "response", give no nodes.
TEST(ImageBrowserProviderReply, ListsHostsSharesAndFolders) {
  struct Case {
    const char* body;
    std::vector<std::pair<int, std::string>> nodes;
  } cases[] = {
      {"<response><dirs><dir><name>logs</name></dir></dirs><hosts><host><name>a</name></host>"
       "<host><name>b</name></host></hosts><shares><share><name>pool</name></share></shares></response>",
       {{1000, "a"}, {1000, "b"}, {5000, "pool"}, {2000, "logs"}}},
      {"<response><hosts><host><name></name></host><host/><host><name>c</name></host></hosts></response>",
       {{1000, "c"}}},
      {"<response><hosts><host><name>x</name></host></hosts><hosts><host><name>y</name></host></hosts></response>",
       {{1000, "x"}}},
      {"not xml", {}},
      {"<other><hosts><host><name>x</name></host></hosts></other>", {}},
  };
  for (const Case& c : cases) {
    IFBDataProvider::Nodes nodes;
    // A leftover node goes in first, so the cases expecting nothing also prove that ParseReply
    // empties the list before it looks at the body.
    nodes.push_back(SharedPtr<IFBFileSystem>(new FBFolder));
    LVNetworkProvider::ParseReply(c.body, nodes);
    EXPECT_EQ(Nodes(nodes), c.nodes) << c.body;
  }
  // The opening tag has 26 characters, the parameter 25 and the closing tag 6; with the 36 and 34
  // spaces of padding that makes 127.
  EXPECT_EQ(LVNetworkProvider::RequestText().size(), 127u);
}

TEST(ImageBrowserProviderReply, TheBrowserNeedsAConnectedProvider) {
  FBBrowser browser;
  SharedPtr<IFBDataProvider::Nodes> list(new IFBDataProvider::Nodes);
  EXPECT_EQ(browser.Browse({}, list), 1);
  EXPECT_EQ(browser.GetLastError(), FBBrowser::kNoProvider);
  EXPECT_EQ(browser.SetProvider({}), 1);
  EXPECT_EQ(browser.GetLastError(), FBBrowser::kNoProvider);

  auto* provider = new LVNetworkProvider(HostID(), {});
  SharedPtr<IFBDataProvider> held(provider);
  EXPECT_EQ(provider->Connect(), 1) << "no login data and no server";
  EXPECT_EQ(provider->GetLastError(), LVNetworkProvider::kNothingToUse);
  // SetProvider returns the 1 of the failed Connect but holds the provider all the same. The next
  // Browse therefore gets past the check for a missing provider and stops at the connection check,
  // with error 7 instead of 6.
  EXPECT_EQ(browser.SetProvider(held), 1);
  EXPECT_EQ(browser.Browse({}, list), 1) << "Browse before Connect";
  EXPECT_EQ(browser.GetLastError(), FBBrowser::kNotConnected);
}

class ImageBrowserProvider : public BrowserNodeTest {};

TEST_F(ImageBrowserProvider, LogsInOnItsOwnChannelAndLogsItOff) {
  SharedPtr<LoginCredentials> login(new LoginCredentials);
  login->login = "root";
  login->password = password_;
  LVNetworkProvider provider(host_, login);
  ASSERT_EQ(provider.Connect(), 0);
  EXPECT_EQ(provider.IsDisconnected(), 0);
  // Remembered here because GetOwnChannel gives 0 after Disconnect, and the old number is needed
  // to probe the channel again.
  const unsigned channel = provider.GetOwnChannel();
  ASSERT_NE(channel, 0u);
  LVCommandBuilder probe("GetListTargets");
  CLVResponse reply;
  // Shows that the channel takes commands while logged in; without this the failure expected after
  // Disconnect would prove nothing.
  EXPECT_EQ(LumivaneFacade::SendCommandRaw(host_, &reply, probe.GetXml(), 5, channel), 0);
  provider.Disconnect();
  EXPECT_EQ(provider.IsDisconnected(), 1);
  EXPECT_EQ(provider.GetOwnChannel(), 0u);
  EXPECT_NE(LumivaneFacade::SendCommandRaw(host_, &reply, probe.GetXml(), 5, channel), 0) << "logged off";

  // The provider shares this credentials object, so the changed password reaches its next Connect
  // without a new provider.
  login->password = "wrong";
  EXPECT_EQ(provider.Connect(), 1);
  EXPECT_EQ(provider.GetLastError(), LVNetworkProvider::kLoginFailed);
}

TEST_F(ImageBrowserProvider, HostsCannotBeAskedForAndNothingIsSent) {
  LVNetworkProvider provider(host_, {});
  ASSERT_EQ(provider.Connect(), 0) << "the console's own connection serves it";
  SharedPtr<IFBDataProvider::Nodes> list(new IFBDataProvider::Nodes);
  // Any parent makes Browse return 0 with an emptied list before a request is built, so the kind
  // of node passed does not matter.
  EXPECT_EQ(provider.Browse(SharedPtr<IFBFileSystem>(new FBFolder), list), 0) << "below the top: nothing asked";
  EXPECT_TRUE(list->empty());
  // The transform has no line for "browseHosts", so SendRequest fails before it creates the wait.
  // That is why no wait is counted and RemoveConnection is not reached.
  EXPECT_EQ(provider.Browse({}, list), 1);
  EXPECT_EQ(provider.GetLastError(), LVNetworkProvider::kSendFailed);
  EXPECT_EQ(waits_.waits(), 0) << "nothing was sent";
  EXPECT_TRUE(LumivaneFacade::HasConnection(host_)) << "a connection that did not fail stays";
}

}  // namespace

// What each facade delegate family counts as success and how bound values reach the called
// function.
#include <gtest/gtest.h>

#include <string>

#include "control_client/facade/lumivane_facade_delegate.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {

using Delegates::LVFacade::Types::LVDelegate_4;
using Delegates::LVFacade::Types::LVDelegate_5;
using Delegates::LVFacade::Types::LVDelegate_9;

// Fills the response from the given text and returns the given type, but only if the bound host
// arrived with port 3261. A delegate that lost the host would get 1 and fail the case that expects
// success.
int ReplyWith(const HostID& host, CLVResponse* response, const std::string& reply, unsigned type) {
  response->Parse(reply, "probe");
  return host.GetPort().GetPort() == 3261 ? static_cast<int>(type) : 1;
}

TEST(FacadeDelegates, SuccessNeedsAResultTypeOfZeroAndAReplyWithoutErrors) {
  using Delegate = LVDelegate_4<decltype(&ReplyWith), const std::string&, unsigned>;
  struct Case {
    std::string reply;
    // The type and the reply vary separately: type 1 with a clean reply fails, and so does type 0
    // with a reply cut off inside its XML.
    unsigned type;
    bool succeeded;
  } cases[] = {
      {"200 OK", 0, true},
      {"200 OK", 1, false},  // the function failed although the reply is clean
      {"<?xml version=\"1.0\"?><response code=\"200\"><x>", 0, false},  // unreadable reply
  };
  const HostID host("127.0.0.1", "3261");
  for (const Case& c : cases) {
    SharedPtr<CLVResponse> response(new CLVResponse());
    // The delegate takes the response last, while the function receives it right after the host.
    Delegate delegate(&ReplyWith, host, c.reply, c.type, response);
    delegate.Invoke();
    EXPECT_EQ(delegate.GetResponseType(), static_cast<int32_t>(c.type)) << c.reply;
    EXPECT_EQ(delegate.IsSucceeded(), c.succeeded) << c.reply << " type " << c.type;
    EXPECT_EQ(delegate.GetResponse().Get(), response.Get());
    EXPECT_EQ(delegate.GetResult(), 0) << "a facade call keeps its result as the response type";
  }
}

// Changes its text argument on purpose, so a delegate that kept a reference to the caller's string
// would be noticed.
int AppendToOwnCopy(const HostID&, CLVResponse*, std::string& name, int64_t offset,
                    SharedPtr<int> receiver) {
  name += "-" + std::to_string(offset) + "-" + std::to_string(*receiver);
  return 0;
}

TEST(FacadeDelegates, AStoredTextIsHandedByReferenceToTheDelegatesOwnCopy) {
  using Delegate = LVDelegate_5<decltype(&AppendToOwnCopy), std::string, int64_t, SharedPtr<int>>;
  std::string caller = "log";
  SharedPtr<int> receiver(new int(7));
  // Called twice, the function turns the stored "log" into "log-5-7" and then "log-5-7-5-7", while
  // the caller's text stays "log".
  Delegate delegate(&AppendToOwnCopy, HostID(), caller, 5, receiver, SharedPtr<CLVResponse>());
  delegate.Invoke();
  delegate.Invoke();
  EXPECT_EQ(caller, "log") << "the caller's text is not touched";
  EXPECT_TRUE(delegate.IsSucceeded()) << "no reply object: success";
}

EQuarlenResponse TestConnectivity(const std::string&, const std::string&, const std::string&,
                                  const std::string&, int& status) {
  status = 4;
  return static_cast<EQuarlenResponse>(12);
}

// This family has no host and no response. The function's return value goes to GetResult and does
// not count for success.
TEST(BackupDelegates, APlainDelegateSucceedsWhateverItsFunctionReturned) {
  const std::string a = "a";
  int status = 0;
  // The int& in the argument list keeps status a reference, so status has to outlive the delegate.
  LVDelegate_9<decltype(&TestConnectivity), const std::string&, const std::string&,
               const std::string&, const std::string&, int&>
      delegate(&TestConnectivity, a, a, a, a, status);
  delegate.Invoke();
  EXPECT_TRUE(delegate.IsSucceeded());
  EXPECT_EQ(delegate.GetResult(), 12);
  EXPECT_EQ(status, 4) << "a reference argument reaches the caller's object";
}

}  // namespace

// What each delegate family counts as success, how bound values reach the called function, and
// the wait-dialog tasks and member-function wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/model/host_id.h"
#include "control_client/response.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/delegates/function_wrapper.h"
#include "foundation/delegates/lumivane_facade_delegate.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/delegates/stream_search_delegate.h"
#include "foundation/delegates/wait_dlg_delegate.h"

namespace {

using Delegates::LVFacade::Types::LVDelegate_4;
using Delegates::LVFacade::Types::LVDelegate_5;
using Delegates::LVFacade::Types::LVDelegate_6;
using Delegates::LVFacade::Types::LVDelegate_9;

int ReplyWith(const HostID& host, CLVResponse* response, const std::string& reply, unsigned type) {
  response->Parse(reply, "probe");
  return host.GetPort() == 3261 ? static_cast<int>(type) : 1;
}

TEST(FacadeDelegates, SuccessNeedsAResultTypeOfZeroAndAReplyWithoutErrors) {
  using Delegate = LVDelegate_4<decltype(&ReplyWith), const std::string&, unsigned>;
  struct Case {
    std::string reply;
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
    Delegate delegate(&ReplyWith, host, c.reply, c.type, response);
    delegate.Invoke();
    EXPECT_EQ(delegate.GetResponseType(), static_cast<int32_t>(c.type)) << c.reply;
    EXPECT_EQ(delegate.IsSucceeded(), c.succeeded) << c.reply << " type " << c.type;
    EXPECT_EQ(delegate.GetResponse().Get(), response.Get());
    EXPECT_EQ(delegate.GetResult(), 0) << "a facade call keeps its result as the response type";
  }
}

int AppendToOwnCopy(const HostID&, CLVResponse*, std::string& name, int64_t offset,
                    SharedPtr<int> receiver) {
  name += "-" + std::to_string(offset) + "-" + std::to_string(*receiver);
  return 0;
}

TEST(FacadeDelegates, AStoredTextIsHandedByReferenceToTheDelegatesOwnCopy) {
  using Delegate = LVDelegate_5<decltype(&AppendToOwnCopy), std::string, int64_t, SharedPtr<int>>;
  std::string caller = "log";
  SharedPtr<int> receiver(new int(7));
  Delegate delegate(&AppendToOwnCopy, HostID(), caller, 5, receiver, SharedPtr<CLVResponse>());
  delegate.Invoke();
  delegate.Invoke();
  EXPECT_EQ(caller, "log") << "the caller's text is not touched";
  EXPECT_TRUE(delegate.IsSucceeded()) << "no reply object: success";
}

EQuarlenResponse FailWithCode(int code, SharedPtr<QuarlenResponse> response) {
  response->SetDeliveryStatus(code < 0 ? 1 : 0);
  return static_cast<EQuarlenResponse>(code > 0 ? code : 0);
}

TEST(BackupDelegates, DeliveryDecidesSuccessAndTheResultCodeIsKept) {
  using Delegate = LVDelegate_6<decltype(&FailWithCode), int>;
  struct Case {
    int code;
    bool succeeded;
    int32_t result;
  } cases[] = {{0, true, 0}, {9, true, 9}, {-1, false, 0}};
  for (const Case& c : cases) {
    SharedPtr<QuarlenResponse> response(new QuarlenResponse());
    Delegate delegate(&FailWithCode, c.code, response);
    delegate.Invoke();
    EXPECT_EQ(delegate.IsSucceeded(), c.succeeded) << c.code;
    EXPECT_EQ(delegate.GetResult(), c.result) << c.code;
    EXPECT_EQ(delegate.GetErrorText(), "");
  }
}

EQuarlenResponse TestConnectivity(const std::string&, const std::string&, const std::string&,
                                  const std::string&, int& status) {
  status = 4;
  return static_cast<EQuarlenResponse>(12);
}

TEST(BackupDelegates, APlainDelegateSucceedsWhateverItsFunctionReturned) {
  const std::string a = "a";
  int status = 0;
  LVDelegate_9<decltype(&TestConnectivity), const std::string&, const std::string&,
               const std::string&, const std::string&, int&>
      delegate(&TestConnectivity, a, a, a, a, status);
  delegate.Invoke();
  EXPECT_TRUE(delegate.IsSucceeded());
  EXPECT_EQ(delegate.GetResult(), 12);
  EXPECT_EQ(status, 4) << "a reference argument reaches the caller's object";
}

std::string searched;
void Search(std::string text, uint32_t low, uint32_t high, uint32_t o1, uint32_t o2, uint32_t o3) {
  searched = text + " " + std::to_string(low) + " " + std::to_string(high) + " " +
             std::to_string(o1 + o2 + o3);
}

TEST(StreamSearchDelegate, HandsThePositionAsLowAndHighWords) {
  Delegates::Console::StreamSearchDelegate delegate(&Search, "needle", 0x200000005LL, 1, 2, 3);
  delegate.Invoke();
  EXPECT_EQ(searched, "needle 5 2 6");
  EXPECT_TRUE(delegate.IsSucceeded());
}

class Dialog {
 public:
  bool Connect() { return ++calls > 0; }
  void Disconnect() { ++calls; }
  WDResult Verify(std::string& a, std::string&, std::string&) {
    a = "checked";
    WDResult result(3, "bad disk");
    (*result.values)["disk"] = "0";
    return result;
  }
  int calls = 0;
};

TEST(WaitDialogTasks, WrappersKeepTheOutcomeTheirKindNames) {
  Dialog dialog;
  FunctionWrapperRT_0<bool, Dialog> connect(&dialog, &Dialog::Connect);
  connect.Call();
  EXPECT_TRUE(connect.GetReturnValue());
  FunctionWrapperNoRT_0<Dialog> disconnect(&dialog, &Dialog::Disconnect);
  disconnect.Call();
  EXPECT_EQ(dialog.calls, 2);

  std::string a, b, c;
  SharedPtr<FunctionWrapperBase> verify(
      new FunctionWrapper_3<Dialog, std::string&, std::string&, std::string&>(
          &dialog, &Dialog::Verify, a, b, c));
  WD_SimpleTaskDelegate task(verify);
  task.Run();
  EXPECT_EQ(a, "checked");
  EXPECT_EQ(task.GetResult().code, 3);
  EXPECT_EQ(task.GetResult().text, "bad disk");
  EXPECT_EQ((*task.GetResult().values)["disk"], "0") << "copies share the values";
  EXPECT_FALSE(task.IsSucceeded());
}

TEST(WaitDialogTasks, ATaskDelegateWithoutATaskRunsNothingAndSucceeds) {
  WD_SimpleTaskDelegate task{SharedPtr<FunctionWrapperBase>()};
  task.Run();
  EXPECT_EQ(task.GetResult().code, 0);
  EXPECT_EQ(task.GetResult().text, "");
  EXPECT_TRUE(task.IsSucceeded());
  EXPECT_EQ(task.GetCaption(), "");
}

TEST(WaitDialogTasks, AnEmptyFunctionObjectRaisesTheStandardException) {
  DelegateWrapper wrapper(std::function<void()>(), "Connecting");
  EXPECT_THROW(wrapper.Run(), std::bad_function_call);
  EXPECT_EQ(wrapper.GetCaption(), "Connecting");
  EXPECT_TRUE(wrapper.IsSucceeded());
}

class Receiver : public ICallbackNotify {
 public:
  void OnConnection(uint32_t value, SharedPtr<QuarlenCommand>) override { last = value; }
  void Notify(uint32_t v1, uint32_t, uint32_t, uint32_t, uint32_t v5,
              SharedPtr<QuarlenCommand>) override {
    last = v1 + v5;
  }
  uint32_t last = 0;
};

TEST(CallbackBaseDelegate, ForwardsToTheModelObjectAndKeepsItAlive) {
  SharedPtr<Receiver> receiver(new Receiver());
  Receiver* raw = receiver.Get();
  CallbackBaseDelegate<Receiver> adapter(receiver);
  receiver.Release();
  adapter.OnConnection(3, SharedPtr<QuarlenCommand>());
  EXPECT_EQ(raw->last, 3u);
  adapter.Notify(4, 0, 0, 0, 5, SharedPtr<QuarlenCommand>());
  EXPECT_EQ(raw->last, 9u);
}

TEST(PluginInfo, RegisterStoresWhatThePluginTells) {
  PluginInfo info;
  EXPECT_EQ(info.GetModuleId(), 0);
  const int32_t id = 4711;
  IPluginInfoRegistrator& registrator = info;
  registrator.Register("first", "1.2", &id, "Mirror", "mirrored devices");
  EXPECT_EQ(info.GetModuleId(), 4711);
  EXPECT_EQ(info.GetVersion(), "1.2");
  EXPECT_EQ(info.GetName(), "Mirror");
  EXPECT_EQ(info.GetFirstText(), "first");
  EXPECT_EQ(info.GetDescription(), "mirrored devices");
}

}  // namespace

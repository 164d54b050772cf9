// How bound values reach the called function, the wait-dialog tasks and member-function
// wrappers (the facade delegates are tested beside the facade).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/delegates/function_wrapper.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/delegates/stream_search_delegate.h"
#include "foundation/delegates/wait_dlg_delegate.h"

namespace {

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
  // A member with a result runs without one: its value is dropped.
  FunctionWrapperNoRT_0<Dialog> connectOnly(&dialog, &Dialog::Connect);
  connectOnly.Call();
  EXPECT_EQ(dialog.calls, 3);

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

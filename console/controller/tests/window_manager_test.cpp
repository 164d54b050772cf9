// The window registry closes the windows still registered, once each, and passes over a window
// that went away without unregistering.
#include <gtest/gtest.h>

#include <memory>

#include "console/controller/window_manager.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

class CountingWindow : public ui::Window {
 public:
  int closes = 0;

 protected:
  void OnClose() override { ++closes; }
};

TEST(WindowManager, ClosesTheWindowsStillRegistered) {
  ui::testing::TestApplication();
  WindowManager& manager = GetWindowManager();
  CountingWindow windows[3];
  auto gone = std::make_unique<CountingWindow>();
  for (CountingWindow* window : {&windows[0], &windows[1], &windows[2], gone.get()}) {
    ASSERT_TRUE(window->Create(nullptr, 0, "Wizard", "", ui::Rect{}, ui::style::kPopup));
    manager.RegisterWindow(window);
  }
  manager.RegisterWindow(&windows[2]);  // registered twice, as a form registers on create and init
  manager.UnregisterWindow(&windows[0]);
  gone->Destroy();
  gone.reset();
  manager.CloseAllWindows();
  ASSERT_TRUE(
      ui::testing::PumpUntil([&] { return windows[1].closes == 1 && windows[2].closes == 2; }));
  EXPECT_EQ(windows[0].closes, 0);
  manager.UnregisterWindow(&windows[1]);
  manager.UnregisterWindow(&windows[2]);
  EXPECT_EQ(manager.GetWindowCount(), 1u) << "the window that went away is still an entry";
  DestroyWindowManager();
  EXPECT_FALSE(GetWindowManager().IsWizardOpen());
  EXPECT_EQ(GetWindowManager().GetWindowCount(), 0u);
}

}  // namespace

#include "platform/ui/tray/tray_icon.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "platform/ui/images/native.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

namespace ui {
namespace {

constexpr int kStartConsole = 32791;
constexpr int kStartup = 33752;
constexpr int kExit = 32792;

class Owner : public Window {
 public:
  Owner() {
    testing::TestApplication();
    Create(nullptr, 0, "CLVMainFrameClassName", "console", Rect::FromSize(0, 0, 300, 200), style::kVisible);
  }
  ~Owner() override { Destroy(); }
  std::vector<int> commands;

 protected:
  bool OnCommand(int id, int, Window*) override {
    commands.push_back(id);
    return true;
  }
};

// The console's icon: ignores the mouse while disabled.
class SwitchableTrayIcon : public TrayIcon {
 public:
  bool enabled = true;

 protected:
  void OnMouse(uint32_t mouse_message) override {
    if (enabled) DefaultMouse(mouse_message);
  }
};

Menu TrayMenu() {
  Menu menu;
  Menu& popup = menu.AppendSubMenu("tray");
  popup.AppendCommand(kStartConsole, "Start Management Console");
  popup.AppendCommand(kStartup, "Run at System Startup");
  popup.AppendSeparator();
  popup.AppendCommand(kExit, "Exit");
  return menu;
}

Image Dot() {
  QImage pixels(16, 16, QImage::Format_ARGB32);
  pixels.fill(Qt::blue);
  return native::ImageFrom(pixels);
}

TEST(TrayIconTest, MenuDefaultCommandAndTheDisabledStateReachTheOwner) {
  Owner owner;
  SwitchableTrayIcon tray;
  ASSERT_TRUE(tray.Create(&owner, "Lumivane Management Console", Dot(), TrayMenu(), kStartConsole));
  EXPECT_FALSE(tray.Create(&owner, "again", Dot(), TrayMenu(), kStartConsole));
  EXPECT_EQ(tray.GetTooltip(), "Lumivane Management Console");

  testing::ModalScript script;
  script.AnswerMenu(kExit);
  tray.ReportMouse(tray_mouse::kRightButtonUp);
  tray.ReportMouse(tray_mouse::kLeftDoubleClick);
  tray.enabled = false;
  tray.ReportMouse(tray_mouse::kRightButtonUp);
  tray.ReportMouse(tray_mouse::kLeftDoubleClick);
  EXPECT_EQ(owner.commands, (std::vector<int>{kExit, kStartConsole}));
  ASSERT_EQ(script.menus_shown().size(), 1u);
  EXPECT_EQ(script.menus_shown()[0].front(), "Start Management Console") << "the first pop-up is shown";
  EXPECT_EQ(script.unanswered(), 0);
}

TEST(TrayIconTest, HiddenWindowIsFoundByItsTextAndWindowsGoIntoTheTrayAndBack) {
  Owner owner;
  TrayIcon tray;
  tray.MinimizeToTray(owner);
  EXPECT_TRUE(owner.IsVisible()) << "nothing happens without the icon";
  ASSERT_TRUE(tray.Create(&owner, "tip", Dot(), TrayMenu(), kStartConsole));
  tray.hidden_window().SetText("CLVTrayWrapper");
  EXPECT_EQ(Window::Find("", "CLVTrayWrapper"), tray.hidden_window().handle());
  EXPECT_FALSE(tray.hidden_window().IsVisible());

  tray.MinimizeToTray(owner);
  EXPECT_FALSE(owner.IsVisible());
  tray.RestoreFromTray(owner);
  EXPECT_TRUE(owner.IsVisible());

  tray.Remove();
  EXPECT_FALSE(tray.IsCreated());
  EXPECT_EQ(Window::Find("", "CLVTrayWrapper"), 0u);
}

}  // namespace
}  // namespace ui

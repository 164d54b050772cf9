#pragma once

#include "platform/ui/tray/tray_icon.h"

class ConsoleMainFrame;

// The main window's tray icon. While disabled (the exit question is open) it ignores the mouse.
// Enabled: the right button or the context-menu request shows the tray menu (32791 "Start
// Management Console" as its default item, 33752 "Run at System Startup", 32792 "Exit") with the
// captions in the current language; a left double click brings the main window back from the
// tray, or to the front when it is shown. UI thread; owned by the main window.
class ConsoleTrayIcon : public ui::TrayIcon {
 public:
  static constexpr int kMenuId = 134;
  static constexpr int kIconId = 219;
  // The hidden window's text, which a second console looks for.
  static constexpr char kWrapperText[] = "CLVTrayWrapper";

  explicit ConsoleTrayIcon(ConsoleMainFrame& frame) : frame_(frame) {}

  // Creates the icon with `tooltip` and the localised tray menu; false when that fails.
  bool CreateForFrame(const char* tooltip);

  bool IsEnabled() const { return enabled_; }
  void Enable(bool enabled) { enabled_ = enabled; }

 protected:
  void OnMouse(uint32_t mouseMessage) override;

 private:
  ConsoleMainFrame& frame_;
  bool enabled_ = true;
};

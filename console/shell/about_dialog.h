#pragma once

#include <string>

#include "platform/ui/dialog/dialog.h"

class PluginsManager;

// The About box (dialog resource 102): the banner, the product name, the version, the notice
// line and the console plug-ins that are loaded, in the manager's order, each with its name,
// version and description in the plug-in's own language (plug-ins named "Unknown plugin" are
// left out). Filled once when shown; OK closes it. UI thread.
class CAboutDlg : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kBanner = 33910;
  static constexpr int kProductName = 1241;
  static constexpr int kVersion = 1229;
  static constexpr int kNotice = 33911;
  static constexpr int kPluginsCaption = 1240;
  static constexpr int kPluginsList = 1239;
  static constexpr int kSeparator = 33912;
  static constexpr unsigned kBannerBitmap = 287;
  static constexpr char kUnknownPluginName[] = "Unknown plugin";

  // Lists the plug-ins of `plugins`, which must outlive the dialog.
  CAboutDlg(const PluginsManager& plugins, ui::Window* parent);

  // "8.0.0.9928": the program's file version, its four numbers joined by dots.
  static std::string VersionText();

 protected:
  bool OnInitDialog() override;

 private:
  void FillPlugins();

  const PluginsManager& plugins_;
};

// Shows the About box modally over `parent`, listing the console's loaded plug-ins.
void ShowAboutBox(ui::Window* parent);

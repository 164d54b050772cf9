#pragma once

#include <memory>
#include <string>

#include "platform/ui/wizard/property_page.h"

class MarkupStatic;
namespace ui {
class FrameWindow;
}

// The one page of the toolbar settings (dialog template 33823): the text position of the
// toolbars' buttons as three radio buttons ("Below Icon", "Right of Icon", "Hide Text", shown
// disabled while the view options' Standard toolbar is hidden) and the "Show Tools Toolbar"
// check box, in one markup text over the static control 33825. A choice posts the main window
// 0x66 for the Standard toolbar and for the Tools toolbar; the check box posts 0x67 for the
// Tools toolbar. The sheet shows one button, "OK", which closes it. UI thread.
class CTabCustomizeToolbarPage : public ui::PropertyPage {
 public:
  static constexpr int kTemplateId = 33823;
  static constexpr int kMarkupPlace = 33825;
  static constexpr int kPluginList = 33824;

  // `frame` receives the posted messages; `toolsBarId` 0 for a window without a Tools toolbar.
  CTabCustomizeToolbarPage(ui::FrameWindow& frame, int toolBarId, int toolsBarId);
  ~CTabCustomizeToolbarPage() override;

  // The page's markup for the view options as they are now.
  std::string BuildMarkup() const;
  MarkupStatic* markup() const { return markup_.get(); }

 protected:
  bool OnInitDialog() override;

 private:
  void OnRadio(const std::string& tag);
  void OnShowTools(bool shown);

  ui::FrameWindow& frame_;
  int toolBarId_;
  int toolsBarId_;
  std::unique_ptr<MarkupStatic> markup_;
};

// Commands 33826 and 35001: the "Toolbar Settings" sheet over `frame` until it is closed; then
// the console's configuration is saved. UI thread.
void ShowToolbarSettings(ui::FrameWindow& frame);

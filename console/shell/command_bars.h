#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image.h"

class CommandTable;
class ConsoleFrontController;
class CXTPControlButtonEx;
class LocalizationManager;
class SnapinItem;
namespace ui {
class CommandUpdate;
class FrameWindow;
class ImageManager;
class ToolBar;
}  // namespace ui

// The main window's two toolbars: the Standard toolbar (127) with its ten buttons and the
// Tools toolbar (34117) with the companion tools, their captions and tips in the current
// language, their text position and visibility, and the Standard toolbar's buttons that change
// their face with the tree's selection (the add-server button, the remove button as Remove
// Target or Remove Device, the add-device button). The bars belong to the frame; this object
// only drives them and must not outlive the frame. UI thread.
class ConsoleCommandBars {
 public:
  static constexpr int kStandardBarId = 127;
  static constexpr int kToolsBarId = 34117;
  // Text positions of the view options (the bars' button styles).
  static constexpr int kIconOnly = 2;
  static constexpr int kTextRightOfIcon = 3;
  static constexpr int kTextBelowIcon = 4;
  static constexpr int kIconSize = 32;

  ConsoleCommandBars();
  ~ConsoleCommandBars();
  ConsoleCommandBars(const ConsoleCommandBars&) = delete;
  ConsoleCommandBars& operator=(const ConsoleCommandBars&) = delete;

  // Registers every command's image with `images` (16 pixels and up, under the command id)
  // and with the controller's icon map, loads the toolbars' own icons, and creates both bars
  // with the view options' text position; the Tools toolbar is shown when the view options
  // say so. False when a bar cannot be made.
  bool Create(ui::FrameWindow& frame, ui::ImageManager& images, const CommandTable& commands,
              ConsoleFrontController& controller);

  ui::ToolBar* standard() const { return standard_; }
  ui::ToolBar* tools() const { return tools_; }

  // Captions and markup tips of the buttons the two bars carry, in the current language.
  void LocalizeToolbars(const LocalizationManager& texts);
  // The bar's text position: kTextBelowIcon puts the captions below the icons, any other
  // style takes them from there and gives every plain button that style; the style is stored
  // as the toolbar's (bar 127) or the other bars' text position. Nothing for an unknown bar.
  void ApplyButtonStyle(int style, int barId);
  // Shows the bar when `visible` and it has a visible button, else hides it; hiding or showing
  // the Tools toolbar stores its visibility. Nothing for an unknown bar.
  void ShowToolBar(bool visible, int barId);

  // Backup mode: the Standard toolbar gains the flags that keep it at the top with its row to
  // itself (the UI kit's 0x41); they stay when the window goes back to storage mode.
  void StretchStandardForBackup();

  // The face rules of the Standard toolbar's control that `update` names, for the tree's
  // `selected` item (may be empty); sets the update's enabled state for the remove button.
  // True when the update was one of the face-changing buttons'.
  bool UpdateFace(ui::CommandUpdate& update, const SharedPtr<SnapinItem>& selected, const LocalizationManager& texts);

 private:
  void CreateStandard();
  void CreateTools();
  // The button of `command` on `bar` gets a markup tip of the two keys' texts.
  void SetMarkupTip(ui::ToolBar& bar, int command, const LocalizationManager& texts, const char* title,
                    const char* description) const;

  ui::ToolBar* standard_ = nullptr;
  ui::ToolBar* tools_ = nullptr;
  std::unique_ptr<CXTPControlButtonEx> removeButton_;
  // The 16-pixel command icons the controller's icon map points to, by command id.
  std::map<uint32_t, ui::Image> commandIcons_;
  ConsoleFrontController* controller_ = nullptr;  // told when the icons go
};

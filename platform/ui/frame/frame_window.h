#pragma once

// The frame window: a top-level window with a menu bar, command bars, a status bar, docking
// areas and a client area in the middle.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/frame/command_bars_look.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/window/window.h"

namespace ui {

class ImageManager;
class StatusBar;
class ToolBar;
namespace native {
class CommandBarsStyle;
}

// Child windows created with the frame as parent go into its client area. Menu commands and
// command-bar clicks arrive as msg::kCommand (id, code 0) at the frame's window procedure;
// before a menu opens, on UpdateCommandBars and whenever the UI thread has nothing more to do
// (so that the bars follow a change that came without a command: a login ending, a server
// lost), the frame's OnUpdateCommand decides each command's enabled and checked state. The frame owns its tool bars and status bar. UI thread.
// A subclass whose OnDestroy must run destroys the window in its own destructor.
class FrameWindow : public Window {
 public:
  FrameWindow();
  ~FrameWindow() override;

  // Creates the frame as a top-level window at `rect` (screen pixels). False when it exists.
  bool Create(std::string_view class_name, std::string_view text, const Rect& rect, uint32_t window_style);

  // The menu bar: a copy of `menu` whose top-level sub-menus become the bar's entries. Call
  // again after changing menu() (captions after a language switch).
  void SetMenu(const Menu& menu);
  Menu& menu() { return menu_; }
  void RefreshMenu();
  // What a user's choice of a menu command does: the command reaches the frame. False for a
  // command that is missing or disabled now.
  bool ChooseMenuCommand(int command_id);

  // Makes `view` (a child of the frame) fill the client area between the bars and panes, as the
  // frame's view; the frame's other children keep their own places.
  void SetClientView(Window& view);

  // A new tool bar along the top, after the existing ones.
  ToolBar* AddToolBar(int id, std::string_view caption);
  ToolBar* FindToolBar(int id) const;
  const std::vector<std::unique_ptr<ToolBar>>& tool_bars() const { return tool_bars_; }

  // The status bar (created on the first call).
  StatusBar& status_bar();
  bool HasStatusBar() const { return status_bar_ != nullptr; }

  // Icons of menus and command bars; not owned, must outlive the frame. Null: none. Controls
  // that switch faces add their pictures to it.
  void SetImageManager(ImageManager* images);
  ImageManager* image_manager() const { return images_; }

  // How the bars' tool tips look: kPlainTooltips, or kMarkupTooltips when the tips are markup
  // texts (a title and a wrapped description) that the bars' owners compose.
  static constexpr int kPlainTooltips = 0;
  static constexpr int kMarkupTooltips = 7;
  void SetTooltipStyle(int style) { tooltip_style_ = style; }
  int tooltip_style() const { return tooltip_style_; }

  // Paints the menu bar, the tool bars (those added later too), the pop-ups they open and the
  // status bar in `look`; until the first call they wear the application's own look.
  void SetCommandBarsLook(const CommandBarsLook& look);
  // The look set last; null before any.
  const CommandBarsLook* command_bars_look() const;

  // Function key `n` (1 to 12) pressed anywhere in the frame's window runs `command_id` as a
  // menu command would.
  void AddFunctionKeyCommand(int n, int command_id);

  // Asks OnUpdateCommand about every command of the bars and the menu, and applies the answers.
  void UpdateCommandBars();

  // The arrangement of the bars and docking panes as one text (for the settings store), and
  // back; RestoreLayout answers false for a text that is not such a layout.
  std::string SaveLayout() const;
  bool RestoreLayout(std::string_view layout);

 private:
  void BuildMenuBar();
  void UpdateMenuCommands();
  // A command from a menu or a bar: the frame's window procedure, then fresh bar states.
  void RunCommand(int command_id, int code);
  // Puts the command bars' look, when one is set, on every bar or on `bar` alone.
  void RestyleCommandBars();
  void RestyleBar(ToolBar& bar);
  friend class ToolBar;
  class KeyCommands;
  Menu menu_;
  std::unique_ptr<KeyCommands> key_commands_;
  std::vector<std::unique_ptr<ToolBar>> tool_bars_;
  std::unique_ptr<StatusBar> status_bar_;
  ImageManager* images_ = nullptr;
  int tooltip_style_ = kPlainTooltips;
  // Owned by the frame's window (gone with it).
  native::CommandBarsStyle* bars_style_ = nullptr;
  // Lives as long as the frame object: the idle update of the bars runs only while it does.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool updating_ = false;
};

}  // namespace ui

#pragma once

#include <optional>
#include <string>

namespace ui {
class ImageManager;
class ToolBar;
class Window;
}  // namespace ui

// The tool bar of the log pages: a label and a log selector when asked for, then the Update,
// Save, Copy and Search buttons with their icons and captions. UI thread.
namespace log_page_tool_bar {

inline constexpr int kToolBarId = 33763;
inline constexpr int kSelectorId = 33764;
inline constexpr int kUpdateCommand = 33765;
inline constexpr int kSaveCommand = 33766;
inline constexpr int kCopyCommand = 33767;
inline constexpr int kSearchCommand = 33768;
inline constexpr int kUpdateIcon = 327;
inline constexpr int kSaveIcon = 33750;
inline constexpr int kCopyIcon = 33770;
inline constexpr int kSearchIcon = 33771;
inline constexpr int kSelectorWidth = 250;
inline constexpr int kBarHeight = 30;

// Makes the bar along the top of `parent` with the buttons' icons in `images`; with `withSelector`
// a label of `label` and the selector come first. The label's index, -1 without one or when the
// bar cannot be made.
int Build(ui::ToolBar& bar, ui::Window* parent, ui::ImageManager& images, bool withSelector, const std::string& label);
// The buttons' captions in the current language (Copy's for the whole log).
void TranslateButtons(ui::ToolBar& bar);

// Which of the bar's controls are enabled.
struct States {
  bool select = false;
  bool update = false;
  bool save = false;
  bool copy = false;
  bool search = false;
  // The state of control `id`; none for an id not on the bar.
  std::optional<bool> Of(int id) const;
};
// Enables the controls by `states` and names Copy's object: the selection while `selection`,
// else the whole log.
void Apply(ui::ToolBar& bar, const States& states, bool selection);

}  // namespace log_page_tool_bar

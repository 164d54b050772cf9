#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/shell/panes/console_page_control.h"

namespace ui {
class ImageManager;
}

// The mutually exclusive choices of the wizard pages that choose a device type or group: bold
// radio buttons with icons, group headers and descriptions in a scrolling area. A click on a
// choice or its description selects it and tells the parent (kSelectionMessage); the arrow keys
// move the selection past the headers, wrapping at the ends, without telling the parent, and
// scroll it into sight; a new rendering keeps the list scrolled where it was. Every
// caption, description and key is escaped for its place. UI thread; the page that places it
// owns it.
class ConsoleSwitchList : public MarkupStatic, public IConsolePageControl {
 public:
  // Sent to the parent (no parameters) after a click on a choice.
  static constexpr uint32_t kSelectionMessage = 0x8000 + 0x0F;
  static constexpr int kHeader = 1;
  static constexpr int kFolderChoice = 2;   // with icon 282
  static constexpr int kDeviceChoice = 3;   // with icon 283
  static constexpr int kHeaderIcon = 283;

  ConsoleSwitchList();
  ~ConsoleSwitchList() override;

  // Creates the window and registers the clicks of its choices and descriptions.
  virtual bool Create(const ui::Rect& rect, ui::Window* parent, int id);
  // `icon`: the console's image number a plain choice (kind 0) shows before its caption; 0 for
  // none (the other kinds have their own).
  void AddItem(const std::string& caption, const std::string& description, const std::string& key, int kind,
               uint32_t icon = 0);
  // A list filled anew shows from its top.
  void RemoveAllItems();
  size_t GetSelectedIndex() const { return selected_; }
  // An index past the items selects the first.
  void SetSelectedIndex(size_t index);
  int GetSelectedKind() const;
  std::string GetItemKey(size_t index) const;
  // The first item of `key` ignoring case; 0 when none has it.
  size_t FindItemByKey(const std::string& key) const;
  // Draws (or stops drawing) the keyboard focus mark on the selected choice.
  void SetFocusCue(bool show);
  // Whether the selected choice shows the mark now.
  bool HasFocusCue() const;
  // A Tab pressed anywhere on `page` (the window the list sits on) turns the mark on, as a
  // keyboard user then needs to see where the choice is; the key goes on as usual.
  void CueOnTabIn(ui::Window& page);

  void Render() override;

  ui::ImageManager& images() { return *images_; }

 protected:
  bool OnMarkupKey(ui::MarkupKey key) override;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  struct Item {
    std::string caption;
    std::string description;
    std::string key;
    int kind = 0;
    uint32_t icon = 0;
  };
  void ApplyFocusMark();
  // Moves the selection by one (+1 or -1) to the next item that is a choice.
  void MoveSelection(int step);
  bool IsChoice(size_t index) const;
  // Scrolls the least that shows the selected choice whole.
  void ScrollSelectedIntoSight();

  std::vector<Item> items_;
  size_t selected_ = 0;
  bool focusMark_ = false;
  bool hadFocus_ = false;
  std::unique_ptr<ui::ImageManager> images_;
};

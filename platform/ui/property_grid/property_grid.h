#pragma once

// The property grid: a tree of categories and items, each item a caption with a value that the
// user edits in place (text, number, choice, check box, password, masked text, or text with a
// browse button), with a description and a read-only switch.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/control.h"

namespace ui {

class PropertyGrid;

enum class PropertyKind { kCategory, kText, kNumber, kChoice, kCheckBox, kPassword, kMasked };

// The notification of a grid: msg::kUser + 9951 to the parent, wparam kItemValueChanged, lparam
// the PropertyItem*; the result is ignored.
inline constexpr uint32_t kPropertyGridNotify = 0x0400 + 9951;
inline constexpr uintptr_t kItemValueChanged = 4;

// One row of the grid, owned by its parent item (a category) or the grid. The value is text for
// every kind: a number's decimal digits, a choice's constraint text, "1" or "0" for a check box,
// a password's clear text (shown as '*'). Changes by the program notify nobody; the user's
// edits notify the grid's parent after the value changed. UI thread.
class PropertyItem {
 public:
  PropertyItem(const PropertyItem&) = delete;
  PropertyItem& operator=(const PropertyItem&) = delete;
  ~PropertyItem();

  PropertyKind kind() const { return kind_; }
  const std::string& caption() const { return caption_; }
  PropertyItem* parent() const { return parent_; }

  // Adds a child: a category's row, or a row under another row (the settings it stands over,
  // shown indented below it and folded away with it).
  PropertyItem* AddChildItem(PropertyKind kind, std::string_view caption, std::string_view value = {});
  const std::vector<std::unique_ptr<PropertyItem>>& children() const { return children_; }
  // The first item with the caption below this one, depth first; null when none.
  PropertyItem* FindItem(std::string_view caption) const;

  // The number the program gives a row to know it again in a notification; 0 until set.
  int id() const { return id_; }
  void SetID(int id) { id_ = id; }

  const std::string& value() const { return value_; }
  void SetValue(std::string_view value);
  const std::string& description() const { return description_; }
  void SetDescription(std::string_view description);
  void SetTooltip(std::string_view tooltip);
  bool read_only() const { return read_only_; }
  void SetReadOnly(bool read_only);
  void Expand(bool expand);
  bool IsExpanded() const;

  // Choices: constraints are (text, data) pairs; the value is the chosen text. Select answers
  // false for data no constraint has; the selected data is -1 when the value matches none.
  void AddConstraint(std::string_view text, int data);
  bool SelectConstraintByData(int data);
  int GetSelectedData() const;
  std::vector<std::string> GetConstraintTexts() const;

  // Masked items: `mask` as the kit spells it ('0' a digit, '9' an optional digit, 'A' a letter
  // or digit, 'L' a letter; anything else stands as it is).
  void SetMask(std::string_view mask);

  // Adds a browse button to a text item; `browse` runs when it is pressed and may set the value.
  void SetBrowseHandler(std::function<void(PropertyItem&)> browse);
  bool HasBrowseButton() const { return static_cast<bool>(browse_); }
  // What the browse button does (for scripts and tests as for the user).
  void PressBrowse();
  // A click on a check box's box, as the user's (nothing when read-only).
  void ClickCheckBox();
  // The text the row's editor shows: a password as stars.
  std::string ShownText() const;

 private:
  friend class PropertyGrid;
  PropertyItem(PropertyGrid& grid, PropertyItem* parent, PropertyKind kind, std::string_view caption, std::string_view value);
  void UserChanged(std::string value);
  void ApplyValueToEditor();
  PropertyGrid& grid_;
  PropertyItem* parent_;
  PropertyKind kind_;
  std::string caption_;
  std::string value_;
  std::string description_;
  bool read_only_ = false;
  int id_ = 0;
  std::vector<std::pair<std::string, int>> constraints_;
  std::function<void(PropertyItem&)> browse_;
  std::vector<std::unique_ptr<PropertyItem>> children_;
  struct Native;
  std::unique_ptr<Native> native_;
};

// How the grid's rows look: the kit's own (categories on a shaded band) or the platform's
// native one (categories on the rows' plain background).
enum class PropertyGridTheme { kDefault, kNative };

// Contract as Control. Items are added after Create. UI thread.
class PropertyGrid : public Control {
 public:
  PropertyGrid();
  ~PropertyGrid() override;

  // Rows of their own height, each as high as its caption and editor ask (a caption of several
  // lines makes a taller row); off, the default: every row as high as one line.
  void SetVariableItemsHeight(bool variable);
  // The help panel under the rows, with the selected item's caption and description; shown by
  // default.
  void ShowHelp(bool show);
  bool IsHelpShown() const { return help_shown_; }
  void SetTheme(PropertyGridTheme theme);
  PropertyGridTheme theme() const { return theme_; }

  // A top-level category (null before Create).
  PropertyItem* AddCategory(std::string_view caption);
  const std::vector<std::unique_ptr<PropertyItem>>& categories() const { return categories_; }
  PropertyItem* FindItem(std::string_view caption) const;
  void RemoveAll();
  // The item chosen by the user or SelectItem; null when none. SelectItem answers false for an
  // item of another grid.
  PropertyItem* GetSelectedItem() const;
  bool SelectItem(PropertyItem* item);
  // The text under the grid: the selected item's caption and description.
  std::string GetShownDescription() const;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "PropertyGrid"; }

 private:
  friend class PropertyItem;
  void ItemChanged(PropertyItem& item);
  // Puts the rows' height rule, the help panel and the theme on the widgets.
  void ApplyLook();
  std::vector<std::unique_ptr<PropertyItem>> categories_;
  bool variable_heights_ = false;
  bool help_shown_ = true;
  PropertyGridTheme theme_ = PropertyGridTheme::kDefault;
};

}  // namespace ui

#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/docking/splitter.h"

// A light splitter for dialogs: it adopts two existing child windows of its parent as its left
// and right panes with a 3-pixel bar between them, lets the user drag the bar (a tracking bar
// moves until the release; Esc cancels) within the minimum widths of both panes, keeps the left
// pane's width when it is resized, and remembers the split position per control identifier in
// the application profile (section "splt\init_v<id>", entry "VertSplitPos"), read when it is
// created and written when it is destroyed. UI thread.
class CSSplitter : public ui::Splitter {
 public:
  static constexpr int kBarThickness = 3;
  // The style bit that asks for the side-by-side arrangement (and the stored position).
  static constexpr uint32_t kSideBySide = 0x1;
  static constexpr const char* kProfileSectionPrefix = "splt\\init_v";
  static constexpr const char* kProfileEntry = "VertSplitPos";

  CSSplitter() = default;
  ~CSSplitter() override;

  // Creates the splitter at `rect` of `parent` with `left` and `right` as its panes; with
  // kSideBySide in `style` the split starts at the stored position (twice the minimum left
  // width when none is stored). False when the window or a pane cannot be set up.
  bool Create(uint32_t style, ui::Window* parent, ui::Window* left, ui::Window* right, unsigned id,
              const ui::Rect& rect, int min_left_width, int min_right_width);

  // The left pane's width, kept across resizing.
  int GetLeftWidth() const { return GetPosition(); }
  // The profile section of this splitter.
  std::string ProfileSection() const;

 protected:
  void OnDestroy() override;

 private:
  unsigned id_ = 0;
  bool side_by_side_ = false;
};

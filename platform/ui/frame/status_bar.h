#pragma once

// The status bar of a frame window: panes left to right, each a text or a markup text, with
// the pop-out (raised) look or the plain one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/window.h"

namespace ui {

namespace markup {
class MarkupContext;
}

// The platform's id of a frame's status bar, and the id of its stretching separator pane.
inline constexpr int kStatusBarId = 59393;
inline constexpr int kSeparatorPaneId = 0;

// A child window along the bottom of its frame. Panes are found by id; the separator pane
// (id 0) takes the width that the fixed panes leave. With markup enabled, a pane's text is
// parsed as markup and drawn by the markup renderer (a text that holds no element is shown as
// plain text). UI thread; created by FrameWindow::CreateStatusBar, owned by the frame.
class StatusBar : public Window {
 public:
  StatusBar();
  ~StatusBar() override;

  // Creates the bar at the bottom of `frame` with the separator pane only.
  bool Create(Window* frame, int id = kStatusBarId);

  void EnableMarkup(bool enable);
  bool markup_enabled() const { return markup_enabled_; }

  // Adds a pane at `index` (-1: at the end); `width` 0 sizes it to its text. False when the id
  // is taken.
  bool InsertPane(int index, int pane_id, int width = 0, bool pop_out = false);
  bool RemovePane(int pane_id);
  int GetPaneCount() const { return static_cast<int>(panes_.size()); }
  // The index of a pane, -1 when there is none with that id.
  int FindPane(int pane_id) const;
  int GetPaneId(int index) const;
  bool SetPaneText(int pane_id, std::string_view text);
  // The pane's text as set (markup unparsed); empty for an unknown pane.
  std::string GetPaneText(int pane_id) const;
  bool SetPaneWidth(int pane_id, int width);
  bool IsPopOut(int pane_id) const;
  // The pane's rectangle in the bar's client pixels (empty for an unknown pane).
  Rect GetPaneRect(int pane_id) const;

 private:
  struct Pane;
  void Relayout();
  Pane* Find(int pane_id);
  std::vector<std::unique_ptr<Pane>> panes_;
  std::unique_ptr<markup::MarkupContext> markup_context_;
  bool markup_enabled_ = false;
};

}  // namespace ui

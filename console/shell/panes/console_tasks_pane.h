#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/shell/panes/console_page_control.h"
#include "platform/ui/markup/context.h"

// A header strip with a row of task links at its right, separated by vertical bars; its left
// side is the subclass's. The page handles the links itself: its handler reads the clicked
// link's Tag, the task id. Once rendered, captions and visibility change in place (the markup is
// laid out again, not rebuilt); Render rebuilds it whole. A separator follows a link only while a
// later link is shown, so the row never ends in a bar. Captions are escaped. UI thread; the page
// that places it owns it.
class ConsoleTasksPane : public MarkupStatic, public IConsolePageControl {
 public:
  static constexpr unsigned kBackgroundColour = 0xFFFFFF;
  static constexpr unsigned kLinkTextColour = 0xB4B4B4;
  static constexpr unsigned kLinkFontSize = 12;
  // The desktop's face colour, for a strip that asks for it.
  static constexpr unsigned kSystemFaceColour = 0xF0F0F0;

  ~ConsoleTasksPane() override { Destroy(); }

  // Appends a link; a repeated id names the later link.
  void AddTask(unsigned id, const std::string& caption, bool visible = true);
  void SetTaskCaption(unsigned id, const std::string& caption);
  void SetTaskVisible(unsigned id, bool visible);
  // Whether the link is shown; false for an id the strip does not hold.
  bool IsTaskVisible(unsigned id) const;
  // Only once rendered: every link shown (`flag` 1) or hidden; before, nothing changes.
  void SetAllTasksVisible(int flag);
  void HideAllTasks() { SetAllTasksVisible(0); }
  void RemoveAllTasks();
  void SetBackgroundColour(unsigned colour) { backgroundColour_ = colour; }
  void SetUseSystemFaceColour(bool use) { useSystemFaceColour_ = use; }
  // Moves the left margin by `delta` while it stays left of the right margin, never below 0.
  void ShiftLeftMargin(int delta);
  void SetLinkClickHandler(ui::markup::EventHandler handler);
  void BeginUpdate() { suspended_ = true; }
  // Ends a suspension: lays the existing markup out again, or renders when there is none yet.
  void EndUpdate();

  void Render() override;

 protected:
  virtual void OnBeforeRender() {}
  virtual void WriteLeftColumn(std::string& markup) { (void)markup; }
  virtual void WriteTaskLinks(std::string& markup);
  // Lays the existing markup out again unless suspended.
  void RefreshUnlessSuspended();

 private:
  struct Task {
    std::string caption;
    unsigned id = 0;
    bool visible = true;
  };
  Task* FindTask(unsigned id);
  // Whether the link at `index` ends in a separator: while a later link is shown.
  bool ShowsSeparator(size_t index) const;
  // The separators of the rendered links after a link was shown or hidden in place.
  void UpdateSeparators(ui::markup::Element& root);

  unsigned backgroundColour_ = kBackgroundColour;
  bool useSystemFaceColour_ = false;
  ui::Rect margins_{0, 3, 10, 0};
  std::string separator_ = " | ";
  bool suspended_ = false;
  std::unordered_map<unsigned, size_t> taskIndex_;
  std::vector<std::shared_ptr<Task>> tasks_;
};

// The header of the configuration pages: the page title at the left of the task links.
class ConsolePageConfigurationHeader : public ConsoleTasksPane {
 public:
  static constexpr unsigned kTitleColour = 0x000000;

  // Once rendered, changes the title in place.
  void SetTitle(const std::string& title);
  const std::string& title() const { return title_; }

 protected:
  void WriteLeftColumn(std::string& markup) override;

 private:
  std::string title_;
  unsigned titleColour_ = kTitleColour;
};

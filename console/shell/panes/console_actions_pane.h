#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_page_control.h"
#include "platform/ui/markup/context.h"

// Tasks one under the other, each an icon, a link (its Tag the task id) and an optional
// description, one of them highlighted. Captions and descriptions are message keys, translated
// by Localize and escaped when rendered. The page handles the links itself. UI thread; the page
// that places it owns it.
class ConsoleActionsPane : public MarkupStatic, public ILocalizable, public IConsolePageControl {
 public:
  // A Windows colour value (red in the low byte); its top byte is the opacity that removes the
  // highlight (0: transparent).
  static constexpr uint32_t kHighlightColour = 0xFFD6C3;

  struct Action {
    std::string captionKey;
    std::string descriptionKey;
    std::string caption;
    std::string description;
    unsigned image = 0;
    unsigned id = 0;
    bool included = true;
    bool shown = true;
  };

  ~ConsoleActionsPane() override { Destroy(); }

  // Keeps the title key and creates the window.
  virtual bool Create(const std::string& titleKey, uint32_t style, const ui::Rect& rect, ui::Window* parent, int id);

  void AddAction(const std::string& captionKey, const std::string& descriptionKey, unsigned id, unsigned image);
  void RemoveAllActions();
  int GetActionsCount() const { return static_cast<int>(actions_.size()); }
  std::shared_ptr<Action> GetAction(unsigned id) const;
  bool HasAction(unsigned id) const { return index_.count(id) != 0; }
  std::string GetActionCaption(unsigned id) const;
  // Takes effect at the next rendering.
  void SetActionIncluded(unsigned id, bool included);
  // Shows or collapses the action (and its description) in place once rendered.
  void SetActionShown(unsigned id, bool shown);
  // Highlights the action, taking the highlight from the last one; true when it was selected.
  bool SelectAction(unsigned id);
  unsigned selected_action() const { return selected_; }
  // Descriptions are shown only for 1.
  void ShowDescriptions(int show) { showDescriptions_ = show; }
  void SetBaseHeight(int height) { baseHeight_ = height; }
  void SetItemHeight(int height) { itemHeight_ = height; }
  int GetItemHeight() const { return itemHeight_; }
  void SetHighlightColour(uint32_t colour) { highlightColour_ = colour; }
  void SetLinkClickHandler(ui::markup::EventHandler handler);
  void BeginUpdate() { suspended_ = true; }
  void EndUpdate();

  // Title, captions and descriptions from their keys; renders when a markup tree exists.
  void Localize() override;
  void Render() override;

  const std::string& title() const { return title_; }

 protected:
  // What stands above the links; nothing by default.
  virtual void WriteHeader(std::string& markup) const { (void)markup; }

 private:
  std::vector<std::shared_ptr<Action>> actions_;
  std::unordered_map<unsigned, size_t> index_;
  int showDescriptions_ = 1;
  int baseHeight_ = 97;
  int itemHeight_ = 30;
  unsigned selected_ = 0;
  uint32_t highlightColour_ = kHighlightColour;
  bool suspended_ = false;
  std::string titleKey_;
  std::string title_;
};

// The pane of a configuration page's tasks: its title above the links.
class ConsoleTaskPane : public ConsoleActionsPane {
 protected:
  void WriteHeader(std::string& markup) const override;
};

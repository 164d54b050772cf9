#pragma once

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/pages/storage/target_list_items.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/window/window.h"

class Target;

// A collapsible panel of one target: a markup header (icon, caption, the count of the
// target's entries, an expand/collapse image) over a markup list of rows. The panel only shows
// data and reports clicks to the handlers its host registers; it sends nothing. Every server
// text is escaped before it enters the header or a row. UI thread; its host owns it.
class TargetListPanel : public ui::Window {
 public:
  static constexpr int kHeaderId = 33947;
  static constexpr int kListId = 4090;
  // The Tag of the header's expand/collapse image.
  static constexpr int kToggleTag = 2;
  // Where the rows start, and how much narrower than the panel the list is.
  static constexpr int kRowsLeft = 43;
  static constexpr int kListInset = 75;

  TargetListPanel();
  ~TargetListPanel() override;

  // Creates the panel with its header and list as a child of `parent`.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // Clicks on the links inside the rows; a null handler is ignored.
  void SetListClickHandler(ui::markup::EventHandler handler);
  // Keeps `target` in place of the previous one; does not rebuild.
  void SetTarget(const SharedPtr<Target>& target) { target_ = target; }
  // The header and, when expanded, the rows from the target; nothing without a target.
  void Rebuild();
  // The height that shows the header and every row (hidden rows count too).
  int GetDesiredHeight();
  // Places the header along the top and the list below it.
  void LayoutChildren();
  // The list's empty-list text in the current language.
  void Localize();

  bool collapsed() const { return collapsed_; }
  MarkupStatic& header() { return header_; }
  TargetListItems& list() { return list_; }
  const TargetListItems& list() const { return list_; }

 protected:
  void SetCollapsed(bool collapsed) { collapsed_ = collapsed; }
  const SharedPtr<Target>& target() const { return target_; }
  // The pictures of the list's rows.
  ui::ImageManager& images() { return images_; }
  void OnSize(int width, int height) override;

  // What each panel shows.
  virtual int MinimumWidth() const = 0;
  virtual int CaptionIcon() const = 0;
  virtual const char* CaptionKey() const = 0;
  virtual const char* EmptyListKey() const = 0;
  virtual const char* KindWord() const = 0;
  virtual std::string ColumnCaption() const = 0;
  virtual std::size_t EntryCount() const = 0;
  // Markup after the caption in the header's first cell (the add link); none by default.
  virtual std::string CaptionExtras() const { return {}; }
  // The column captions and separator line shown while expanded, for a client width `width`.
  virtual std::string ExpandedHeader(int width) const = 0;
  // Fills the list with the target's rows (the list is empty).
  virtual void FillRows() = 0;

 private:
  std::string HeaderMarkup(int width) const;

  SharedPtr<Target> target_;
  MarkupStatic header_;
  TargetListItems list_;
  ui::ImageManager images_;
  bool collapsed_ = false;
};

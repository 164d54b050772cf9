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

// An object's properties as rows of caption and value in titled groups, on the general and
// configuration pages. A row may carry a hyperlink (a command of the page, its `Tag` the row's
// link id), a value colour and a renderer that draws the value as a control; a group may carry
// a hyperlink in its title line and extra markup of the page's own. A row the page adds as a
// connection list ("address$port$state;…") shows a state icon per entry; every other value is
// text, "$" and all. Only the values of localisable rows (the console's own texts) read "&" as
// "and"; a server's text keeps its "&".
//
// Every caption, value, title and link caption is outside text: it is escaped for its place
// (quotes included) on each rendering, so a device named like markup shows as that text and
// can never add a link; only a literal "<LineBreak/>" in a value breaks its line. A group's
// extra markup is the page's own and goes in unchanged.
//
// Each row belongs to the last group that existed when it was added; a row added before any
// group makes an untitled first group. Operations on ids without a row, on group indexes outside
// the groups, and Render without a window do nothing. UI thread; the page that places it owns it.
class ConsolePropertiesPane : public MarkupStatic, public ILocalizable, public IConsolePageControl {
 public:
  static constexpr unsigned kValueColour = 0x646464;
  static constexpr unsigned kMarkedValueColour = 0xF00000;
  static constexpr int kActiveConnectionIcon = 33398;
  static constexpr int kDownConnectionIcon = 33399;
  // The room a grid with row links keeps at its right for them.
  static constexpr int kLinkColumnWidth = 100;

  ConsolePropertiesPane();
  ~ConsolePropertiesPane() override { Destroy(); }

  void AddPropertyEx(int id, const std::string& captionKey, const std::string& valueKey, bool localisable,
                     std::shared_ptr<IConsolePageControlEmbeded> renderer, bool hasLink, unsigned linkId);
  void AddProperty(int id, const std::string& captionKey, const std::string& valueKey, bool localisable);
  // A row of `connections`, "address$port$state" entries joined by ";", not localised.
  void AddConnectionListProperty(int id, const std::string& captionKey, const std::string& connections);
  void AddNumberProperty(int id, const std::string& captionKey, int64_t number, bool localisable);
  void AddLinkProperty(int id, const std::string& captionKey, bool localisable, unsigned linkId);
  void AddEmptyProperty(int id, const std::string& captionKey, bool localisable);
  // Returns the new group's index.
  int AddGroup(const std::string& titleKey, bool localisable);
  // A localisable group with a hyperlink in its title line (none for an empty link caption key);
  // while its link is visible the group is shown, rows or none.
  int AddLinkGroup(const std::string& titleKey, const std::string& linkCaptionKey, unsigned linkId);
  void RemoveAllProperties();

  void SetPropertyValue(int id, const std::string& text);
  void SetPropertyNumber(int id, int64_t number);
  // Sets the caption itself; the row's caption key is dropped.
  void SetPropertyCaption(int id, const std::string& text);
  void SetPropertyLinkText(int id, const std::string& text);
  void SetPropertyVisible(int id, bool visible);
  void SetPropertyValueColour(int id, unsigned colour);
  void MarkPropertyValue(int id) { SetPropertyValueColour(id, kMarkedValueColour); }
  void ResetPropertyValueColour(int id) { SetPropertyValueColour(id, kValueColour); }
  // For every group with `linkId` (0: none).
  void SetGroupLinkText(unsigned linkId, const std::string& text);
  void SetGroupLinkVisible(unsigned linkId, bool visible);
  void SetGroupMarkup(int groupIndex, const std::string& markup);

  void SetMargins(const ui::Rect& margins) { margins_ = margins; }
  void SetLabelColumnWidth(int width) { labelColumnWidth_ = width; }
  int GetLabelColumnWidth() const { return labelColumnWidth_; }
  void SetScrollable(bool scrollable) { scrollable_ = scrollable; }
  void SetShowBorder(bool show) { showBorder_ = show; }
  // The page's handler of the hyperlinks; it reads the clicked link's Tag (a link id).
  void SetLinkClickHandler(ui::markup::EventHandler handler);

  void BeginUpdate() { suspended_ = true; }
  // Ends a suspension and renders; nothing when none was begun.
  void EndUpdate();

  // Captions, values and link captions from their keys; does not render.
  void Localize() override;
  void Render() override;

 protected:
  void OnSize(int width, int height) override;

 private:
  struct Row;
  struct Group;
  Row* FindRow(int id);
  void AppendRows(std::string& markup, int first, int last, int width) const;
  // `valueColumn`: the width of the value column of the row's grid.
  void AppendValue(std::string& markup, const Row& row, int width, int valueColumn) const;

  std::vector<std::shared_ptr<Row>> rows_;
  std::vector<std::shared_ptr<Group>> groups_;
  std::unordered_map<int, size_t> rowIndex_;
  ui::Rect margins_{10, 10, 10, 10};
  unsigned borderColour_;
  unsigned separatorColour_;
  unsigned titleColour_ = 0;
  unsigned titleFontSize_ = 12;
  int labelColumnWidth_ = 150;
  bool scrollable_ = false;
  bool showBorder_ = true;
  bool suspended_ = false;
};

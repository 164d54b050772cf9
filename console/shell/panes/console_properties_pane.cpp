/*
 * Keeps caption-and-value rows in groups and draws them as one markup page. A page adds a group
 * and then its rows; each row joins the group added last, which records its rows as an index range
 * into rows_. The setters find a row by the page's id and change stored data only; Render, or
 * EndUpdate after a suspension, draws it. Localize rebuilds the shown texts from the keys and can
 * overwrite what the setters stored, so it belongs before them. Render writes the page and the
 * group titles, AppendRows a group's grid and AppendValue a single value cell.
 */
#include "console/shell/panes/console_properties_pane.h"

#include <algorithm>
#include <utility>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/panes/pane_markup.h"
#include "console/shell/panes/pane_scrolling.h"
#include "foundation/text/format_text.h"
#include "platform/ui/app/text_case.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/window/window.h"

// One line of the pane. The keys keep what the page passed in; caption, value and linkCaption are
// what is drawn, and Localize derives them from the keys.
struct ConsolePropertiesPane::Row {
  std::string captionKey;
  std::string valueKey;
  std::string caption;
  std::string value;
  std::string linkCaptionKey;
  std::string linkCaption;
  unsigned linkId = 0;
  bool visible = true;
  bool localisable = false;
  bool hasLink = false;
  // Set only by the pages that build one: a server's text may hold "$" and is shown as it stands.
  bool connectionList = false;
  unsigned valueColour = kValueColour;
  // When set, it writes the value cell itself, and valueColour is not used.
  std::shared_ptr<IConsolePageControlEmbeded> renderer;
};

// A section of the pane holding rows_[firstRow] to rows_[lastRow], both included. A lastRow of -1
// means that it has no rows yet.
struct ConsolePropertiesPane::Group {
  std::string titleKey;
  std::string title;
  // Goes into the page as it stands, between title and rows, so it must be complete markup with
  // its texts already escaped.
  std::string extraMarkup;
  int firstRow = 0;
  int lastRow = -1;
  std::string linkCaptionKey;
  std::string linkCaption;
  unsigned linkId = 0;
  bool linkVisible = true;
  bool localisable = false;
};

namespace {

// The parts are views into `text` and must not outlive it. There is always at least one part:
// "a;;b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (size_t found = text.find(separator); found != std::string_view::npos; found = text.find(separator, at)) {
    parts.push_back(text.substr(at, found - at));
    at = found + 1;
  }
  parts.push_back(text.substr(at));
  return parts;
}

// A value of a row without a link, from the console's own texts: "&" reads "and".
std::string WithoutAmpersands(const std::string& value) {
  // Blanks come from the text alone: "A & B" becomes "A and B".
  std::string text;
  for (char c : value) {
    if (c == '&') {
      text.append("and");
    } else {
      text.push_back(c);
    }
  }
  return text;
}

}  // namespace

ConsolePropertiesPane::ConsolePropertiesPane() {
  const OptionsView& options = GetConfigurationManager().GetViewOptions();
  borderColour_ = options.GetPropertiesPaneBorderColor();
  separatorColour_ = options.GetPropertiesPaneBorderColor();
}

// Every row is made here; the other Add methods fill in the defaults. Caption and value start as
// the keys themselves, so a localisable row shows its keys until Localize has run.
void ConsolePropertiesPane::AddPropertyEx(int id, const std::string& captionKey, const std::string& valueKey,
                                          bool localisable, std::shared_ptr<IConsolePageControlEmbeded> renderer,
                                          bool hasLink, unsigned linkId) {
  auto row = std::make_shared<Row>();
  row->captionKey = captionKey;
  row->valueKey = valueKey;
  row->caption = captionKey;
  row->value = valueKey;
  row->localisable = localisable;
  row->renderer = std::move(renderer);
  row->hasLink = hasLink;
  row->linkId = linkId;
  // A row before any group starts an untitled group that holds it.
  if (groups_.empty()) AddGroup("", false);
  rows_.push_back(row);
  // When an id is used twice both rows are drawn, but the setters reach only the later one.
  rowIndex_[id] = rows_.size() - 1;
  // Stretches the last group over the new row: a group added when three rows exist has firstRow 3,
  // and after two more rows its lastRow is 4.
  groups_.back()->lastRow = static_cast<int>(rows_.size()) - 1;
}

void ConsolePropertiesPane::AddProperty(int id, const std::string& captionKey, const std::string& valueKey,
                                        bool localisable) {
  AddPropertyEx(id, captionKey, valueKey, localisable, nullptr, false, 0);
}

void ConsolePropertiesPane::AddConnectionListProperty(int id, const std::string& captionKey,
                                                      const std::string& connections) {
  // Not localisable, so Localize copies the connections back as they are and does not look them up
  // as a message key.
  AddProperty(id, captionKey, connections, false);
  rows_.back()->connectionList = true;
}

void ConsolePropertiesPane::AddNumberProperty(int id, const std::string& captionKey, int64_t number,
                                              bool localisable) {
  AddProperty(id, captionKey, std::to_string(number), localisable);
}

// The link's own text starts empty; SetPropertyLinkText supplies it.
void ConsolePropertiesPane::AddLinkProperty(int id, const std::string& captionKey, bool localisable,
                                            unsigned linkId) {
  AddPropertyEx(id, captionKey, "", localisable, nullptr, true, linkId);
}

// In a localisable row a value set later survives Localize, because an empty value key is not
// translated.
void ConsolePropertiesPane::AddEmptyProperty(int id, const std::string& captionKey, bool localisable) {
  AddProperty(id, captionKey, "", localisable);
}

int ConsolePropertiesPane::AddGroup(const std::string& titleKey, bool localisable) {
  auto group = std::make_shared<Group>();
  group->titleKey = titleKey;
  // A localisable title stays empty until Localize, and Render treats the group as untitled until
  // then.
  if (!localisable) group->title = titleKey;
  group->firstRow = static_cast<int>(rows_.size());
  group->localisable = localisable;
  groups_.push_back(group);
  // The index is what SetGroupMarkup takes; it holds until RemoveAllProperties.
  return static_cast<int>(groups_.size()) - 1;
}

int ConsolePropertiesPane::AddLinkGroup(const std::string& titleKey, const std::string& linkCaptionKey,
                                        unsigned linkId) {
  const int index = AddGroup(titleKey, true);
  // Without a caption key the group keeps link id 0, which the group link setters ignore. With
  // one, the link still appears only after Localize or SetGroupLinkText has given it a text.
  if (!linkCaptionKey.empty()) {
    groups_[index]->linkCaptionKey = linkCaptionKey;
    groups_[index]->linkId = linkId;
  }
  return index;
}

// The three containers are emptied together, since the groups' ranges and rowIndex_ are positions
// in rows_ and would point at wrong rows after a refill.
void ConsolePropertiesPane::RemoveAllProperties() {
  rows_.clear();
  groups_.clear();
  rowIndex_.clear();
}

// Null for an id that was not added; the setters then do nothing, so a page may set a property it
// left out.
ConsolePropertiesPane::Row* ConsolePropertiesPane::FindRow(int id) {
  const auto found = rowIndex_.find(id);
  return found != rowIndex_.end() ? rows_[found->second].get() : nullptr;
}

void ConsolePropertiesPane::SetPropertyValue(int id, const std::string& text) {
  if (Row* row = FindRow(id)) row->value = text;
}

void ConsolePropertiesPane::SetPropertyNumber(int id, int64_t number) { SetPropertyValue(id, std::to_string(number)); }

void ConsolePropertiesPane::SetPropertyCaption(int id, const std::string& text) {
  if (Row* row = FindRow(id)) {
    // An empty key makes Localize skip the whole row, so its value and link text also stay as they
    // were set.
    row->captionKey.clear();
    row->caption = text;
  }
}

void ConsolePropertiesPane::SetPropertyLinkText(int id, const std::string& text) {
  if (Row* row = FindRow(id)) row->linkCaption = text;
}

void ConsolePropertiesPane::SetPropertyVisible(int id, bool visible) {
  if (Row* row = FindRow(id)) row->visible = visible;
}

void ConsolePropertiesPane::SetPropertyValueColour(int id, unsigned colour) {
  if (Row* row = FindRow(id)) row->valueColour = colour;
}

void ConsolePropertiesPane::SetGroupLinkText(unsigned linkId, const std::string& text) {
  // Groups without a link carry id 0, so without this check a call with 0 would change all of
  // them. Groups that share another id change together.
  if (linkId == 0) return;
  for (const auto& group : groups_) {
    if (group->linkId == linkId) group->linkCaption = text;
  }
}

void ConsolePropertiesPane::SetGroupLinkVisible(unsigned linkId, bool visible) {
  if (linkId == 0) return;
  for (const auto& group : groups_) {
    if (group->linkId == linkId) group->linkVisible = visible;
  }
}

void ConsolePropertiesPane::SetGroupMarkup(int groupIndex, const std::string& markup) {
  if (groupIndex >= 0 && groupIndex < static_cast<int>(groups_.size())) groups_[groupIndex]->extraMarkup = markup;
}

void ConsolePropertiesPane::SetLinkClickHandler(ui::markup::EventHandler handler) {
  // Row links and group links raise the same event; the handler tells them apart by the sender's
  // Tag, which is the link id in decimal.
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, std::move(handler));
}

void ConsolePropertiesPane::EndUpdate() {
  if (!suspended_) return;
  // Cleared before Render, which returns at once while the flag is set.
  suspended_ = false;
  Render();
}

void ConsolePropertiesPane::Localize() {
  for (const auto& row : rows_) {
    if (row->captionKey.empty()) continue;
    if (row->localisable) {
      row->caption = TranslatePaneText(row->captionKey);
      if (!row->valueKey.empty()) row->value = TranslatePaneText(row->valueKey);
      if (!row->linkCaptionKey.empty()) row->linkCaption = TranslatePaneText(row->linkCaptionKey);
    } else {
      // A row that is not localisable returns to the texts it was added with, so a value or link
      // text set since then must be set again afterwards.
      row->caption = row->captionKey;
      row->value = row->valueKey;
      row->linkCaption = row->linkCaptionKey;
    }
  }
  for (const auto& group : groups_) {
    // A link is drawn in its group's title line only, so a group without a title key is skipped
    // along with its link.
    if (group->titleKey.empty()) continue;
    group->title = group->localisable ? TranslatePaneText(group->titleKey) : group->titleKey;
    if (!group->linkCaptionKey.empty()) group->linkCaption = TranslatePaneText(group->linkCaptionKey);
  }
}

void ConsolePropertiesPane::OnSize(int width, int height) {
  MarkupStatic::OnSize(width, height);
  // The column widths and separator lines are fixed pixel numbers taken from the client width, so
  // a new size needs new markup.
  Render();
}

void ConsolePropertiesPane::Render() {
  if (suspended_ || !IsCreated()) return;
  // A pane narrower than its own padding draws its columns at no width.
  const int width = std::max(0, GetClientSize().width - 10);
  const std::string font = PaneFontName();
  std::string markup = "<Page>";
  if (showBorder_) {
    markup.append(FormatText("<Border Padding='0' BorderThickness='%i' BorderBrush='#%s'>", 1,
                             MarkupColour(borderColour_).c_str()));
  }
  if (scrollable_) markup.append("<ScrollViewer VerticalScrollBarVisibility ='Auto'>");
  markup.append(FormatText("<StackPanel Margin='%i,%i,%i,%i' TextBlock.FontFamily='%s' TextBlock.FontSize='12'>",
                           margins_.left, margins_.top, margins_.right, margins_.bottom, font.c_str()));
  for (const auto& group : groups_) {
    // Each group shows its own rows only: an untitled group before a titled one too.
    const int first = group->firstRow;
    const int last = group->lastRow;
    if (!group->title.empty()) {
      // A title with a visible link is shown without rows: the link is its own content.
      bool shown = !group->extraMarkup.empty() || (!group->linkCaption.empty() && group->linkVisible);
      // Looks for the first visible row. When rows 3 and 4 are both hidden and there is neither
      // extra markup nor a visible link, the title and its line vanish too.
      for (int r = group->firstRow; !shown && group->lastRow != -1 && r <= group->lastRow; ++r) {
        shown = rows_[r]->visible;
      }
      if (!shown) continue;
      // Upper case comes before escaping; the other way round it would turn an escape such as
      // "&amp;" into "&AMP;".
      const std::string title = ui::markup::EscapeText(ui::UpperCaseText(group->title));
      const std::string colour = MarkupColour(titleColour_);
      if (!group->linkCaption.empty() && group->linkVisible) {
        markup.append(FormatText(
            "<Grid Margin = '0,8,0,0'><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition/>"
            "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition /></Grid.RowDefinitions><StackPanel "
            "Grid.Column = '0'><TextBlock FontSize='%u' TextAlignment='Left' FontFamily='%s' Foreground='#%s' "
            "Text=\"%s\"/></StackPanel><StackPanel Grid.Column = '1'><TextBlock TextAlignment='Right'><Hyperlink "
            "Foreground='#0045AA' Tag='%u'>%s</Hyperlink></TextBlock></StackPanel></Grid>",
            titleFontSize_, font.c_str(), colour.c_str(), title.c_str(), group->linkId,
            ui::markup::EscapeText(group->linkCaption).c_str()));
      } else {
        markup.append(FormatText("<TextBlock Margin = '0,9,0,0' FontSize='%u' FontFamily='%s' Foreground='#%s'>%s</TextBlock>",
                                 titleFontSize_, font.c_str(), colour.c_str(), title.c_str()));
      }
      markup.append(FormatText("<Border Margin = '0,0,0,5' Height='1' Background='#%s' Width='%i' HorizontalAlignment='Left'/>",
                               MarkupColour(separatorColour_).c_str(), width));
    }
    // Written for untitled groups as well. A titled group that was skipped above had none to lose.
    markup.append(group->extraMarkup);
    // A group without rows has last at -1, below any first, and gets no grid.
    if (last >= first && first < static_cast<int>(rows_.size())) AppendRows(markup, first, last, width);
  }
  markup.append("</StackPanel>");
  // The closing tags follow the opening ones in reverse order and under the same conditions; a
  // change to one side needs the same change on the other.
  if (scrollable_) markup.append("</ScrollViewer>");
  if (showBorder_) markup.append("</Border>");
  markup.append("</Page>");
  SetMarkupKeepingScrollPlace(*this, markup);
}

// Writes the rows first to last as one grid of caption, value and link columns. The link column
// counts only when a visible row has a link, so hiding that row gives its space back to the
// values.
void ConsolePropertiesPane::AppendRows(std::string& markup, int first, int last, int width) const {
  const int end = std::min(last, static_cast<int>(rows_.size()) - 1);
  bool links = false;
  for (int r = first; r <= end && !links; ++r) links = rows_[r]->visible && rows_[r]->hasLink;
  // A value column of the whole width leaves the link column nothing: its links would be drawn
  // right of the pane. Rows with links keep the pane's right part for them.
  const int valueColumn = links ? std::max(0, width - labelColumnWidth_ - kLinkColumnWidth) : width;
  markup.append(FormatText(
      "<Grid Margin = '5,0,0,0' VerticalAlignment='Center'>  <Grid.ColumnDefinitions>    <ColumnDefinition "
      "Width='%i'/>    <ColumnDefinition Width='%i'/>    <ColumnDefinition />  </Grid.ColumnDefinitions>"
      "<Grid.RowDefinitions>",
      labelColumnWidth_, valueColumn));
  // Cells and row definitions are gathered apart, because the definitions stand before the cells
  // in the markup and their number is known only once the hidden rows are passed over.
  std::string cells;
  std::string definitions;
  int n = 0;
  for (int r = first; r <= end; ++r) {
    const Row& row = *rows_[r];
    // A hidden row takes no grid row: of rows 3, 4 and 5 with 4 hidden, row 3 gets grid row 0 and
    // row 5 gets grid row 1.
    if (!row.visible) continue;
    cells.append(FormatText("<Border Grid.Column='0' Grid.Row='%i'><TextBlock Margin = '0,0,30,0' TextWrapping='Wrap' "
                            "FontWeight='Normal' Text=\"%s\"/></Border>",
                            n, ui::markup::EscapeText(row.caption).c_str()));
    cells.append(FormatText("<Border Grid.Column='1' Grid.Row='%i'>", n));
    AppendValue(cells, row, width, valueColumn);
    cells.append("</Border>");
    if (row.hasLink) {
      cells.append(FormatText("<Border Grid.Column='2' Grid.Row='%i'><TextBlock TextAlignment='Right'><Hyperlink "
                              "Foreground='#0045AA' Tag='%u'>%s</Hyperlink></TextBlock></Border>",
                              n, row.linkId, ui::markup::EscapeText(row.linkCaption).c_str()));
    }
    definitions.append("<RowDefinition MinHeight='20'/>");
    ++n;
  }
  markup.append(definitions).append("</Grid.RowDefinitions>").append(cells).append("</Grid>");
}

// Picks one of four forms for the cell: the row's own renderer, text beside a link, plain text, or
// a connection list with state icons.
void ConsolePropertiesPane::AppendValue(std::string& markup, const Row& row, int width, int valueColumn) const {
  if (row.renderer != nullptr) {
    // Passed on at each rendering, since the setters change only the row's value and not its
    // renderer.
    row.renderer->SetValue(row.value);
    row.renderer->WriteMarkup(markup);
    return;
  }
  const std::string colour = MarkupColour(row.valueColour);
  // What the caption column and a further 50 pixels leave over: a width of 600 with a label column
  // of 150 gives 400.
  const int valueWidth = width - labelColumnWidth_ - 50;
  if (!row.connectionList) {
    if (row.hasLink) {
      // Wrapped within its column, never under the row's link.
      markup.append(FormatText("<TextBlock Margin = '0,8,0,0' HorizontalAlignment='Left' MinWidth='200' Width='%i' "
                               "Foreground='Gray' TextWrapping='Wrap' Foreground='#%s' Text=\"%s\"/>",
                               std::min(valueWidth, valueColumn), colour.c_str(),
                               ui::markup::EscapeText(row.value).c_str()));
    } else {
      // Only localisable texts lose their "&"; any other value keeps it and has it escaped.
      const std::string shown = row.localisable ? WithoutAmpersands(row.value) : row.value;
      markup.append(FormatText("<TextBlock HorizontalAlignment='Left' MinWidth='200' Width='%i' Foreground='Gray' "
                               "TextWrapping='Wrap' Foreground='#%s'>%s</TextBlock>",
                               valueWidth, colour.c_str(), EscapeKeepingLineBreaks(shown).c_str()));
    }
    return;
  }
  // A connection list: "address$port$state" entries joined by ";".
  const std::vector<std::string_view> entries = SplitAt(row.value, ';');
  // The first entry's field count stands for all entries. SplitAt returns at least one part, so
  // front() is valid for an empty value too.
  const size_t fields = SplitAt(entries.front(), '$').size();
  markup.append("<Grid><Grid.ColumnDefinitions>");
  // An entry fills two columns, its text and its icon. Two entries of three fields define six
  // columns, of which 0 to 3 are used.
  for (size_t i = 0; i < fields * entries.size(); ++i) markup.append("<ColumnDefinition Width='Auto'/>");
  markup.append("</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto'/></Grid.RowDefinitions>");
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<std::string_view> parts = SplitAt(entries[i], '$');
    std::string text;
    // Joins all fields but the last, which is the state: "host1$3260$1" reads "host1:3260".
    for (size_t p = 0; p + 1 < parts.size(); ++p) {
      if (p > 0) text.append(":");
      text.append(parts[p]);
    }
    const int column = static_cast<int>(2 * i);
    // Entries after the first stand 10 pixels off the icon before them.
    markup.append(FormatText("<Border Margin = '%d,0,0,5' Grid.Column = '%d' Grid.Row = '0'>", i == 0 ? 0 : 10, column));
    markup.append(FormatText("<TextBlock Foreground='Gray' TextWrapping='Wrap' Foreground='#646464' Text='%s'/>",
                             ui::markup::EscapeText(text).c_str()));
    markup.append("</Border>");
    markup.append(FormatText("<Border Grid.Column = '%d' Grid.Row = '0'>", column + 1));
    // Only a third field of exactly "1" counts as active; an entry with fewer fields shows the
    // icon of a down connection.
    const bool active = parts.size() > 2 && (parts[2] == "1");
    // Translated while drawing and not in Localize, so after a language change the tip follows
    // with the next Render.
    const std::string tip = TranslatePaneText(active ? "IDS_HOST_CFG_PAGE_PROP_TOOLTIP_VALID_CONNECTION_ICON_DESCRIPTION"
                                                     : "IDS_HOST_CFG_PAGE_PROP_TOOLTIP_INVALID_CONNECTION_ICON_DESCRIPTION");
    // At the 16 pixels of the state icons: the console's pictures come in several sizes.
    markup.append(FormatText(
        "<Image  Margin = '2,-5,0,0' Source='res://#%i' ToolTip='%s' Width='16' Height='16' />",
        active ? kActiveConnectionIcon : kDownConnectionIcon, ui::markup::EscapeText(tip).c_str()));
    markup.append("</Border>");
  }
  markup.append("</Grid>");
}

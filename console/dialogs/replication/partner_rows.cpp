// The replication manager's rows and properties pane: one row per partner node (or the row
// that invites the user to add one), and the properties of the selected partner as a table.
#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/partner_state_texts.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/panes/console_progress_bar.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/escape.h"

namespace {

// Icon resource numbers that GetChannelsText writes as image sources; the first marks a channel
// whose valid text reads as true.
constexpr unsigned kValidChannelIcon = 33398;
constexpr unsigned kInvalidChannelIcon = 33399;
// Width of the table's label column. The value column after it sets no width and takes what is
// left.
constexpr int kLabelColumnWidth = 170;

std::string PaneEscaped(const std::string& text) { return ui::markup::EscapeText(text); }
std::string PaneText(const char* key) { return GetLocalizationManager().GetText(key); }

// The property table's lines: a label cell in column 1 and a value cell in column 2 of the
// next grid row (the first line without a top margin).
class PropertyLines {
 public:
  // Keeps a reference, not a copy: each line lands at the end of the caller's string, which must
  // outlive this object and have a Grid open at that point.
  explicit PropertyLines(std::string& markup) : markup_(markup) {}

  // Writes both cells with the same row_ and only then advances it. A line the caller leaves out
  // therefore uses no row number and leaves no gap. valueMarkup goes in as it is, so any text in
  // it must be escaped beforehand.
  void Add(const char* labelKey, const std::string& valueMarkup) {
    AddLabel(labelKey);
    markup_ += FormatText(row_ == 0 ? "<Border Grid.Column='2' Grid.Row='%d'>"
                                    : "<Border Margin = '0,8,0,0' Grid.Column='2' Grid.Row='%d'>",
                          row_);
    // Appended rather than passed through FormatText, so a percent sign in a value is not taken
    // for a format field.
    markup_ += valueMarkup + "</Border>";
    ++row_;
  }
  // For plain text: the value is escaped here, so callers pass it raw; escaping it earlier would
  // show the entities to the user.
  void AddText(const char* labelKey, const std::string& value) { Add(labelKey, TextBlock(PaneEscaped(value))); }
  // A value cell of a stack panel (the channel list).
  void AddStacked(const char* labelKey, const std::string& valueMarkup) {
    AddLabel(labelKey);
    markup_ += FormatText("<StackPanel  Margin = '0,8,0,0' Grid.Column='2' Grid.Row='%d'>", row_);
    markup_ += TextBlock(valueMarkup) + "</StackPanel >";
    ++row_;
  }
  // A value's text block around `content` (markup: texts in it are escaped already).
  static std::string TextBlock(const std::string& content) {
    return "<TextBlock Foreground='Gray' TextWrapping='Wrap' Foreground='#646464'>" + content + "</TextBlock>";
  }

 private:
  // Leaves row_ alone, because the value cell that follows still needs the same number.
  void AddLabel(const char* labelKey) {
    markup_ += FormatText(row_ == 0 ? "<Border Margin = '5,0,0,0' Grid.Column='1' Grid.Row='%d'>"
                                    : "<Border Margin = '5,8,0,0' Grid.Column='1' Grid.Row='%d'>",
                          row_);
    markup_ += "<TextBlock TextWrapping='Wrap' FontWeight='Normal'>" + PaneEscaped(PaneText(labelKey)) + "</TextBlock></Border>";
  }

  std::string& markup_;
  int row_ = 0;
};

}  // namespace

// Only adds rows. The old rows and the maps keyed by them have to be emptied first, as ClearAll
// does, or partners would appear twice.
void ReplicationManagerDialog::FillPartnerList() {
  if (list_ == nullptr) return;
  list_->BeginUpdate();
  // Without partners the list gets one default-constructed record, the placeholder. It has no
  // entry in recordProperties_ or recordNodeIds_, and this early exit has to close BeginUpdate
  // itself.
  if (partnerTargets_.empty()) {
    auto placeholder = std::make_unique<ControlListRecord>();
    placeholder->UpdateMarkup();
    list_->AddRecord(std::move(placeholder));
    list_->Populate();
    list_->ClearSelection();
    list_->EndUpdate();
    return;
  }
  for (const auto& [id, target] : partnerTargets_) {
    if (id.empty()) continue;
    const bool down = IsPartnerDown(nodes_.GetIsExistSyncValidConnection(id));
    const std::string type = nodes_.GetNodeType(id);
    // A witness keeps no copy of the data: it has no synchronisation to show.
    const std::string sync = type == "8" ? std::string() : GetSyncStatusText(nodes_.GetSyncStatus(id));
    auto record = std::make_unique<ControlListRecord>(nodes_.GetTargetName(id), sync, GetNodeTypeText(type),
                                                      GetConnectionStatusText(down), down ? 1 : 0);
    record->UpdateMarkup();
    // The record has been moved into the list, so from here on the row is known by the pointer
    // AddRecord returns. That pointer is the key that leads from a selected row back to its node's
    // properties and id.
    ui::ReportRecord* added = list_->AddRecord(std::move(record));
    SetRecordProperties(added, nodes_.GetNodeProperties(id));
    recordNodeIds_[added] = id;
  }
  list_->Populate();
  list_->ClearSelection();
  list_->EndUpdate();
  if (selectedTarget_.empty()) return;
  // Looks for the row whose first text is the target name in selectedTarget_; if several rows bear
  // the name, the last one wins. With no match focus stays -1 and row 0 takes the focus.
  int focus = -1;
  for (int row = 0; row < list_->GetRowCount(); ++row) {
    if (list_->RecordAt(row)->GetText(0) == selectedTarget_) focus = row;
  }
  list_->SetFocusedRow(focus >= 0 ? focus : 0);
}

// Returns markup, not plain text: for each channel the ip, a colon, the port, a space and an icon
// with a tooltip. The texts are escaped here, so the result must not be escaped again. A null
// list, or one without a complete channel, gives the empty string.
std::string ReplicationManagerDialog::GetChannelsText(const SharedPtr<std::vector<channel_info>>& channels) {
  static const std::string kValid = PaneText("IDS_HOST_CFG_PAGE_PROP_TOOLTIP_VALID_CONNECTION_ICON_DESCRIPTION");
  static const std::string kInvalid = PaneText("IDS_HOST_CFG_PAGE_PROP_TOOLTIP_INVALID_CONNECTION_ICON_DESCRIPTION");
  std::string text;
  if (channels.Get() == nullptr) return text;
  for (const channel_info& channel : *channels) {
    // An empty valid text means the channel is left out altogether, not that it is shown with the
    // invalid icon.
    if (channel.ip.empty() || channel.port.empty() || channel.valid.empty()) continue;
    const bool valid = ParseBool(channel.valid, false);
    text += PaneEscaped(channel.ip) + ":" + PaneEscaped(channel.port) + " ";
    text += FormatText("<Image Margin = '0,-5,0,0' Source='res://#%u' ToolTip='%s' />",
                       valid ? kValidChannelIcon : kInvalidChannelIcon, PaneEscaped(valid ? kValid : kInvalid).c_str());
    text += " ";
  }
  return text;
}

// Rebuilds the whole pane from one markup string. Null properties stand for "the focused row",
// which lets a caller redraw the pane without knowing the selection.
void ReplicationManagerDialog::ShowNodeProperties(const SharedPtr<NodeProperties>& properties) {
  if (properties_ == nullptr) return;
  SharedPtr<NodeProperties> shown = properties;
  if (shown.Get() == nullptr) {
    if (const ControlListRecord* focused = FocusedRecord()) shown = GetRecordProperties(focused);
  }
  std::string id;
  // Only node_id is read from the properties; the values shown are asked of nodes_ by that id.
  // Without properties or without a node_id the id stays empty and the table is still drawn, with
  // what nodes_ answers for the empty id.
  if (shown.Get() != nullptr) {
    const auto found = shown->find("node_id");
    if (found != shown->end()) id = found->second;
  }
  const std::string font = PaneEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
  std::string markup =
      "<Page><Border Padding='0' BorderThickness='1' BorderBrush='#B4B4B4'><ScrollViewer VerticalScrollBarVisibility ='Auto'>"
      "<Border><Grid><Grid.ColumnDefinitions><ColumnDefinition/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
      "<RowDefinition Height='5'/><RowDefinition/></Grid.RowDefinitions>"
      "<Border Grid.Column = '0' Grid.Row='0' BorderThickness='0' BorderBrush='#bdcaea'></Border>"
      "<Border Grid.Column = '0' Grid.Row='1'>";
  markup += FormatText("<StackPanel Margin='2,0,0,0' TextBlock.FontFamily='%s' TextBlock.FontSize='12'>", font.c_str());
  markup += FormatText("<TextBlock Margin = '0,0,0,5' FontSize='14' FontFamily='%s' Foreground='#000000'>%s</TextBlock>",
                       font.c_str(), PaneEscaped(PaneText("IDS_HA_MANAGER_PROPERTIES_CAPTION")).c_str());
  markup += "<Border Margin = '0,0,0,5' Height='1' Background='#B4B4B4'/>";
  // Column 0 has no width, so the labels in column 1 start at the left edge. PropertyLines counts
  // on this numbering: 1 for labels, 2 for values.
  markup += FormatText("<Grid VerticalAlignment='Center'HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
                       "<ColumnDefinition Width='0'/><ColumnDefinition Width='%d'/><ColumnDefinition />"
                       "</Grid.ColumnDefinitions><Grid.RowDefinitions>",
                       kLabelColumnWidth);
  // The grid needs a row definition for each line added below. At most eight are added, rows 0 to
  // 7, so a new line beyond the ninth needs a larger count here.
  for (int i = 0; i < 9; ++i) markup += "<RowDefinition Height='Auto'/>";
  markup += "</Grid.RowDefinitions>";

  const std::string type = nodes_.GetNodeType(id);
  PropertyLines lines(markup);
  lines.AddText("IDS_HA_DEVICE_PARTNER_HOST_NAME", nodes_.GetHostName(id));
  lines.AddText("IDS_HA_DEVICE_PARTNER_TARGET_NAME", nodes_.GetTargetName(id));
  lines.AddText("IDS_HA_DEVICE_PARTNER_MODE", GetNodeTypeText(type));
  lines.AddText("IDS_HA_DEVICE_PARTNER_PRIORITY", GetPriorityText(nodes_.GetNodePriority(id)));
  if (type != "8") lines.AddText("IDS_HA_DEVICE_PARTNER_SYNCH_STATUS", GetSyncStatusText(nodes_.GetSyncStatus(id)));
  // 2 is the status GetSyncStatusText words as synchronizing, the only one for which a percentage
  // is shown.
  if (StrToUInt64(nodes_.GetSyncStatus(id)) == 2) {
    ConsoleProgressBar bar;
    bar.SetValue(nodes_.GetSyncPercent(id));
    std::string barMarkup;
    bar.WriteMarkup(barMarkup);
    lines.Add("IDS_HA_DEVICE_PARTNER_SYNCH_PROGRESS", barMarkup);
  }
  lines.AddStacked("IDS_HA_DEVICE_PARTNER_SYNCH_CHANEL", GetChannelsText(nodes_.GetNodeChannels(id, "sync_channels")));
  // The heartbeat line appears only for a synchronous partner with at least one complete channel,
  // while the line of synchronisation channels above is written even when it is empty.
  const std::string heartbeat = GetChannelsText(nodes_.GetNodeChannels(id, "heartbeat_channels"));
  if (type == "1" && !heartbeat.empty()) lines.Add("IDS_HA_DEVICE_PARTNER_HEARTBEAT_CHANEL", PropertyLines::TextBlock(heartbeat));
  markup += "</Grid></StackPanel></Border></Grid></Border></ScrollViewer></Border></Page>";
  properties_->SetMarkupText(markup);
}

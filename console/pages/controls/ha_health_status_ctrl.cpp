/*
 * Turns a device's partner parameters into a markup page that lists what is wrong with its
 * partners. Render opens the page from a header template, has AppendProblemRows collect the grid
 * rows and their definitions in two separate strings, and joins them at the end, since the
 * definitions must stand before the rows. When no problem row comes back, a single "working
 * properly" row takes their place. SetData only stores its arguments, so the display changes with
 * the next Render.
 */
#include "console/pages/controls/ha_health_status_ctrl.h"

#include <vector>

#include "console/model/device.h"
#include "console/model/partner_channels.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/escape.h"

namespace {

// The template ends inside an open Grid.ColumnDefinitions, which Render closes. Its one argument
// is the width of the line under the title.
constexpr const char* kHeader =
    "<Page><StackPanel Margin='10,0,0,0' TextBlock.FontFamily='Segoe UI' TextBlock.FontSize='12'><TextBlock "
    "Margin='0,0,0,0' FontSize='12' FontFamily='Segoe UI' Foreground='#000000'>HEALTH STATUS</TextBlock><Border "
    "Margin='0,0,0,0' Height='1' Background='#B4B4B4' Width='%d' HorizontalAlignment='Left'/><Grid "
    "Margin='5,0,0,0' VerticalAlignment='Center' HorizontalAlignment='Left' ><Grid.ColumnDefinitions><ColumnDefinition />";
// Always row 0, so unlike the two problem templates it takes no row number and cannot go through
// their shared lambda.
constexpr const char* kWorkingRow =
    "<Border Grid.Column='0' Grid.Row='0' Margin='5,5,0,5' HorizontalAlignment='Center'><Grid "
    "HorizontalAlignment='Left'><Grid.ColumnDefinitions><ColumnDefinition Width='%d'/><ColumnDefinition "
    "Width='%d'/></Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition/></Grid.RowDefinitions><Image "
    "Source='%u' Margin='0,0,7,0' Grid.Column='0' Grid.Row='0'/><TextBlock Grid.Column='1' Grid.Row='0' "
    "TextWrapping='Wrap' Text=\"%s\"/></Grid></Border>";
constexpr const char* kChannelRow =
    "<Border Grid.Column='0' Grid.Row='%d' Margin='5,5,0,5'><Grid HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
    "<ColumnDefinition Width='%d'/><ColumnDefinition Width='%d'/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
    "<RowDefinition/></Grid.RowDefinitions><Image Source='%u' Margin='0,0,7,0' Grid.Column='0' Grid.Row='0'/>"
    "<TextBlock Grid.Column='1' Grid.Row='0' TextWrapping='Wrap' Text=\"%s\"/></Grid></Border>";
// Takes its arguments in the same order as kChannelRow (row, two column widths, icon, text),
// because one lambda fills both.
constexpr const char* kNotSynchronizedRow =
    "<Border Grid.Column='0' Grid.Row='%d' Margin='5,5,0,5'><Grid HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
    "<ColumnDefinition Width='%d'/><ColumnDefinition Width='%d' /></Grid.ColumnDefinitions><Grid.RowDefinitions>"
    "<RowDefinition/></Grid.RowDefinitions><Image Source='%u' Margin='0,0,7,0' Grid.Column='0' Grid.Row='0'/>"
    "<TextBlock Grid.Column='1' Grid.Row='0' TextWrapping='Wrap' Text=\"%s\"/></Grid></Border>";

std::string PartnerParameter(const Device& device, size_t partner, const char* name) {
  return device.GetParameter("ha_partner_node" + std::to_string(partner) + "_" + name);
}

}  // namespace

void HAHealthStatusCtrl::SetData(const SharedPtr<Device>& device, const HostID* server) {
  device_ = device;
  server_ = server != nullptr ? *server : HostID();
}

void HAHealthStatusCtrl::Render() {
  if (device_.Get() == nullptr) {
    SetMarkupText("");
    return;
  }
  const int width = GetClientSize().width;
  std::string page = FormatText(kHeader, width);
  std::string definitions = "<Grid.RowDefinitions>";
  std::string rows;
  AppendProblemRows(rows, definitions);
  // Empty rows mean that no problem was found, so the grid still needs one definition for the
  // single row added here.
  if (rows.empty()) {
    definitions += "<RowDefinition/>";
    // The escaped string is a temporary that lives until the end of this statement, long enough
    // for its c_str() to be read.
    rows += FormatText(kWorkingRow, kIconColumnWidth, width - kTextColumnMargin, kWorkingProperlyIcon,
                       ui::markup::EscapeText(
                           GetLocalizationManager().GetText("IDS_HA_HEALTH_STATUS_STORAGE_WORKING_PROPERLY"))
                           .c_str());
  }
  page += "</Grid.ColumnDefinitions>" + definitions + "</Grid.RowDefinitions>" + rows + "</Grid></StackPanel></Page>";
  SetMarkupText(page);
}

int HAHealthStatusCtrl::AppendProblemRows(std::string& rows, std::string& rowDefinitions) {
  // Checked here as well as in Render, because this method is public and can be called on its own.
  if (device_.Get() == nullptr) return 0;
  const int width = GetClientSize().width;
  int row = 0;
  // Adds the definition and the row together, so that each row number has its place in the grid.
  // In a control 400 wide the columns get 26 and 400 - 46 = 354.
  const auto append = [&](const char* format, unsigned icon, const std::string& text) {
    rowDefinitions += "<RowDefinition/>";
    rows += FormatText(format, row++, kIconColumnWidth, width - kTextColumnMargin, icon,
                       ui::markup::EscapeText(text).c_str());
  };
  const std::vector<PartnerNodeChannels> partners = ReadPartnerChannels(*device_);
  for (size_t i = 0; i < partners.size(); ++i) {
    const PartnerNodeChannels& partner = partners[i];
    // Two passes over the channels put a partner's synchronization lines before its heartbeat
    // lines, whatever order the channels come in.
    for (int type : {PartnerChannel::kSync, PartnerChannel::kHeartbeat}) {
      for (const PartnerChannel& channel : partner.channels) {
        // The third part is the channel's up flag: any text but a true word counts as down.
        if (channel.type != type || channel.parts != 3 || ParseBool(channel.priority, false)) continue;
        append(kChannelRow, kChannelDownIcon,
               FormatText(type == PartnerChannel::kSync ? "Synchronization channel '%s:%s' on '%s' is down!"
                                                        : "Heartbeat channel '%s:%s' on '%s' is down!",
                          channel.address.c_str(), channel.port.c_str(), partner.targetName.c_str()));
      }
    }
    // Parameter names count nodes from 1 while the vector counts from 0: partner 0 is read from
    // "ha_partner_node1_sync_status". The order of the vector therefore has to follow the node
    // numbers. A partner of type "8" gets no line even with status "3".
    if (PartnerParameter(*device_, i + 1, "sync_status") == "3" && PartnerParameter(*device_, i + 1, "type") != "8") {
      append(kNotSynchronizedRow, kNotSynchronizedIcon,
             GetLocalizationManager().FormatText("IDS_HA_DEVICE_MSG_PARTNER_NOT_SYNCHRONIZED", partner.targetName));
    }
  }
  return row;
}

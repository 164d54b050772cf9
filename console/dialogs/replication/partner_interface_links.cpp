/*
 * Builds the shared markup of the two partner channel editors and turns a click on one of their
 * links into a server command. A link carries its meaning in two strings: the tag holds the
 * address or the add marker plus the partner target, and the name holds the channel's position.
 * FollowPartnerInterfaceLink takes both apart again, looks the channel up in the caller's table or
 * asks the user for a new one, and passes it to SendChange. The table itself is not altered here,
 * so an editor shows the change only after its own refresh.
 */
#include "console/dialogs/replication/partner_interface_links.h"

#include <optional>
#include <string>

#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/dialogs/replication/modify_network_interface_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/text/format_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/markup/escape.h"

namespace {

// The reply time the wait dialog's worker gives the change.
constexpr int kChangeSeconds = 30;
constexpr char kRemoveLinkName[] = "remove";

// The channel position a "Remove" link's name gives; none for another name.
std::optional<size_t> PositionOf(const std::string& name) {
  // sizeof counts the terminating zero, so the prefix length is 6: "remove12" leaves "12", while
  // "remove" alone or another name leaves nothing and gives no position.
  const std::string digits = name.substr(0, sizeof kRemoveLinkName - 1) == kRemoveLinkName
                                 ? name.substr(sizeof kRemoveLinkName - 1)
                                 : std::string();
  // At most nine digits keeps the value below 1000000000, so std::stoul cannot throw for range;
  // the digit test rules out signs and spaces, which it would accept.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoul(digits);
}

std::optional<PartnerChannel> AskForNewChannel() {
  ModifyNetworkInterfaceDialog dialog;
  if (dialog.DoModal() != ui::id::kOk) return std::nullopt;
  // A new channel gets priority "1"; a removal sends the priority stored in the table instead.
  return PartnerChannel{dialog.GetAddress().GetValueText(), dialog.GetPort().GetValueText(),
                        dialog.IsHeartbeat() ? PartnerChannel::kHeartbeat : PartnerChannel::kSync, "1"};
}

// Blocks in the wait dialog until the exchange ends. Any channel type other than kSync goes out as
// "heartbeat".
void SendChange(const HostID& server, const std::string& deviceId, const std::string& target,
                const PartnerChannel& channel, const char* action, ui::Window* parent) {
  LVCommandBuilder command("addRemovePartnerInterface");
  command.AddParam("deviceID", deviceId);
  command.AddParam("action", action);
  command.AddParam("partnerTargetName", target);
  command.AddParam("channelType", channel.type == PartnerChannel::kSync ? "sync" : "heartbeat");
  command.AddParam("address", channel.address);
  command.AddParam("port", channel.port);
  command.AddParam("priority", channel.priority);
  // The plug-in answers a refusal as the request's value ("Failed: ...") in an OK reply.
  CLVResponse reply;
  reply.SetResultKey("AddRemovePartnerInterface");
  CWaitForCompletion2 wait(kChangeSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server, &reply, command.GetXml(),
                           GetLocalizationManager().GetText("IDS_WAIT_DIALOG_WAIT_PLEASE"), "", true, 0);
  wait.DoModal();
  // Only a refusal is shown: the exchange itself went through (result 0), but the reply reports no
  // success.
  if (wait.GetResult() == 0 && !reply.IsSucceeded())
    GetNotificationManager().ShowError("", reply.GetDescription(), parent);
}

}  // namespace

PartnerChannelTable MakePartnerChannelTable(const std::vector<PartnerNodeChannels>& partners) {
  PartnerChannelTable table;
  for (const PartnerNodeChannels& partner : partners) table[partner.targetName] = partner.channels;
  return table;
}

// The content is appended after the formatting, so a '%' in it is not read as a format directive.
// It goes in unescaped, so plain text must be escaped by the caller.
std::string PartnerGridCell(int column, const std::string& content) {
  return FormatText("<Border Grid.Column='%d'>", column).append(content).append("</Border >");
}

// Only the target is escaped; columns and lastCaption enter as markup. The header cells are placed
// in columns 0 to 3, which the definitions in columns have to provide.
std::string PartnerBlockHead(const std::string& target, const std::string& columns, const std::string& lastCaption,
                             int separatorWidth) {
  std::string markup;
  if (!target.empty()) {
    markup += "<TextBlock TextWrapping='Wrap' FontSize='14'>" + ui::markup::EscapeText(target) + "</TextBlock>";
  }
  markup += "<Grid Margin='0,5,0,0'>" + columns;
  const std::string captions[] = {"IP Address", "Port", "Type", lastCaption};
  for (int column = 0; column < 4; ++column) {
    markup +=
        PartnerGridCell(column, "<TextBlock Foreground='#a1a1a1' FontSize='14'>" + captions[column] + "</TextBlock>");
  }
  markup += "</Grid>";
  return markup +
         FormatText(
             "<Border Margin = '0,0,0,0' Height='1' Width='%d' Background='#a1a1a1' "
             "HorizontalAlignment='Left'>",
             separatorWidth) +
         "</Border>";
}

std::string InterfaceLinkTag(const std::string& first, const std::string& target) { return first + "$" + target; }

// PositionOf reads this back, so prefix and decimal form must stay in step: position 3 gives
// "remove3".
std::string RemoveLinkName(size_t position) { return kRemoveLinkName + std::to_string(position); }

void FollowPartnerInterfaceLink(const std::string& tag, const std::string& name, const HostID& server,
                                const std::string& deviceId, const PartnerChannelTable& table, ui::Window* parent) {
  // A target name is carried whole, also one that holds a "$".
  const size_t split = tag.find('$');
  // The first '$' splits the tag: "1001$a$b" gives "1001" and target "a$b". Without a '$' the
  // whole tag is the first part and the target is empty.
  const std::string first = tag.substr(0, split);
  const std::string target = split == std::string::npos ? std::string() : tag.substr(split + 1);
  if (EqualsIgnoringCase(first, kAddInterfaceLink)) {
    if (const std::optional<PartnerChannel> added = AskForNewChannel()) {
      SendChange(server, deviceId, target, *added, "add", parent);
    }
    return;
  }
  const auto found = table.find(target);
  const std::optional<size_t> position = PositionOf(name);
  // The position is checked against this partner's current list, so a name that is no "Remove"
  // link or points past the end sends nothing.
  if (found == table.end() || !position || *position >= found->second.size()) return;
  const PartnerChannel& channel = found->second[*position];
  // The position picks the channel and the address confirms it, so a link that no longer matches
  // the table does not remove a different address.
  if (EqualsIgnoringCase(channel.address, first)) SendChange(server, deviceId, target, channel, "remove", parent);
}

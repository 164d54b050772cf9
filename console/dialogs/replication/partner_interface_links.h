#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/model/partner_channels.h"

class HostID;
namespace ui {
class Window;
}

// What the two editors of a mirrored device's partner channels share (the replication
// interfaces dialog and the wizard's partner interface control): their table of channels by
// partner target, and what a click on one of their links does. UI thread.

// The channels of every partner by its target name (a later partner of the same name replaces
// an earlier one).
using PartnerChannelTable = std::map<std::string, std::vector<PartnerChannel>>;
PartnerChannelTable MakePartnerChannelTable(const std::vector<PartnerNodeChannels>& partners);

// The markup that heads one partner's block in both editors: its title (none for an empty
// target), the column header row of a grid with `columns` (its column and row definitions) and
// the captions "IP Address", "Port", "Type" and `lastCaption`, and the separator line
// `separatorWidth` wide. The target is escaped.
std::string PartnerBlockHead(const std::string& target, const std::string& columns, const std::string& lastCaption,
                             int separatorWidth);
// One cell of a channel grid: `content` (markup) in the border of column `column`.
std::string PartnerGridCell(int column, const std::string& content);

// The first part of the "Add Interface" link's tag; a "Remove" link's first part is the
// channel's address.
inline constexpr char kAddInterfaceLink[] = "1001";
// A link's tag: "<first part>$<partner target>".
std::string InterfaceLinkTag(const std::string& first, const std::string& target);
// The generated name of the "Remove" link of the channel at `position` in its partner's list in
// the table: the tag names only the address, which a partner's synchronisation and heartbeat
// channels often share.
std::string RemoveLinkName(size_t position);

// Carries out a click on a link whose tag is `tag` and whose name is `name`: "Add Interface"
// asks for the channel with ModifyNetworkInterfaceDialog (nothing on Cancel), "Remove" takes
// the channel of the partner at the position its name gives when its address equals the tag's
// ignoring case (nothing otherwise), and the change is sent to `server` as
// "addRemovePartnerInterface" behind the wait dialog. A change the server refuses shows its
// reply's description over `parent`; one that could not be sent shows nothing (the caller's
// refresh shows the server's state).
void FollowPartnerInterfaceLink(const std::string& tag, const std::string& name, const HostID& server,
                                const std::string& deviceId, const PartnerChannelTable& table, ui::Window* parent);

#pragma once

class SnapinItem;

// The rule of a server's CHAP-permissions and access-rights tabs: they show only for a server
// the connections store holds, that is connected and is no appliance; hidden for anything else,
// no item included.
bool IsServerTabHidden(const SnapinItem* item);

#pragma once

#include <string>

// The words the replication manager shows for a node's states, read from the node's texts as
// the server sends them, in the console's language. UI thread (the language is the console's).

// "node_type": "1" Synchronous, "2" Asynchronous, "4" Heartbeat, "8" Witness (compared exactly),
// any other text Unknown, the empty text none.
std::string GetNodeTypeText(const std::string& type);
// "sync_status" read as a number (0 for a text that is none): 1 Synchronized, 2 Synchronizing,
// 3 Not synchronized, anything else none.
std::string GetSyncStatusText(const std::string& status);
// "node_priority": a text that begins with a digit is read as a number n, 0 to 3 give First to
// Fourth and a larger n shows as n + 1; any other text shows as it stands.
std::string GetPriorityText(const std::string& priority);
// "is_exist_sync_valid_connection": "no" in any case means the partner is down.
bool IsPartnerDown(const std::string& syncValidConnection);
// Down or Active.
std::string GetConnectionStatusText(bool down);

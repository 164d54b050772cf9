// The reading of the "AvailableActions" answer of the underlying image-file device: one line per
// action, in a short form "name:X,available:yes|no" or a long form that adds the error source,
// the error string (between double quotes, commas allowed) and the error message key. Safe from
// any thread.
#pragma once

#include <string>
#include <vector>

namespace duplane {

struct ActionRecord {
  std::string name;
  bool available = false;
  std::string error_source;
  std::string error_string;
  std::string error_message_key;
  std::vector<std::string> message_parameters;  // never filled from the device's text
};

// The actions the available-actions answer looks up by name.
inline constexpr char kActionReplicationManager[] = "ReplicationManager";
inline constexpr char kActionAddLun[] = "AddLun";
inline constexpr char kActionKestrinMountAll[] = "KestrinMountAll";
inline constexpr char kActionSetAutoSyncPriority[] = "SetAutoSyncPriority";
inline constexpr char kActionAddPartner[] = "AddPartner";
inline constexpr char kActionSetDelayForSynchronization[] = "SetDelayForSynchronization";
inline constexpr char kActionRestoreNode[] = "RestoreNode";

// The first record whose name is exactly `name` (byte for byte), or records.end().
std::vector<ActionRecord>::iterator FindAction(std::vector<ActionRecord>& records,
                                               const std::string& name);

// Appends one record per line found, in text order. Text between lines that match neither form,
// and a last line without its line feed, is skipped. A failure of the pattern matcher ends the
// reading; the records appended so far stay.
void ParseAvailableActions(const std::string& text, std::vector<ActionRecord>& records);

}  // namespace duplane

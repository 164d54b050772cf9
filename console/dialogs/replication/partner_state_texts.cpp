/*
 * Turns the raw state texts of a node into localized words through fixed comparisons and small
 * number ranges. The functions keep no state and do not call one another; the replication
 * manager's rows and properties pane combine their results. Unrecognised input never fails:
 * depending on the function it gives an "unknown" word, an empty string or the input itself.
 */
#include "console/dialogs/replication/partner_state_texts.h"

#include <cctype>

#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

namespace {

std::string StateText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

std::string GetNodeTypeText(const std::string& type) {
  if (type.empty()) return {};
  if (type == "1") return StateText("IDS_HA_DEVICE_NODE_TYPE_SYNCHRONOUS");
  if (type == "2") return StateText("IDS_HA_DEVICE_NODE_TYPE_ASYNCHRONOUS");
  if (type == "4") return StateText("IDS_HA_DEVICE_NODE_TYPE_HEARTBEAT");
  if (type == "8") return StateText("IDS_HA_DEVICE_NODE_TYPE_WITNESS");
  return StateText("IDS_HA_DEVICE_NODE_TYPE_UNKNOWN");
}

std::string GetSyncStatusText(const std::string& status) {
  switch (StrToInt(status, 0)) {
    case 1: return StateText("IDS_HA_DEVICE_PARTNER_SYNCH_STATUS_SYNCHRONIZED");
    case 2: return StateText("IDS_HA_DEVICE_PARTNER_SYNCH_STATUS_SYNCHRONIZING");
    case 3: return StateText("IDS_HA_DEVICE_PARTNER_SYNCH_STATUS_NOT_SYNCHRONIZED");
    default: return {};
  }
}

std::string GetPriorityText(const std::string& priority) {
  // The cast matters: isdigit is undefined for a negative char, which a non-ASCII first byte can
  // be. A leading minus sign is no digit either, so "-1" comes back unchanged.
  if (priority.empty() || !std::isdigit(static_cast<unsigned char>(priority.front()))) return priority;
  // Read wide; a number beyond even that shows as the server wrote it.
  const int64_t n = StrToInt64(priority, -1);
  // Indexed by the number itself, so the order is fixed: "0" gives the primary name and "3" the
  // fourth. "4" lies past the table and shows as "5", which continues the count from one.
  static const char* const kNames[] = {"IDS_HA_DEVICE_PARTNER_PRIORITY_PROP_PRIMARY",
                                       "IDS_HA_DEVICE_PARTNER_PRIORITY_PROP_SECONDARY",
                                       "IDS_HA_DEVICE_PARTNER_PRIORITY_PROP_THIRD",
                                       "IDS_HA_DEVICE_PARTNER_PRIORITY_PROP_FOURTH"};
  // Besides catching numbers that did not fit, the INT64_MAX test keeps n + 1 below from
  // overflowing.
  if (n < 0 || n == INT64_MAX) return priority;
  return n < 4 ? StateText(kNames[n]) : std::to_string(n + 1);
}

bool IsPartnerDown(const std::string& syncValidConnection) { return EqualsIgnoringCase(syncValidConnection, "no"); }

std::string GetConnectionStatusText(bool down) {
  return StateText(down ? "IDS_HA_DEVICE_PARTNER_OFFLINE" : "IDS_HA_DEVICE_PARTNER_ONLINE");
}

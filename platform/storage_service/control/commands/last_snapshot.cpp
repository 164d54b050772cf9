#include "platform/storage_service/control/commands/last_snapshot.h"

#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"
#include "platform/storage_service/plugin_host/device_host.h"

namespace storage_service::control {
namespace {

constexpr char kListRequest[] = "GetSnapshotsList";

// One snapshot of a list answer: its entry starts at "id". An entry that also carries a
// "SnapshotOffset" ("<id>:<unique id>") is the image device's, whose "id" only counts the
// entries; the snapshot itself is named by the offset's id, which never comes back after a
// deletion.
struct ListedSnapshot {
  std::string id;
  std::string offset;
  bool finished = true;
};

std::string OffsetId(const std::string& offset) { return offset.substr(0, offset.find(':')); }

}  // namespace

std::optional<std::string> LastSnapshotId(DeviceHost& devices, const HostedDevice& device) {
  // This node's own list: the record is read with every device list, which must not wait on
  // the partners of a mirrored device.
  const ssc::Pairs request{{kListRequest, ""}, {"Local", "yes"}};
  ssc::Pairs answer;
  if (devices.ControlRequest("", &device, request, &answer) != ssc::kStatusSuccess) return std::nullopt;
  std::optional<ListedSnapshot> newest;
  std::optional<ListedSnapshot> entry;
  const auto close = [&] {
    if (entry && entry->finished) newest = entry;
  };
  for (const auto& [name, value] : answer) {
    if (ssc::EqualsNoCase(name, kListRequest)) {
      if (value != "Completed") return std::nullopt;
    } else if (ssc::EqualsNoCase(name, "id")) {
      close();
      entry = ListedSnapshot{value, "", true};
    } else if (entry && ssc::EqualsNoCase(name, "SnapshotOffset")) {
      entry->offset = value;
    } else if (entry && ssc::EqualsNoCase(name, "state")) {
      // A snapshot still being taken is not the device's yet.
      entry->finished = value == "0";
    }
  }
  close();
  // The plug-ins list snapshots in the order they were taken.
  if (!newest) return "0";
  return newest->offset.empty() ? newest->id : OffsetId(newest->offset);
}

}  // namespace storage_service::control

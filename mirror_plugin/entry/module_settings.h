// The module's settings, read from the initialisation pairs of SscPort_InitEx. Filled by the
// first initialisation (while no other entry point runs) and only read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/entry/volume_scan.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/runtime/refusal_limits.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/tracker/tracker_times.h"
#include "platform/os/os_version.h"

namespace ssc {
class LoggerObject;
struct NameValuePair;
}  // namespace ssc

namespace duplane {

// The entry point that starts the module, named by the traces of its start-up.
inline constexpr char kInitEx[] = "SscPort_InitEx";

inline constexpr size_t kSymlinkPrefixLimit = 259;

struct ModuleSettings {
  // Fixed width, not terminated.
  std::array<char, 8> vendor_id{};
  std::array<char, 16> product_id{};
  std::array<char, 4> revision{'0', '0', '0', '1'};
  ImageFolderTable image_folders;
  std::vector<std::string> ignored_image_folders;  // beyond the table's capacity
  std::string default_image_folder;  // the first accepted folder, with a trailing backslash
  bool volumes = false;
  std::string symlink_prefix;
  std::string executable_folder;                // with its trailing separator
  std::unique_ptr<VolumeSource> volume_source;  // set when volumes are on and the system has them

  // What goes to the device core.
  ssc::LoggerObject* logger = nullptr;
  uint32_t transport_kind = 2;
  // What the initiator names of the partner sessions contain ("InitiatorIqnPrefix").
  std::string initiator_iqn_prefix = kDefaultInitiatorIqnPrefix;
  uint32_t replication_threshold = 0;
  // The changed-block tracker's timer period and page age ("tracker_timer_ms",
  // "tracker_page_age_s"; 0 keeps the default).
  TrackerTimes tracker_times;
  uint32_t shutdown_type = 0;
  // How long a partner's share of a POPULATE TOKEN may run ("odx_partner_task_limit_ms"); 0 for
  // the default.
  uint32_t odx_partner_task_limit_ms = 0;
  // The pauses of the partner links and the synchronisations ("partner_login_retry_ms",
  // "auto_sync_cycle_ms", "sync_poll_ms": milliseconds; 0 keeps a default).
  LinkPacing link_pacing;
  // Refusals' log lines ("refusal_log_interval_ms", 0 for a line per refusal).
  RefusalLimits refusal_limits;
};

// The module's one set.
ModuleSettings& Settings();

// Fresh settings read from the first `count` pairs (a pair with a null name ends them early),
// names without regard to case; the trace log level is set from "loglevel" and the key file of
// header secrets from "headerkeyfile" (the host's choice beside its other keys). `version` decides
// the "auto" and "system" transports; `executable_folder` takes relative image folders.
ModuleSettings ReadSettings(const ssc::NameValuePair* pairs, uint32_t count,
                            const os::OsVersion& version, const std::string& executable_folder);

// The folder of the running program: its Windows form when a volume holds it ("C:\...\"),
// else the host folder ("/.../"); ".\" when the path has no folder.
std::string ExecutableFolder();

}  // namespace duplane

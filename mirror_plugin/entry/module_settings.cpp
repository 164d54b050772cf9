/*
 * Turns the initialisation pairs into a ModuleSettings value. ReadSettings starts from the
 * defaults and takes the pairs in order, matching each name without regard to case and handing the
 * harder values to small readers for numbers, the transport and image folders. A later pair
 * overrides an earlier one of the same name, except that image folders add up. The trace log level
 * and the header key path go to their own setters and are not part of the returned value. Settings
 * holds the module's lasting copy, which ReadSettings itself does not touch.
 */
#include "mirror_plugin/entry/module_settings.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/error.h"
#include "platform/os/folders.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/logger.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

// The highest major version for which "auto" and "system" choose transport 2: 5 gives 2, 6 gives
// 3.
constexpr uint32_t kLastSystemInitiatorMajorVersion = 5;

// The fill comes first because a field may hold a default: revision "0001" overwritten by "2" must
// become '2' and three zero bytes, not "2001". A longer value is cut at N without a terminator, so
// readers must go by the array's size.
template <size_t N>
void CopyFixed(std::array<char, N>& field, const char* value) {
  field.fill('\0');
  std::memcpy(field.data(), value, strnlen(value, N));
}

bool Is(const char* name, const char* expected) { return strcasecmp(name, expected) == 0; }

// A number (decimal, or hexadecimal after "0x"); a value that is no such number is logged and
// read as none.
std::optional<uint32_t> ReadNumber(const char* name, const char* value) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(value, &end, 0);
  // The first character must be a digit because strtoul also takes leading blanks and signs, and
  // an empty value would otherwise pass as 0. "10ms" fails on the rest after the number, and
  // 4294967296 on the range where unsigned long has 64 bits.
  if (*value < '0' || *value > '9' || *end != '\0' || number > UINT32_MAX) {
    LvTrace(kTraceWarningLevel, kTraceHaWarning, kInitEx, "Wrong parameter value: '%s' = '%s'\n",
            name, value);
    return std::nullopt;
  }
  return static_cast<uint32_t>(number);
}

// A number that replaces a default unless it is 0.
void ReadNonZero(uint32_t& field, const char* name, const char* value) {
  if (const std::optional<uint32_t> number = ReadNumber(name, value); number && *number != 0) {
    field = *number;
  }
}

// An unknown value is logged and leaves transport_kind as it was, 2 unless an earlier pair changed
// it. The version matters only for "auto" and "system".
void ReadTransport(ModuleSettings& settings, const char* name, const char* value,
                   const os::OsVersion& version) {
  if (Is(value, "msinitiator")) {
    settings.transport_kind = 2;
  } else if (Is(value, "internal")) {
    settings.transport_kind = 3;
  } else if (Is(value, "auto") || Is(value, "system")) {
    // Major version 0 with no description stands for a version that could not be read. It is
    // tested first because 0 would otherwise reach the last branch, which picks the same transport
    // but traces it as a known old version.
    if (version.major == 0 && version.description.empty()) {
      LvTrace(kTraceErrorLevel, kTraceHaError, kInitEx,
              "GetVersionEx(0x" LV_POINTER ") failed, error code %d!\n", PointerValue(&version),
              int(os::ThreadError()));
      LvTrace(kTraceErrorLevel, kTraceHaError, kInitEx, "Will be used ms initiator transport.\n");
      settings.transport_kind = 2;
    } else if (version.major > kLastSystemInitiatorMajorVersion) {
      LvTrace(kTraceErrorLevel, kTraceHaInfo, kInitEx,
              "OS major version more then 5, then will be used internal transport.");
      settings.transport_kind = 3;
    } else {
      LvTrace(kTraceErrorLevel, kTraceHaInfo, kInitEx,
              "OS major version less or equel to 5, then will be used msinitiator transport.");
      settings.transport_kind = 2;
    }
  } else {
    LvTrace(kTraceWarningLevel, kTraceHaWarning, kInitEx, "Wrong parameter value: '%s' = '%s'\n",
            name, value);
  }
}

void ReadImageFolder(ModuleSettings& settings, const char* value) {
  ImageFolderTable& table = settings.image_folders;
  // A full table is checked before anything is parsed, since entries[count] would then lie past
  // its end. The raw text is kept instead.
  if (table.count == ImageFolderTable::kCapacity) {
    settings.ignored_image_folders.emplace_back(value);
    return;
  }
  // The entry is filled in place, but count grows only on success, so the next folder reuses the
  // slot of a refused one.
  if (!Browser_InitDirInfo(table.entries[table.count], value, settings.executable_folder)) return;
  if (table.count++ == 0) {
    const std::string& path = table.entries[0].path;
    // An empty path stays empty; with a backslash added it would name the root of the current
    // drive.
    settings.default_image_folder = path.empty() ? path : path + "\\";
  }
}

}  // namespace

ModuleSettings& Settings() {
  static ModuleSettings settings;
  return settings;
}

std::string ExecutableFolder() {
  const std::string host_path = os::ExecutablePath();
  const std::optional<std::string> windows_path = os::ToWindowsPath(host_path);
  // Binds to one of the two locals above, so both must live until the return. The separator
  // searched for below depends on the same choice.
  const std::string& path = windows_path ? *windows_path : host_path;
  const size_t cut = path.find_last_of(windows_path ? '\\' : '/');
  if (cut == std::string::npos) return ".\\";
  // The separator is kept: "C:\app\host.exe" has its last one at 6, and the first 7 characters
  // give "C:\app\".
  return path.substr(0, cut + 1);
}

ModuleSettings ReadSettings(const ssc::NameValuePair* pairs, uint32_t count,
                            const os::OsVersion& version, const std::string& executable_folder) {
  ModuleSettings settings;
  // Set before the loop, because an "imagedir" pair is resolved against it as soon as it is read.
  settings.executable_folder = executable_folder;
  for (uint32_t i = 0; pairs != nullptr && i < count && pairs[i].name != nullptr; ++i) {
    const char* name = pairs[i].name;
    // A missing value reads as empty text, so the comparisons and copies below need no null check.
    const char* value = pairs[i].value != nullptr ? pairs[i].value : "";
    if (Is(name, "vendorid")) {
      CopyFixed(settings.vendor_id, value);
    } else if (Is(name, "productid")) {
      CopyFixed(settings.product_id, value);
    } else if (Is(name, "revisionlevel")) {
      CopyFixed(settings.revision, value);
    } else if (Is(name, "imagedir")) {
      ReadImageFolder(settings, value);
    } else if (Is(name, "volumes")) {
      // Whatever is not "yes" switches volumes off, even after an earlier "yes".
      settings.volumes = Is(value, "yes");
    } else if (Is(name, "symlink")) {
      settings.symlink_prefix.assign(value, strnlen(value, kSymlinkPrefixLimit));
    } else if (Is(name, "loglevel")) {
      SetTraceLogLevel(ParseNumber(pairs[i].value));
    } else if (Is(name, "headerkeyfile")) {
      // The host keeps the key of header secrets with its other keys, so that whoever starts
      // the node opens the headers it sealed.
      if (*value != '\0') SetHeaderSecretKeyPath(value);
    } else if (Is(name, ssc::kLoggerKey)) {
      settings.logger = ssc::ParseLoggerAddress(value);
    } else if (Is(name, "transport")) {
      ReadTransport(settings, name, value, version);
    } else if (Is(name, "partner_login_retry_ms")) {
      ReadNonZero(settings.link_pacing.login_retry_ms, name, value);
    } else if (Is(name, "auto_sync_cycle_ms")) {
      ReadNonZero(settings.link_pacing.auto_sync_cycle_ms, name, value);
    } else if (Is(name, "sync_poll_ms")) {
      ReadNonZero(settings.link_pacing.sync_poll_ms, name, value);
    } else if (Is(name, "name_only_grace_ms")) {
      ReadNonZero(settings.link_pacing.name_only_grace_ms, name, value);
    } else if (Is(name, "partner_version_retry_ms")) {
      ReadNonZero(settings.link_pacing.version_retry_ms, name, value);
    } else if (Is(name, "partner_version_retry_max_ms")) {
      ReadNonZero(settings.link_pacing.version_retry_max_ms, name, value);
    } else if (Is(name, "refusal_log_interval_ms")) {
      // 0 writes every refusal's line.
      if (const std::optional<uint32_t> number = ReadNumber(name, value)) {
        settings.refusal_limits.log_interval_ms = *number;
      }
    } else if (Is(name, "initiatoriqnprefix")) {
      // An empty value keeps the default prefix.
      if (*value != '\0') settings.initiator_iqn_prefix = value;
    } else if (Is(name, "rpl_threshold")) {
      settings.replication_threshold = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    } else if (Is(name, "tracker_timer_ms")) {
      ReadNonZero(settings.tracker_times.timer_period_ms, name, value);
    } else if (Is(name, "tracker_page_age_s")) {
      ReadNonZero(settings.tracker_times.page_age_seconds, name, value);
    } else if (Is(name, "odx_partner_task_limit_ms")) {
      settings.odx_partner_task_limit_ms =
          static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    } else if (Is(name, "node_shutdown_type")) {
      // Other values leave the type unchanged and are not logged.
      if (Is(value, "alua_unavalable_state")) settings.shutdown_type = 1;
      if (Is(value, "close_clients_conn")) settings.shutdown_type = 0;
    } else {
      LvTrace(kTraceWarningLevel, kTraceHaWarning, kInitEx, "Unused parameter: '%s'\n", name);
    }
  }
  return settings;
}

}  // namespace duplane

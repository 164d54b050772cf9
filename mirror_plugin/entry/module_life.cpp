/*
 * Counts initialisations and shutdowns of the module and does the real work on the first and the
 * last of them. The first reads the settings into the shared Settings() object, connects the
 * service's logger and the snapshots resolver, hands the limits and times to the device core and
 * then starts it. The last takes the core down before it disconnects what the core may still use.
 * In between, ResolveSnapshotsRoot answers from the same settings, so they must be filled before
 * it is called.
 */
#include "mirror_plugin/entry/module_life.h"

#include <atomic>
#include <mutex>

#include "mirror_plugin/browser/path_confinement.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/entry/device_list.h"
#include "mirror_plugin/entry/module_settings.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/runtime/log_line.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/os_version.h"

namespace duplane {
namespace {

// Initialisations not yet matched by a shutdown. It is already 1 while the first initialisation is
// still running.
std::atomic<int32_t> g_InitCount{0};

void WriteBanner(const ModuleSettings& settings) {
  if (TraceLogLevel() < kTraceErrorLevel) return;
  LvLogPrefix(kTraceHaInfo, kInitEx);
  LvLogPrint("Duplane build %s %s\n", __DATE__, __TIME__);
  // Width and precision pad and cut the text to exactly 8 characters, so "AB" is printed with six
  // blanks after it and an unterminated field is not read past its end.
  LvLogPrint("\tVendorId  = '%-8.8s'\n", settings.vendor_id.data());
  LvLogPrint("\tProductId = '%-16.16s'\n", settings.product_id.data());
  LvLogPrint("\tRevision  = '%-4.4s'\n", settings.revision.data());
  LvLogPrint("\tDefImageDir  = '%s'\n", settings.default_image_folder.c_str());
  LvLogPrint("\tVolumes   = %d\n", settings.volumes ? 1 : 0);
  LvLogPrint("\tExeDir    = '%s'\n", settings.executable_folder.c_str());
}

}  // namespace

int32_t ModuleReferenceCount() { return g_InitCount.load(); }

uint32_t InitializeModule(const ssc::NameValuePair* pairs, uint32_t count,
                          ssc::ServiceCallback callback, void* context) {
  // The atomic increment lets one caller alone see 1. Later callers return at once, and their
  // pairs, callback and context are ignored.
  const int32_t references = ++g_InitCount;
  if (references > 1) {
    LvTrace(kTraceErrorLevel, kTraceHaError, kInitEx, "The module is already initialized (%d)!\n",
            references);
    return 0;
  }
  {
    DeviceList& list = Devices();
    std::lock_guard hold(list.lock());
    // The list outlives a shutdown, so descriptors left from an earlier initialisation are dropped
    // here.
    list.Clear();
  }
  ModuleSettings& settings = Settings();
  settings = ReadSettings(pairs, count, os::QueryOsVersion(), ExecutableFolder());
  if (settings.logger != nullptr) SetServiceLogger(settings.logger);
  SetSnapshotsRootResolver(ResolveSnapshotsRoot);

  // Reported here because the service's logger is itself one of the settings and is connected just
  // above.
  for (const std::string& folder : settings.ignored_image_folders) {
    LogAlways("%s: the image folder '%s' is ignored: at most %zu image folders are served.",
              kInitEx, folder.c_str(), ImageFolderTable::kCapacity);
  }
  LogInfo("Logging level is set to %d.", TraceLogLevel());
  WriteBanner(settings);
  if (settings.volumes) {
    settings.volume_source = OpenSystemVolumeSource();
    if (!settings.volume_source) {
      LogInfo("%s: this system has no volume functions; no volume devices are offered.", kInitEx);
    }
  }
  // These values are set before initialize_module, so the core starts with them in place.
  SetInitiatorIqnPrefix(settings.initiator_iqn_prefix);
  CHADevice::set_odx_partner_task_limit_ms(settings.odx_partner_task_limit_ms);
  CHADevice::set_tracker_times(settings.tracker_times);
  SetLinkPacing(settings.link_pacing);
  SetRefusalLimits(settings.refusal_limits);
  const uint32_t result =
      CHADevice::initialize_module(settings.logger, callback, context, settings.transport_kind,
                                   settings.replication_threshold, settings.shutdown_type);
  // A module whose first initialisation failed is not initialised: the next call starts again.
  if (result != 0) --g_InitCount;
  return result;
}

bool ResolveSnapshotsRoot(const char* path, SnapshotsRoot* root) {
  ConfinedPath resolved;
  const ImageFolder* folder =
      Browser_ResolvePath(path != nullptr ? path : "", Settings().image_folders, &resolved);
  // `root` is left unchanged when no image folder holds the path; a null path is looked up as an
  // empty one.
  if (folder == nullptr) return false;
  root->can_create_folders = (folder->rights & kFolderFiles) != 0;
  // The check wants a file name, so one is made up for it, "journal.lvcbt"; just its extension
  // matters.
  root->allows_journal_files =
      Browser_DirCheckExtension(*folder, std::string("journal") + kJournalFileExtension);
  root->resolved_path = resolved.full;
  return true;
}

uint32_t ShutdownModule() {
  int32_t references = g_InitCount.load();
  do {
    // Tested again after each failed exchange, which reloads `references`. With a count of 1 and
    // two shutdowns at once, one stores 0 and the other then reads 0 and stops here, so the count
    // never goes to -1.
    if (references <= 0) {
      LogAssertFailed("main", 1430, "g_InitCount==0");
      return 0;
    }
  } while (!g_InitCount.compare_exchange_weak(references, references - 1));
  // `references` still holds the count before this call: 2 means one user remains and nothing is
  // taken down.
  if (references - 1 > 0) {
    LogAlways("The module is still referenced (%d)!", references - 1);
    return 0;
  }
  CHADevice::DeinitializeModule();
  Settings().volume_source.reset();
  // The service's logger is not used once the service has taken the module back: the library
  // may stay loaded after its host and its logger are gone.
  SetServiceLogger(nullptr);
  SetSnapshotsRootResolver(nullptr);
  return 0;
}

}  // namespace duplane

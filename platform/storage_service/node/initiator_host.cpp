/*
 * Runs a service from a dynamic library through functions looked up by name. Start opens the
 * library, finds the functions, passes the retry limit on and then starts the service. stop_ is
 * set only after all of that worked, so it alone tells whether the service runs, and Stop does
 * nothing without it.
 */
#include "platform/storage_service/node/initiator_host.h"

#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service {

// Members are destroyed after this body, so library_ is still there while the service's stop
// function runs.
InitiatorHost::~InitiatorHost() { Stop(); }

bool InitiatorHost::Start(const std::string& library_folder, const std::string& state_folder,
                          std::optional<uint32_t> retry_limit_ms, ServiceLog& log) {
  namespace svc = initiator::service;
  const std::string path = library_folder + "/" + svc::kLibraryFile;
  if (const os::ErrorCode opened = library_.Open(path); opened != os::kErrorSuccess) {
    log.Write(ssc::kLogAlways, "the initiator service '%s' cannot be loaded (%s); the node runs without it",
              path.c_str(), library_.error_text().c_str());
    return false;
  }
  auto start = library_.FunctionNamed<svc::ServiceStartFunction>(svc::kServiceStart);
  auto stop = library_.FunctionNamed<svc::ServiceStopFunction>(svc::kServiceStop);
  if (start == nullptr || stop == nullptr) {
    log.Write(ssc::kLogAlways, "the initiator service '%s' lacks its start or stop (%s); the node runs without it",
              path.c_str(), library_.error_text().c_str());
    library_.Close();
    return false;
  }
  // A library without this function is no failure: that is logged and the service still starts.
  if (retry_limit_ms) {
    auto set_retry_limit = library_.FunctionNamed<svc::ServiceSetRetryLimitFunction>(svc::kServiceSetRetryLimit);
    if (set_retry_limit != nullptr) {
      set_retry_limit(*retry_limit_ms);
    } else {
      log.Write(ssc::kLogAlways, "the initiator service '%s' takes no retry limit (%s); it keeps its own",
                path.c_str(), library_.error_text().c_str());
    }
  }
  if (const uint32_t started = start(state_folder.c_str()); started != os::kErrorSuccess) {
    log.Write(ssc::kLogAlways, "the initiator service did not start on '%s': %s; the node runs without it",
              state_folder.c_str(), os::ErrorText(started).c_str());
    library_.Close();
    return false;
  }
  // Points into library_, which therefore has to stay open for as long as this is set.
  stop_ = stop;
  log.Write(ssc::kLogAlways, "initiator service started on '%s'", state_folder.c_str());
  return true;
}

void InitiatorHost::Stop() {
  if (stop_ == nullptr) return;
  stop_();
  // Makes a second Stop harmless, such as the destructor's after an explicit one.
  stop_ = nullptr;
}

}  // namespace storage_service

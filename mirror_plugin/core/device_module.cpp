// The module-wide part of the device core: the settings initialize_module keeps for every device.
#include <atomic>
#include <memory>
#include <new>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane {
namespace {

constexpr uint32_t kDefaultReplicationThreshold = 4;

// The service's objects and the module's choices, kept from initialisation to shutdown.
struct ModuleCore {
  std::atomic<ssc::LoggerObject*> logger{nullptr};
  std::atomic<ssc::ServiceCallback> callback{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<uint32_t> transport_kind{HA_TRANSPORT_MSINITIATOR};
  std::atomic<uint32_t> replication_threshold{kDefaultReplicationThreshold};
  std::atomic<uint32_t> shutdown_type{NODE_SHUTDOWN_CLOSE_CONNECTIONS};
  std::atomic<uint32_t> odx_partner_task_limit_ms{kDefaultPartnerTaskLimitMs};
  std::atomic<uint32_t> tracker_timer_period_ms{kTrackerTimerPeriodMilliseconds};
  std::atomic<uint32_t> tracker_page_age_seconds{kTrackerPageAgeSeconds};
};

ModuleCore& Core() {
  static ModuleCore core;
  return core;
}

// Runs the transport's core initialisation once, so that the initiator it needs is known to be
// there before any device logs in through it: its result, or 8 when it cannot be made.
template <typename Transport, typename... Arguments>
uint32_t InitialiseTransport(const char* method, const char* name, Arguments... arguments) {
  std::unique_ptr<Transport> transport(new (std::nothrow) Transport(arguments...));
  if (!transport) {
    LogAlways("%s: new(std::nothrow) %s() failed!", method, name);
    return os::kErrorNotEnoughMemory;
  }
  return transport->CoreInitialization();
}

}  // namespace

uint32_t CHADevice::initialize_module(ssc::LoggerObject* logger, ssc::ServiceCallback callback,
                                      void* context, uint32_t transport_kind,
                                      uint32_t replication_threshold, uint32_t shutdown_type) {
  static constexpr char kMethod[] = "CHADevice::initialize_module";
  FunctionTracer tracer(kMethod);
  if (logger == nullptr || callback == nullptr || context == nullptr) {
    LogAlways("%s: EXITing with failure, invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  ModuleCore& core = Core();
  core.logger = logger;
  core.callback = callback;
  core.context = context;
  core.transport_kind = transport_kind;
  core.shutdown_type = shutdown_type;
  // The parameter line of the trace; %p writes its own "0x".
  LogWrite(kSeverityDetail, ssc::kLogCategoryTrace,
           "%s: Params(cxx_logger = %p, dbg_level = %d, callback = %p, plugin_handle = %p, "
           "scsi_transport_type = %u, node_shutdown_type = %s) ENTERed", kMethod,
            static_cast<void*>(logger), TraceLogLevel(), reinterpret_cast<void*>(callback),
            context, transport_kind,
            shutdown_type == NODE_SHUTDOWN_ALUA ? "alua" : "close_connections");
  uint32_t result = os::kErrorSuccess;
  if (transport_kind == HA_TRANSPORT_MSINITIATOR) {
    result = InitialiseTransport<CMSInitiatorISCSITransport>(kMethod,
                                                             "CMSInitiatorISCSITransport");
    if (result == os::kErrorSuccess) {
      CMSInitiatorISCSITransport::RemoveTargetsByInitatorNameSubset();
    }
  } else if (transport_kind == HA_TRANSPORT_INTERNAL) {
    // The library stays loaded for the module; it takes the module's log level.
    CNIXInitiatorISCSITransport transport(0);
    result = transport.CoreInitialization();
    if (result == os::kErrorSuccess) transport.SetLogLevel(TraceLogLevel());
  } else {
    LogAlways("%s: Initialization failed, unknown or unsupported iscsi transport type %u!",
              kMethod, transport_kind);
    result = os::kErrorUnsupportedType;
  }
  if (result != os::kErrorNotEnoughMemory && replication_threshold != 0) {
    core.replication_threshold = replication_threshold;
  }
  return result;
}

uint32_t CHADevice::DeinitializeModule() {
  FunctionTracer tracer("CHADevice::DeinitializeModule");
  // The service's logger and callback end with the module: nothing may reach them afterwards.
  // The library may stay loaded for a later start, which begins with the defaults as a library
  // loaded anew does, not with the choices of the start before.
  ModuleCore& core = Core();
  core.logger = nullptr;
  core.callback = nullptr;
  core.context = nullptr;
  core.transport_kind = HA_TRANSPORT_MSINITIATOR;
  core.replication_threshold = kDefaultReplicationThreshold;
  core.shutdown_type = NODE_SHUTDOWN_CLOSE_CONNECTIONS;
  core.odx_partner_task_limit_ms = kDefaultPartnerTaskLimitMs;
  core.tracker_timer_period_ms = kTrackerTimerPeriodMilliseconds;
  core.tracker_page_age_seconds = kTrackerPageAgeSeconds;
  return os::kErrorSuccess;
}

uint32_t CHADevice::get_transport_type() { return Core().transport_kind; }
uint32_t CHADevice::replication_threshold() { return Core().replication_threshold; }
uint32_t CHADevice::shutdown_type() { return Core().shutdown_type; }
uint32_t CHADevice::odx_partner_task_limit_ms() { return Core().odx_partner_task_limit_ms; }
void CHADevice::set_odx_partner_task_limit_ms(uint32_t limit) {
  Core().odx_partner_task_limit_ms = limit != 0 ? limit : kDefaultPartnerTaskLimitMs;
}
TrackerTimes CHADevice::tracker_times() {
  return {Core().tracker_timer_period_ms, Core().tracker_page_age_seconds};
}
void CHADevice::set_tracker_times(const TrackerTimes& times) {
  Core().tracker_timer_period_ms = times.timer_period_ms;
  Core().tracker_page_age_seconds = times.page_age_seconds;
}

ssc::ServiceCallback CHADevice::service_callback() { return Core().callback; }
void* CHADevice::service_context() { return Core().context; }

}  // namespace duplane

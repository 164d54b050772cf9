#include "mirror_plugin/core/device_core.h"

#include <atomic>

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

// The service's objects and the module's choices, kept from initialisation to shutdown.
struct ModuleCore {
  std::atomic<ssc::LoggerObject*> logger{nullptr};
  std::atomic<ssc::ServiceCallback> callback{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<uint32_t> transport_kind{0};
  std::atomic<uint32_t> replication_threshold{0};
  std::atomic<uint32_t> shutdown_type{kShutdownCloseClientConnections};
};

ModuleCore& Core() {
  static ModuleCore core;
  return core;
}

}  // namespace

uint32_t CHADevice::initialize_module(ssc::LoggerObject* logger, ssc::ServiceCallback callback,
                                      void* context, uint32_t transport_kind,
                                      uint32_t replication_threshold, uint32_t shutdown_type) {
  FunctionTracer tracer("CHADevice::initialize_module");
  if (logger == nullptr || callback == nullptr || context == nullptr) {
    LogAlways("%s: EXITing with failure, invalid parameter passed!",
              "CHADevice::initialize_module");
    return os::kErrorInvalidParameter;
  }
  ModuleCore& core = Core();
  core.logger = logger;
  core.callback = callback;
  core.context = context;
  core.shutdown_type = shutdown_type;
  if (replication_threshold != 0) core.replication_threshold = replication_threshold;
  if (transport_kind != kTransportSystemInitiator &&
      transport_kind != kTransportInternalInitiator) {
    LogAlways("%s: Initialization failed, unknown or unsupported iscsi transport type %u!",
              "CHADevice::initialize_module", transport_kind);
    return os::kErrorUnsupportedType;
  }
  core.transport_kind = transport_kind;
  return os::kErrorSuccess;
}

uint32_t CHADevice::DeinitializeModule() {
  FunctionTracer tracer("CHADevice::DeinitializeModule");
  ModuleCore& core = Core();
  core.logger = nullptr;
  core.callback = nullptr;
  core.context = nullptr;
  return os::kErrorSuccess;
}

uint32_t CHADevice::get_transport_type() { return Core().transport_kind; }
uint32_t CHADevice::replication_threshold() { return Core().replication_threshold; }
uint32_t CHADevice::shutdown_type() { return Core().shutdown_type; }

ssc::ServiceCallback CHADevice::service_callback() { return Core().callback; }
void* CHADevice::service_context() { return Core().context; }

uint32_t CHADevice::SetAutoSyncPriority(uint32_t priority) {
  LogAlways("%s: the priority %u is not kept: a single node has no automatic synchronisation.",
            "CHADevice::SetAutoSyncPriority", priority);
  return os::kErrorNotSupported;
}

}  // namespace duplane

#include "platform/iscsi/testing/carrowend_library.h"

#include "platform/iscsi/testing/module_binding.h"

namespace initiator::testing {

os::ErrorCode CarrowendLibrary::Load(const std::string& folder) {
  if (const os::ErrorCode opened = OpenModule(&library, folder, carrowend::kLibraryFile); opened != os::kErrorSuccess) {
    return opened;
  }
  SymbolBinder bind(library);
  bind(SetLogLevel, carrowend::kSetLogLevel);
  bind(CreateSession, carrowend::kCreateSession);
  bind(SetCHAPParams, carrowend::kSetChapParams);
  bind(SetSessionID, carrowend::kSetSessionId);
  bind(DestroySession, carrowend::kDestroySession);
  bind(MountTarget, carrowend::kMountTarget);
  bind(IsTargetMounted, carrowend::kIsTargetMounted);
  bind(UnmountTarget, carrowend::kUnmountTarget);
  bind(CreateRequest, carrowend::kCreateRequest);
  bind(ReleaseRequest, carrowend::kReleaseRequest);
  bind(WaitRequest, carrowend::kWaitRequest);
  bind(CompletionStatus, carrowend::kCompletionStatus);
  bind(RequestsCount, carrowend::kRequestsCount);
  bind(DispatchEvents, carrowend::kDispatchEvents);
  bind(SendCommand, carrowend::kSendCommand);
  return bind.result();
}

}  // namespace initiator::testing

#include "platform/iscsi/testing/carrowend_library.h"

#include <type_traits>

#include "platform/os/folders.h"

namespace initiator::testing {

os::ErrorCode CarrowendLibrary::Load(const std::string& folder) {
  const std::string from = folder.empty() ? os::ExecutableFolder() + "/../lib" : folder;
  if (const os::ErrorCode opened = library.Open(from + "/" + carrowend::kLibraryFile);
      opened != os::kErrorSuccess) {
    return opened;
  }
  bool complete = true;
  auto bind = [&](auto& function, const char* name) {
    function = library.FunctionNamed<std::remove_reference_t<decltype(function)>>(name);
    complete = complete && function != nullptr;
  };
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
  return complete ? os::kErrorSuccess : os::kErrorProcNotFound;
}

}  // namespace initiator::testing

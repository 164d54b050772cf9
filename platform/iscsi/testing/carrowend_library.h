// libcarrowend.so loaded from the build tree's lib folder with its fifteen entry points bound
// by name, as a transport binds them. For tests and benchmarks; one owner.
#pragma once

#include <string>

#include "platform/iscsi/carrowend/carrowend.h"
#include "platform/os/dynamic_library.h"

namespace initiator::testing {

struct CarrowendLibrary {
  // Loads the library from `folder` ("": the lib folder beside the running program's folder,
  // as in the build tree) and binds every entry point. kErrorSuccess, or the loader's code with
  // error_text() naming what is missing.
  os::ErrorCode Load(const std::string& folder = "");
  const std::string& error_text() const { return library.error_text(); }

  os::DynamicLibrary library;
  carrowend::SetLogLevelFunction SetLogLevel = nullptr;
  carrowend::CreateSessionFunction CreateSession = nullptr;
  carrowend::SetChapParamsFunction SetCHAPParams = nullptr;
  carrowend::SetSessionIdFunction SetSessionID = nullptr;
  carrowend::DestroySessionFunction DestroySession = nullptr;
  carrowend::MountTargetFunction MountTarget = nullptr;
  carrowend::IsTargetMountedFunction IsTargetMounted = nullptr;
  carrowend::UnmountTargetFunction UnmountTarget = nullptr;
  carrowend::CreateRequestFunction CreateRequest = nullptr;
  carrowend::ReleaseRequestFunction ReleaseRequest = nullptr;
  carrowend::WaitRequestFunction WaitRequest = nullptr;
  carrowend::CompletionStatusFunction CompletionStatus = nullptr;
  carrowend::RequestsCountFunction RequestsCount = nullptr;
  carrowend::DispatchEventsFunction DispatchEvents = nullptr;
  carrowend::SendCommandFunction SendCommand = nullptr;
};

}  // namespace initiator::testing

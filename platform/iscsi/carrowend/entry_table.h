// The fifteen entry points of the user-mode initiator library as its hosts bind them, and the
// one order in which they are bound. `bind(function, name)` of the host's binder is called for
// each entry point in turn; a binder that stops at the first missing one returns false.
#pragma once

#include "platform/iscsi/carrowend/carrowend.h"

namespace carrowend {

struct EntryTable {
  SetLogLevelFunction SetLogLevel = nullptr;
  CreateSessionFunction CreateSession = nullptr;
  SetChapParamsFunction SetCHAPParams = nullptr;
  SetSessionIdFunction SetSessionID = nullptr;
  DestroySessionFunction DestroySession = nullptr;
  MountTargetFunction MountTarget = nullptr;
  IsTargetMountedFunction IsTargetMounted = nullptr;
  UnmountTargetFunction UnmountTarget = nullptr;
  CreateRequestFunction CreateRequest = nullptr;
  ReleaseRequestFunction ReleaseRequest = nullptr;
  WaitRequestFunction WaitRequest = nullptr;
  CompletionStatusFunction CompletionStatus = nullptr;
  RequestsCountFunction RequestsCount = nullptr;
  DispatchEventsFunction DispatchEvents = nullptr;
  SendCommandFunction SendCommand = nullptr;

  // True when every bind succeeded; binding stops at the first that fails.
  template <typename Binder>
  bool BindAll(Binder&& bind) {
    return bind(SetLogLevel, kSetLogLevel) && bind(CreateSession, kCreateSession) &&
           bind(SetCHAPParams, kSetChapParams) && bind(SetSessionID, kSetSessionId) &&
           bind(DestroySession, kDestroySession) && bind(MountTarget, kMountTarget) &&
           bind(IsTargetMounted, kIsTargetMounted) && bind(UnmountTarget, kUnmountTarget) &&
           bind(CreateRequest, kCreateRequest) && bind(ReleaseRequest, kReleaseRequest) &&
           bind(WaitRequest, kWaitRequest) && bind(CompletionStatus, kCompletionStatus) &&
           bind(RequestsCount, kRequestsCount) && bind(DispatchEvents, kDispatchEvents) &&
           bind(SendCommand, kSendCommand);
  }
};

}  // namespace carrowend

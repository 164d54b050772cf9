// The refresh thread: a pass under the write lock, then the pause between passes, until it is
// told to stop. Its pause ends at once when it is told, and stopping waits for a pass in
// progress, so the thread never outlives the module.

#include <cstdint>
#include <cstdio>
#include <new>

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// How long a stop waits before it says that a pass is still running (and waits on).
constexpr uint32_t kStopNoticeMs = 5000;

unsigned HandleValue(const os::Thread* thread) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(thread));
}

}  // namespace

bool Resource::StartRefreshThread() {
  TraceEnter(__FILE__, __LINE__, "cimple::Resource::StartRefreshThread");
  if (m_RefreshThreadHandle) {
    LogLine(1, kFacilityResource, "Resource::StartRefreshThread failed. RefreshThread already started before.");
    return false;
  }
  bool result = true;
  LogLine(1, kFacilityResource, "Resource::StartRefreshThread -- mutex. m_continue_refresh_thread = %d",
          m_continue_refresh_thread.Get());
  if (m_continue_refresh_thread.Get() != 0) {
    LogLine(0, kFacilityResource, "Can't start Refresh Thread. It is already started.");
    result = false;
  } else {
    LogLine(2, kFacilityResource, "Starting refresh thread.");
    m_continue_refresh_thread.Increment();
    m_StopRefresh->Reset();
    auto thread = std::make_unique<os::Thread>();
    if (thread->Start([this] { return RefreshThread(); }, os::ThreadOptions{"refresh"}) != os::kErrorSuccess) {
      LogLine(0, kFacilityResource,
              "Can't start Refresh Thread. chBEGINTHREADEX returned INVALID_HANDLE_VALUE.");
      m_continue_refresh_thread.Decrement();
      result = false;
    } else {
      LogLine(2, kFacilityResource, "Refresh thread created. Thread handle = %X, ThreadID = %X",
              HandleValue(thread.get()), thread->Id());
      m_RefreshThreadHandle = std::move(thread);
    }
  }
  TraceExit(__FILE__, __LINE__, "cimple::Resource::StartRefreshThread");
  return result;
}

bool Resource::StopRefreshThread() {
  TraceEnter(__FILE__, __LINE__, "cimple::Resource::StopRefreshThread");
  LogLine(2, kFacilityResource, "Resource::StopRefreshThread -- mutex. m_continue_refresh_thread = %d",
          m_continue_refresh_thread.Get());
  if (m_continue_refresh_thread.Get() == 0 || !m_continue_refresh_thread.DecrementAndTest() ||
      !m_RefreshThreadHandle) {
    LogLine(0, kFacilityResource, "Can't stop Refresh Thread. It already stopped.");
    return false;
  }
  os::Thread& thread = *m_RefreshThreadHandle;
  LogLine(2, kFacilityResource,
          "Waiting until refresh thread will be stopped (m_continue_refresh_thread = %d, RefreshThread ThreadID = %X)...",
          m_continue_refresh_thread.Get(), thread.Id());
  std::printf(
      "\nLumivane SMI-S Provider Module: \nWaiting until refresh thread will be stopped \n"
      "(m_continue_refresh_thread = %d, RefreshThread ThreadID = %X)...\n",
      m_continue_refresh_thread.Get(), thread.Id());
  std::fflush(stdout);
  m_StopRefresh->Set();
  if (thread.Join(kStopNoticeMs) != os::kWaitObject0) {
    LogLine(0, kFacilityResource, "Refresh thread (ThreadID: %x) still runs a pass; waiting for it to end.",
            thread.Id());
    thread.Join(os::kInfinite);
  }
  const bool result = thread.ExitCode().value_or(os::kStillActive) == 0;
  m_RefreshThreadHandle.reset();
  LogLine(2, kFacilityResource, "Refresh thread is stopped.");
  std::printf("\nLumivane SMI-S Provider Module:\nRefresh thread was successfuly stopped.\n");
  std::fflush(stdout);
  return result;
}

uint32_t Resource::RefreshThread() {
  LUMIVANE_TRACE("cimple::Resource::RefreshThread");
  // The COM layer's per-thread state is made now: made later, during a pass that an unload
  // waits for, it would need the loader's lock that the unload holds.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  SetErrorInfo(0, nullptr);
  CoUninitialize();
  while (m_continue_refresh_thread.Get() != 0) {
    LogLine(3, kFacilityResource, "Resource::RefreshThread() -- before mutex. m_continue_refresh_thread = %d",
            m_continue_refresh_thread.Get());
    {
      RefreshLockWriteGuard guard(&m_RefreshLock);
      LogLine(3, kFacilityResource, "Resource::RefreshThread()--in mutex. m_continue_refresh_thread = %d",
              m_continue_refresh_thread.Get());
      // Out of memory anywhere in the pass fails this pass alone: the thread goes on to the next,
      // and the observer's update is ended whatever happened.
      bool loaded = false;
      try {
        m_UpdateObserver.Update(true);
        ClearMemory(true);
        loaded = LoadDataFromLumivaneService();
      } catch (const std::bad_alloc&) {
        LogLine(0, kFacilityResource, "The update ran out of memory; it is tried again at the next refresh.");
      }
      if (!loaded) LogLine(0, kFacilityProvider, "Failed to load data from Lumivane service.");
      try {
        m_UpdateObserver.Update(false);
      } catch (const std::bad_alloc&) {
        LogLine(0, kFacilityResource, "The update ran out of memory; it is tried again at the next refresh.");
      }
    }
    LogLine(3, kFacilityResource, "Resource::RefreshThread()--after mutex. m_continue_refresh_thread = %d",
            m_continue_refresh_thread.Get());
    if (PauseBetweenPasses()) break;
  }
  return 0;
}

bool Resource::PauseBetweenPasses() {
  return os::WaitForOne(*m_StopRefresh, m_Settings.refresh_period_ms) == os::kWaitObject0;
}

}  // namespace cimple

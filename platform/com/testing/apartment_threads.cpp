/*
 * Runs the body on new threads, each between its own COM initialisation and uninitialisation, then
 * waits for them one after another.
 */
#include "platform/com/testing/apartment_threads.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/os/thread.h"

namespace com::testing {

void RunOnThreads(int count, DWORD model, const std::function<void(int index)>& body) {
  std::vector<std::unique_ptr<os::Thread>> threads;
  for (int i = 0; i < count; ++i) {
    threads.push_back(std::make_unique<os::Thread>());
    // `body` can be held by reference because the function waits for the threads before it
    // returns; `i` is copied, as the loop changes it.
    const os::ErrorCode started = threads.back()->Start([=, &body] {
      EXPECT_EQ(CoInitializeEx(nullptr, model), S_OK);
      body(i);
      CoUninitialize();
      return 0u;
    });
    EXPECT_EQ(started, os::kErrorSuccess) << "thread " << i;
    if (started != os::kErrorSuccess) threads.pop_back();
  }
  for (auto& thread : threads) {
    os::Waitable* ended = thread.get();
    DWORD index = 1;
    EXPECT_EQ(CoWaitForMultipleHandles(0, os::kInfinite, 1, &ended, &index), S_OK);
  }
}

}  // namespace com::testing

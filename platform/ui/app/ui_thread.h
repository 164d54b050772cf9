#pragma once

// Work handed to the UI thread from any thread: queued (post) or waited for (invoke), and the
// pump that lets a test or a start-up step run what is queued without a message loop.

#include <cstdint>
#include <functional>

namespace ui {

// True on the thread that constructed the application.
bool IsUiThread();

// Queues `task` to run on the UI thread, after work queued before it; callable from any
// thread, including the UI thread itself. Work still queued when the application ends is
// dropped. Returns false when there is no application.
bool PostToUiThread(std::function<void()> task);

// Runs `task` on the UI thread and returns when it has run: directly when called on the UI
// thread, otherwise queued and waited for. The UI thread runs it from its message loop and
// from every nested modal loop, so a worker's call is served while a modal dialog is open. An
// exception thrown by `task` is rethrown in the caller. When the application ends before the
// task ran, the call returns false without running it.
bool InvokeOnUiThread(const std::function<void()>& task);

// UI thread: runs the work other threads have handed to this thread so far (their waiting
// InvokeOnUiThread calls included) and nothing else: no input, no timers. For a wait on the UI
// thread for something that may itself wait for the UI thread.
void RunHandedWork();

// UI thread: returns once `done` gives true, running meanwhile only the work other threads hand
// to this thread, as RunHandedWork does. `done` is asked again each time work arrives, so the
// thread that makes it true then hands over work (an empty PostToUiThread will do).
void WaitRunningHandedWork(const std::function<bool()>& done);

// UI thread: lets `milliseconds` of the current clock pass, running meanwhile, as it arrives,
// the work other threads hand to this thread, so that a worker that waits for this thread while
// it holds what the caller waits for can finish. Elsewhere it only sleeps.
void SleepRunningHandedWork(std::uint32_t milliseconds);

// UI thread: whether the toolkit is delivering an event to the program (a handler, queued work
// or a timer runs from its loop or its send), or runs the idle processing: the toolkit's code
// is then further up the stack, and an exception must not pass through it.
bool IsDeliveringEvent();

// UI thread: runs everything that is queued and every timer that is due on the current clock,
// again and again until nothing is left (work queued by that work included), then returns.
// Never blocks waiting for time to pass.
void ProcessPendingMessages();

}  // namespace ui

#pragma once

#include <cstdint>
#include <functional>

#include "control_client/facade/exchange_wait.h"

// The console's wait for the facade's calls (LumivaneFacade::IExchangeWait): a call of the UI
// thread runs on a worker of its own; when it has not ended within the quiet time, the
// console's wait dialog ("Waiting for the server <server>...", no buttons, closed when the call
// ends) shows until it ends, its modal loop serving the window, so that a server that is
// stopped or slow (up to the command time-out of 40 s) leaves the window painted and served
// rather than frozen. Before the dialog the UI thread only waits, as it would for the call
// itself (the call hands it nothing). A call of any other thread runs on it.
//
// The application installs one for its run (Install) before its first exchange; the dialog's
// run is marked as ending by itself (ui::Dialog::SetEndsByItself). Wait is re-entrant: a call
// made from inside the dialog's run gets a wait of its own. Not copyable.
class WindowThreadExchangeWait final : public LumivaneFacade::IExchangeWait {
 public:
  // How long a call runs before the dialog shows: short enough to be a pause, long enough
  // that a command of a server that answers never flashes it.
  static constexpr std::uint32_t kQuietMilliseconds = 500;

  WindowThreadExchangeWait() = default;
  WindowThreadExchangeWait(const WindowThreadExchangeWait&) = delete;
  WindowThreadExchangeWait& operator=(const WindowThreadExchangeWait&) = delete;

  int Wait(const HostID& server, const std::function<int()>& call) override;
};

// Installs the wait into the facade for as long as it lives, and puts back the one before.
class ScopedWindowThreadExchangeWait {
 public:
  ScopedWindowThreadExchangeWait();
  ~ScopedWindowThreadExchangeWait();
  ScopedWindowThreadExchangeWait(const ScopedWindowThreadExchangeWait&) = delete;
  ScopedWindowThreadExchangeWait& operator=(const ScopedWindowThreadExchangeWait&) = delete;

 private:
  WindowThreadExchangeWait wait_;
  LumivaneFacade::IExchangeWait* previous_;
};

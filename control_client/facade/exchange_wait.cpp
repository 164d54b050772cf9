#include "control_client/facade/exchange_wait.h"

#include <atomic>

namespace LumivaneFacade {
namespace {

std::atomic<IExchangeWait*> g_wait{nullptr};
// Set on the thread that runs a waited call, so that the calls it makes itself run there.
thread_local bool t_insideWaitedCall = false;

}  // namespace

IExchangeWait* SetExchangeWait(IExchangeWait* wait) { return g_wait.exchange(wait); }

int Waited(const HostID& server, const std::function<int()>& call) {
  IExchangeWait* wait = g_wait.load();
  if (wait == nullptr || t_insideWaitedCall) return call();
  return wait->Wait(server, [&call] {
    const bool outer = t_insideWaitedCall;
    t_insideWaitedCall = true;
    try {
      const int result = call();
      t_insideWaitedCall = outer;
      return result;
    } catch (...) {
      t_insideWaitedCall = outer;
      throw;
    }
  });
}

}  // namespace LumivaneFacade

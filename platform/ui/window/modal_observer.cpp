#include "platform/ui/window/modal_observer.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/app/ui_thread.h"

namespace ui {

namespace {

ModalObserver* g_observer = nullptr;

// The runs announced and not yet ended, each with the number its queued call carries (UI
// thread): a call whose run has ended finds it gone.
struct Announced {
  uint64_t number;
  ModalRun run;
};
std::vector<Announced> g_announced;
uint64_t g_last_number = 0;
// Calls that came while a run announced after theirs was still on: they wait for its end.
std::vector<uint64_t> g_deferred;

void Deliver(uint64_t number);

void Post(uint64_t number) {
  PostToUiThread([number] { Deliver(number); });
}

// The observer's call of run `number`, in that run's own loop: while a run announced after it
// is on (a wait that opened before the run's loop took over), the call waits for that run's end.
void Deliver(uint64_t number) {
  const auto found = std::find_if(g_announced.begin(), g_announced.end(),
                                  [&](const Announced& a) { return a.number == number; });
  if (found == g_announced.end() || g_observer == nullptr) return;
  if (found + 1 != g_announced.end()) {
    g_deferred.push_back(number);
    return;
  }
  const ModalRun shown = found->run;  // the answer may announce runs of its own
  g_observer->OnModalShown(shown);
}

bool SameRun(const ModalRun& a, const ModalRun& b) {
  return a.dialog == b.dialog && a.task_dialog == b.task_dialog && a.file_dialog == b.file_dialog &&
         a.popup_menu == b.popup_menu;
}

}  // namespace

ModalObserver* SetModalObserver(ModalObserver* observer) {
  ModalObserver* previous = g_observer;
  g_observer = observer;
  return previous;
}

void AnnounceModalRun(const ModalRun& run) {
  if (g_observer == nullptr) return;
  const uint64_t number = ++g_last_number;
  g_announced.push_back({number, run});
  Post(number);
}

void EndModalRun(const ModalRun& run) {
  std::erase_if(g_announced, [&](const Announced& a) { return SameRun(a.run, run); });
  for (const uint64_t number : std::exchange(g_deferred, {})) Post(number);
  if (g_observer != nullptr) g_observer->OnModalEnded(run);
}

}  // namespace ui

#include "platform/ui/window/modal_observer.h"

#include "platform/ui/app/ui_thread.h"

namespace ui {

namespace {
ModalObserver* g_observer = nullptr;
}  // namespace

ModalObserver* SetModalObserver(ModalObserver* observer) {
  ModalObserver* previous = g_observer;
  g_observer = observer;
  return previous;
}

void AnnounceModalRun(const ModalRun& run) {
  if (g_observer == nullptr) return;
  PostToUiThread([run] {
    if (g_observer != nullptr) g_observer->OnModalShown(run);
  });
}

}  // namespace ui

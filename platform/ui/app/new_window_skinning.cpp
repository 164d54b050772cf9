/*
 * Keeps one process-wide atomic flag, created on first use, so threads need no lock for it.
 */
#include "platform/ui/app/new_window_skinning.h"

#include <atomic>

namespace ui {
namespace {

std::atomic<bool>& Switch() {
  static std::atomic<bool> on{true};
  return on;
}

}  // namespace

void SetNewWindowSkinning(bool on) { Switch().store(on); }
bool IsNewWindowSkinning() { return Switch().load(); }

}  // namespace ui

#include "console/backup/model/main_window_messages.h"

#include <atomic>

namespace {

std::atomic<MainFramePoster> installedPoster{nullptr};

}  // namespace

void SetConsoleMainFramePoster(MainFramePoster poster) { installedPoster.store(poster); }

bool PostToConsoleMainFrame(uint32_t message) {
  const MainFramePoster poster = installedPoster.load();
  return poster != nullptr && poster(message);
}

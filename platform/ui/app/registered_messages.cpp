/*
 * Hands out message numbers in order of first registration, from a map that a mutex guards.
 */
#include "platform/ui/app/registered_messages.h"

#include <map>
#include <mutex>
#include <string>

namespace ui {

uint32_t RegisterWindowMessage(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, uint32_t, std::less<>> numbers;
  if (name.empty()) return 0;
  std::lock_guard lock(mutex);
  if (auto found = numbers.find(name); found != numbers.end()) return found->second;
  // Names are never removed, so the map's size is the next free offset: the third name gets
  // 0xC002.
  const uint32_t next = kFirstRegisteredMessage + static_cast<uint32_t>(numbers.size());
  if (next > kLastRegisteredMessage) return 0;
  numbers.emplace(std::string(name), next);
  return next;
}

}  // namespace ui

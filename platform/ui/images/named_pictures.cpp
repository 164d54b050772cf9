/*
 * Finds pictures by resource name through a cache keyed by the unquoted name, so quoted and bare
 * spellings share one entry.
 */
#include "platform/ui/images/named_pictures.h"

#include <map>
#include <string>

#include "platform/ui/images/icon_resources.h"

namespace ui {

Image NamedPicture(std::string_view name) {
  // The length test keeps a lone quote mark from counting as both ends.
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  // Kept for the process, as the resources themselves are.
  static auto* cache = new std::map<std::string, Image, std::less<>>();
  auto found = cache->find(name);
  if (found == cache->end()) {
    found = cache->emplace(std::string(name), LoadPngResource(os::ResourceKey(name))).first;
  }
  return found->second;
}

}  // namespace ui

#include "console/pages/controls/picture_ex.h"

#include <span>

bool PictureEx::LoadFromResource(const os::ResourceKey& id, const os::ResourceKey& type) {
  const auto bytes = os::FindProgramResource(type, id);
  if (!bytes) {
    UnLoad();
    return false;
  }
  return Load(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

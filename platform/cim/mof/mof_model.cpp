/*
 * Compares names without regard to ASCII letter case, by lower-casing both sides.
 */
#include "platform/cim/mof/mof_model.h"

namespace mof {

std::string lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result points into classes, so adding a class may invalidate it.
const Class* Schema::find(const std::string& name) const {
  std::string key = lower(name);
  for (const Class& c : classes) {
    if (lower(c.name) == key) return &c;
  }
  return nullptr;
}

}  // namespace mof

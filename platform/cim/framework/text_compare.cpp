/*
 * Compares two texts byte by byte, folding only A to Z, so the result ignores the locale and bytes
 * outside ASCII must match exactly.
 */
#include "platform/cim/framework/text_compare.h"

namespace cimple {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace cimple

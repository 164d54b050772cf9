#include "platform/os/clock.h"

namespace os {

uint32_t TickElapsed(uint32_t last, uint32_t now) {
  if (now < last) return 0xFFFFFFFFu - last + now;
  return now - last;
}

}  // namespace os

// The values of HeaderNodeRef that the change tracker keeps under a device's `replication`
// element: removals of its children and its 64-bit and 16-bit values.
#include "mirror_plugin/header/node_ref_guard.h"

namespace duplane {

int HeaderNodeRef::RemoveChild(const char* name) {
  if (name == nullptr || *name == '\0') return FailWith(errno_value::kInvalid);
  HeaderElement* element = ElementAs<HeaderElement>(*this);
  if (element == nullptr) return -1;
  RefLock hold(*this);
  if (element->RemoveParameter(name) != 0) return -1;
  return SaveUnlessDeferred();
}

int64_t HeaderNodeRef::GetInt64() {
  return GuardedRead<HeaderValue>(*this, int64_t{0}, [](HeaderValue& e) { return e.GetInt64(); });
}

uint16_t HeaderNodeRef::GetUInt16() {
  return GuardedRead<HeaderValue>(*this, uint16_t{0},
                                  [](HeaderValue& e) { return e.GetUInt16(); });
}

int HeaderNodeRef::SetInt64(int64_t value) {
  if (empty()) return 0;
  return GuardedWrite<HeaderValue>(
      *this, value, [](HeaderValue& e) { return e.GetInt64(); },
      [](HeaderValue& e, int64_t v) { return e.SetInt64(v); });
}

int HeaderNodeRef::GetTaskTime(BrokenDownTime* time) {
  return GuardedRead<TaskElement>(*this, -1, [time](TaskElement& e) { return e.GetTime(time); });
}

}  // namespace duplane

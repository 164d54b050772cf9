/*
 * Keeps an atomic reference count whose drop to zero takes the block off its list and deletes it;
 * a count out of range is reported through LogAssertFailed.
 */
#include "mirror_plugin/header/locked_block.h"

#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr char kFilterSource[] = "VAAI";
constexpr int kReferenceAssertLine = 51;
constexpr int kDereferenceAssertLine = 61;

}  // namespace

int32_t LockedBlock::reference() {
  const int32_t count = ++count_;
  if (count <= 1) LogAssertFailed(kFilterSource, kReferenceAssertLine, "ref > 1");
  return count;
}

int32_t LockedBlock::dereference() {
  const int32_t count = --count_;
  if (count < 0) {
    LogAssertFailed(kFilterSource, kDereferenceAssertLine, "ref >= 0");
  } else if (count == 0) {
    if (!isEmpty()) unlink();
    delete this;
  }
  // Returns the local copy, because the block itself may be deleted by now.
  return count;
}

}  // namespace duplane

#include "platform/ui/app/loop_exception_catch.h"

#include <utility>

#include "platform/ui/app/native.h"

namespace ui {

namespace {

LoopExceptionCatch* g_innermost = nullptr;  // UI thread

}  // namespace

LoopExceptionCatch::LoopExceptionCatch(std::function<void()> end_run)
    : end_run_(std::move(end_run)), depth_(native::DeliveryDepth()), outer_(g_innermost) {
  g_innermost = this;
}

LoopExceptionCatch::~LoopExceptionCatch() { g_innermost = outer_; }

void LoopExceptionCatch::Rethrow() {
  if (caught_) std::rethrow_exception(std::exchange(caught_, nullptr));
}

bool LoopExceptionCatch::Take(std::exception_ptr error) {
  // The delivery that lets it out is under way, so its own loop's deliveries are one deeper
  // than the catch.
  LoopExceptionCatch* innermost = g_innermost;
  if (innermost == nullptr || native::DeliveryDepth() != innermost->depth_ + 1) return false;
  if (innermost->caught_) return true;
  innermost->caught_ = std::move(error);
  innermost->end_run_();
  return true;
}

}  // namespace ui

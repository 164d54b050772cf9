#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The wizard layout metrics: 37 pixel values in a fixed order, read by the layout cursor
// (ControlRenderContext) and the wizard controls; all 0 until a derived set fills them in its
// constructor. Held by pointer and deleted through the base. A plain value; any thread.
class RenderMetrix {
 public:
  static constexpr int kCount = 37;

  virtual ~RenderMetrix() = default;

  // Field `number`, counted from 1 as the metric sets number them.
  int32_t Get(int number) const { return values_.at(static_cast<std::size_t>(number - 1)); }

 protected:
  void Set(int number, int32_t value) { values_.at(static_cast<std::size_t>(number - 1)) = value; }

 private:
  std::array<int32_t, kCount> values_{};
};

#pragma once

// A picture held in memory: decoded once, shared by every copy, never changed after it was
// made (each operation that alters it returns a new picture).

#include <cstdint>
#include <memory>
#include <span>

#include "platform/ui/window/geometry.h"

namespace ui {

// A null picture until one is decoded or made. Copies are cheap and share the pixels. Safe to
// use from any thread; the pixels themselves never change.
class Image {
 public:
  Image() = default;

  // Decodes PNG data (or any format the toolkit reads: BMP, ICO, GIF, JPEG). A null picture
  // when the data cannot be decoded.
  static Image Decode(std::span<const uint8_t> data);

  bool IsNull() const { return data_ == nullptr; }
  Size size() const;

  // The picture scaled smoothly to width x height; the same picture when it has that size
  // already; null for a null picture or a size below 1.
  Image Scaled(int width, int height) const;
  // The part (left, top, width, height) of the picture; null when the part is not inside it.
  Image Part(const Rect& part) const;
  // The look of a disabled command: grey, at 60 % of the picture's opacity.
  Image Greyed() const;

  // True when both share the same pixels (or both are null).
  bool SameAs(const Image& other) const { return data_ == other.data_; }

  // The UI layer's own sources reach the pixels through platform/ui/images/native.h.
  struct Data;
  explicit Image(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  const Data* data() const { return data_.get(); }

 private:
  std::shared_ptr<const Data> data_;
};

}  // namespace ui

#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

// One displayed field of an item kind: a column of the list that shows an item's children, and
// the key by which that list asks each child for the cell's text (SnapinItem::GetFieldValue).
// Immutable once made, so the registry and every list share one object; any thread may read it,
// GetCaption translates on the thread of the localisation manager (the UI thread).
class SnapinItemField {
 public:
  // Value types: only the root's address and port are not text.
  static constexpr int kText = 0;
  static constexpr int kPort = 1;
  static constexpr int kIpAddress = 2;
  // Alignments, the codes of list-view column formats.
  static constexpr int kLeft = 0;
  static constexpr int kRight = 1;
  static constexpr int kCentre = 2;

  // Width before alignment, as the field table lists them.
  SnapinItemField(std::string key, std::string captionKey, int type, int width, int alignment);
  SnapinItemField(const SnapinItemField&) = delete;
  SnapinItemField& operator=(const SnapinItemField&) = delete;
  virtual ~SnapinItemField() = default;

  const std::string& GetKey() const { return key_; }
  // The caption's message key.
  const std::string& GetCaptionKey() const { return caption_; }
  // The caption in the language current at the call.
  std::string GetCaption() const;
  int GetType() const { return type_; }
  int GetWidth() const { return width_; }
  int GetAlignment() const { return alignment_; }

 private:
  const std::string caption_;
  const std::string key_;
  const int type_;
  const int alignment_;
  const int width_;
};

// A field list: the registry's own, or a caller's copy of the same fields.
using SnapinItemFields = std::vector<SharedPtr<SnapinItemField>>;

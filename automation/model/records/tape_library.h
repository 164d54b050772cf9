// A tape library's tapes and slots, as the library's device record ("tapesinfo") and its
// "vtlListTapes" and "vtlListSlots" replies describe them. Records are read-only once parsed
// and shared through SharedPtr: a library object keeps its current lists, replaced whole on
// every update, and each tape or slot object keeps the one record it wraps. One thread uses
// them. The parses report nothing: malformed entries are skipped, unreadable bodies give empty
// lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory/shared_ptr.h"

namespace lumivanex {

// The kind of a slot, and for a tape the kind of the slot that holds it.
enum VTLSlotKind : int32_t {
  SlotKindNone = 0,  // a tape in no slot (a free tape), or a kind this library does not know
  SlotKindTransport = 1,
  SlotKindStorage = 2,
  SlotKindImportExport = 3,
  SlotKindDrive = 4,
};

// "Unknown", "Transport", "Storage", "Import/Export", "Drive"; "Unknown" outside 1 to 4.
const char* SlotKindText(int32_t kind);
// The kind of a "tapesinfo" word: "transport", "storage", "impexp", "drive" exactly (case
// matters); SlotKindNone otherwise.
VTLSlotKind SlotKindFromTapeText(std::string_view word);
// 1 to 4 as themselves; SlotKindNone otherwise.
VTLSlotKind SlotKindFromNumber(int64_t number);

class LVVirtualTape {
 public:
  LVVirtualTape() = default;
  LVVirtualTape(VTLSlotKind kind, std::string barcode, std::string tapeType, uint64_t size, uint64_t usedSpace);
  virtual ~LVVirtualTape() = default;

  VTLSlotKind GetSlotKind() const { return slotKind_; }
  std::string GetBarcode() const { return barcode_; }
  // As the server names it.
  std::string GetTapeType() const { return tapeType_; }
  // Megabytes.
  uint64_t GetSize() const { return size_; }
  uint64_t GetUsedSpace() const { return usedSpace_; }
  bool HasBarcode() const { return !barcode_.empty(); }
  bool IsInSlot() const { return slotKind_ != SlotKindNone; }

 private:
  VTLSlotKind slotKind_ = SlotKindNone;
  std::string barcode_;
  std::string tapeType_;
  uint64_t size_ = 0;
  uint64_t usedSpace_ = 0;
};

class LVVTLSlot {
 public:
  LVVTLSlot() = default;
  LVVTLSlot(VTLSlotKind kind, std::string barcode, std::string slotName);
  virtual ~LVVTLSlot() = default;

  VTLSlotKind GetSlotKind() const { return slotKind_; }
  // The tape in the slot; empty for an empty slot.
  std::string GetBarcode() const { return barcode_; }
  // The name the library's tape operations take ("Slot_3").
  std::string GetSlotName() const { return slotName_; }
  // The barcode is empty or is exactly "<empty>".
  bool IsEmpty() const { return barcode_.empty() || barcode_ == "<empty>"; }

 private:
  VTLSlotKind slotKind_ = SlotKindNone;
  std::string barcode_;
  std::string slotName_;
};

using TapeList = SharedPtr<std::vector<SharedPtr<LVVirtualTape>>>;
using SlotList = SharedPtr<std::vector<SharedPtr<LVVTLSlot>>>;

// The longest unit word a size field may carry; a longer one makes its entry malformed.
inline constexpr std::size_t kLongestSizeUnit = 259;

// One "tapesinfo" entry: "kind word,barcode,tape type,used space,size", each size a decimal
// number of megabytes, a blank and a unit (GB and TB in any case multiply by 1024 and 1048576,
// any other unit keeps the number; a field without both keeps 0). Empty for an entry of other
// than five fields, or one whose number or unit is too long for its field (beyond 64 bits, after
// the unit's factor too, or a unit over kLongestSizeUnit characters).
SharedPtr<LVVirtualTape> ParseVirtualTape(std::string_view entry);
// The tapes of the ";"-separated "tapesinfo" entries that parse and have a barcode, then a free
// tape for each barcode of the reply's `alltapes` that its `tapesinuse` does not list (barcodes
// compared case-sensitively). Never null.
TapeList ParseVirtualTapeList(std::string_view tapesInfo, std::string_view listTapesBody);
// A slot for each `slot` element of the reply's `response`, in document order: `slotname`,
// `slottype` as a number and `tapename` (emptied when it holds "<empty>" anywhere). Never null.
SlotList ParseVTLSlotList(std::string_view listSlotsBody);

}  // namespace lumivanex

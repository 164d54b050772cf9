#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// One snapshot of a device as a server reports it in a "snapshot" element of a
// "getSnapshotsInfo" reply, with the snapshots taken from it. Filled once while a reply is read,
// then only read; shared through SharedPtr by the tree, the snapshot manager's rows and the
// operations in progress. One thread at a time.
class SnapShot {
 public:
  // The display status of a snapshot (GetSnapshotStatus).
  enum Status : int { kNormal = 0, kCreating = 1, kFailed = 2, kDeleting = 3, kMounting = 4, kMounted = 5 };
  // Bits of the "Flags" value.
  static constexpr uint32_t kProtectedFlag = 1, kMountingFlag = 2, kMountedFlag = 4;

  // Every number 0, every text empty, not in progress, no children.
  SnapShot() = default;
  // The empty snapshot, then ReadFromXml of `element`.
  explicit SnapShot(const xml::XmlElement& element);
  SnapShot(const SnapShot&) = delete;
  SnapShot& operator=(const SnapShot&) = delete;

  // Reads one "snapshot" element: every value is the text of a child element (numbers as their
  // leading decimal digits, 0 when missing or no number, the ids unsigned; texts empty when
  // missing). In progress
  // when "inprogress" is a true text or "state" is 1. The offset is "cpmapoffset", else the part
  // of "SnapshotOffset" before its first ":" (the part after it the second offset). True.
  bool ReadFromXml(const xml::XmlElement& element);

  // Servers number their snapshots with unsigned 32-bit ids.
  uint32_t GetId() const { return id_; }
  uint32_t GetParentId() const { return parentId_; }
  int32_t GetDeviceBusy() const { return deviceBusy_; }
  int32_t GetLastError() const { return lastError_; }
  int32_t GetLastErrorOperation() const { return lastErrorOperation_; }
  int32_t GetState() const { return state_; }
  uint32_t GetFlags() const { return flags_; }
  int32_t GetType() const { return type_; }
  const std::string& GetLocation() const { return location_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDate() const { return date_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetFileName() const { return fileName_; }
  // Nothing fills it: the reply carries the type only as a number.
  const std::string& GetTypeText() const { return typeText_; }
  const std::string& GetSerialId() const { return serialId_; }
  const std::string& GetOffset() const { return offset_; }
  const std::string& GetOffsetSecond() const { return offsetSecond_; }
  const std::string& GetTimestamp() const { return timestamp_; }
  const std::string& GetMountedAsDevice() const { return mountedAsDevice_; }
  bool IsInProgress() const { return inProgress_; }

  // Held on this node: no location, or "local" in any case.
  bool IsLocal() const;
  // The protected flag is set: such a snapshot cannot be deleted.
  bool IsProtected() const { return (flags_ & kProtectedFlag) != 0; }
  void SetDeviceBusy(int32_t busy) { deviceBusy_ = busy; }

  const std::vector<SharedPtr<SnapShot>>& GetChildren() const { return children_; }
  // Empties `children` and appends every child.
  void CopyChildren(std::vector<SharedPtr<SnapShot>>& children) const;
  // Appends `child` and returns it.
  SharedPtr<SnapShot> AddChild(const SharedPtr<SnapShot>& child);
  // Hands the children over to the caller, leaving none.
  std::vector<SharedPtr<SnapShot>> TakeChildren() { return std::move(children_); }
  // The descendant with that id, depth-first through the children in order (a child before its
  // own descendants, those before the next sibling); empty when none.
  SharedPtr<SnapShot> FindChildById(uint32_t id) const;

 private:
  uint32_t id_ = 0, parentId_ = 0;
  int32_t deviceBusy_ = 0, lastError_ = 0, lastErrorOperation_ = 0, state_ = 0;
  uint32_t flags_ = 0;
  int32_t type_ = 0;
  std::string location_, name_, date_, description_, fileName_, typeText_, serialId_, offset_, offsetSecond_,
      timestamp_, mountedAsDevice_;
  bool inProgress_ = false;
  std::vector<SharedPtr<SnapShot>> children_;
};

// The display status of `snapshot`: state 1, 2 or 3 gives kCreating, kFailed or kDeleting;
// otherwise the mounted flag gives kMounted, else the mounting flag kMounting; otherwise
// kNormal. kNormal for an empty pointer.
int GetSnapshotStatus(const SharedPtr<SnapShot>& snapshot);

// The snapshots of one device as a forest: roots, each with its children. One thread at a time.
class SnapShotsTree {
 public:
  SnapShotsTree() = default;
  // Lets go of the snapshots one level at a time, so that a deep forest does not nest the
  // releases of its snapshots.
  ~SnapShotsTree();
  SnapShotsTree(const SnapShotsTree&) = delete;
  SnapShotsTree& operator=(const SnapShotsTree&) = delete;

  // Reads the snapshots of a reply: each "snapshot" of "response/snapshots" in document order,
  // given the reply's "is_device_busy" (SetDeviceBusy), added with AddSnapshot. A reply that
  // does not parse, or has no "response" or no "snapshots", adds nothing. True.
  bool Load(const std::string& replyText);
  // Appends a root (parent 0), or a child of the snapshot that is its parent; a snapshot whose
  // parent is not in the forest (yet) is left out. Answers `snapshot`.
  SharedPtr<SnapShot> AddSnapshot(const SharedPtr<SnapShot>& snapshot);
  // The snapshot with that id anywhere in the forest (each root, then its descendants, then the
  // next root); empty when none.
  SharedPtr<SnapShot> FindById(uint32_t id) const;
  // The root whose name equals `name` exactly; empty for an empty name.
  SharedPtr<SnapShot> FindByName(const std::string& name) const;
  const std::vector<SharedPtr<SnapShot>>& GetRoots() const { return roots_; }

 private:
  std::vector<SharedPtr<SnapShot>> roots_;
};

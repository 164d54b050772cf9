#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// One snapshot of a device as a server reports it in a "snapshot" element, with the snapshots
// taken from it. A value shared through SharedPtr; one thread at a time.
class SnapShot {
 public:
  SnapShot() = default;
  virtual ~SnapShot() = default;
  SnapShot(const SnapShot&) = delete;
  SnapShot& operator=(const SnapShot&) = delete;

  // Reads the fields of a "snapshot" element: the numbers (0 when missing) and the texts
  // (empty when missing). Nothing for an invalid element.
  void Load(const xml::XmlElement& element);

  int32_t GetId() const { return id_; }
  int32_t GetParent() const { return parent_; }
  int32_t GetType() const { return type_; }
  int32_t GetStateValue() const { return state_; }
  int32_t GetFlags() const { return flags_; }
  int32_t GetLastError() const { return lastErr_; }
  int32_t GetLastErrorOperation() const { return lastErrOpType_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDate() const { return date_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetFileName() const { return filename_; }
  const std::string& GetSerialId() const { return serialid_; }
  const std::string& GetCpMapOffset() const { return cpmapoffset_; }
  const std::string& GetTimestamp() const { return timestamp_; }
  const std::string& GetInProgress() const { return inprogress_; }
  const std::string& GetLocation() const { return location_; }
  const std::string& GetMountedAsDevice() const { return mountedAsDevice_; }
  const std::string& GetSnapshotOffset() const { return snapshotOffset_; }

  bool IsBusy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  const std::vector<SharedPtr<SnapShot>>& GetChildren() const { return children_; }
  void AddChild(const SharedPtr<SnapShot>& child) { children_.push_back(child); }
  // Hands the children over to the caller, leaving none.
  std::vector<SharedPtr<SnapShot>> TakeChildren() { return std::move(children_); }
  // The descendant with that id, depth-first through the children in order; empty when none.
  SharedPtr<SnapShot> FindDescendant(int32_t id) const;

 private:
  int32_t id_ = 0, parent_ = 0, type_ = 0, state_ = 0, flags_ = 0, lastErr_ = 0, lastErrOpType_ = 0;
  std::string name_, date_, description_, filename_, serialid_, cpmapoffset_, timestamp_,
      inprogress_, location_, mountedAsDevice_, snapshotOffset_;
  bool busy_ = false;
  std::vector<SharedPtr<SnapShot>> children_;
};

// The snapshots of one device as a forest: roots, each with its children.
class SnapShotsTree {
 public:
  SnapShotsTree() = default;
  // Lets go of the snapshots one level at a time, so that a deep forest does not nest the
  // releases of its snapshots.
  ~SnapShotsTree();
  SnapShotsTree(const SnapShotsTree&) = delete;
  SnapShotsTree& operator=(const SnapShotsTree&) = delete;

  // Reads the snapshots of a reply: each "snapshot" of "response/snapshots" in document order,
  // marked busy by the reply's "is_device_busy", added with AddSnapshot. A reply that does not
  // parse, or has no `response`, changes nothing. True.
  bool Load(const std::string& replyText);
  // Appends a root (parent 0), or a child of the snapshot that is its parent; a snapshot whose
  // parent is not in the forest is left out. Answers `snapshot`.
  SharedPtr<SnapShot> AddSnapshot(const SharedPtr<SnapShot>& snapshot);
  // The snapshot with that id anywhere in the forest (each root, then its descendants, then the
  // next root); empty when none.
  SharedPtr<SnapShot> FindById(int32_t id) const;
  // The root whose name equals `name` exactly; empty for an empty name.
  SharedPtr<SnapShot> FindRootByName(const std::string& name) const;
  const std::vector<SharedPtr<SnapShot>>& GetRoots() const { return roots_; }

 private:
  std::vector<SharedPtr<SnapShot>> roots_;
};

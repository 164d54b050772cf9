/*
 * Reads a device's snapshots from a server reply and keeps them as a forest. Load makes a snapshot
 * from each element, and AddSnapshot hangs it under the parent it finds by id, so a parent has to
 * arrive before its children. Lookups by id and the teardown both walk with a list of pending
 * snapshots in place of recursion, so deep nesting costs heap memory, not call stack.
 */
#include "console/model/snapshot.h"

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

int32_t ChildNumber(const xml::XmlElement& e, const char* name) {
  return StrToInt(e.GetChildText(name, ""), 0);
}

// An id: its leading decimal digits as an unsigned 32-bit number; a larger number is no id a
// server gives and reads as 0.
uint32_t ChildId(const xml::XmlElement& e, const char* name) {
  // 4294967295 is kept, but 4294967301 gives 0; a bare cast would turn it into 5, which may be
  // another snapshot's id.
  const uint64_t id = StrToUInt64(e.GetChildText(name, ""));
  return id <= UINT32_MAX ? static_cast<uint32_t>(id) : 0;
}

// Depth-first through `first` in order, each snapshot before its children, without recursion:
// a reply may nest snapshots as deep as its size allows.
SharedPtr<SnapShot> FindDepthFirst(const std::vector<SharedPtr<SnapShot>>& first, uint32_t id) {
  // Points into the child lists without copying, so no list may change during the walk.
  std::vector<const SharedPtr<SnapShot>*> pending;
  // Pushed in reverse because the walk takes from the back. With roots A and B, and C under A,
  // pending goes B A, then B C, then B, so the visit order is A, C, B.
  for (auto it = first.rbegin(); it != first.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const SharedPtr<SnapShot>& snapshot = *pending.back();
    pending.pop_back();
    if (snapshot->GetId() == id) return snapshot;
    const std::vector<SharedPtr<SnapShot>>& children = snapshot->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
  }
  return {};
}

}  // namespace

SnapShot::SnapShot(const xml::XmlElement& element) { ReadFromXml(element); }

bool SnapShot::ReadFromXml(const xml::XmlElement& e) {
  // An invalid element changes no field, and the result is still true.
  if (!e.IsValid()) return true;
  id_ = ChildId(e, "id");
  name_ = e.GetChildText("name", "");
  parentId_ = ChildId(e, "parent");
  date_ = e.GetChildText("date", "");
  description_ = e.GetChildText("description", "");
  fileName_ = e.GetChildText("filename", "");
  serialId_ = e.GetChildText("serialid", "");
  offset_ = e.GetChildText("cpmapoffset", "");
  timestamp_ = e.GetChildText("timestamp", "");
  inProgress_ = ParseBool(e.GetChildText("inprogress", ""), false);
  type_ = ChildNumber(e, "type");
  state_ = ChildNumber(e, "state");
  flags_ = static_cast<uint32_t>(ChildNumber(e, "Flags"));
  location_ = e.GetChildText("Location", "");
  if (!inProgress_) inProgress_ = state_ == kCreating;
  lastError_ = ChildNumber(e, "lastErr");
  lastErrorOperation_ = ChildNumber(e, "lastErrOpType");
  mountedAsDevice_ = e.GetChildText("mountedAsDevice", "");
  if (offset_.empty()) {
    const std::string both = e.GetChildText("SnapshotOffset", "");
    // "12:34:56" gives 12 and 34 and drops the rest; "12" has no colon, so substr takes the whole
    // text and the second offset is left alone.
    const size_t first = both.find(':');
    offset_ = both.substr(0, first);
    if (first != std::string::npos) {
      const size_t second = both.find(':', first + 1);
      offsetSecond_ = both.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
  }
  return true;
}

bool SnapShot::IsLocal() const { return location_.empty() || EqualsIgnoringCase(location_, "local"); }

void SnapShot::CopyChildren(std::vector<SharedPtr<SnapShot>>& children) const {
  children.assign(children_.begin(), children_.end());
}

SharedPtr<SnapShot> SnapShot::AddChild(const SharedPtr<SnapShot>& child) {
  children_.push_back(child);
  return child;
}

SharedPtr<SnapShot> SnapShot::FindChildById(uint32_t id) const { return FindDepthFirst(children_, id); }

int GetSnapshotStatus(const SharedPtr<SnapShot>& snapshot) {
  if (snapshot.Get() == nullptr) return SnapShot::kNormal;
  const int32_t state = snapshot->GetState();
  // The state outranks the flags: state 2 with the mounted bit set is kFailed, while flags 6 in
  // state 0 give kMounted because that bit is tested before the mounting one.
  if (state == SnapShot::kCreating || state == SnapShot::kFailed || state == SnapShot::kDeleting) return state;
  const uint32_t flags = snapshot->GetFlags();
  if ((flags & SnapShot::kMountedFlag) != 0) return SnapShot::kMounted;
  if ((flags & SnapShot::kMountingFlag) != 0) return SnapShot::kMounting;
  return SnapShot::kNormal;
}

SnapShotsTree::~SnapShotsTree() {
  std::vector<SharedPtr<SnapShot>> pending = std::move(roots_);
  while (!pending.empty()) {
    // Held in a local pointer so that the snapshot outlives pop_back; once its children are taken,
    // its own release nests nothing. One still held elsewhere lives on, but without children.
    SharedPtr<SnapShot> snapshot = pending.back();
    pending.pop_back();
    for (const SharedPtr<SnapShot>& child : snapshot->TakeChildren()) pending.push_back(child);
  }
}

bool SnapShotsTree::Load(const std::string& replyText) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(replyText)) return true;
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return true;
  const int32_t busy = ChildNumber(response, "is_device_busy");
  const xml::XmlElement snapshots = response.GetChild("snapshots");
  if (!snapshots.IsValid()) return true;
  const xml::XmlNodeList list = snapshots.GetChildren("snapshot");
  // Roots already there are not cleared, so a second Load adds to the forest.
  for (int i = 0; i < list.GetCount(); ++i) {
    SharedPtr<SnapShot> snapshot(new SnapShot(list.GetItem(i)));
    snapshot->SetDeviceBusy(busy);
    AddSnapshot(snapshot);
  }
  return true;
}

SharedPtr<SnapShot> SnapShotsTree::AddSnapshot(const SharedPtr<SnapShot>& snapshot) {
  if (snapshot.Get() == nullptr) return snapshot;
  if (snapshot->GetParentId() == 0) {
    roots_.push_back(snapshot);
    return snapshot;
  }
  // The result is the same whether or not a parent is found, so it does not tell the caller if the
  // snapshot was placed.
  SharedPtr<SnapShot> parent = FindById(snapshot->GetParentId());
  if (parent.Get() != nullptr) parent->AddChild(snapshot);
  return snapshot;
}

SharedPtr<SnapShot> SnapShotsTree::FindById(uint32_t id) const { return FindDepthFirst(roots_, id); }

SharedPtr<SnapShot> SnapShotsTree::FindByName(const std::string& name) const {
  if (name.empty()) return {};
  // Among roots of equal name the first one wins.
  for (const SharedPtr<SnapShot>& root : roots_) {
    if (root->GetName() == name) return root;
  }
  return {};
}

#include "console/model/snapshot.h"

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

void SnapShot::Load(const xml::XmlElement& e) {
  if (!e.IsValid()) return;
  id_ = e.GetChildInt("id", 0);
  parent_ = e.GetChildInt("parent", 0);
  type_ = e.GetChildInt("type", 0);
  state_ = e.GetChildInt("state", 0);
  flags_ = e.GetChildInt("Flags", 0);
  lastErr_ = e.GetChildInt("lastErr", 0);
  lastErrOpType_ = e.GetChildInt("lastErrOpType", 0);
  name_ = e.GetChildText("name", "");
  date_ = e.GetChildText("date", "");
  description_ = e.GetChildText("description", "");
  filename_ = e.GetChildText("filename", "");
  serialid_ = e.GetChildText("serialid", "");
  cpmapoffset_ = e.GetChildText("cpmapoffset", "");
  timestamp_ = e.GetChildText("timestamp", "");
  inprogress_ = e.GetChildText("inprogress", "");
  location_ = e.GetChildText("Location", "");
  mountedAsDevice_ = e.GetChildText("mountedAsDevice", "");
  snapshotOffset_ = e.GetChildText("SnapshotOffset", "");
}

namespace {

// Depth-first through `first` in order, each snapshot before its children, without recursion:
// a reply may nest snapshots as deep as its size allows.
SharedPtr<SnapShot> FindDepthFirst(const std::vector<SharedPtr<SnapShot>>& first, int32_t id) {
  std::vector<const SharedPtr<SnapShot>*> pending;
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

SharedPtr<SnapShot> SnapShot::FindDescendant(int32_t id) const {
  return FindDepthFirst(children_, id);
}

SnapShotsTree::~SnapShotsTree() {
  std::vector<SharedPtr<SnapShot>> pending = std::move(roots_);
  while (!pending.empty()) {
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
  const bool busy = response.GetChildInt("is_device_busy", 0) != 0;
  const xml::XmlElement snapshots = response.GetChild("snapshots");
  if (!snapshots.IsValid()) return true;
  const xml::XmlNodeList list = snapshots.GetChildren("snapshot");
  for (int i = 0; i < list.GetCount(); ++i) {
    SharedPtr<SnapShot> snapshot(new SnapShot());
    snapshot->Load(list.GetItem(i));
    snapshot->SetBusy(busy);
    AddSnapshot(snapshot);
  }
  return true;
}

SharedPtr<SnapShot> SnapShotsTree::AddSnapshot(const SharedPtr<SnapShot>& snapshot) {
  if (snapshot.Get() == nullptr) return snapshot;
  if (snapshot->GetParent() == 0) {
    roots_.push_back(snapshot);
    return snapshot;
  }
  SharedPtr<SnapShot> parent = FindById(snapshot->GetParent());
  if (parent.Get() != nullptr) parent->AddChild(snapshot);
  return snapshot;
}

SharedPtr<SnapShot> SnapShotsTree::FindById(int32_t id) const { return FindDepthFirst(roots_, id); }

SharedPtr<SnapShot> SnapShotsTree::FindRootByName(const std::string& name) const {
  if (name.empty()) return {};
  for (const SharedPtr<SnapShot>& root : roots_) {
    if (root->GetName() == name) return root;
  }
  return {};
}

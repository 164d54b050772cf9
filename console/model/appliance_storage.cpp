/*
 * Fills the appliance's disks, volumes and network interfaces from XML elements. A disk loads its
 * own fields first and then its volumes, keeping the valid ones. Mount state can be refreshed
 * later without reloading: ResetMounts marks the volumes unmounted, and UpdateMounts marks those
 * found in a newer element as mounted and takes their sizes from it.
 */
#include "console/model/appliance_storage.h"

#include <algorithm>

#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

bool VSAStorageDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  description_ = element.GetChildText("description", "");
  physid_ = element.GetChildInt("physid", 0);
  businfo_ = element.GetChildText("businfo", "");
  logicalname_ = element.GetChildText("logicalname", "");
  size_ = element.GetChildUInt64("size");
  return true;
}

bool VSAStorageDiskVolume::Load(const xml::XmlElement& element) {
  // The base check is named explicitly because this class's own IsValid also wants a file system
  // and a state, which are filled in only below.
  if (!VSAStorageDescriptor::Load(element) || !VSAStorageDescriptor::IsValid()) return false;
  filesystem_ = element.GetChildText("filesystem", "");
  if (filesystem_.empty()) filesystem_ = "unknown";
  state_ = element.GetChildText("state", "");
  // With this fallback and the one for the file system, a volume whose descriptor is valid also
  // passes its own IsValid.
  if (state_.empty()) state_ = kUnmounted;
  return true;
}

bool VSAStorageDiskVolume::IsValid() const {
  return VSAStorageDescriptor::IsValid() && !filesystem_.empty() && !state_.empty();
}

bool VSAStorageDiskVolume::IsMounted() const { return EqualsIgnoringCase(state_, kMounted); }

void VSAStorageDiskVolume::LoadSize(const xml::XmlElement& element) {
  if (element.IsValid()) SetSize(element.GetChildUInt64("size"));
}

bool VSAStorageDisk::Load(const xml::XmlElement& element) {
  // The volumes are cleared only after this test, so a refused element leaves the earlier list in
  // place, though the descriptor fields may already have been overwritten.
  if (!VSAStorageDescriptor::Load(element) || !IsValid()) return false;
  volumes_.clear();
  const xml::XmlNodeList children = element.GetChildren("volume");
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<VSAStorageDiskVolume> volume(new VSAStorageDiskVolume());
    volume->Load(children.GetItem(i));
    // Load's result is ignored; IsValid decides whether the volume is kept.
    if (volume->IsValid()) volumes_.push_back(volume);
  }
  return true;
}

// Only ever sets volumes to mounted. One without a match keeps its state, so ResetMounts has to
// run first if volumes no longer listed are to show as unmounted.
void VSAStorageDisk::UpdateMounts(const xml::XmlElement& diskElement) {
  if (!diskElement.IsValid()) return;
  const xml::XmlNodeList children = diskElement.GetChildren("volume");
  for (const SharedPtr<VSAStorageDiskVolume>& volume : volumes_) {
    for (int i = 0; i < children.GetCount(); ++i) {
      const xml::XmlElement child = children.GetItem(i);
      // Names are compared exactly, case included.
      if (child.GetChildText("logicalname", "") != volume->GetLogicalName()) continue;
      volume->SetState(VSAStorageDiskVolume::kMounted);
      volume->LoadSize(child);
      // The first child with the name wins; later duplicates are not read.
      break;
    }
  }
}

SharedPtr<VSAStorageDiskVolume> VSAStorageDisk::FindVolume(const std::string& logicalName) const {
  for (const SharedPtr<VSAStorageDiskVolume>& volume : volumes_) {
    if (volume->GetLogicalName() == logicalName) return volume;
  }
  return {};
}

void VSAStorageDisk::ResetMounts() {
  for (const SharedPtr<VSAStorageDiskVolume>& volume : volumes_) {
    volume->SetState(VSAStorageDiskVolume::kUnmounted);
  }
}

bool VSANetworkInterface::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  // The results of the four address loads are not looked at, so true means only that the element
  // itself was valid.
  Address().Load(element.GetChild("ipaddr"));
  netmask_.Load(element.GetChild("netmask"));
  network_.Load(element.GetChild("network"));
  gateway_.Load(element.GetChild("gateway"));
  // A missing "bootproto", or any text other than "dhcp", reads as not DHCP.
  dhcp_ = EqualsIgnoringCase(element.GetChildText("bootproto", ""), "dhcp");
  device_ = element.GetChildText("device", "");
  type_ = element.GetChildText("type", "");
  hwaddr_ = element.GetChildText("hwaddr", "");
  return true;
}

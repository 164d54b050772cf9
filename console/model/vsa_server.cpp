/*
 * Turns the appliance's XML replies into lists of disks and interfaces. Each load empties its list
 * before parsing, so a failed reply leaves nothing stale behind. Mount states are a second pass
 * over disks already loaded, matched by logical name, so LoadDisks has to run before UpdateMounts.
 */
#include "console/model/vsa_server.h"

#include "console/model/reply_response.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

VSAServer::VSAServer(const std::string& logsFolder) : logs_(logsFolder, logs::LogKind::kAppliance) {}

void VSAServer::LoadDisks(const std::string& replyText) {
  disks_.clear();
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, replyText);
  if (!response.IsValid()) return;
  const xml::XmlNodeList children = response.GetChildren("disk");
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<VSAStorageDisk> disk(new VSAStorageDisk());
    disk->Load(children.GetItem(i));
    if (disk->IsValid()) disks_.push_back(disk);
  }
}

void VSAServer::UpdateMounts(const std::string& replyText) {
  // Reset comes before parsing: a disk that the reply omits, or every disk if the reply has no
  // valid response, ends up unmounted.
  for (const SharedPtr<VSAStorageDisk>& disk : disks_) disk->ResetMounts();
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, replyText);
  if (!response.IsValid()) return;
  const xml::XmlNodeList children = response.GetChildren("disk");
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement element = children.GetItem(i);
    SharedPtr<VSAStorageDisk> disk = FindDisk(element.GetChildText("logicalname", ""));
    // A reply entry without a loaded disk is skipped; this pass never adds disks.
    if (disk.Get() != nullptr) disk->UpdateMounts(element);
  }
}

void VSAServer::LoadNetworkInterfaces(const std::string& replyText) {
  interfaces_.clear();
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, replyText);
  if (!response.IsValid()) return;
  const xml::XmlNodeList children = response.GetChildren("interface");
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<VSANetworkInterface> entry(new VSANetworkInterface());
    entry->Load(children.GetItem(i));
    if (entry->IsValid()) interfaces_.push_back(entry);
  }
}

// Linear search in load order, so of two disks with one name the earlier wins. The shared pointer
// keeps the found disk alive even if LoadDisks empties the list meanwhile.
SharedPtr<VSAStorageDisk> VSAServer::FindDisk(const std::string& logicalName) const {
  for (const SharedPtr<VSAStorageDisk>& disk : disks_) {
    if (disk->GetLogicalName() == logicalName) return disk;
  }
  return {};
}

void VSAServer::LoadLogList(const std::string& replyText) {
  logs_.Clear();
  logs_.Load(replyText);
}

/*
 * Builds the nodes of the file-browser tree. Each kind's constructor sets the kind number and adds
 * any columns the kind has, and Load takes at most a name from the XML. Nodes point upward only,
 * so a path is put together by walking the parents.
 */
#include "console/dialogs/file_browser/fb_file_system.h"

#include "foundation/xml/element.h"

namespace {

// The model keeps no dates: the kinds with a date field show this one.
constexpr const char* kFixedDate = "15.06.2012 15:45";

}  // namespace

// The array must exist before a derived constructor runs, since AddField appends through this
// pointer.
FBFileSystem::FBFileSystem() : fields_(new Fields) {}

std::string FBFileSystem::GetFullPath() const {
  if (parent_.Get() == nullptr) return name_;
  // Recurses up to the node without a parent: "a.img" under "pool" under "storage-a" gives
  // "storage-a/pool/a.img". A parent chain that loops back would never end.
  return parent_->GetFullPath() + "/" + name_;
}

std::string FBFileSystem::GetFieldValue(const std::string&) const { return {}; }

std::string FBFileSystem::GetProperty(const std::string& key) const {
  const auto found = properties_.find(key);
  return found == properties_.end() ? std::string() : found->second;
}

bool FBFileSystem::Save(const xml::XmlElement&) const { return true; }

bool FBFileSystem::Load(const xml::XmlElement&) { return true; }

void FBFileSystem::AddField(const char* id, const char* caption) {
  fields_->push_back(SharedPtr<IFBItemField>(new FBItemField(id, caption)));
}

void FBFileSystem::LoadName(const xml::XmlElement& element) {
  // Cleared before the checks, so a second load from an element without a name does not keep the
  // earlier name.
  name_.clear();
  if (!element.IsValid()) return;
  const xml::XmlElement name = element.GetChild("name");
  if (name.IsValid()) name_ = name.GetText();
}

std::string FBFileSystem::NamedFieldValue(const std::string& fieldId) const {
  if (fieldId == kFieldFileName) return name_;
  if (fieldId == kFieldDateModified) return kFixedDate;
  return {};
}

FBComputer::FBComputer() {
  kind_ = kComputer;
  AddField(kFieldShareFolder, "Share folder");
}

bool FBComputer::Load(const xml::XmlElement& element) {
  LoadName(element);
  return true;
}

FBShareFolder::FBShareFolder() {
  kind_ = kShareFolder;
  AddField(kFieldShareFolder, "Share folder");
}

bool FBShareFolder::Load(const xml::XmlElement& element) {
  LoadName(element);
  return true;
}

FBFolder::FBFolder() {
  kind_ = kFolder;
  AddField(kFieldFileName, "Name");
  AddField(kFieldDateModified, "Date modified");
}

bool FBFolder::Load(const xml::XmlElement& element) {
  LoadName(element);
  return true;
}

// The constructor argument is the only source of a file's name: the inherited Load reads nothing
// and still returns true.
FBFile::FBFile(const std::string& name) {
  kind_ = kFile;
  name_ = name;
  AddField(kFieldFileName, "Name");
  AddField(kFieldDateModified, "Date modified");
}

// No AddField call here, so the field array stays empty, and the inherited GetFieldValue answers
// empty text for each id.
FBDisk::FBDisk(const std::string& name, uint64_t bytes) {
  kind_ = kDisk;
  name_ = name;
  number_ = bytes;
}

FBImageDir::FBImageDir(const std::string& name, bool flag, uint64_t bytes, const std::string& secondText) {
  kind_ = kImageDir;
  name_ = name;
  flag_ = flag;
  number_ = bytes;
  secondText_ = secondText;
}

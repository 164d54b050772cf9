#include "console/backup/model/archive.h"

std::string Archive::GetHostName() const {
  const std::string key = GetMachineKey();
  const std::size_t at = key.rfind('@');
  return at != std::string::npos ? key.substr(at + 1) : GetMachineGUID();
}

std::string Archive::GetMachineIdentifier() const { return GetMachineKey(); }

std::string Archive::GetKey() const {
  return GetName() + ":" + GetTypeText() + ":" + GetMachineIdentifier();
}

int Archive::GetFormat() const {
  const std::string type = GetTypeText();
  if (type.find("VHD") != std::string::npos) return kFormatVhd;
  if (type.find("VMDK") != std::string::npos) return kFormatVmdk;
  return kFormatOther;
}

bool Archive::IsKey(const std::string& key) const { return GetKey() == key; }

bool Archive::IsSameArchive(const SharedPtr<Archive>& other) const {
  if (other.Get() == nullptr) return false;
  return GetKind() == other->GetKind() && GetMachineGUID() == other->GetMachineGUID() &&
         GetPath() == other->GetPath();
}

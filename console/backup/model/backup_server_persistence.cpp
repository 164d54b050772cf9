// BackupServer's element "storageServer" of the configuration file.
#include "console/backup/model/backup_server.h"
#include "console/backup/model/stored_login.h"
#include "console/model/lumivane_product_descriptor.h"
#include "foundation/sync/recursive_reader_scopes.h"
#include "foundation/xml/element.h"

namespace {

// The bare name of the backup product, for a server saved without its product.
constexpr const char* kBackupProductName = "Quarlen";

}  // namespace

// Adds one child element to the parent, so several servers can save into the same parent one after
// another. False means that the parent was not valid or the child could not be made.
bool BackupServer::Save(const xml::XmlElement& parent) const {
  if (!parent.IsValid()) return false;
  ReaderScope read(lock_);
  xml::XmlElement element = xml::XmlElement(parent).AppendChild(kElementName);
  if (!element.IsValid()) return false;
  if (!hostId_.IsEmpty()) hostId_.Save(element);
  element.CreateNodeText("LastLoginName", lastLoginName_);
  // Without a saved password the element is left out, not written empty.
  if (passwordSaved_) element.CreateNodeText("LastLoginPassword", lastLoginPassword_.GetStoredText());
  element.CreateNodeText("showSPWarning", showStoragePoolWarning_);
  element.CreateNodeText("Autoconnect", autoconnect_);
  if (productDescriptor_.Get() != nullptr) productDescriptor_->Save(element);
  return true;
}

// Both checks come before the lock and the first assignment, so a false result leaves the server
// as it was. Missing optional children give an empty login name and false for the two flags.
bool BackupServer::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const xml::XmlElement host = element.GetChild(HostID::kElementName);
  if (!host.IsValid()) return false;
  WriterScope write(lock_);
  hostId_.Load(host);
  lastLoginName_ = element.GetChildText("LastLoginName", "");
  // The flag is only raised here; a password that cannot be loaded does not clear it.
  if (LoadStoredPassword(element, "LastLoginPassword", StoredPasswordKind::kBackupServer,
                         lastLoginPassword_)) {
    passwordSaved_ = true;
  }
  showStoragePoolWarning_ = element.GetChildBool("showSPWarning", false);
  autoconnect_ = element.GetChildBool("Autoconnect", false);
  const xml::XmlElement product = element.GetChild(LumivaneProductDescriptor::kElementName);
  // Remembers which of the two ways made the descriptor, because RefreshProductInfo has to repeat
  // the same one.
  bareProduct_ = !product.IsValid();
  if (bareProduct_) {
    productDescriptor_ = LumivaneProductDescriptor::ParseIdentification(kBackupProductName);
  } else {
    productDescriptor_.Reset(new LumivaneProductDescriptor());
    productDescriptor_->Load(product);
    productDescriptor_->RebindProduct();
  }
  return true;
}

// Does nothing without a descriptor or once the product information is there, so repeated calls
// change nothing after the first that finds it. A bare name is parsed anew into another
// descriptor, while a loaded descriptor is kept and only bound again.
void BackupServer::RefreshProductInfo() {
  WriterScope write(lock_);
  if (productDescriptor_.Get() == nullptr || productDescriptor_->GetProductInfo().Get() != nullptr)
    return;
  if (bareProduct_) {
    productDescriptor_ = LumivaneProductDescriptor::ParseIdentification(kBackupProductName);
  } else {
    productDescriptor_->RebindProduct();
  }
}

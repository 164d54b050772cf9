// HeaderStore: where a header document's content lives, behind one fixed set of operations:
// the XML header held through libxml2 (MakeXmlHeaderStore) or a view of an older binary header
// file (MakeDiskHeaderStore) that exists only to be converted to XML on open. A store belongs to
// one HeaderDocument, which calls it only under its lock. Results: 0 / -1, an element object
// (null) or a value, with errno saying why; what a store cannot do fails with ENOSYS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/header_records.h"

namespace duplane {

class HeaderStore {
 public:
  virtual ~HeaderStore() = default;
  HeaderStore(const HeaderStore&) = delete;
  HeaderStore& operator=(const HeaderStore&) = delete;

  // Loads the header file at `path`; a file that is not well-formed XML gives EILSEQ.
  virtual int Open(const char* path, bool read_only) = 0;
  // A new empty header in memory that will be saved at `path`; nothing is written.
  virtual int Create(const char* path);
  virtual int Close() = 0;
  // Whether the content holds what a mirrored device needs (EBADF when not).
  virtual int Validate() { return 0; }
  // Writes the content to a new file at `path` and works on that file from then on.
  virtual int SaveAs(const char* path);
  const std::string& GetPath() const { return path_; }
  // Removes the header file; a read-only store refuses (EACCES). Afterwards the store is
  // read-only and has no path, so that it is never saved again.
  virtual int DeleteFile();
  // Writes the content to its file: 0, else non-zero with errno.
  virtual int Save() = 0;

  virtual std::string GetSignature() = 0;
  virtual int SetSignature(const char* text) = 0;
  // major << 16 | minor.
  virtual uint32_t GetVersion() = 0;
  virtual int SetVersion(uint32_t version) = 0;
  virtual std::string GetName() = 0;
  virtual int SetName(const char* name) = 0;
  virtual std::string GetPlugin() = 0;
  virtual int SetPlugin(const char* plugin) = 0;
  virtual bool IsActive() = 0;
  virtual int SetActive(bool active) = 0;

  virtual std::unique_ptr<NodeElement> AddNode();
  virtual std::unique_ptr<StorageElement> AddDeviceStorage();
  virtual std::unique_ptr<StorageElement> AddSystemStorage();
  // Absent names find or list every node.
  virtual std::unique_ptr<NodeElement> FindNode(const char* name) = 0;
  virtual int ListNodes(HeaderElementList& list, const char* name) = 0;
  virtual std::unique_ptr<StorageElement> FindStorageByLun(uint16_t lun) = 0;
  virtual int ListDeviceStorages(HeaderElementList& list) = 0;
  virtual std::unique_ptr<StorageElement> FindSystemStorageById(uint32_t id) = 0;
  virtual std::unique_ptr<StorageElement> FindSystemStorageByName(const char* name) = 0;
  virtual int ListSystemStorages(HeaderElementList& list) = 0;
  virtual int GetNetworkInterfaces(std::vector<Ipv4Endpoint>& list) = 0;
  // A store of its own holding a copy of this content, with the same path and mode; null with
  // errno (ENOSYS where the store cannot be copied).
  virtual std::unique_ptr<HeaderStore> Clone();

  bool read_only() const { return read_only_; }

 protected:
  HeaderStore() = default;
  void Remember(const char* path, bool read_only) {
    path_ = path != nullptr ? path : "";
    read_only_ = read_only;
  }

  bool read_only_ = false;
  std::string path_;
};

// Null with ENOMEM when the store cannot be made.
std::unique_ptr<HeaderStore> MakeXmlHeaderStore();
std::unique_ptr<HeaderStore> MakeDiskHeaderStore();

}  // namespace duplane

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class Archive;
using ArchiveList = std::vector<SharedPtr<Archive>>;

// One archive of a storage pool: a base image (a full backup, kind 0) or one of its increments
// (kind 1). Views, wizards and actions read both through this interface. An archive never
// changes after the pool's archive list made it; any thread may read it. The operations that
// both kinds answer alike from the others are implemented here.
class Archive {
 public:
  static constexpr int kKindBaseImage = 0;
  static constexpr int kKindIncrement = 1;
  // GetFormat.
  static constexpr int kFormatOther = 0;
  static constexpr int kFormatVhd = 1;
  static constexpr int kFormatVmdk = 2;

  virtual ~Archive() = default;

  virtual std::string GetName() const = 0;
  virtual std::string GetPath() const = 0;
  virtual std::string GetMachineGUID() const = 0;
  virtual std::string GetMachineKey() const = 0;
  // The text after the last "@" of the machine key; the machine GUID text when it has none.
  virtual std::string GetHostName() const;
  // The machine key.
  virtual std::string GetMachineIdentifier() const;
  // Name, type text and machine identifier joined by ":": names one archive across the pools of
  // a backup server.
  virtual std::string GetKey() const;
  virtual uint64_t GetSize() const = 0;
  virtual std::string GetTypeText() const = 0;
  // 1 when the type text contains "VHD", else 2 when it contains "VMDK", else 0.
  virtual int GetFormat() const;
  virtual int GetKind() const = 0;
  virtual std::string GetComment() const = 0;
  virtual std::string GetCreationTime() const = 0;
  virtual std::string GetLastWriteTime() const = 0;
  virtual std::string GetMachineName() const = 0;
  virtual std::string GetMachineIP() const = 0;
  virtual std::string GetMachineOS() const = 0;
  virtual uint32_t GetMachineMemory() const = 0;
  // The base image of an increment (not owned; null once detached), null for a base image.
  virtual Archive* GetParent() const = 0;
  // A new list of a base image's increments in order; empty pointer for an increment.
  virtual SharedPtr<ArchiveList> GetIncrements() const = 0;
  // An increment's number; -1 for a base image.
  virtual int GetIncrementNumber() const = 0;
  // A base image's largest increment number, 0 without increments; -1 for an increment.
  virtual int GetLastIncrementNumber() const = 0;
  // An increment forgets its base image; nothing for a base image.
  virtual void Detach() = 0;
  // GetKey equals the text exactly.
  virtual bool IsKey(const std::string& key) const;
  // Same kind, same machine GUID and same path; false for an empty pointer.
  virtual bool IsSameArchive(const SharedPtr<Archive>& other) const;
  // The record's mark is "FUIA".
  virtual bool IsMarked() const = 0;
};

#pragma once

#include <memory>
#include <mutex>

#include "console/backup/model/archive.h"
#include "console/backup/model/archive_records.h"

class BaseImageInfo;

// The tie between a base image and its increments: an increment asks its base image through it,
// under its lock, and the base image cuts it when it is destroyed, so an increment that outlives
// its base image (another holder still has it) answers as detached and never reaches a
// destroyed base image, whichever thread destroys it.
struct BaseImageLink {
  std::mutex lock;
  const BaseImageInfo* base = nullptr;  // guarded by lock
};

// A base image of a storage pool, with its machine's record and its increments, which it owns.
// Built while the pool reads its archive list and never changed afterwards.
class BaseImageInfo : public _BASEIMAGEINFO, public Archive {
 public:
  BaseImageInfo(const _BASEIMAGEINFO& record, const ArchiveMachineRecord& machine);
  // Detaches every increment first.
  ~BaseImageInfo() override;
  BaseImageInfo(const BaseImageInfo&) = delete;
  BaseImageInfo& operator=(const BaseImageInfo&) = delete;

  // Appends a non-empty increment; an empty pointer is ignored. Only while the archive list is
  // read, before the base image is handed out.
  void AddIncrement(const SharedPtr<Archive>& increment);
  // The link that this base image's increments hold.
  const std::shared_ptr<BaseImageLink>& GetLink() const { return link_; }

  std::string GetName() const override;
  std::string GetPath() const override;
  std::string GetMachineGUID() const override;
  std::string GetMachineKey() const override;
  uint64_t GetSize() const override;
  std::string GetTypeText() const override;
  int GetKind() const override { return kKindBaseImage; }
  std::string GetComment() const override;
  std::string GetCreationTime() const override;
  std::string GetLastWriteTime() const override;
  std::string GetMachineName() const override;
  std::string GetMachineIP() const override;
  std::string GetMachineOS() const override;
  uint32_t GetMachineMemory() const override;
  Archive* GetParent() const override { return nullptr; }
  SharedPtr<ArchiveList> GetIncrements() const override;
  int GetIncrementNumber() const override { return -1; }
  int GetLastIncrementNumber() const override;
  void Detach() override {}
  bool IsMarked() const override;

 private:
  ArchiveList increments_;
  ArchiveMachineRecord machine_;
  std::shared_ptr<BaseImageLink> link_;
};

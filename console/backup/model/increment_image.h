#pragma once

#include <memory>
#include <mutex>

#include "console/backup/model/archive.h"
#include "console/backup/model/archive_records.h"
#include "console/backup/model/base_image_info.h"

// One increment of a base image. It answers every question about its machine by asking its
// base image, which owns it; once detached (the base image is gone) those answers are empty
// texts and 0. Never changed after construction but for Detach.
class IncrementImage : public _INCREMENTINFO, public Archive {
 public:
  IncrementImage(const _INCREMENTINFO& record, const BaseImageInfo& base);
  IncrementImage(const IncrementImage&) = delete;
  IncrementImage& operator=(const IncrementImage&) = delete;

  std::string GetName() const override;
  std::string GetPath() const override;
  std::string GetMachineGUID() const override;
  std::string GetMachineKey() const override;
  uint64_t GetSize() const override;
  std::string GetTypeText() const override;
  int GetKind() const override { return kKindIncrement; }
  std::string GetComment() const override;
  std::string GetCreationTime() const override;
  std::string GetLastWriteTime() const override;
  std::string GetMachineName() const override;
  std::string GetMachineIP() const override;
  std::string GetMachineOS() const override;
  uint32_t GetMachineMemory() const override;
  Archive* GetParent() const override;
  SharedPtr<ArchiveList> GetIncrements() const override { return SharedPtr<ArchiveList>(); }
  int GetIncrementNumber() const override;
  int GetLastIncrementNumber() const override { return -1; }
  void Detach() override;
  bool IsMarked() const override;

 private:
  // The answer of `ask` on the base image, or `detached` when there is none.
  template <class Result, class Ask>
  Result AskBase(Ask ask, Result detached) const {
    std::lock_guard<std::mutex> hold(link_->lock);
    return !detached_ && link_->base != nullptr ? ask(*link_->base) : detached;
  }

  std::shared_ptr<BaseImageLink> link_;
  bool detached_ = false;  // guarded by link_->lock
};

/*
 * Presents a base image by decoding fields at fixed offsets of two records: its own, which it
 * inherits, and its machine's, which it holds as a member. Increments are appended while the
 * archive list is read and reach their base image through a shared link, which the destructor
 * cuts.
 */
#include "console/backup/model/base_image_info.h"

#include <algorithm>

// No lock is needed to set the pointer, as nobody else can hold the new link yet.
BaseImageInfo::BaseImageInfo(const _BASEIMAGEINFO& record, const ArchiveMachineRecord& machine)
    : _BASEIMAGEINFO(record), machine_(machine), link_(std::make_shared<BaseImageLink>()) {
  link_->base = this;
}

// The increments are detached before the link's lock is taken, so that they are free to take it
// themselves. Clearing the pointer under the lock waits for a thread that is just using the base
// image through the link; the members are destroyed only afterwards.
BaseImageInfo::~BaseImageInfo() {
  for (const SharedPtr<Archive>& increment : increments_) increment->Detach();
  std::lock_guard<std::mutex> hold(link_->lock);
  link_->base = nullptr;
}

void BaseImageInfo::AddIncrement(const SharedPtr<Archive>& increment) {
  if (increment.Get() != nullptr) increments_.push_back(increment);
}

std::string BaseImageInfo::GetName() const { return Text(kNameOffset, kNameSpan); }
std::string BaseImageInfo::GetPath() const { return Text(kPathOffset, kPathSpan); }
std::string BaseImageInfo::GetMachineGUID() const {
  return machine_.Text(ArchiveMachineRecord::kGuidOffset, ArchiveMachineRecord::kGuidSpan);
}
std::string BaseImageInfo::GetMachineKey() const {
  return Text(kMachineKeyOffset, kMachineKeySpan);
}
uint64_t BaseImageInfo::GetSize() const { return U64(kSizeOffset); }
std::string BaseImageInfo::GetTypeText() const { return Text(kTypeOffset, kTypeSpan); }
std::string BaseImageInfo::GetComment() const { return Text(kCommentOffset, kCommentSpan); }
std::string BaseImageInfo::GetCreationTime() const { return Text(kCreationOffset, kTimeSpan); }
std::string BaseImageInfo::GetLastWriteTime() const { return Text(kLastWriteOffset, kTimeSpan); }
std::string BaseImageInfo::GetMachineName() const {
  return machine_.Text(ArchiveMachineRecord::kNameOffset, ArchiveMachineRecord::kNameSpan);
}
std::string BaseImageInfo::GetMachineIP() const {
  return machine_.Text(ArchiveMachineRecord::kIpOffset, ArchiveMachineRecord::kIpSpan);
}
std::string BaseImageInfo::GetMachineOS() const {
  return machine_.Text(ArchiveMachineRecord::kOsOffset, ArchiveMachineRecord::kOsSpan);
}
uint32_t BaseImageInfo::GetMachineMemory() const {
  return machine_.U32(ArchiveMachineRecord::kMemoryOffset);
}

// Gives a copy of the list that shares the increments: adding to it or removing from it does not
// alter the base image.
SharedPtr<ArchiveList> BaseImageInfo::GetIncrements() const {
  return SharedPtr<ArchiveList>(new ArchiveList(increments_));
}

// Takes the maximum instead of the last entry, so the order does not matter: 1, 3, 2 gives 3. No
// increments give 0.
int BaseImageInfo::GetLastIncrementNumber() const {
  if (increments_.empty()) return 0;
  int last = increments_.front()->GetIncrementNumber();
  for (const SharedPtr<Archive>& increment : increments_) {
    last = std::max(last, increment->GetIncrementNumber());
  }
  return last;
}

bool BaseImageInfo::IsMarked() const { return U32(kMarkOffset) == kArchiveMark; }

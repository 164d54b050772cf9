#include "console/backup/model/increment_image.h"

IncrementImage::IncrementImage(const _INCREMENTINFO& record, const BaseImageInfo& base)
    : _INCREMENTINFO(record), link_(base.GetLink()) {}

std::string IncrementImage::GetName() const { return Text(kNameOffset, kNameSpan); }
std::string IncrementImage::GetPath() const { return Text(kPathOffset, kPathSpan); }
uint64_t IncrementImage::GetSize() const { return U64(kSizeOffset); }
std::string IncrementImage::GetTypeText() const { return Text(kTypeOffset, kTypeSpan); }
std::string IncrementImage::GetComment() const { return Text(kCommentOffset, kCommentSpan); }
std::string IncrementImage::GetCreationTime() const { return Text(kCreationOffset, kTimeSpan); }
std::string IncrementImage::GetLastWriteTime() const { return Text(kLastWriteOffset, kTimeSpan); }
int IncrementImage::GetIncrementNumber() const { return S32(kNumberOffset); }
bool IncrementImage::IsMarked() const { return U32(kMarkOffset) == kArchiveMark; }

std::string IncrementImage::GetMachineGUID() const {
  return AskBase([](const BaseImageInfo& base) { return base.GetMachineGUID(); }, std::string());
}
std::string IncrementImage::GetMachineKey() const {
  return AskBase([](const BaseImageInfo& base) { return base.GetMachineKey(); }, std::string());
}
std::string IncrementImage::GetMachineName() const {
  return AskBase([](const BaseImageInfo& base) { return base.GetMachineName(); }, std::string());
}
std::string IncrementImage::GetMachineIP() const {
  return AskBase([](const BaseImageInfo& base) { return base.GetMachineIP(); }, std::string());
}
std::string IncrementImage::GetMachineOS() const {
  return AskBase([](const BaseImageInfo& base) { return base.GetMachineOS(); }, std::string());
}
uint32_t IncrementImage::GetMachineMemory() const {
  return AskBase([](const BaseImageInfo& base) { return base.GetMachineMemory(); }, 0u);
}

Archive* IncrementImage::GetParent() const {
  std::lock_guard<std::mutex> hold(link_->lock);
  return detached_ ? nullptr : const_cast<BaseImageInfo*>(link_->base);
}

void IncrementImage::Detach() {
  std::lock_guard<std::mutex> hold(link_->lock);
  detached_ = true;
}

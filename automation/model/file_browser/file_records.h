// The items of a storage server's file-browser listings: a disk (drive) of the server, a folder
// or file of one directory, and an image folder. The listing parse makes them and shares them
// through SharedPtr with the file browser's lists and the objects that show them to scripts;
// nothing changes a record once it is in a list, so several holders may read it.
#pragma once

#include <cstdint>
#include <string>

namespace lumivanex {

// One disk of the server: its drive letter and its sizes in megabytes (1048576 bytes).
class LVDiskInfo {
 public:
  virtual ~LVDiskInfo() = default;

  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int64_t GetTotalSize() const { return totalSize_; }
  void SetTotalSize(int64_t megabytes) { totalSize_ = megabytes; }
  int64_t GetFreeSize() const { return freeSize_; }
  void SetFreeSize(int64_t megabytes) { freeSize_ = megabytes; }

 private:
  std::string name_;
  int64_t totalSize_ = 0;  // a listing without the size line leaves 0
  int64_t freeSize_ = 0;
};

// One folder or file of a listed directory. Date is the server's text as it came; Size (bytes)
// is 0 for folders; Path is never filled by a listing, so it stays empty.
class LVFileInfo {
 public:
  virtual ~LVFileInfo() = default;

  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  std::string GetDate() const { return date_; }
  void SetDate(const std::string& date) { date_ = date; }
  std::string GetPath() const { return path_; }
  int64_t GetSize() const { return size_; }
  void SetSize(int64_t bytes) { size_ = bytes; }
  bool GetIsFolder() const { return isFolder_; }
  void SetIsFolder(bool isFolder) { isFolder_ = isFolder; }

 private:
  std::string name_;
  std::string date_;
  std::string path_;
  int64_t size_ = 0;
  bool isFolder_ = false;
};

// One image folder: the alias that names it in requests and the bytes free on its volume. The
// server sends no total size, so TotalSize stays 0.
class LVImageDirInfo {
 public:
  virtual ~LVImageDirInfo() = default;

  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  uint64_t GetTotalSize() const { return totalSize_; }
  void SetTotalSize(uint64_t bytes) { totalSize_ = bytes; }
  uint64_t GetFreeSize() const { return freeSize_; }
  void SetFreeSize(uint64_t bytes) { freeSize_ = bytes; }

 private:
  std::string name_;
  uint64_t totalSize_ = 0;
  uint64_t freeSize_ = 0;
};

}  // namespace lumivanex

// One snapshot of a device as the server's snapshot list describes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

namespace lumivanex {

// Filled from one "snapshot" element's attributes, or its child elements of the same names;
// missing ones keep their defaults (0, empty, false). Shared through SharedPtr by the snapshot list and the snapshot objects.
class CLVSnapShot {
 public:
  // Reads every attribute; the offset is "cpmapoffset", else the part of "SnapshotOffset"
  // before ":"; a snapshot is in progress when "inprogress" says so or its state is 1.
  bool Load(const xml::XmlElement& element);
  // The reply's "is_device_busy", which the list reader hands to each record.
  void SetDeviceBusy(int32_t value) { deviceBusy_ = value; }

  uint32_t GetId() const { return id_; }
  int32_t GetType() const { return type_; }
  int32_t GetDeviceBusy() const { return deviceBusy_; }
  int32_t GetState() const { return state_; }
  int32_t GetFlags() const { return flags_; }
  int32_t GetParentId() const { return parentId_; }
  int32_t GetLastError() const { return lastError_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDate() const { return date_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetFileName() const { return fileName_; }
  const std::string& GetTypeText() const { return typeText_; }
  const std::string& GetSerialId() const { return serialId_; }
  const std::string& GetOffset() const { return offset_; }
  const std::string& GetTimestamp() const { return timestamp_; }
  bool IsInProgress() const { return inProgress_; }

 private:
  uint32_t id_ = 0;
  int32_t type_ = 0;
  int32_t deviceBusy_ = 0;
  int32_t state_ = 0;
  int32_t flags_ = 0;
  int32_t parentId_ = 0;
  int32_t lastError_ = 0;
  std::string name_;
  std::string date_;
  std::string description_;
  std::string fileName_;
  std::string typeText_;
  std::string serialId_;
  std::string offset_;
  std::string timestamp_;
  bool inProgress_ = false;
};

}  // namespace lumivanex

namespace lumivanex {

using SnapshotList = std::vector<SharedPtr<CLVSnapShot>>;

// Fills `list` (emptied first) from a snapshot-list reply body: one record per
// "response/snapshots/snapshot" element in order, each with the reply's "is_device_busy" as its
// busy value. A body that does not parse or lacks those elements leaves the list empty.
void ParseSnapshotList(const std::string& body, SnapshotList& list);

// The part of a reply body that the snapshot list reader is given: the body cut before its
// first `=""` (the whole body without one).
std::string SnapshotListPart(const std::string& body);

}  // namespace lumivanex

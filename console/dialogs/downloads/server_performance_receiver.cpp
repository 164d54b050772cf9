#include "console/dialogs/downloads/server_performance_receiver.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "console/dialogs/downloads/server_performance_descriptor.h"
#include "console/services/log_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/xml_error.h"

namespace {

uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The child's text as a decimal number; 0 when it is missing or no number.
int64_t ChildNumber(const xml::XmlElement& response, const char* name) {
  std::string text;
  if (!response.GetChildText(name, text)) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : value;
}

// The record size of a counter type; nullopt for a type without records.
std::optional<uint32_t> RecordSize(int32_t type) {
  if (type == ServerPerformanceReceiver::kDataCounters) return ServerPerformanceReceiver::kDataRecordSize;
  if (type == ServerPerformanceReceiver::kSystemCounters) return ServerPerformanceReceiver::kSystemRecordSize;
  return std::nullopt;
}

}  // namespace

void ServerPerformanceReceiver::Reset() {
  completed_ = false;
  received_ = 0;
  refused_ = false;
  assembly_.clear();
  assembly_.shrink_to_fit();
  systemRecords_.clear();
  dataRecords_.clear();
}

bool ServerPerformanceReceiver::OnReply(const std::string& xmlText) {
  try {
    xml::XmlDocument document;
    document.Create();
    // An answer without a header announces nothing to read.
    if (!document.LoadXml(xmlText)) return completed_ = true;
    const xml::XmlElement root = document.GetRoot();
    const xml::XmlElement response =
        root.IsValid() && root.GetName() == "response" ? root : root.GetChild("response");
    if (!response.IsValid()) return completed_ = true;
    counterType_ = static_cast<int32_t>(ChildNumber(response, "CounterType"));
    const int64_t records = ChildNumber(response, "RecordsCount");
    const int64_t payload = ChildNumber(response, "PayloadSize");
    recordsCount_ = static_cast<int32_t>(std::clamp<int64_t>(records, INT32_MIN, INT32_MAX));
    payloadSize_ = static_cast<uint32_t>(std::clamp<int64_t>(payload, 0, UINT32_MAX));
    // The room for the records is what the records count needs, never what the payload claims.
    const std::optional<uint32_t> size = RecordSize(counterType_);
    refused_ = records < 0 || payload < 0 || records > kMaxRecords ||
               (size && static_cast<uint64_t>(records) * *size != static_cast<uint64_t>(payload));
  } catch (const xml::XmlError&) {
    return completed_ = true;
  }
  if (payloadSize_ == 0) completed_ = true;
  if (GetLogManager().IsTraceEnabled()) {
    GetLogManager().LogInfo("ServerPerformanceReceiver>>CounterType=%d, recordsCount=%d, PayLoadSize=%u\r\n",
                            counterType_, recordsCount_, payloadSize_);
  }
  return true;
}

bool ServerPerformanceReceiver::OnData(const std::uint8_t* bytes, std::size_t count) {
  if (completed_) return true;
  const std::size_t owed = std::min<std::size_t>(count, payloadSize_ - received_);
  if (refused_ || !RecordSize(counterType_)) {
    // Read to the end of what was announced, keeping nothing.
    received_ += static_cast<uint32_t>(owed);
  } else if (assembly_.empty() && owed == payloadSize_) {
    Parse(bytes, owed);
    received_ = payloadSize_;
  } else {
    if (assembly_.empty()) assembly_.reserve(payloadSize_);
    assembly_.insert(assembly_.end(), bytes, bytes + owed);
    received_ += static_cast<uint32_t>(owed);
    if (received_ == payloadSize_) {
      Parse(assembly_.data(), assembly_.size());
      assembly_.clear();
      assembly_.shrink_to_fit();
    }
  }
  if (received_ == payloadSize_) completed_ = true;
  return true;
}

void ServerPerformanceReceiver::Parse(const std::uint8_t* bytes, std::size_t count) {
  const uint32_t size = *RecordSize(counterType_);
  const std::size_t records = std::min<std::size_t>(static_cast<std::size_t>(recordsCount_), count / size);
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* record = bytes + i * size;
    const auto index = static_cast<uint32_t>(i);
    if (counterType_ == kDataCounters) {
      dataRecords_[index] = {LittleEndian(record, 8), LittleEndian(record + 12, 8),
                             LittleEndian(record + 20, 8), static_cast<uint32_t>(LittleEndian(record + 8, 4))};
    } else {
      systemRecords_[index] = {LittleEndian(record, 8), LittleEndian(record + 10, 8), record[8], record[9]};
    }
  }
}

int32_t ServerPerformanceReceiver::GetRecordsCount() const {
  if (counterType_ == kSystemCounters) return static_cast<int32_t>(systemRecords_.size());
  if (counterType_ == kDataCounters) return static_cast<int32_t>(dataRecords_.size());
  return 0;
}

bool ServerPerformanceReceiver::GetRecord(uint32_t index, ServerPerformanceDescriptor& sample) const {
  if (counterType_ == kSystemCounters) {
    const auto found = systemRecords_.find(index);
    if (found == systemRecords_.end()) return false;
    sample.time_ = found->second.time;
    sample.cpuLoad_ = found->second.cpuLoad;
    sample.memoryLoad_ = found->second.memoryLoad;
    sample.memoryUsed_ = found->second.memoryUsed;
    return true;
  }
  if (counterType_ == kDataCounters) {
    const auto found = dataRecords_.find(index);
    if (found == dataRecords_.end()) return false;
    sample.time_ = found->second.time;
    sample.iops_ = found->second.iops;
    sample.readBandwidth_ = found->second.readBandwidth;
    sample.writeBandwidth_ = found->second.writeBandwidth;
    return true;
  }
  return true;
}

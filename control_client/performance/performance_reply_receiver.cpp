#include "control_client/performance/performance_reply_receiver.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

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
  if (type == PerformanceReplyReceiver::kDataCounters) return PerformanceReplyReceiver::kDataRecordSize;
  if (type == PerformanceReplyReceiver::kSystemCounters) return PerformanceReplyReceiver::kSystemRecordSize;
  return std::nullopt;
}

}  // namespace

void PerformanceReplyReceiver::Reset() {
  completed_ = false;
  received_ = 0;
  refused_ = false;
  assembly_.clear();
  assembly_.shrink_to_fit();
  records_.clear();
  records_.shrink_to_fit();
}

bool PerformanceReplyReceiver::OnReply(const std::string& xmlText) {
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(xmlText)) return completed_ = true;
    const xml::XmlElement root = document.GetRoot();
    const xml::XmlElement response =
        root.IsValid() && root.GetName() == "response" ? root : root.GetChild("response");
    if (!response.IsValid()) return completed_ = true;
    counterType_ = static_cast<int32_t>(std::clamp<int64_t>(ChildNumber(response, "CounterType"), INT32_MIN, INT32_MAX));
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
  return true;
}

bool PerformanceReplyReceiver::OnData(const std::uint8_t* bytes, std::size_t count) {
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

void PerformanceReplyReceiver::Parse(const std::uint8_t* bytes, std::size_t count) {
  const uint32_t size = *RecordSize(counterType_);
  const std::size_t records = std::min<std::size_t>(static_cast<std::size_t>(recordsCount_), count / size);
  records_.reserve(records);
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* at = bytes + i * size;
    PerformanceRecord record;
    record.time = static_cast<int64_t>(LittleEndian(at, 8));
    if (counterType_ == kDataCounters) {
      record.iops = static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(at + 8, 4)));
      record.readBandwidth = LittleEndian(at + 12, 8);
      record.writeBandwidth = LittleEndian(at + 20, 8);
    } else {
      record.cpuLoad = at[8];
      record.memoryLoad = at[9];
      record.memoryUsed = LittleEndian(at + 10, 8);
    }
    records_.push_back(record);
  }
}

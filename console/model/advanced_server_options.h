#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/model/server_options_provider.h"

// The identifiers of a server's advanced options (1 to 27), as the options dialog, the refresh
// and the update name them.
struct ServerOptionId {
  static constexpr int kAlignmentMask = 1;
  static constexpr int kMinBufferSize = 2;
  static constexpr int kMaxPendingRequests = 3;
  static constexpr int kDefTargetName = 4;
  static constexpr int kAllowOnlyRecordableCd = 5;
  static constexpr int kAutoExportDevices = 6;
  static constexpr int kAutoExportMode = 7;
  static constexpr int kTcpKeepAlivePeriod = 8;
  static constexpr int kIScsiDiscoveryListInterfaces = 9;
  static constexpr int kIScsiInitialR2T = 10;
  static constexpr int kIScsiImmediateData = 11;
  static constexpr int kIScsiDefaultTime2Wait = 12;
  static constexpr int kIScsiFirstBurstLength = 13;
  static constexpr int kIScsiMaxBurstLength = 14;
  static constexpr int kIScsiMaxReceiveDataSegmentLength = 15;
  static constexpr int kIScsiStrictProtocolChecking = 16;
  static constexpr int kUpdatePeriod = 17;
  static constexpr int kLogRotatePeriod = 18;
  static constexpr int kLogRotateSize = 19;
  static constexpr int kLogRotateKeepLastFiles = 20;
  static constexpr int kPerformanceMonitorEnabled = 21;
  static constexpr int kPerformanceSystemPeriod = 22;
  static constexpr int kPerformanceDataPeriod = 23;
  static constexpr int kFSMEnabled = 24;
  static constexpr int kFSMThresholdPercent = 25;
  static constexpr int kDefaultStoragePoolPath = 26;
  static constexpr int kLogLevel = 27;
  static constexpr int kLast = kLogLevel;
};

// A server's advanced options as the console last read them: every option starts at the
// console's default, "getSrvOptionsParam" replies change them, and a reply without a value puts
// the option back to its default. Integer options hold unsigned 32-bit numbers; the boolean
// options 5 ("1"/"0"), 16 and 24 ("yes"/"no") and the text options keep their own text forms.
// Lives in memory only, one per connection. A plain value; no lock.
class AdvancedServerOptions : public IServerOptionsProvider {
 public:
  // Every option at its default.
  AdvancedServerOptions();
  AdvancedServerOptions(const AdvancedServerOptions&) = default;
  AdvancedServerOptions& operator=(const AdvancedServerOptions&) = default;
  ~AdvancedServerOptions() override = default;

  // The name the server knows option `id` by; empty outside 1 to 27.
  static std::string GetWireName(int id);

  // The option's text form; empty outside 1 to 27.
  std::string GetOptionValue(int id) const override;
  // Stores the "Value" of a "getSrvOptionsParam" or "setSrvOptionsParam" reply's "response" into
  // option `id`; a reply without "Value" resets the option; a reply that is no XML, or has no
  // "response", changes nothing.
  void ParseOptionReply(int id, const std::string& replyText);
  // The option back at its default; nothing outside 1 to 27.
  void ResetOption(int id);
  // GetOptionValue(id) equals `text`, ignoring case.
  bool IsOptionValueEqual(int id, const std::string& text) const;

  uint32_t GetAlignmentMask() const { return numbers_[ServerOptionId::kAlignmentMask]; }
  void SetAlignmentMask(uint32_t value) { numbers_[ServerOptionId::kAlignmentMask] = value; }
  uint32_t GetMinBufferSize() const { return numbers_[ServerOptionId::kMinBufferSize]; }
  void SetMinBufferSize(uint32_t value) { numbers_[ServerOptionId::kMinBufferSize] = value; }
  uint32_t GetMaxPendingRequests() const { return numbers_[ServerOptionId::kMaxPendingRequests]; }
  void SetMaxPendingRequests(uint32_t value) { numbers_[ServerOptionId::kMaxPendingRequests] = value; }
  std::string GetDefTargetName() const { return texts_[ServerOptionId::kDefTargetName]; }
  void SetDefTargetName(std::string value) { texts_[ServerOptionId::kDefTargetName] = std::move(value); }
  bool GetAllowOnlyRecordableCd() const { return flags_[ServerOptionId::kAllowOnlyRecordableCd]; }
  void SetAllowOnlyRecordableCd(bool value) { flags_[ServerOptionId::kAllowOnlyRecordableCd] = value; }
  std::string GetAutoExportDevices() const { return texts_[ServerOptionId::kAutoExportDevices]; }
  void SetAutoExportDevices(std::string value) { texts_[ServerOptionId::kAutoExportDevices] = std::move(value); }
  std::string GetAutoExportMode() const { return texts_[ServerOptionId::kAutoExportMode]; }
  void SetAutoExportMode(std::string value) { texts_[ServerOptionId::kAutoExportMode] = std::move(value); }
  uint32_t GetTcpKeepAlivePeriod() const { return numbers_[ServerOptionId::kTcpKeepAlivePeriod]; }
  void SetTcpKeepAlivePeriod(uint32_t value) { numbers_[ServerOptionId::kTcpKeepAlivePeriod] = value; }
  uint32_t GetIScsiDiscoveryListInterfaces() const { return numbers_[ServerOptionId::kIScsiDiscoveryListInterfaces]; }
  void SetIScsiDiscoveryListInterfaces(uint32_t value) {
    numbers_[ServerOptionId::kIScsiDiscoveryListInterfaces] = value;
  }
  uint32_t GetIScsiInitialR2T() const { return numbers_[ServerOptionId::kIScsiInitialR2T]; }
  void SetIScsiInitialR2T(uint32_t value) { numbers_[ServerOptionId::kIScsiInitialR2T] = value; }
  uint32_t GetIScsiImmediateData() const { return numbers_[ServerOptionId::kIScsiImmediateData]; }
  void SetIScsiImmediateData(uint32_t value) { numbers_[ServerOptionId::kIScsiImmediateData] = value; }
  uint32_t GetIScsiDefaultTime2Wait() const { return numbers_[ServerOptionId::kIScsiDefaultTime2Wait]; }
  void SetIScsiDefaultTime2Wait(uint32_t value) { numbers_[ServerOptionId::kIScsiDefaultTime2Wait] = value; }
  uint32_t GetIScsiFirstBurstLength() const { return numbers_[ServerOptionId::kIScsiFirstBurstLength]; }
  void SetIScsiFirstBurstLength(uint32_t value) { numbers_[ServerOptionId::kIScsiFirstBurstLength] = value; }
  uint32_t GetIScsiMaxBurstLength() const { return numbers_[ServerOptionId::kIScsiMaxBurstLength]; }
  void SetIScsiMaxBurstLength(uint32_t value) { numbers_[ServerOptionId::kIScsiMaxBurstLength] = value; }
  uint32_t GetIScsiMaxReceiveDataSegmentLength() const {
    return numbers_[ServerOptionId::kIScsiMaxReceiveDataSegmentLength];
  }
  void SetIScsiMaxReceiveDataSegmentLength(uint32_t value) {
    numbers_[ServerOptionId::kIScsiMaxReceiveDataSegmentLength] = value;
  }
  bool GetIScsiStrictProtocolChecking() const { return flags_[ServerOptionId::kIScsiStrictProtocolChecking]; }
  void SetIScsiStrictProtocolChecking(bool value) { flags_[ServerOptionId::kIScsiStrictProtocolChecking] = value; }
  uint32_t GetUpdatePeriod() const { return numbers_[ServerOptionId::kUpdatePeriod]; }
  void SetUpdatePeriod(uint32_t value) { numbers_[ServerOptionId::kUpdatePeriod] = value; }
  // In seconds, as the server reports it; the console shows and edits it in whole hours.
  static constexpr uint32_t kSecondsPerHour = 3600;
  uint32_t GetLogRotatePeriod() const { return numbers_[ServerOptionId::kLogRotatePeriod]; }
  uint32_t GetLogRotatePeriodHours() const { return GetLogRotatePeriod() / kSecondsPerHour; }
  void SetLogRotatePeriod(uint32_t value) { numbers_[ServerOptionId::kLogRotatePeriod] = value; }
  uint32_t GetLogRotateSize() const { return numbers_[ServerOptionId::kLogRotateSize]; }
  void SetLogRotateSize(uint32_t value) { numbers_[ServerOptionId::kLogRotateSize] = value; }
  uint32_t GetLogRotateKeepLastFiles() const { return numbers_[ServerOptionId::kLogRotateKeepLastFiles]; }
  void SetLogRotateKeepLastFiles(uint32_t value) { numbers_[ServerOptionId::kLogRotateKeepLastFiles] = value; }
  // "yes" (in any case) means on; every other text off.
  std::string GetPerformanceMonitorEnabled() const { return texts_[ServerOptionId::kPerformanceMonitorEnabled]; }
  void SetPerformanceMonitorEnabled(std::string value) {
    texts_[ServerOptionId::kPerformanceMonitorEnabled] = std::move(value);
  }
  uint32_t GetPerformanceSystemPeriod() const { return numbers_[ServerOptionId::kPerformanceSystemPeriod]; }
  void SetPerformanceSystemPeriod(uint32_t value) { numbers_[ServerOptionId::kPerformanceSystemPeriod] = value; }
  uint32_t GetPerformanceDataPeriod() const { return numbers_[ServerOptionId::kPerformanceDataPeriod]; }
  void SetPerformanceDataPeriod(uint32_t value) { numbers_[ServerOptionId::kPerformanceDataPeriod] = value; }
  bool GetFSMEnabled() const { return flags_[ServerOptionId::kFSMEnabled]; }
  void SetFSMEnabled(bool value) { flags_[ServerOptionId::kFSMEnabled] = value; }
  uint32_t GetFSMThresholdPercent() const { return numbers_[ServerOptionId::kFSMThresholdPercent]; }
  void SetFSMThresholdPercent(uint32_t value) { numbers_[ServerOptionId::kFSMThresholdPercent] = value; }
  // The server's default folder for new images and devices.
  std::string GetDefaultStoragePoolPath() const { return texts_[ServerOptionId::kDefaultStoragePoolPath]; }
  void SetDefaultStoragePoolPath(std::string value) {
    texts_[ServerOptionId::kDefaultStoragePoolPath] = std::move(value);
  }
  uint32_t GetLogLevel() const { return numbers_[ServerOptionId::kLogLevel]; }
  void SetLogLevel(uint32_t value) { numbers_[ServerOptionId::kLogLevel] = value; }

 private:
  static constexpr std::size_t kSlots = ServerOptionId::kLast + 1;

  // Indexed by identifier; each option uses the one array of its type.
  std::array<uint32_t, kSlots> numbers_{};
  std::array<bool, kSlots> flags_{};
  std::array<std::string, kSlots> texts_;
};

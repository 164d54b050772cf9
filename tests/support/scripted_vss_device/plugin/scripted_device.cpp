/*
 * Plays a small disk one command at a time: Execute records the command, picks the answer by
 * operation code and hands the vendor command to ExecuteVss, which reads the script file anew each
 * time, so a test can change the answers while the device is open. Execute holds the device's lock
 * throughout; Record and ExecuteVss rely on that and must not lock again, as the mutex is not
 * recursive.
 */
#include "tests/support/scripted_vss_device/plugin/scripted_device.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/image_device/scsi/disk_description.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/wire/vss/vss_command.h"
#include "tests/support/scripted_vss_device/vss_script.h"

namespace scripted_vss {
namespace {

constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpReadCapacity10 = 0x25;
constexpr uint8_t kOpServiceActionIn16 = 0x9E;
constexpr uint8_t kReadCapacity16Action = 0x10;
constexpr uint64_t kBlocks = 2048;

// The identifier is derived from the device name and the serial from the identifier, so the name
// is the only input that tells two devices apart.
image_device::DiskDescription Describe(const std::string& name) {
  image_device::DiskDescription disk;
  disk.vendor = "LUMIVANE";
  disk.product = "Scripted VSS";
  disk.revision = "0001";
  disk.naa_identifier = image_device::NaaIdentifierFor(name);
  disk.serial = image_device::SerialFor(disk.naa_identifier);
  disk.blocks = kBlocks;
  return disk;
}

// Reads the first `bytes` bytes, most significant first: 0x01 0x24 gives 0x01 << 8 | 0x24 = 292.
// More than 4 would push the leading ones out of the result.
uint32_t BigEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

void FinishDataIn(ssc::LUMIVANE_SCSI_COMMAND& command, const std::vector<uint8_t>& data, uint32_t allocation) {
  // The initiator's allocation length caps the answer, and the capped length is what gets
  // reported: 36 bytes of data with an allocation of 5 send and report 5.
  const std::size_t length = std::min<std::size_t>(data.size(), allocation);
  ssc::CommandData(command).CopyIn(0, std::span<const uint8_t>(data.data(), length));
  ssc::CompleteGood(command, static_cast<uint32_t>(length));
}

// GOOD, or CHECK CONDITION with the answer's sense bytes as they stand.
void Answer(ssc::LUMIVANE_SCSI_COMMAND& command, const test_support::VssAnswer& answer) {
  if (answer.sense.empty()) return ssc::CompleteGood(command, 0);
  // Sense bytes are cut to the caller's buffer, and the length field then tells how many were
  // written: 18 bytes into a buffer of 16 give 16, and no buffer gives 0.
  const std::size_t length =
      command.m_SenseInfoBuffer ? std::min<std::size_t>(answer.sense.size(), command.m_SenseInfoBufferLength) : 0;
  if (length > 0) std::memcpy(command.m_SenseInfoBuffer, answer.sense.data(), length);
  command.m_SenseInfoBufferLength = static_cast<uint8_t>(length);
  command.m_ScsiStatus = ssc::kScsiCheckCondition;
  command.m_RequestStatus = ssc::kRequestErrorWithSense;
  command.m_DataTransferLength = 0;
}

// A file that cannot be opened reads as an empty text, which the caller parses like any other.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

ScriptedDevice::ScriptedDevice(std::string name, std::string script_path, std::string record_path)
    : name_(std::move(name)), script_path_(std::move(script_path)), record_path_(std::move(record_path)) {}

ssc::Pairs ScriptedDevice::InfoPairs() const {
  // Whole mebibytes by integer division; blocks of 512 bytes would give 2048 * 512 / 1048576 = 1.
  return {{"Size", std::to_string(kBlocks * image_device::kBlockSize / (1024 * 1024))},
          {test_support::kScriptPairName, script_path_},
          {test_support::kRecordPairName, record_path_}};
}

void ScriptedDevice::Record(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  test_support::RecordedCommand recorded;
  const std::size_t cdb_length = std::min<std::size_t>(command.CdbLength, sizeof command.m_Cdb);
  recorded.cdb.assign(command.m_Cdb, command.m_Cdb + cdb_length);
  // Only data sent to the device is recorded; for the other direction the buffer has no answer in
  // it yet, since recording comes first.
  if (command.m_DirectionFlags == ssc::kDataOut) {
    const ssc::CommandData data(command);
    recorded.data.resize(std::min<std::size_t>(data.size(), command.m_DataTransferLength));
    data.CopyOut(0, recorded.data);
  }
  // Opened and closed for each command, so the line has been handed to the file before the command
  // completes and a test can read it then.
  std::ofstream record(record_path_, std::ios::app);
  record << test_support::FormatRecordLine(recorded);
}

void ScriptedDevice::Execute(ssc::LUMIVANE_SCSI_COMMAND& command) {
  std::lock_guard<std::mutex> hold(lock_);
  // Comes before any decision, so refused and unknown commands are recorded too.
  Record(command);
  const uint8_t* cdb = command.m_Cdb;
  const image_device::DiskDescription disk = Describe(name_);
  switch (cdb[0]) {
    case kOpTestUnitReady: return ssc::CompleteGood(command, 0);
    case kOpInquiry: {
      const uint32_t allocation = BigEndian(cdb + 3, 2);
      // Bit 0 of byte 1 asks for a vital product data page, whose code is in byte 2; without it
      // the standard data is returned.
      if (!(cdb[1] & 0x01)) return FinishDataIn(command, image_device::StandardInquiry(disk), allocation);
      const auto page = image_device::VitalProductData(cdb[2], disk);
      if (!page) return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb);
      return FinishDataIn(command, *page, allocation);
    }
    // This CDB has no allocation length, so the cap is the fixed answer size of 8 bytes.
    case kOpReadCapacity10: return FinishDataIn(command, image_device::ReadCapacity10(disk), 8);
    case kOpServiceActionIn16:
      // The operation code is shared by several service actions, told apart by the low five bits
      // of byte 1. The others leave the switch and are refused as an invalid operation code.
      if ((cdb[1] & 0x1F) != kReadCapacity16Action) break;
      return FinishDataIn(command, image_device::ReadCapacity16(disk), BigEndian(cdb + 10, 4));
    case vss_protocol::kVssOperationCode: return ExecuteVss(command);
  }
  ssc::CompleteWithSense(command, ssc::kSenseInvalidOpcode);
}

void ScriptedDevice::ExecuteVss(ssc::LUMIVANE_SCSI_COMMAND& command) {
  const uint8_t* cdb = command.m_Cdb;
  // The length is tested first, so that the signature is looked for only in a CDB long enough to
  // hold it.
  if (command.CdbLength < vss_protocol::kVssCdbLength || !vss_protocol::IsSignedVssCdb(cdb)) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb);
  }
  const std::string text = ReadFile(script_path_);
  const auto script = test_support::ParseVssScript(text);
  if (!script) return ssc::CompleteWithSense(command, ssc::kSenseInternalTargetFailure);
  // A changed script starts the prepare count again, while rewriting the same text continues it. A
  // text that does not parse has returned above and leaves the count alone.
  if (text != last_script_) {
    last_script_ = text;
    prepares_seen_ = 0;
  }
  switch (cdb[vss_protocol::kVssSubCodeOffset]) {
    case vss_protocol::kVssIsSnapshotsSupported: return Answer(command, script->probe);
    case vss_protocol::kVssCommitSnapshot: return Answer(command, script->signal);
    case vss_protocol::kVssPrepareSnapshot: {
      // With prepare_busy at 2, the first two prepares (0 and 1 seen) answer 997, and the third
      // and later ones answer prepare_final.
      const uint32_t status = prepares_seen_ < script->prepare_busy ? 997 : script->prepare_final;
      ++prepares_seen_;
      std::vector<uint8_t> word(vss_protocol::kVssAnswerWordLength);
      vss_protocol::PutVssCdbWord(word.data(), 0, status);
      // The prepare status travels as a data word under a good SCSI status, unlike the probe and
      // signal answers, which report failure through sense bytes.
      return FinishDataIn(command, word, command.m_DataTransferLength);
    }
  }
  // An unknown sub-code is an invalid field and not an invalid operation code, as the operation
  // itself is supported.
  ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb);
}

}  // namespace scripted_vss

#include "mirror_plugin/testing/scripted_partner.h"

#include <signal.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/testing/md5_text.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"

namespace duplane::testing {
namespace {

using storage_service::iscsi::DataDirection;
using storage_service::iscsi::ScsiResult;
using storage_service::iscsi::ScsiTask;
using storage_service::iscsi::SessionInfo;

constexpr uint8_t kControl = 0xF3;
constexpr uint8_t kWrite = 0xF2;
constexpr uint8_t kWriteSame16 = 0x93;
constexpr uint32_t kImageSectorSize = 512;

constexpr uint8_t kCheckCondition = 0x02;

uint64_t BigEndianField(std::span<const uint8_t> cdb, size_t offset, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | cdb[offset + i];
  return value;
}

}  // namespace

ScriptedAnswer Good() { return ScriptedAnswer{}; }

ScriptedAnswer CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq) {
  return ScriptedAnswer{kCheckCondition, key, asc, ascq, {}};
}

ScriptedAnswer AnswerWords(std::initializer_list<uint32_t> words, size_t size) {
  ScriptedAnswer answer = Good();
  answer.data.assign(std::max(size, words.size() * 4), 0);
  size_t at = 0;
  for (uint32_t word : words) {
    for (size_t i = 0; i < 4; ++i) answer.data[at + i] = static_cast<uint8_t>(word >> (8 * i));
    at += 4;
  }
  return answer;
}

ScriptedAnswer NodeInformationOfStorage(uint32_t thin, uint32_t zeros) {
  ScriptedAnswer answer = Good();
  answer.data.assign(node_information::kSize, 0);
  for (size_t i = 0; i < 4; ++i) {
    answer.data[node_information::kScsiWords + i] = static_cast<uint8_t>(thin >> (8 * i));
    answer.data[node_information::kScsiWords + 4 + i] = static_cast<uint8_t>(zeros >> (8 * i));
  }
  return answer;
}

uint32_t ScriptedLun::RegisterSession(const SessionInfo& session) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++live_;
    ++logins_;
  }
  return disk_.RegisterSession(session);
}

void ScriptedLun::UnregisterSession(const SessionInfo& session) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    --live_;
  }
  disk_.UnregisterSession(session);
}

void ScriptedLun::Submit(ScsiTask& task) {
  const auto& command = task.command();
  if (command.cdb.empty()) {
    disk_.Submit(task);
    return;
  }
  const uint8_t opcode = command.cdb[0];
  bool scripted = false;
  bool held = false;
  ScriptedAnswer answer;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++counts_[opcode];
    if (opcode == kControl || opcode == kWrite || opcode == kWriteSame16) {
      ArrivedCommand arrived{{command.cdb.begin(), command.cdb.end()}, {},
                             command.session->initiator_name, command.expected_length};
      if (command.direction == DataDirection::kWrite)
        arrived.data.assign(command.buffer.begin(), command.buffer.end());
      arrived_.push_back(std::move(arrived));
    }
    if (opcode == kControl && command.cdb.size() > 1) ++control_counts_[command.cdb[1]];
    auto& queue = script_[opcode];
    if (!queue.empty()) {
      answer = queue.front();
      queue.pop_front();
      scripted = true;
    } else if (opcode == kControl && command.cdb.size() > 1) {
      auto& by_code = control_script_[command.cdb[1]];
      if (!by_code.empty()) {
        answer = by_code.front();
        by_code.pop_front();
        scripted = true;
      } else if (const auto standing = standing_.find(command.cdb[1]);
                 standing != standing_.end()) {
        answer = standing->second;
      }
    }
    held = (holding_ && opcode == kControl && command.cdb.size() > 1 &&
            command.cdb[1] == hold_code_) ||
           (holding_writes_ && opcode == kWrite);
    if (held) held_.emplace_back(&task, answer);
  }
  if (!scripted && opcode != kControl && opcode != kWrite &&
      !(opcode == kWriteSame16 && image_.IsOpen())) {
    disk_.Submit(task);
    return;
  }
  if (held) return;
  Complete(task, answer);
}

ScriptedLun::~ScriptedLun() = default;

bool ScriptedLun::KeepImage(const std::string& path, uint64_t bytes, std::string* error) {
  os::File image;
  if (image.Open(path, os::kAccessReadWrite, os::kShareAll, os::FileDisposition::kCreateAlways) !=
          os::kErrorSuccess ||
      image.SetEnd(bytes) != os::kErrorSuccess) {
    *error = "cannot make the partner's image " + path;
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  image_ = std::move(image);
  image_bytes_ = bytes;
  return true;
}

std::string ScriptedLun::ImageMd5() {
  if (!image_.IsOpen()) return "";
  os::Digest digest(os::DigestKind::kMd5);
  std::vector<uint8_t> chunk(1 << 20);
  for (uint64_t offset = 0; offset < image_bytes_; offset += chunk.size()) {
    size_t got = 0;
    if (image_.ReadAt(offset, chunk.data(), chunk.size(), &got) != os::kErrorSuccess || got == 0) {
      return "";
    }
    digest.Update(chunk.data(), got);
  }
  return FinalMd5Text(digest);
}

bool ScriptedLun::StoreInImage(const ScsiTask& task) {
  const auto& command = task.command();
  if (command.cdb.size() < 14) return false;
  const uint64_t first = BigEndianField(command.cdb, 2, 8);
  const uint64_t sectors = BigEndianField(command.cdb, 10, 4);
  if (first > image_bytes_ / kImageSectorSize ||
      sectors > image_bytes_ / kImageSectorSize - first) {
    return false;
  }
  const uint64_t bytes = sectors * kImageSectorSize;
  std::vector<uint8_t> data;
  if (command.cdb[0] == kWrite) {
    if (command.buffer.size() != bytes) return false;
    data.assign(command.buffer.begin(), command.buffer.end());
  } else {
    if (command.buffer.size() != kImageSectorSize) return false;
    for (uint64_t i = 0; i < sectors; ++i) {
      data.insert(data.end(), command.buffer.begin(), command.buffer.end());
    }
  }
  return image_.WriteAt(first * kImageSectorSize, data.data(), data.size()) == os::kErrorSuccess;
}

void ScriptedLun::Complete(ScsiTask& task, const ScriptedAnswer& given) {
  const auto& command = task.command();
  ScriptedAnswer answer = given;
  const bool stored = !command.cdb.empty() &&
                      (command.cdb[0] == kWrite || command.cdb[0] == kWriteSame16);
  if (stored && image_.IsOpen() && answer.status == 0 && !StoreInImage(task)) {
    answer = CheckCondition(0x05, 0x21, 0x00);  // outside the image
  }
  ScsiResult result;
  result.status = answer.status;
  uint8_t sense[18] = {};
  if (answer.status == kCheckCondition) {
    sense[0] = 0x70;
    sense[2] = answer.sense_key;
    sense[7] = 10;
    sense[12] = answer.asc;
    sense[13] = answer.ascq;
    result.sense = sense;
  } else if (command.direction == DataDirection::kRead) {
    std::fill(command.buffer.begin(), command.buffer.end(), 0);
    std::copy_n(answer.data.begin(), std::min(answer.data.size(), command.buffer.size()),
                command.buffer.begin());
    result.transfer_length =
        answer.short_read ? std::min(uint32_t(answer.data.size()), command.expected_length)
                          : command.expected_length;
  } else {
    result.transfer_length = command.expected_length;
  }
  task.Complete(result);
}

void ScriptedLun::HoldControl(uint8_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  hold_code_ = code;
  holding_ = true;
}

void ScriptedLun::HoldWrites() {
  std::lock_guard<std::mutex> hold(lock_);
  holding_writes_ = true;
}

size_t ScriptedLun::Held() {
  std::lock_guard<std::mutex> hold(lock_);
  return held_.size();
}

void ScriptedLun::ReleaseHeld() {
  std::vector<std::pair<ScsiTask*, ScriptedAnswer>> held;
  {
    std::lock_guard<std::mutex> hold(lock_);
    holding_ = false;
    holding_writes_ = false;
    held.swap(held_);
  }
  for (auto& [task, answer] : held) Complete(*task, answer);
}

void ScriptedLun::Script(uint8_t opcode, std::vector<ScriptedAnswer> answers) {
  std::lock_guard<std::mutex> hold(lock_);
  auto& queue = script_[opcode];
  queue.insert(queue.end(), answers.begin(), answers.end());
}

void ScriptedLun::ScriptControl(uint8_t code, std::vector<ScriptedAnswer> answers) {
  std::lock_guard<std::mutex> hold(lock_);
  auto& queue = control_script_[code];
  queue.insert(queue.end(), answers.begin(), answers.end());
}

void ScriptedLun::AnswerLinkProbes() {
  AnswerControl(COMMAND_HA_IS_DEVICE_READY, Good());
  AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({1}));
  AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({135, 0, 0}));
}

void ScriptedLun::AnswerControl(uint8_t code, ScriptedAnswer answer) {
  std::lock_guard<std::mutex> hold(lock_);
  standing_[code] = std::move(answer);
}

size_t ScriptedLun::ControlCount(uint8_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  return control_counts_[code];
}

std::vector<ArrivedCommand> ScriptedLun::Arrived() {
  std::lock_guard<std::mutex> hold(lock_);
  return arrived_;
}

size_t ScriptedLun::Count(uint8_t opcode) {
  std::lock_guard<std::mutex> hold(lock_);
  return counts_[opcode];
}

size_t ScriptedLun::Logins() {
  std::lock_guard<std::mutex> hold(lock_);
  return logins_;
}

size_t ScriptedLun::LiveSessions() {
  std::lock_guard<std::mutex> hold(lock_);
  return live_;
}

ScriptedPartner::ScriptedPartner(std::string target_name)
    : target_name_(std::move(target_name)), lun_(std::make_shared<ScriptedLun>()) {
  // The test process hosts the initiators, and hosts ignore SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

ScriptedPartner::~ScriptedPartner() { Stop(); }

void ScriptedPartner::RequireChap(const std::string& name, const std::string& secret,
                                  const std::string& target_name,
                                  const std::string& target_secret) {
  policy_.chap_required = true;
  if (!target_name.empty()) {
    policy_.target_credentials =
        storage_service::iscsi::ChapCredentials{target_name, target_secret};
  }
  catalogue_.AddInitiatorSecret(target_name_, name, secret);
}

bool ScriptedPartner::Start(std::string* error, const std::string& address, uint16_t port) {
  if (catalogue_.FindTarget(target_name_) == nullptr) {
    catalogue_.Add(storage_service::iscsi::TargetInfo{target_name_, "", policy_, {{0, lun_}}});
  }
  storage_service::iscsi::EngineSettings settings;
  settings.listen_address = address;
  settings.port = port;
  engine_ = std::make_unique<storage_service::iscsi::TargetEngine>(catalogue_, settings);
  if (!engine_->Start(error)) {
    engine_.reset();
    return false;
  }
  port_ = engine_->port();
  return true;
}

void ScriptedPartner::Stop() {
  if (engine_) engine_->Stop();
  engine_.reset();
}

}  // namespace duplane::testing

// A scripted partner for the partner link's tests: the iSCSI target engine in this process with
// one target over one LUN. Every partner control command (0xF3) and data write (0xF2) that
// arrives is recorded; answers are taken from a script per operation code, one per command, then
// from a standing answer per control code, and otherwise 0xF3 and 0xF2 end GOOD (a control read
// gets zeros) while other commands go to a RAM disk. A LUN that keeps an image stores the partner
// data writes and WRITE SAME(16)s that arrive in it, as a partner node stores what its
// synchronizer copies, and answers the image's MD5.
//
// The test's thread owns the partner and scripts it before the commands it means; the engine's
// threads call the LUN.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/file.h"
#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/testing/memory_catalogue.h"
#include "platform/storage_service/iscsi/testing/ram_disk.h"

namespace duplane::testing {

inline constexpr char kPartnerTarget[] = "iqn.2026-12.local.lumivane:scripted-partner";
inline constexpr uint64_t kPartnerBlocks = 2048;  // 512-byte blocks

// One answer: a status and, for CHECK CONDITION, fixed-format sense.
struct ScriptedAnswer {
  uint8_t status = 0;
  uint8_t sense_key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  std::vector<uint8_t> data;  // what a GOOD read gets (the rest of its buffer zeros)
  bool short_read = false;    // a GOOD read moves data's bytes alone, however long its buffer
};
ScriptedAnswer Good();
ScriptedAnswer CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq);
// GOOD with the little-endian 32-bit `words` as its data, padded with zeros to `size` bytes.
ScriptedAnswer AnswerWords(std::initializer_list<uint32_t> words, size_t size = 0);
// A partner's node information saying whether its storage unmaps and reads zeros afterwards.
// The node takes its partner's SCSI parameters from it once the first connection stands.
ScriptedAnswer NodeInformationOfStorage(uint32_t thin, uint32_t zeros);

// A command as it arrived.
struct ArrivedCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;  // what the initiator sent
  std::string initiator_name;
  uint32_t expected_length = 0;  // the initiator's buffer for either direction
};

class ScriptedLun final : public storage_service::iscsi::LunBackend {
 public:
  ScriptedLun() : disk_("scripted", kPartnerBlocks) {}
  ~ScriptedLun() override;

  uint32_t RegisterSession(const storage_service::iscsi::SessionInfo& session) override;
  void UnregisterSession(const storage_service::iscsi::SessionInfo& session) override;
  void Submit(storage_service::iscsi::ScsiTask& task) override;

  void Script(uint8_t opcode, std::vector<ScriptedAnswer> answers);
  // Answers for the next partner control commands (0xF3) of `code` alone, one per command, after
  // any script of 0xF3 and before the standing answer of the code (so probes cannot take them).
  void ScriptControl(uint8_t code, std::vector<ScriptedAnswer> answers);
  // Answers what a partner link asks while it logs in and keeps its channels: device ready,
  // the backward connection and protocol version 135.
  void AnswerLinkProbes();
  // The answer to every partner control command (0xF3) of `code` that no script of 0xF3 takes,
  // until changed (the probes a channel sends every second).
  void AnswerControl(uint8_t code, ScriptedAnswer answer);
  // From HoldControl on, control commands of `code` stay unanswered (a partner still at work)
  // until ReleaseHeld answers them as they would have been answered on arrival; Held counts
  // those waiting. Release them before the partner stops.
  void HoldControl(uint8_t code);
  // From HoldWrites on, partner data writes (0xF2) stay unanswered the same way.
  void HoldWrites();
  size_t Held();
  void ReleaseHeld();
  // From KeepImage on, partner data writes (0xF2) and WRITE SAME(16)s that end GOOD are written
  // into the image file `path` of `bytes` bytes (512-byte sectors, created zeroed); one that
  // lies outside it ends 05/21/00. False with the reason when the file cannot be made.
  bool KeepImage(const std::string& path, uint64_t bytes, std::string* error);
  // The MD5 of the kept image as 32 lower-case hex digits; empty without an image.
  std::string ImageMd5();
  // Every 0xF3, 0xF2 and WRITE SAME(16) so far, in order; and how many commands of `opcode` arrived.
  std::vector<ArrivedCommand> Arrived();
  size_t Count(uint8_t opcode);
  // How many partner control commands of `code` arrived.
  size_t ControlCount(uint8_t code);
  size_t LiveSessions();
  // Logins so far (sessions registered with the LUN).
  size_t Logins();
  // The disk behind the commands that are not scripted (a test may hold its tasks).
  storage_service::iscsi::RamDisk& disk() { return disk_; }

 private:
  void Complete(storage_service::iscsi::ScsiTask& task, const ScriptedAnswer& answer);
  // Stores a GOOD data write or WRITE SAME(16) in the image: false when it lies outside.
  bool StoreInImage(const storage_service::iscsi::ScsiTask& task);

  storage_service::iscsi::RamDisk disk_;
  std::mutex lock_;
  std::map<uint8_t, std::deque<ScriptedAnswer>> script_;
  std::map<uint8_t, size_t> counts_;
  std::map<uint8_t, ScriptedAnswer> standing_;  // by control code
  std::map<uint8_t, std::deque<ScriptedAnswer>> control_script_;  // by control code
  std::map<uint8_t, size_t> control_counts_;
  std::vector<ArrivedCommand> arrived_;
  bool holding_ = false;
  bool holding_writes_ = false;
  uint8_t hold_code_ = 0;
  std::vector<std::pair<storage_service::iscsi::ScsiTask*, ScriptedAnswer>> held_;
  size_t live_ = 0;
  size_t logins_ = 0;
  os::File image_;  // the kept image
  uint64_t image_bytes_ = 0;
};

class ScriptedPartner {
 public:
  // The target a device's partner links log in to; a device with several scripted partners
  // gives each its own name.
  explicit ScriptedPartner(std::string target_name = kPartnerTarget);
  ~ScriptedPartner();
  ScriptedPartner(const ScriptedPartner&) = delete;
  ScriptedPartner& operator=(const ScriptedPartner&) = delete;

  // Requires CHAP `name`/`secret` for logins; with `target_name`/`target_secret` the target
  // also proves itself. Before Start.
  void RequireChap(const std::string& name, const std::string& secret,
                   const std::string& target_name = "", const std::string& target_secret = "");
  // Listens on `address` (port 0: an ephemeral one). False with the engine's reason.
  bool Start(std::string* error, const std::string& address = "127.0.0.1", uint16_t port = 0);
  void Stop();

  uint16_t port() const { return port_; }
  ScriptedLun& lun() { return *lun_; }

 private:
  std::string target_name_;
  storage_service::iscsi::MemoryCatalogue catalogue_;
  std::shared_ptr<ScriptedLun> lun_;
  storage_service::iscsi::AuthPolicy policy_;
  std::unique_ptr<storage_service::iscsi::TargetEngine> engine_;
  uint16_t port_ = 0;
};

}  // namespace duplane::testing

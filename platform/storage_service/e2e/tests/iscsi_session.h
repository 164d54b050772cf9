// A libiscsi session to one LUN of a target, for tests that read and write blocks. A lost
// connection fails the command in hand (no automatic reconnection).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct iscsi_context;

namespace storage_service::e2e {

class IscsiSession {
 public:
  IscsiSession() = default;
  ~IscsiSession();
  IscsiSession(const IscsiSession&) = delete;
  IscsiSession& operator=(const IscsiSession&) = delete;

  // CHAP credentials of a login: the initiator's, and the target's for mutual CHAP.
  struct Chap {
    std::string name, secret;
    std::string target_name, target_secret;  // empty: one-way CHAP
  };

  // Logs in to `target` at `address`:`port` as `initiator`, with CHAP when `chap` is given;
  // false with `error` on failure.
  bool Connect(uint16_t port, const std::string& target, const std::string& initiator,
               std::string* error, const Chap* chap = nullptr,
               const std::string& address = "127.0.0.1");

  // The LUN a login and the commands below address (0 until set); the reset always addresses
  // LUN 0.
  void UseLun(int lun) { lun_ = lun; }

  // The commands succeed only with status GOOD.
  bool Write(uint32_t lba, const std::vector<uint8_t>& data);
  bool Read(uint32_t lba, uint32_t bytes, std::vector<uint8_t>* data);
  bool SynchronizeCache();
  // A command of the 6- to 16-byte `cdb` that reads up to `length` bytes; false unless GOOD.
  bool ReadCommand(const std::vector<uint8_t>& cdb, uint32_t length, std::vector<uint8_t>* data);

  // The bytes of the LUN as READ CAPACITY(16) gives them (blocks times block length); 0 unless
  // the command ends GOOD.
  uint64_t CapacityBytes();

  // How a command ended: its SCSI status (-1 without an answer) and its sense.
  struct Outcome {
    int status = -1;
    uint8_t key = 0, asc = 0, ascq = 0;
  };
  // A command of `cdb` that sends `data_out`, or else reads up to `read_length` bytes.
  Outcome Command(const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& data_out,
                  uint32_t read_length = 0);
  // A LOGICAL UNIT RESET of LUN 0: the target's task management response, -1 without one.
  int LogicalUnitReset();

 private:
  iscsi_context* context_ = nullptr;
  int lun_ = 0;
};

}  // namespace storage_service::e2e

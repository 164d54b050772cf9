// A CHAP login to a node's target written PDU by PDU, for what libiscsi will not send: a CHAP
// response recorded from one login and sent again in another. One login a connection; the
// calls block and belong to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/tests/raw_initiator.h"

namespace duplane::e2e {

class RawChapLogin {
 public:
  RawChapLogin(const std::string& address, uint16_t port);

  // Offers CHAP as `initiator` to `target` and asks for MD5: false when the target chose
  // otherwise or ended the login. The target's identifier and challenge are kept.
  bool Begin(const std::string& initiator, const std::string& target);
  uint8_t identifier() const { return identifier_; }
  const std::vector<uint8_t>& challenge() const { return challenge_; }

  // Answers under CHAP name `name` with `response` and asks the target to prove itself to the
  // challenge `mutual_challenge` of identifier `mutual_id`: the login status (0 passed), with
  // the target's CHAP name and response kept.
  uint16_t Answer(const std::string& name, const std::vector<uint8_t>& response, uint8_t mutual_id,
                  const std::vector<uint8_t>& mutual_challenge);
  const std::string& target_name() const { return target_name_; }
  const std::vector<uint8_t>& target_response() const { return target_response_; }

  // After an answer that passed: the operational stage, and whether the session was admitted
  // (a device may still refuse the session).
  bool Finish();

 private:
  // One login request of the stages and keys given; the response's status, keys in `*keys`.
  uint16_t Exchange(uint8_t current, uint8_t next, bool transit, const std::string& keys,
                    std::vector<std::pair<std::string, std::string>>* answer);

  storage_service::iscsi::RawInitiator raw_;
  uint8_t identifier_ = 0;
  std::vector<uint8_t> challenge_;
  std::string target_name_;
  std::vector<uint8_t> target_response_;
};

}  // namespace duplane::e2e

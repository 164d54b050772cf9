// The login phase of one connection: security negotiation (None, or CHAP with MD5, one-way
// or mutual), operational negotiation, and the decision which target the session reaches.
//
// One exchange per connection, driven by its receive thread: each Login Request goes to
// Handle, which builds the Login Response. Failures name what failed and for whom; secrets
// never appear in them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/chap.h"
#include "platform/storage_service/admission/guess_pacing.h"
#include "platform/storage_service/iscsi/negotiation.h"
#include "platform/storage_service/iscsi/pdu_layout.h"
#include "platform/storage_service/iscsi/target_catalogue.h"
#include "platform/storage_service/iscsi/text_keys.h"

namespace storage_service::iscsi {

struct OutgoingPdu;

// Largest login text accepted across continued Login Requests.
inline constexpr size_t kMaxLoginTextLength = 65536;

class LoginExchange {
 public:
  struct Context {
    TargetCatalogue* catalogue = nullptr;
    TargetLimits limits;
    uint16_t portal_group_tag = 1;
    std::string peer_address;
    std::string portal_address;  // the engine's address the peer reached
    // The pace of CHAP answers per address and CHAP name (none: every answer checked at once).
    GuessPacing* pacing = nullptr;
  };

  explicit LoginExchange(Context context);
  LoginExchange(const LoginExchange&) = delete;
  LoginExchange& operator=(const LoginExchange&) = delete;

  enum class Step {
    kContinue,   // send the response and wait for the next request
    kAdmit,      // the login is complete: admit the session, then call Finish
    kFailed,     // send the response (it carries the status) and close the connection
  };

  // Handles one Login Request (its BHS and whole data segment) and fills the response. The
  // response's data stays valid until the next call.
  Step Handle(const uint8_t* request, std::span<const uint8_t> data, OutgoingPdu* response);

  // After kAdmit: completes the final response with the session's TSIH.
  void Finish(uint16_t tsih, OutgoingPdu* response);
  // After kAdmit: turns the final response into a refusal.
  void Refuse(LoginStatus status, std::string reason, OutgoingPdu* response);

  // Why the login failed, for the log.
  const std::string& failure() const { return failure_; }

  // What the login settled; valid after kAdmit.
  SessionType session_type() const { return session_type_; }
  const std::shared_ptr<const TargetInfo>& target() const { return target_; }
  const std::string& initiator_name() const { return initiator_name_; }
  const std::array<uint8_t, login::kIsidLength>& isid() const { return isid_; }
  uint16_t requested_tsih() const { return requested_tsih_; }
  SessionParameters parameters() const { return negotiator_->parameters(); }
  // The CHAP name the initiator proved (empty without CHAP) and whether it checked the target
  // back (mutual CHAP).
  const std::string& chap_user() const { return chap_user_; }
  bool mutual_chap() const { return mutual_chap_; }
  // Whether the CHAP name was a partner link's, proved with its secret both ways.
  bool partner_link() const { return partner_link_; }

 private:
  enum class Chap { kNotChosen, kAwaitAlgorithm, kAwaitResponse, kDone };

  Step Fail(LoginStatus status, std::string reason, OutgoingPdu* response);
  bool StartSession(const std::vector<TextKey>& keys, LoginStatus* status);
  bool HandleSecurityKey(const TextKey& key, const std::vector<TextKey>& keys,
                         LoginStatus* status);
  bool ChooseAuthMethod(const std::string& offered, LoginStatus* status);
  bool ChooseAlgorithm(const std::string& offered, LoginStatus* status);
  bool VerifyResponse(const std::vector<TextKey>& keys, LoginStatus* status);
  bool SecurityComplete() const;
  void FillHeader(const uint8_t* request, uint8_t flags, OutgoingPdu* response);
  std::string Who() const;

  Context context_;
  bool first_ = true;
  uint8_t stage_ = login::kStageSecurity;
  std::array<uint8_t, login::kIsidLength> isid_{};
  uint16_t requested_tsih_ = 0;
  uint32_t task_tag_ = 0;
  std::string pending_text_;  // data of continued requests
  std::map<std::string, std::string> offered_keys_;  // every key the initiator sent in this login
  TextWriter answer_;
  std::string failure_;

  SessionType session_type_ = SessionType::kNormal;
  std::string initiator_name_;
  std::string target_name_;
  std::shared_ptr<const TargetInfo> target_;
  AuthPolicy policy_;
  bool auth_method_offered_ = false;
  bool auth_none_ = false;
  Chap chap_ = Chap::kNotChosen;
  ChapChallenge challenge_;
  std::string chap_user_;
  bool mutual_chap_ = false;
  bool partner_link_ = false;
  std::optional<OperationalNegotiator> negotiator_;
};

}  // namespace storage_service::iscsi

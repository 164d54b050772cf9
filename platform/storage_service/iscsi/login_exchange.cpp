/*
 * Runs the target's side of an iSCSI login, one request and one response at a time, up to the full
 * feature phase. Handle checks the header against the earlier requests, gathers the text and
 * passes its keys on: the first request goes through StartSession, which finds the target and its
 * authentication policy, security keys drive the CHAP steps, and the rest go to the negotiator.
 * The stage moves on only when the initiator asks and security is complete. After Step::kAdmit the
 * caller completes the response with Finish or turns it down with Refuse.
 */
#include "platform/storage_service/iscsi/login_exchange.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/storage_service/iscsi/pdu_writer.h"

namespace storage_service::iscsi {
namespace {

// Returns the first match as a pointer into `keys`, valid as long as that vector is unchanged.
const TextKey* FindKey(const std::vector<TextKey>& keys, std::string_view name) {
  for (const TextKey& key : keys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// Compares whole items: "CHAP,None" contains "None" but not "CHA". Without a comma the whole rest
// is the last item.
bool ListContains(std::string_view list, std::string_view item) {
  while (true) {
    size_t comma = list.find(',');
    if (list.substr(0, comma) == item) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// Goes through all the bytes even after a difference, so the time does not show how much of a
// digest was right. Only a wrong length returns early.
bool EqualInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= uint8_t(a[i] ^ b[i]);
  return difference == 0;
}

// Takes in unknown names with the CHAP_ prefix too; HandleSecurityKey then fails the login instead
// of the key being answered as not understood.
bool IsSecurityKey(std::string_view name) {
  return name == "AuthMethod" || name.starts_with("CHAP_");
}

bool IsSessionKey(std::string_view name) {
  return name == "InitiatorName" || name == "TargetName" || name == "SessionType" ||
         name == "InitiatorAlias";
}

}  // namespace

LoginExchange::LoginExchange(Context context) : context_(std::move(context)) {}

std::string LoginExchange::Who() const {
  std::string who = "login of '" + initiator_name_ + "'";
  if (session_type_ == SessionType::kDiscovery) {
    who += " (discovery)";
  } else if (!target_name_.empty()) {
    who += " to '" + target_name_ + "'";
  }
  return who + " from " + context_.peer_address;
}

// Zeroing the header also sets the status class and detail to success; Fail overwrites them.
void LoginExchange::FillHeader(const uint8_t* request, uint8_t flags, OutgoingPdu* response) {
  std::memset(response->header, 0, kBhsLength);
  uint8_t* h = response->header;
  h[bhs::kOpcode] = uint8_t(Opcode::kLoginResponse);
  h[bhs::kFlags] = flags;
  std::memcpy(h + login::kIsid, request + login::kIsid, login::kIsidLength);
  Store32(h + bhs::kInitiatorTaskTag, Load32(request + bhs::kInitiatorTaskTag));
  response->status = OutgoingPdu::Status::kAssign;
  response->data = {};
}

// Turns the response into a refusal that stays in the current stage and carries no text. The
// status holds class and detail in one number: 0x0201 becomes class 2, detail 1. `reason` is taken
// by value because callers pass `failure_`, which is overwritten here.
LoginExchange::Step LoginExchange::Fail(LoginStatus status, std::string reason,
                                        OutgoingPdu* response) {
  failure_ = Who() + " refused: " + reason;
  uint8_t* h = response->header;
  h[bhs::kFlags] &= uint8_t(~(login::kTransitBit | login::kContinueBit | login::kNextStageMask));
  Store16(h + login::kTsih, 0);
  h[login::kStatusClass] = uint8_t(uint16_t(status) >> 8);
  h[login::kStatusDetail] = uint8_t(status);
  response->data = {};
  return Step::kFailed;
}

// The response text points into `answer_`, which the next call replaces, so a response has to be
// sent before the next request is handled.
LoginExchange::Step LoginExchange::Handle(const uint8_t* request, std::span<const uint8_t> data,
                                          OutgoingPdu* response) {
  const uint8_t flags = request[bhs::kFlags];
  const bool transit = flags & login::kTransitBit;
  const bool more = flags & login::kContinueBit;
  const uint8_t current = (flags & login::kCurrentStageMask) >> login::kCurrentStageShift;
  const uint8_t next = flags & login::kNextStageMask;
  FillHeader(request, uint8_t(current << login::kCurrentStageShift), response);
  answer_ = TextWriter();

  if (first_) {
    if (request[login::kVersionMin] != 0) {
      return Fail(LoginStatus::kUnsupportedVersion,
                  "protocol version " + std::to_string(request[login::kVersionMin]) +
                      " is not supported",
                  response);
    }
    // These three values identify the login; each later request must repeat them unchanged.
    std::memcpy(isid_.data(), request + login::kIsid, login::kIsidLength);
    requested_tsih_ = Load16(request + login::kTsih);
    task_tag_ = Load32(request + bhs::kInitiatorTaskTag);
  } else if (std::memcmp(isid_.data(), request + login::kIsid, login::kIsidLength) != 0 ||
             Load16(request + login::kTsih) != requested_tsih_ ||
             Load32(request + bhs::kInitiatorTaskTag) != task_tag_) {
    return Fail(LoginStatus::kInitiatorError, "ISID, TSIH or task tag changed during login",
                response);
  }
  if (current != login::kStageSecurity && current != login::kStageOperational) {
    return Fail(LoginStatus::kInitiatorError, "invalid login stage " + std::to_string(current),
                response);
  }
  // A transition has to go forward, and stage 2 does not exist: from 0 to 1 or 3, from 1 to 3
  // only.
  if (transit && (next <= current || next == 2)) {
    return Fail(LoginStatus::kInitiatorError,
                "invalid next stage " + std::to_string(next) + " from stage " +
                    std::to_string(current),
                response);
  }
  if (!first_ && current < stage_) {
    return Fail(LoginStatus::kInitiatorError, "login went back to the security stage", response);
  }

  // The limit covers the text gathered over all continued requests and is checked before anything
  // is added, so `pending_text_` does not grow past it.
  if (pending_text_.size() + data.size() > kMaxLoginTextLength) {
    return Fail(LoginStatus::kInitiatorError, "login text longer than 64 KiB", response);
  }
  pending_text_.append(reinterpret_cast<const char*>(data.data()), data.size());
  if (more) return Step::kContinue;  // an empty response asks for the rest of the text

  std::vector<TextKey> keys;
  const bool parsed = ParseTextKeys(
      std::span(reinterpret_cast<const uint8_t*>(pending_text_.data()), pending_text_.size()),
      &keys);
  pending_text_.clear();
  if (!parsed) return Fail(LoginStatus::kInitiatorError, "malformed login text", response);
  // A key is declared or negotiated once a login; one sent again is the initiator's error. A
  // session key sent again with the value it had is let through: libiscsi sends InitiatorName
  // again in the operational stage after a security stage that chose no authentication.
  for (const TextKey& key : keys) {
    // emplace leaves an existing entry alone, so `offered` is the value sent first, whether in an
    // earlier request or in this one.
    const auto [offered, first] = offered_keys_.emplace(key.name, key.value);
    if (!first && !(IsSessionKey(key.name) && offered->second == key.value)) {
      return Fail(LoginStatus::kInitiatorError, "key " + key.name + " offered twice", response);
    }
  }

  LoginStatus status = LoginStatus::kSuccess;
  // Kept because `first_` is cleared below, while the AuthMethod check after the key loop still
  // needs it.
  const bool was_first = first_;
  if (first_) {
    first_ = false;
    // Has to come before the keys are handled: it creates the negotiator and sets the policy and
    // session type used from here on.
    if (!StartSession(keys, &status)) return Fail(status, failure_, response);
    // Starting in the operational stage skips authentication, which is allowed only if the policy
    // does not demand CHAP.
    if (current == login::kStageOperational && policy_.chap_required) {
      return Fail(LoginStatus::kAuthenticationFailure,
                  "the target requires CHAP and the initiator skipped security negotiation",
                  response);
    }
    if (session_type_ == SessionType::kNormal) {
      answer_.Add("TargetPortalGroupTag", std::to_string(context_.portal_group_tag));
      if (!target_->alias.empty()) answer_.Add("TargetAlias", target_->alias);
    }
  }
  stage_ = current;

  for (const TextKey& key : keys) {
    // Already read by StartSession, and not answered.
    if (IsSessionKey(key.name)) continue;
    if (IsSecurityKey(key.name)) {
      if (current != login::kStageSecurity) {
        return Fail(LoginStatus::kInitiatorError,
                    "security key " + key.name + " outside the security stage", response);
      }
      if (!HandleSecurityKey(key, keys, &status)) return Fail(status, failure_, response);
      continue;
    }
    if (!negotiator_->Negotiate(key, &answer_)) answer_.Add(key.name, "NotUnderstood");
  }
  // Concerns the first request only. Later on, an unfinished authentication shows in
  // SecurityComplete, which holds the transition back.
  if (current == login::kStageSecurity && !auth_method_offered_ && was_first &&
      policy_.chap_required) {
    return Fail(LoginStatus::kAuthenticationFailure,
                "the target requires CHAP and the initiator offered no AuthMethod", response);
  }

  // Asking to move on too early is no error: the answer just lacks the transit bit. An initiator
  // that sends AuthMethod=CHAP with the bit set gets its answer and stays in the security stage.
  const bool may_transit = current != login::kStageSecurity || SecurityComplete();
  if (transit && may_transit) {
    response->header[bhs::kFlags] |= uint8_t(login::kTransitBit | next);
    // Remembering the granted stage makes a later request from the security stage fail the check
    // above.
    stage_ = next;
    // Both stages are listed because a login may jump from security straight to full feature.
    if (next == login::kStageOperational || next == login::kStageFullFeature) {
      negotiator_->DeclareOnce(&answer_);
    }
  }
  response->data = std::span(reinterpret_cast<const uint8_t*>(answer_.text().data()),
                             answer_.text().size());
  return transit && may_transit && next == login::kStageFullFeature ? Step::kAdmit
                                                                    : Step::kContinue;
}

// Reads the session keys of the first request. On failure it leaves the reason in `failure_` and
// the code in `status`, from which Handle builds the refusal. Names are stored as soon as they are
// known, so that the logged refusal can include them.
bool LoginExchange::StartSession(const std::vector<TextKey>& keys, LoginStatus* status) {
  const TextKey* initiator = FindKey(keys, "InitiatorName");
  if (!initiator || initiator->value.empty()) {
    failure_ = "InitiatorName is missing";
    *status = LoginStatus::kMissingParameter;
    return false;
  }
  initiator_name_ = initiator->value;
  const TextKey* type = FindKey(keys, "SessionType");
  // A missing SessionType counts as Normal; any value besides the two names is refused.
  if (type && type->value == "Discovery") {
    session_type_ = SessionType::kDiscovery;
  } else if (type && type->value != "Normal") {
    failure_ = "session type '" + type->value + "' is not supported";
    *status = LoginStatus::kSessionTypeNotSupported;
    return false;
  }
  negotiator_.emplace(context_.limits, session_type_);
  // A discovery session names no target, so its policy comes from the catalogue and `target_` is
  // not set.
  if (session_type_ == SessionType::kDiscovery) {
    policy_ = context_.catalogue->DiscoveryAuth();
    return true;
  }
  const TextKey* target = FindKey(keys, "TargetName");
  if (!target || target->value.empty()) {
    failure_ = "TargetName is missing";
    *status = LoginStatus::kMissingParameter;
    return false;
  }
  target_name_ = target->value;
  target_ = context_.catalogue->FindTarget(target_name_);
  if (!target_) {
    failure_ = "no such target";
    *status = LoginStatus::kTargetNotFound;
    return false;
  }
  // Access is decided by names and addresses before any authentication, so an initiator that is
  // not allowed in never gets a CHAP challenge.
  if (!context_.catalogue->MayAccess(target_name_, initiator_name_, context_.peer_address,
                                     context_.portal_address)) {
    context_.catalogue->LoginRefused(target_name_, initiator_name_, context_.peer_address);
    failure_ = "the initiator is not allowed to log in to the target";
    *status = LoginStatus::kAuthorizationFailure;
    return false;
  }
  policy_ = target_->auth;
  return true;
}

// A finished CHAP is enough. One that was begun has to be finished, even where the policy would
// have allowed none. With no CHAP begun, the policy must not require it, and the initiator must
// have settled on None or offered no AuthMethod at all.
bool LoginExchange::SecurityComplete() const {
  if (chap_ == Chap::kDone) return true;
  if (chap_ != Chap::kNotChosen) return false;
  return !policy_.chap_required && (auth_none_ || !auth_method_offered_);
}

bool LoginExchange::HandleSecurityKey(const TextKey& key, const std::vector<TextKey>& keys,
                                      LoginStatus* status) {
  if (key.name == "AuthMethod") return ChooseAuthMethod(key.value, status);
  if (key.name == "CHAP_A") return ChooseAlgorithm(key.value, status);
  if (key.name == "CHAP_R") return VerifyResponse(keys, status);
  if (key.name == "CHAP_N" || key.name == "CHAP_I" || key.name == "CHAP_C") {
    // These keys mean something only beside the response, so a request with CHAP_N but no CHAP_R
    // fails.
    if (!FindKey(keys, "CHAP_R")) {
      failure_ = key.name + " without CHAP_R";
      *status = LoginStatus::kAuthenticationFailure;
      return false;
    }
    return true;  // read together with CHAP_R
  }
  failure_ = "unknown security key " + key.name;
  *status = LoginStatus::kAuthenticationFailure;
  return false;
}

// CHAP is taken if the policy requires or prefers it, or if None was not offered. With neither
// policy flag set, "CHAP,None" gives None and "CHAP" alone gives CHAP.
bool LoginExchange::ChooseAuthMethod(const std::string& offered, LoginStatus* status) {
  if (auth_method_offered_) {
    failure_ = "AuthMethod offered twice";
    *status = LoginStatus::kInitiatorError;
    return false;
  }
  auth_method_offered_ = true;
  const bool none = ListContains(offered, "None");
  const bool chap = ListContains(offered, "CHAP");
  if (chap && (policy_.chap_required || policy_.chap_when_offered || !none)) {
    answer_.Add("AuthMethod", "CHAP");
    chap_ = Chap::kAwaitAlgorithm;
    return true;
  }
  if (none && !policy_.chap_required) {
    answer_.Add("AuthMethod", "None");
    auth_none_ = true;
    return true;
  }
  answer_.Add("AuthMethod", "Reject");
  failure_ = policy_.chap_required ? "the target requires CHAP, offered was '" + offered + "'"
                                   : "no supported AuthMethod in '" + offered + "'";
  *status = LoginStatus::kAuthenticationFailure;
  return false;
}

bool LoginExchange::ChooseAlgorithm(const std::string& offered, LoginStatus* status) {
  // Only a CHAP just agreed on can get an algorithm. A second CHAP_A would otherwise replace a
  // challenge already sent.
  if (chap_ != Chap::kAwaitAlgorithm) {
    failure_ = "CHAP_A out of order";
    *status = LoginStatus::kAuthenticationFailure;
    return false;
  }
  if (!ListContains(offered, kChapAlgorithmMd5)) {
    answer_.Add("CHAP_A", "Reject");
    failure_ = "no supported CHAP algorithm in '" + offered + "'";
    *status = LoginStatus::kAuthenticationFailure;
    return false;
  }
  std::optional<ChapChallenge> challenge = MakeChapChallenge();
  if (!challenge) {
    failure_ = "the system has no random bytes for a CHAP challenge";
    *status = LoginStatus::kTargetError;
    return false;
  }
  // Kept until the response comes: VerifyResponse computes the expected digest from it and
  // compares the initiator's own challenge with it.
  challenge_ = *challenge;
  answer_.Add("CHAP_A", kChapAlgorithmMd5);
  answer_.Add("CHAP_I", std::to_string(challenge_.identifier));
  answer_.Add("CHAP_C", EncodeChapHex(challenge_.challenge));
  chap_ = Chap::kAwaitResponse;
  return true;
}

// Checks the initiator's digest and, if asked, proves the target in return. The status starts as
// an authentication failure, so most early returns set only `failure_`. The login's results are
// stored at the very end, so a refusal at any step leaves CHAP unfinished.
bool LoginExchange::VerifyResponse(const std::vector<TextKey>& keys, LoginStatus* status) {
  *status = LoginStatus::kAuthenticationFailure;
  if (chap_ != Chap::kAwaitResponse) {
    failure_ = "CHAP_R out of order";
    return false;
  }
  const TextKey* name = FindKey(keys, "CHAP_N");
  if (!name) {
    failure_ = "CHAP_R without CHAP_N";
    return false;
  }
  // CHAP_R is certain to be found, since this method is called only for that key out of the same
  // list.
  std::optional<std::vector<uint8_t>> response = DecodeChapValue(FindKey(keys, "CHAP_R")->value);
  if (!response) {
    failure_ = "malformed CHAP_R for CHAP name '" + name->value + "'";
    return false;
  }
  // A partner link's name is that link's alone: it comes from the initiator of that name, takes
  // no CHAP permission's secret, and has the target prove itself back. Several devices of the
  // target may each have a login under that name: the response shows which one it proves, and
  // the target proves itself with that one's credentials.
  std::vector<PartnerLinkLogin> links = context_.catalogue->PartnerLinks(target_name_, name->value);
  // Wipes the links' secrets on whichever return is taken. It refers to `links` and is declared
  // after it, so it is destroyed first, while the strings still exist.
  struct WipeLinks {
    std::vector<PartnerLinkLogin>& links;
    ~WipeLinks() {
      for (PartnerLinkLogin& login : links) {
        std::fill(login.initiator.secret.begin(), login.initiator.secret.end(), '\0');
        std::fill(login.target.secret.begin(), login.target.secret.end(), '\0');
      }
    }
  } wipe_links{links};
  const bool link = !links.empty();
  if (link && links.front().initiator.name != initiator_name_) {
    failure_ = "the CHAP name '" + name->value + "' is a partner link's and '" + initiator_name_ +
               "' is not that partner";
    return false;
  }
  // A guesser of a permission's secret learns whether it guessed right only at its turn. A
  // partner link's secret is made of the mirror's random secret, past any guessing, and its
  // partner's logins keep their pace.
  GuessPacing* const pacing = link ? nullptr : context_.pacing;
  if (pacing != nullptr && !pacing->AwaitTurn(context_.peer_address, name->value)) {
    failure_ = "too many CHAP answers for CHAP name '" + name->value + "' from " + context_.peer_address +
               " wait their turn";
    return false;
  }
  std::vector<std::string> secrets;
  if (link) {
    for (const PartnerLinkLogin& login : links) secrets.push_back(login.initiator.secret);
  } else if (std::optional<std::string> secret = context_.catalogue->InitiatorSecret(target_name_, name->value)) {
    secrets.push_back(std::move(*secret));
    std::fill(secret->begin(), secret->end(), '\0');
  }
  if (secrets.empty()) {
    // An unknown name is reported to the pacing just like a wrong response.
    if (pacing != nullptr) pacing->Failed(context_.peer_address, name->value);
    failure_ = "no CHAP secret for CHAP name '" + name->value + "'";
    return false;
  }
  // Every candidate is checked, so that the time tells nothing of which one matched.
  std::optional<size_t> proved;
  bool digested = true;
  for (size_t i = 0; i < secrets.size(); ++i) {
    const std::optional<ChapDigest> expected = ChapResponse(challenge_.identifier, secrets[i], challenge_.challenge);
    // Each secret is cleared as soon as its digest has been made.
    std::fill(secrets[i].begin(), secrets[i].end(), '\0');
    digested = digested && expected.has_value();
    // The comparison stands before the test of `proved`, so it is not skipped once a match has
    // been found.
    if (expected && EqualInConstantTime(*response, *expected) && !proved) proved = i;
  }
  // Tested before `proved`: a digest that could not be computed is the target's error and must not
  // count as a wrong answer in the pacing.
  if (!digested) {
    failure_ = "the system's MD5 failed";
    *status = LoginStatus::kTargetError;
    return false;
  }
  if (!proved) {
    if (pacing != nullptr) pacing->Failed(context_.peer_address, name->value);
    failure_ = "wrong CHAP response for CHAP name '" + name->value + "'";
    return false;
  }
  if (pacing != nullptr) pacing->Succeeded(context_.peer_address, name->value);

  const TextKey* mutual_id = FindKey(keys, "CHAP_I");
  const TextKey* mutual_challenge = FindKey(keys, "CHAP_C");
  // For a partner link, proof in both directions is compulsory; for other names it is the
  // initiator's choice.
  if (link && (!mutual_id || !mutual_challenge)) {
    failure_ = "the partner link '" + name->value + "' did not ask the target to prove itself";
    return false;
  }
  if (mutual_id || mutual_challenge) {
    if (!mutual_id || !mutual_challenge) {
      failure_ = "mutual CHAP needs both CHAP_I and CHAP_C";
      return false;
    }
    // The credentials come from the link entry that was just proved, or else from the catalogue
    // for this CHAP name; the policy's are used when the catalogue has none.
    std::optional<ChapCredentials> own =
        link ? std::optional<ChapCredentials>(links[*proved].target) : context_.catalogue->MutualCredentials(target_name_, name->value);
    if (!own) own = policy_.target_credentials;
    if (!own) {
      failure_ = "the initiator asked for mutual CHAP and the target has no CHAP credentials";
      return false;
    }
    unsigned identifier = 256;
    auto [end, error] = std::from_chars(mutual_id->value.data(),
                                        mutual_id->value.data() + mutual_id->value.size(),
                                        identifier);
    std::optional<std::vector<uint8_t>> challenge = DecodeChapValue(mutual_challenge->value);
    // The identifier is one byte and has to fill the whole value: "255" passes, while "256" and
    // "12x" are refused.
    if (error != std::errc() || end != mutual_id->value.data() + mutual_id->value.size() ||
        identifier > 255 || !challenge) {
      failure_ = "malformed CHAP_I or CHAP_C of mutual CHAP";
      return false;
    }
    // The target does not answer its own challenge, since that would hand the initiator a response
    // it could present as its own.
    if (EqualInConstantTime(*challenge, challenge_.challenge)) {
      failure_ = "the initiator reflected the target's CHAP challenge";
      return false;
    }
    const std::optional<ChapDigest> answer =
        ChapResponse(uint8_t(identifier), own->secret, *challenge);
    std::fill(own->secret.begin(), own->secret.end(), '\0');
    if (!answer) {
      failure_ = "the system's MD5 failed";
      *status = LoginStatus::kTargetError;
      return false;
    }
    answer_.Add("CHAP_N", own->name);
    answer_.Add("CHAP_R", EncodeChapHex(*answer));
  }
  chap_user_ = name->value;
  mutual_chap_ = mutual_id != nullptr;
  partner_link_ = link;
  // This is what SecurityComplete looks for; from here on a transition out of the security stage
  // is granted.
  chap_ = Chap::kDone;
  *status = LoginStatus::kSuccess;
  return true;
}

// Fills in the session handle once the caller has one. Only for a response that Handle returned
// with Step::kAdmit.
void LoginExchange::Finish(uint16_t tsih, OutgoingPdu* response) {
  Store16(response->header + login::kTsih, tsih);
}

// Lets the caller turn down a login that Handle had admitted. Fail takes the granted transition
// back out of the header, so the response no longer announces the full feature phase.
void LoginExchange::Refuse(LoginStatus status, std::string reason, OutgoingPdu* response) {
  Fail(status, std::move(reason), response);
}

}  // namespace storage_service::iscsi

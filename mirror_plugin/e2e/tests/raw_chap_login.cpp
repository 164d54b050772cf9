#include "mirror_plugin/e2e/tests/raw_chap_login.h"

#include "platform/storage_service/iscsi/chap.h"

namespace duplane::e2e {

using namespace storage_service::iscsi;

namespace {

std::string Key(const std::string& name, const std::string& value) {
  return name + "=" + value + std::string(1, '\0');
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& keys, const std::string& name) {
  for (const auto& [key, value] : keys) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

RawChapLogin::RawChapLogin(const std::string& address, uint16_t port) : raw_(port, address.c_str()) {}

uint16_t RawChapLogin::Exchange(uint8_t current, uint8_t next, bool transit, const std::string& keys,
                                std::vector<std::pair<std::string, std::string>>* answer) {
  Header request = LoginHeader();
  request[bhs::kFlags] = uint8_t((transit ? login::kTransitBit : 0) | current << login::kCurrentStageShift | next);
  Header response;
  std::string data;
  if (!raw_.connected() || !raw_.Send(request, keys) || !raw_.Receive(&response, &data)) return 0xFFFF;
  answer->clear();
  for (size_t at = 0; at < data.size();) {
    size_t end = data.find('\0', at);
    if (end == std::string::npos) end = data.size();
    const std::string item = data.substr(at, end - at);
    const size_t equals = item.find('=');
    if (equals != std::string::npos) answer->emplace_back(item.substr(0, equals), item.substr(equals + 1));
    at = end + 1;
  }
  return LoginStatusOf(response);
}

bool RawChapLogin::Begin(const std::string& initiator, const std::string& target) {
  std::vector<std::pair<std::string, std::string>> answer;
  const std::string offer = Key("InitiatorName", initiator) + Key("TargetName", target) +
                            Key("SessionType", "Normal") + Key("AuthMethod", "CHAP");
  if (Exchange(login::kStageSecurity, login::kStageOperational, false, offer, &answer) != 0 ||
      ValueOf(answer, "AuthMethod") != "CHAP") {
    return false;
  }
  if (Exchange(login::kStageSecurity, login::kStageOperational, false, Key("CHAP_A", "5"), &answer) != 0) {
    return false;
  }
  const std::optional<std::vector<uint8_t>> challenge = DecodeChapValue(ValueOf(answer, "CHAP_C"));
  const std::string id = ValueOf(answer, "CHAP_I");
  if (!challenge || id.empty()) return false;
  identifier_ = uint8_t(std::stoul(id));
  challenge_ = *challenge;
  return true;
}

uint16_t RawChapLogin::Answer(const std::string& name, const std::vector<uint8_t>& response, uint8_t mutual_id,
                              const std::vector<uint8_t>& mutual_challenge) {
  std::vector<std::pair<std::string, std::string>> answer;
  const std::string keys = Key("CHAP_N", name) + Key("CHAP_R", EncodeChapHex(response)) +
                           Key("CHAP_I", std::to_string(mutual_id)) + Key("CHAP_C", EncodeChapHex(mutual_challenge));
  const uint16_t status = Exchange(login::kStageSecurity, login::kStageOperational, true, keys, &answer);
  target_name_ = ValueOf(answer, "CHAP_N");
  target_response_ = DecodeChapValue(ValueOf(answer, "CHAP_R")).value_or(std::vector<uint8_t>{});
  return status;
}

bool RawChapLogin::Finish() {
  std::vector<std::pair<std::string, std::string>> answer;
  return Exchange(login::kStageOperational, login::kStageFullFeature, true, {}, &answer) == 0;
}

}  // namespace duplane::e2e

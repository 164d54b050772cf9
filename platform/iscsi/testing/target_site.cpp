#include "platform/iscsi/testing/target_site.h"

#include <signal.h>

namespace initiator::testing {

using storage_service::iscsi::AuthPolicy;
using storage_service::iscsi::ChapCredentials;
using storage_service::iscsi::EngineSettings;
using storage_service::iscsi::SessionInfo;
using storage_service::iscsi::TargetEngine;
using storage_service::iscsi::TargetInfo;

uint32_t RecordingDisk::RegisterSession(const SessionInfo& session) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    sessions_.push_back(session);
    ++live_;
  }
  return disk_.RegisterSession(session);
}

void RecordingDisk::UnregisterSession(const SessionInfo& session) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    --live_;
  }
  disk_.UnregisterSession(session);
}

std::vector<SessionInfo> RecordingDisk::Sessions() {
  std::lock_guard<std::mutex> lock(lock_);
  return sessions_;
}

size_t RecordingDisk::LiveSessions() {
  std::lock_guard<std::mutex> lock(lock_);
  return live_;
}

TargetSite::TargetSite(bool second_lun)
    : open_disk_(std::make_shared<RecordingDisk>("open", kDiskBlocks)),
      chap_disk_(std::make_shared<RecordingDisk>("chap", kDiskBlocks)),
      mutual_disk_(std::make_shared<RecordingDisk>("mutual", kDiskBlocks)),
      second_disk_(std::make_shared<RecordingDisk>("second", kDiskBlocks)) {
  // The test process hosts the initiators, and hosts ignore SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  TargetInfo open{kOpenTarget, "open disk", {}, {{0, open_disk_}}};
  if (second_lun) open.luns.push_back({1, second_disk_});
  catalogue_.Add(open);

  AuthPolicy chap;
  chap.chap_required = true;
  catalogue_.Add(TargetInfo{kChapTarget, "", chap, {{0, chap_disk_}}});
  catalogue_.AddInitiatorSecret(kChapTarget, kChapName, kChapSecret);

  AuthPolicy mutual = chap;
  mutual.target_credentials = ChapCredentials{kTargetChapName, kTargetChapSecret};
  catalogue_.Add(TargetInfo{kMutualTarget, "", mutual, {{0, mutual_disk_}}});
  catalogue_.AddInitiatorSecret(kMutualTarget, kChapName, kChapSecret);
}

TargetSite::~TargetSite() { Stop(); }

bool TargetSite::Start(std::string* error, uint16_t port) {
  EngineSettings settings;
  settings.listen_address = "127.0.0.1";
  settings.port = port;
  engine_ = std::make_unique<TargetEngine>(catalogue_, settings);
  if (!engine_->Start(error)) {
    engine_.reset();
    return false;
  }
  port_ = engine_->port();
  return true;
}

void TargetSite::Stop() {
  if (engine_) engine_->Stop();
  engine_.reset();
}

std::string IsidOf(const SessionInfo& session) {
  const size_t at = session.initiator_port_name.rfind(",i,0x");
  return at == std::string::npos ? std::string() : session.initiator_port_name.substr(at + 5);
}

}  // namespace initiator::testing

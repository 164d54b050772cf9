// A running engine on 127.0.0.1 (ephemeral port) with one target of one RAM disk LUN, and
// helpers that log in to it through libiscsi.
#pragma once

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <poll.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/testing/memory_catalogue.h"
#include "platform/storage_service/iscsi/testing/ram_disk.h"

namespace storage_service::iscsi {

inline constexpr char kTargetName[] = "iqn.2026-12.local.lumivane:test";
inline constexpr char kInitiatorName[] = "iqn.2026-12.local.lumivane:initiator";
inline constexpr uint64_t kDiskBlocks = 16384;  // 8 MiB

// Dropping a context closes its connection without a logout: a logout after the engine has
// stopped would make libiscsi try to reconnect.
struct IscsiContextDeleter {
  void operator()(iscsi_context* context) const { iscsi_destroy_context(context); }
};
using IscsiContext = std::unique_ptr<iscsi_context, IscsiContextDeleter>;

struct ScsiTaskDeleter {
  void operator()(scsi_task* task) const { scsi_free_scsi_task(task); }
};
using ScsiTaskPtr = std::unique_ptr<scsi_task, ScsiTaskDeleter>;

class TargetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = std::make_shared<RamDisk>("fixture", kDiskBlocks);
    catalogue_.Add(TargetInfo{kTargetName, "fixture disk", {}, {{0, disk_}}});
  }

  void StartEngine(EngineSettings settings = {}) {
    settings.listen_address = "127.0.0.1";
    settings.port = 0;
    engine_ = std::make_unique<TargetEngine>(catalogue_, std::move(settings));
    std::string error;
    ASSERT_TRUE(engine_->Start(&error)) << error;
    portal_ = "127.0.0.1:" + std::to_string(engine_->port());
  }

  void TearDown() override {
    if (engine_) engine_->Stop();
  }

  // A context set up for a normal session; Connect logs it in.
  IscsiContext NewContext(const std::string& initiator = kInitiatorName) {
    IscsiContext context(iscsi_create_context(initiator.c_str()));
    iscsi_set_targetname(context.get(), kTargetName);
    iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
    iscsi_set_noautoreconnect(context.get(), 1);
    return context;
  }

  bool Connect(iscsi_context* context) {
    return iscsi_full_connect_sync(context, portal_.c_str(), 0) == 0;
  }

  // Services the context until done() holds or the peer goes away (bounded, never sleeping).
  static bool RunUntil(iscsi_context* context, const std::function<bool()>& done) {
    for (int turns = 0; turns < 100000 && !done(); ++turns) {
      pollfd fd{iscsi_get_fd(context), short(iscsi_which_events(context)), 0};
      if (poll(&fd, 1, 10000) <= 0) return false;
      if (iscsi_service(context, fd.revents) < 0) return false;
    }
    return done();
  }

  // True once the target has closed the context's connection (waits at most ten seconds).
  static bool ClosedByTarget(iscsi_context* context) {
    pollfd fd{iscsi_get_fd(context), POLLIN, 0};
    char byte;
    return poll(&fd, 1, 10000) > 0 && recv(fd.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

  MemoryCatalogue catalogue_;
  std::shared_ptr<RamDisk> disk_;
  std::unique_ptr<TargetEngine> engine_;
  std::string portal_;
};

}  // namespace storage_service::iscsi

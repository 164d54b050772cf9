// The suite base of the tests of what a backup server does with its server's messages: one
// backup server, fed its messages as its connection delivers them, in English.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "console/backup/model/backup_server.h"
#include "foundation/values/host_id/host_id.h"
#include "server_fixtures.h"

namespace backup_fixtures {

class BackupModelServerMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }
  BackupModelServerMessages() : server_(new BackupServer(HostID("backup1", "10.9.0.1", "3266"))) {}

  SharedPtr<QuarlenCommand> Deliver(uint32_t code, const Bytes& payload, uint32_t commandCode,
                                    uint32_t value3 = 0, uint32_t value2 = 0) {
    SharedPtr<QuarlenCommand> command = Pending(commandCode);
    server_->Notify(code, value3, value2, payload.data(), static_cast<uint32_t>(payload.size()),
                    command);
    return command;
  }
  void DeliverUnsolicited(uint32_t code, const Bytes& payload) {
    server_->Notify(code, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()), {});
  }
  static bool Completed(const SharedPtr<QuarlenCommand>& command, int32_t result) {
    return command->IsHandled() && command->GetResponse()->GetResult() == result;
  }

  SharedPtr<BackupServer> server_;
};

}  // namespace backup_fixtures

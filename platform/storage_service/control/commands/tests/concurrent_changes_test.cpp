// Several clients change the permissions, the event actions, the access rules and a target's
// definition at once, each on its own connection thread as the listener runs them: every change
// answered OK is kept, none undone by another client's save.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

constexpr int kClientsOfEachKind = 4;
constexpr int kChangesPerClient = 25;

// The values of the fields named `name`, in reply order.
std::set<std::string> FieldValues(const ControlReply& reply, const std::string& name) {
  std::set<std::string> values;
  for (const auto& [key, value] : reply.fields) {
    if (key == name) values.insert(value);
  }
  return values;
}

class ConcurrentChangesTest : public CommandsFixture {
 protected:
  // Runs `client(index, run)` on a thread of its own for each index, each with its own logged-in
  // session as a connection has; `run` dispatches one command line.
  void RunClients(int count, const std::function<void(int, const std::function<ControlReply(const std::string&)>&)>& client) {
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
      threads.emplace_back([this, i, &client] {
        ControlSession session(*accounts_, random_, 0);
        session.loggedIn = true;
        client(i, [&](const std::string& line) { return table_.Dispatch(session, ParseCommandLine(line)); });
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

  std::mutex lock_;  // guards what the clients record
};

// Records that clients add while others remove earlier ones: what the listing holds afterwards.
struct KeptRecords {
  const char* records;
  std::string (*add)(const std::string& name);
  std::string (*remove)(const std::string& id);
  const char* idField;
  const char* list;
};

const KeptRecords kKeptRecords[] = {
    {"permissions",
     [](const std::string& name) {
       return "permission -cmd:add -target:\"\" -chapName:\"" + name + "\" -chapSecret:\"secret-of-" + name + "-one\"";
     },
     [](const std::string& id) { return "permission -cmd:remove -Id:" + id; }, "Id", "list -what:\"permissions\""},
    {"event actions",
     [](const std::string& name) {
       return "eventaction -cmd:add -type:\"textfile\" -severity:\"254\" -plugins:\"4095\" -filename:\"C:\\EventLogs\\" +
              name + ".log\"";
     },
     [](const std::string& id) { return "eventaction -cmd:remove -id:" + id; }, "cookie", "list -what:\"eventactions\""},
};

TEST_F(ConcurrentChangesTest, RecordsAddedWhileOthersAreRemovedAreAllKept) {
  for (const KeptRecords& kind : kKeptRecords) {
    SCOPED_TRACE(kind.records);
    std::vector<std::string> existing;
    for (int i = 0; i < kClientsOfEachKind * kChangesPerClient; ++i) {
      const ControlReply reply = Run(kind.add("old" + std::to_string(i)));
      ASSERT_EQ(reply.code, kStatusOk) << reply.description;
      existing.push_back(*FieldValues(reply, kind.idField).begin());
    }
    std::set<std::string> added, removed;
    RunClients(2 * kClientsOfEachKind, [&](int client, const auto& run) {
      for (int k = 0; k < kChangesPerClient; ++k) {
        if (client < kClientsOfEachKind) {
          const ControlReply reply = run(kind.add("new" + std::to_string(client) + "_" + std::to_string(k)));
          std::lock_guard<std::mutex> hold(lock_);
          ASSERT_EQ(reply.code, kStatusOk) << reply.description;
          added.insert(*FieldValues(reply, kind.idField).begin());
        } else {
          const std::string& id = existing[(client - kClientsOfEachKind) * kChangesPerClient + k];
          const ControlReply reply = run(kind.remove(id));
          std::lock_guard<std::mutex> hold(lock_);
          ASSERT_EQ(reply.code, kStatusOk) << id << ": " << reply.description;
          removed.insert(id);
        }
      }
    });
    EXPECT_EQ(FieldValues(Run(kind.list), kind.idField), added);
    EXPECT_EQ(removed.size(), existing.size());
  }
  std::set<std::string> held;
  for (const ChapPermission& permission : config_->ChapPermissions()) held.insert(permission.id);
  EXPECT_EQ(held, FieldValues(Run(kKeptRecords[0].list), kKeptRecords[0].idField));
}

TEST_F(ConcurrentChangesTest, AccessRulesInsertedAtOnceAreAllKept) {
  std::set<std::string> inserted;
  RunClients(2 * kClientsOfEachKind, [&](int client, const auto& run) {
    for (int k = 0; k < kChangesPerClient; ++k) {
      const ControlReply reply = run("acl -cmd:insert -name:\"rule" + std::to_string(client) + "_" +
                                     std::to_string(k) + "\" -action:\"deny\" -position:\"1\"");
      std::lock_guard<std::mutex> hold(lock_);
      ASSERT_EQ(reply.code, kStatusOk) << reply.description;
      inserted.insert(*FieldValues(reply, "aclId").begin());
    }
  });
  EXPECT_EQ(inserted.size(), std::size_t{2 * kClientsOfEachKind * kChangesPerClient});
  EXPECT_EQ(FieldValues(Run("acl -cmd:list"), "aclId"), inserted);
}

// A client that sends a target's definition again (as the automation library does to switch its
// connection mode) while others let initiators in: the definition keeps every access entry.
TEST_F(ConcurrentChangesTest, ATargetDefinedAgainKeepsTheAccessGivenMeanwhile) {
  // Each definition names many devices: the longer it takes, the more changes of others it meets.
  constexpr int kSharedDevices = 32;
  const std::string target = "iqn.2026-12.local.lumivane:shared";
  std::string devices;
  for (int d = 0; d < kSharedDevices; ++d) {
    const std::string name = "d" + std::to_string(d);
    ASSERT_EQ(Run("control Vorlanset -CreateImage:\"C:\\" + name + ".img\" -Size:\"1\"").code, kStatusOk);
    ASSERT_EQ(Run("add " + name + " -file:\"C:\\" + name + ".img\"").code, kStatusOk);
    devices += (devices.empty() ? "" : ",") + name;
  }
  ASSERT_EQ(Run("addtarget -name:\"" + target + "\" -alias:\"shared\" -devices:\"" + devices + "\"").code, kStatusOk);
  std::set<std::string> permitted;
  RunClients(2 * kClientsOfEachKind, [&](int client, const auto& run) {
    for (int k = 0; k < 2 * kChangesPerClient; ++k) {
      if (client < kClientsOfEachKind) {
        const ControlReply reply = run("redefinetarget -name:\"" + target + "\" -alias:\"shared\" -clustered:" +
                                       (k % 2 == 0 ? "yes" : "no") + " -devices:\"" + devices + "\"");
        std::lock_guard<std::mutex> hold(lock_);
        ASSERT_EQ(reply.code, kStatusOk) << reply.description;
      } else {
        const std::string initiator =
            "iqn.2026-12.local.lumivane:host-" + std::to_string(client) + "-" + std::to_string(k);
        const ControlReply reply =
            run("permission -cmd:add -TargetName:\"" + target + "\" -initiator:\"" + initiator + "\" -access:allow");
        std::lock_guard<std::mutex> hold(lock_);
        ASSERT_EQ(reply.code, kStatusOk) << reply.description;
        permitted.insert(initiator);
      }
    }
  });
  std::optional<TargetRecord> defined = config_->Target(target);
  ASSERT_TRUE(defined);
  std::vector<std::string> lost;
  std::set_difference(permitted.begin(), permitted.end(), defined->access[""].begin(), defined->access[""].end(),
                      std::back_inserter(lost));
  EXPECT_TRUE(lost.empty()) << lost.size() << " of " << permitted.size() << " lost, the first " << lost.front();
  EXPECT_EQ(defined->luns.size(), static_cast<size_t>(kSharedDevices));
}

// Clients that change different settings of the control interface at once: each setting
// keeps the last value its client was told was taken, in memory and in the accounts file.
TEST_F(ConcurrentChangesTest, ControlInterfaceSettingsChangedAtOnceAreAllKept) {
  struct Setting {
    const char* name;
    std::string ControlCredentials::*field;
  };
  const Setting settings[] = {
      {"Login", &ControlCredentials::login},
      {"Password", &ControlCredentials::password},
      {"CHAPServerName", &ControlCredentials::chapClientName},
      {"CHAPServerSecret", &ControlCredentials::chapClientSecret},
      {"CHAPClientName", &ControlCredentials::chapServerName},
      {"CHAPClientSecret", &ControlCredentials::chapServerSecret},
  };
  constexpr int kSettings = static_cast<int>(std::size(settings));
  auto value = [](int client, int k) { return "value-" + std::to_string(client) + "-" + std::to_string(k) + "-long-enough"; };
  RunClients(kSettings, [&](int client, const auto& run) {
    for (int k = 0; k < 4 * kChangesPerClient; ++k) {
      const ControlReply reply =
          run(std::string("srvctrl -set:") + settings[client].name + " -value:\"" + value(client, k) + "\"");
      std::lock_guard<std::mutex> hold(lock_);
      ASSERT_EQ(reply.code, kStatusOk) << settings[client].name << ": " << reply.description;
    }
  });
  std::string error;
  const std::unique_ptr<ControlAccounts> reopened = ControlAccounts::Open(root_.string(), std::nullopt, &error);
  ASSERT_TRUE(reopened) << error;
  for (int client = 0; client < kSettings; ++client) {
    const std::string last = value(client, 4 * kChangesPerClient - 1);
    EXPECT_EQ(accounts_->Get().*settings[client].field, last) << settings[client].name;
    EXPECT_EQ(reopened->Get().*settings[client].field, last) << settings[client].name << " in the file";
  }
}

}  // namespace
}  // namespace storage_service::control

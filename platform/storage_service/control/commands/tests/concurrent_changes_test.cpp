// Several clients change the permissions and the access rules at once, each on its own
// connection thread as the listener runs them: every change answered OK is kept, none undone
// by another client's save.
#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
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

TEST_F(ConcurrentChangesTest, PermissionsAddedWhileOthersAreRemovedAreAllKept) {
  std::vector<std::string> existing;
  for (int i = 0; i < kClientsOfEachKind * kChangesPerClient; ++i) {
    const ControlReply reply = Run("permission -cmd:add -target:\"\" -chapName:\"old" + std::to_string(i) +
                                   "\" -chapSecret:\"secret-of-old-one\"");
    ASSERT_EQ(reply.code, kStatusOk) << reply.description;
    existing.push_back(*FieldValues(reply, "Id").begin());
  }
  std::set<std::string> added, removed;
  RunClients(2 * kClientsOfEachKind, [&](int client, const auto& run) {
    for (int k = 0; k < kChangesPerClient; ++k) {
      if (client < kClientsOfEachKind) {
        const ControlReply reply = run("permission -cmd:add -target:\"\" -chapName:\"new" + std::to_string(client) +
                                       "_" + std::to_string(k) + "\" -chapSecret:\"secret-of-new-one\"");
        std::lock_guard<std::mutex> hold(lock_);
        ASSERT_EQ(reply.code, kStatusOk) << reply.description;
        added.insert(*FieldValues(reply, "Id").begin());
      } else {
        const std::string& id = existing[(client - kClientsOfEachKind) * kChangesPerClient + k];
        const ControlReply reply = run("permission -cmd:remove -Id:" + id);
        std::lock_guard<std::mutex> hold(lock_);
        ASSERT_EQ(reply.code, kStatusOk) << id << ": " << reply.description;
        removed.insert(id);
      }
    }
  });
  const std::set<std::string> listed = FieldValues(Run("list -what:\"permissions\""), "Id");
  std::set<std::string> held;
  for (const ChapPermission& permission : config_->ChapPermissions()) held.insert(permission.id);
  EXPECT_EQ(listed, added);
  EXPECT_EQ(held, added);
  EXPECT_EQ(removed.size(), existing.size());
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

}  // namespace
}  // namespace storage_service::control

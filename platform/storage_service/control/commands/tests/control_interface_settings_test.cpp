// The control interface's own login changed through "srvctrl -set:": a value with which no
// login could succeed again is refused and changes nothing; one that is taken is the login
// that works from then on.
#include <string>

#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

class ControlInterfaceSettingsTest : public CommandsFixture {
 protected:
  // The reply to a plain login on a new connection's session.
  ControlReply LogIn(const std::string& name, const std::string& password) {
    ControlSession session(*accounts_, random_, 0);
    return table_.Dispatch(session, ParseCommandLine("login " + name + " " + password));
  }
};

TEST_F(ControlInterfaceSettingsTest, ALoginNameThatIsNotOneWordIsRefused) {
  struct Case {
    const char* name;
    const char* login;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a blank inside", "my admin"},
      {"a TAB inside", "my\tadmin"},
      {"a blank at the end", "admin "},
      {"read as an option", "-admin"},
  };
  for (const Case& c : cases) {
    const ControlReply reply = Run(std::string("srvctrl -set:Login -value:\"") + c.login + "\"");
    EXPECT_EQ(reply.code, kStatusParameterError) << c.name;
    EXPECT_EQ(accounts_->Get().login, "root") << c.name;
    EXPECT_EQ(LogIn("root", "pw").code, kStatusOk) << c.name << ": the old login still works";
  }
}

TEST_F(ControlInterfaceSettingsTest, ATakenLoginNameIsTheOneThatLogsIn) {
  for (const char* login : {"admin", "admin-2", "x:y"}) {
    ASSERT_EQ(Run(std::string("srvctrl -set:Login -value:\"") + login + "\"").code, kStatusOk) << login;
    EXPECT_EQ(LogIn(login, "pw").code, kStatusOk) << login;
    EXPECT_NE(LogIn("root", "pw").code, kStatusOk) << login;
  }
}

}  // namespace
}  // namespace storage_service::control

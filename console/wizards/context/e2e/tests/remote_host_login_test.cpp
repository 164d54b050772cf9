// The credentials a described host part gives a temporary channel, by authentication type: the
// one reading that the extended device list, the interface selector, the interface list and the
// connectivity validator share.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/host_login_data.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "foundation/xml/document.h"

namespace {

TEST(RemoteHostLogin, TypesTwoAndThreeAreChapAndEveryOtherTheUserNameAndPassword) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml("<host/>"));
  OperationRemoteHostParameters host;
  ASSERT_TRUE(host.Load(document.GetRoot()));
  struct Case {
    const char* type;
    const char* mutual;
    bool chap;
    const char* name;
    const char* secret;
    const char* peerName;
    bool secure;
  } cases[] = {
      {"", "", false, "user", "pass", "", false},
      {"0", "", false, "user", "pass", "", false},
      {"1", "yes", false, "user", "pass", "", false},
      {"2", "no", true, "chap", "chapsecret", "", false},
      {"2", "yes", true, "chap", "chapsecret", "peer", true},
      {"3", "no", true, "chap", "chapsecret", "", false},
      {"3", "TRUE", true, "chap", "chapsecret", "peer", true},
      {"4", "", false, "user", "pass", "", false},
  };
  for (const Case& c : cases) {
    WizardExecutionContext context;
    context.SetParameterValue("authenticationType", c.type);
    context.SetParameterValue("userName", "user");
    context.SetParameterValue("password", "pass");
    context.SetParameterValue("chapName", "chap");
    context.SetParameterValue("chapSecret", "chapsecret");
    context.SetParameterValue("peerName", "peer");
    context.SetParameterValue("peerSecret", "peersecret");
    context.SetParameterValue("mutualCHAP", c.mutual);
    context.SetParameterValue("secureChannel", "1");
    const HostLoginData login = host.GetLoginData(context);
    const std::string what = std::string("type '") + c.type + "', mutual '" + c.mutual + "'";
    EXPECT_EQ(login.useChap, c.chap) << what;
    EXPECT_EQ(login.name, c.name) << what;
    EXPECT_EQ(login.secret, c.secret) << what;
    EXPECT_EQ(login.peerName, c.peerName) << what;
    EXPECT_EQ(login.peerSecret, std::string(c.peerName).empty() ? "" : "peersecret") << what;
    EXPECT_EQ(login.secureChannel, c.secure) << what;
  }
}

}  // namespace

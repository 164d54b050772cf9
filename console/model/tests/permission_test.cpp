#include "console/model/permission.h"

#include <gtest/gtest.h>

#include <string>

#include "console/model/tests/model_fixtures.h"
#include "foundation/xml/document.h"

namespace {

using model_testing::Parse;

SharedPtr<Permission> FromRecord(const std::string& children) {
  xml::XmlDocument document;
  return Permission::FromXml(Parse(document, "<Permission>" + children + "</Permission>"));
}

std::string Child(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + text + "</" + name + ">";
}

// A record as the server lists it: identifier, target, and the four credential texts.
std::string Record(const std::string& id, const std::string& target, const std::string& name,
                   const std::string& secret, const std::string& peerName = "", const std::string& peerSecret = "") {
  return Child("Id", id) + Child("target", target) + Child("chapLocalName", name) +
         Child("chapLocalSecret", secret) + Child("chapPeerName", peerName) + Child("chapPeerSecret", peerSecret);
}

const std::string k11(11, 's'), k12(12, 's');

TEST(PermissionsModel, ReplyRecordsGiveTypeAndValidity) {
  struct Case {
    const char* what;
    std::string record;
    int type;
    bool valid;
  };
  const Case cases[] = {
      {"a 12-character secret", Record("1", "", "user", k12), Permission::kTypeChap, true},
      {"an 11-character secret", Record("1", "", "user", k11), Permission::kTypeChap, false},
      {"12 characters of UTF-8, more bytes", Record("1", "", "user", "\xc3\xa9" + std::string(11, 's')),
       Permission::kTypeChap, true},
      {"11 characters of UTF-8, 12 bytes", Record("1", "", "user", "\xc3\xa9" + std::string(10, 's')),
       Permission::kTypeChap, false},
      {"mutual CHAP", Record("1", "t", "user", k12, "peer", k12), Permission::kTypeMutualChap, true},
      {"a peer name without its secret", Record("1", "t", "user", k12, "peer", ""), Permission::kTypeChap, false},
      {"a peer secret without its name", Record("1", "t", "user", k12, "", k12), Permission::kTypeChap, true},
      {"a short peer secret", Record("1", "t", "user", k12, "peer", k11), Permission::kTypeMutualChap, false},
      {"no identifier", Record("", "", "user", k12), Permission::kTypeChap, false},
      {"no name", Record("1", "", "", k12), Permission::kTypeNone, false},
      {"no secret", Record("1", "", "user", ""), Permission::kTypeNone, false},
      {"the children in another order", Child("chapLocalSecret", k12) + Child("chapLocalName", "user") + Child("Id", "1"),
       Permission::kTypeChap, true},
      {"no children", "", Permission::kTypeNone, false},
  };
  for (const Case& c : cases) {
    const SharedPtr<Permission> permission = FromRecord(c.record);
    ASSERT_NE(permission.Get(), nullptr) << c.what;
    EXPECT_EQ(permission->GetAuthenticationType(), c.type) << c.what;
    EXPECT_EQ(permission->IsValid(), c.valid) << c.what;
  }
}

TEST(PermissionsModel, ReadsEveryChildOfTheRecord) {
  const SharedPtr<Permission> permission = FromRecord(Record("17", "iqn.a:t", "user", k12 + "a", "peer", k12 + "b"));
  ASSERT_NE(permission.Get(), nullptr);
  EXPECT_EQ(permission->GetPermissionID(), "17");
  EXPECT_EQ(permission->GetTargetName(), "iqn.a:t");
  EXPECT_FALSE(permission->IsServerWide());
  const ICHAPParameters& chap = permission->GetCHAPParameters();
  EXPECT_EQ(chap.GetLocalName(), "user");
  EXPECT_EQ(chap.GetLocalSecret(), k12 + "a");
  EXPECT_EQ(chap.GetPeerName(), "peer");
  EXPECT_EQ(chap.GetPeerSecret(), k12 + "b");
  EXPECT_TRUE(FromRecord(Record("18", "", "user", k12))->IsServerWide());
  EXPECT_EQ(Permission::FromXml(xml::XmlElement()).Get(), nullptr) << "an element without a node gives none";
}

TEST(PermissionsModel, PropertiesByNameInAnyCase) {
  const SharedPtr<Permission> permission = FromRecord(Record("5", "iqn.a:t", "user", k12, "peer", k12 + "p"));
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"TargetName", "iqn.a:t"},
      {"targetname", "iqn.a:t"},
      {"PERMISSIONID", "5"},
      {"AuthenticationType", "MutualChap"},
      {"CHAP:LocalName", "user"},
      {"chap:localname", "user"},
      {"Chap:PeerSecret", k12 + "p"},
      {"CHAP:PeerName", "peer"},
      {"CHAP:Other", "default"},
      {"CHAP:", "default"},
      {":LocalName", "default"},
      {"CHAP", "default"},
      {"CHAPX:LocalName", "default"},
      {"LocalName", "default"},
      {"", "default"},
  };
  for (const Case& c : cases) EXPECT_EQ(permission->GetProperty(c.name, "default"), c.expected) << c.name;
}

TEST(PermissionsModel, TypeTextsAndTheDerivedType) {
  EXPECT_EQ(Permission::GetAuthenticationTypeText(0), "None");
  EXPECT_EQ(Permission::GetAuthenticationTypeText(1), "Chap");
  EXPECT_EQ(Permission::GetAuthenticationTypeText(2), "MutualChap");
  EXPECT_EQ(Permission::GetAuthenticationTypeText(3), "None");
  EXPECT_EQ(Permission::GetAuthenticationTypeText(-1), "None");

  Permission permission("1", "t", CHAPAuthenticationDescriptor("user", k12, "peer", k12));
  ASSERT_EQ(permission.GetAuthenticationType(), Permission::kTypeMutualChap);
  permission.GetData().SetPeerSecret("");
  EXPECT_EQ(permission.GetAuthenticationType(), Permission::kTypeMutualChap) << "the type follows only on request";
  permission.UpdateAuthenticationType();
  EXPECT_EQ(permission.GetAuthenticationType(), Permission::kTypeChap);
  permission.GetData().SetLocalSecret("");
  permission.UpdateAuthenticationType();
  EXPECT_EQ(permission.GetAuthenticationType(), Permission::kTypeNone);
}

TEST(PermissionsModel, EmptinessNamesAndSameness) {
  EXPECT_TRUE(Permission().IsEmpty());
  EXPECT_FALSE(Permission("", "", CHAPAuthenticationDescriptor("user", "", "", "")).IsEmpty())
      << "a local name without an identifier is not empty";
  EXPECT_FALSE(Permission("1", "", CHAPAuthenticationDescriptor()).IsEmpty());

  const Permission permission("Id7", "IQN.A:T", CHAPAuthenticationDescriptor("User", k12, "", ""));
  EXPECT_TRUE(permission.MatchesLocalName("uSER"));
  EXPECT_FALSE(permission.MatchesLocalName("user2"));
  EXPECT_TRUE(permission.IsEqual(SharedPtr<Permission>(new Permission("id7", "iqn.a:t", {}))));
  EXPECT_FALSE(permission.IsEqual(SharedPtr<Permission>(new Permission("id7", "", {}))));
  EXPECT_FALSE(permission.IsEqual(SharedPtr<Permission>(new Permission("id8", "iqn.a:t", {}))));
  EXPECT_FALSE(permission.IsEqual({}));

  Permission copy;
  copy.Assign(permission);
  EXPECT_EQ(copy.GetPermissionID(), "Id7");
  EXPECT_EQ(copy.GetTargetName(), "IQN.A:T");
  EXPECT_EQ(copy.GetData().GetLocalSecret(), k12);
  EXPECT_EQ(copy.GetAuthenticationType(), Permission::kTypeChap);
}

}  // namespace

// CHAP permission records: their kind, the validity rule and the look-ups.
#include <gtest/gtest.h>

#include <string>

#include "automation/model/records/permission.h"
#include "automation/model/records/tests/xml_fragment.h"

namespace {

using lumivanex::ChapAuthenticationTypeText;
using lumivanex::ParsePermission;
using lumivanex::Permission;

// A "Permission" element of the given children; an absent one is left out.
SharedPtr<Permission> Parse(const char* id, const char* name, const char* secret,
                            const char* peer = nullptr, const char* peerSecret = nullptr) {
  // A null value adds no element, while "" adds an element with empty text, so a case can tell a
  // missing child from an empty one. Values go in unescaped and must therefore hold no markup
  // characters.
  std::string text = "<Permission>";
  const auto add = [&text](const char* key, const char* value) {
    if (value != nullptr) text += std::string("<") + key + ">" + value + "</" + key + ">";
  };
  add("Id", id);
  add("target", "iqn.t");
  add("chapLocalName", name);
  add("chapLocalSecret", secret);
  add("chapPeerName", peer);
  add("chapPeerSecret", peerSecret);
  return ParsePermission(Element(text + "</Permission>"));
}

// The kind depends on which credentials are filled in, the validity also on their lengths. An
// eleven-character peer secret still gives MutualChap and only fails IsValid, while an empty
// secret or an empty local name takes the kind down to None.
TEST(PermissionRecord, KindAndValidityFollowTheCredentials) {
  // Eleven characters is one short of the accepted minimum of twelve; twenty is accepted as well.
  const std::string s11(11, 's'), s12(12, 's'), s20(20, 's');
  const struct {
    SharedPtr<Permission> permission;
    lumivanex::ChapAuthenticationType type;
    bool valid;
  } cases[] = {
      {Parse("1", "user", s12.c_str()), lumivanex::Chap, true},
      {Parse("1", "user", s12.c_str(), "peer", s12.c_str()), lumivanex::MutualChap, true},
      {Parse("1", "user", ""), lumivanex::None, false},
      {Parse("1", "user", s12.c_str(), "peer", ""), lumivanex::Chap, false},
      {Parse("1", "user", s11.c_str()), lumivanex::Chap, false},
      {Parse("1", "user", s20.c_str()), lumivanex::Chap, true},
      {Parse("1", "user", s12.c_str(), "peer", s11.c_str()), lumivanex::MutualChap, false},
      {Parse(nullptr, "user", s12.c_str()), lumivanex::Chap, false},
      {Parse("1", "", s12.c_str()), lumivanex::None, false},
      // Eleven characters of two bytes each are still eleven characters.
      {Parse("1", "user", "ééééééééééé"), lumivanex::Chap, false},
  };
  int row = 0;
  for (const auto& c : cases) {
    // A record exists for every row, the invalid ones included: a parsed permission that breaks
    // the rule is reported by IsValid and not by a null pointer.
    ASSERT_NE(c.permission.Get(), nullptr);
    EXPECT_EQ(c.permission->GetType(), c.type) << "row " << row;
    EXPECT_EQ(c.permission->IsValid(), c.valid) << "row " << row;
    ++row;
  }
  // Row 7, counted from 0, is the one without an Id child. It reads as an empty id.
  EXPECT_EQ(cases[7].permission->GetId(), "");
}

TEST(PermissionRecord, FieldsLookUpsAndComparisons) {
  auto permission = Parse("P1", "User", "local-secret", "Peer", "peer-secret1");
  EXPECT_EQ(permission->GetTarget(), "iqn.t");
  EXPECT_FALSE(permission->IsGlobal());
  EXPECT_EQ(permission->GetCHAPParameters().GetLocalSecret(), "local-secret");
  EXPECT_EQ(permission->GetCHAPParameters().GetPeerName(), "Peer");
  // Property names match whatever their case, but only as a whole: "Secret" is part of two known
  // names and still yields the caller's default "d".
  EXPECT_EQ(permission->GetDescriptor().GetProperty("localsecret", "d"), "local-secret");
  EXPECT_EQ(permission->GetDescriptor().GetProperty("PEERSECRET", "d"), "peer-secret1");
  EXPECT_EQ(permission->GetDescriptor().GetProperty("Secret", "d"), "d");
  EXPECT_TRUE(permission->HasLocalName("USER"));
  EXPECT_FALSE(permission->HasLocalName("Peer"));
  EXPECT_FALSE(permission->IsEmpty());

  auto global = ParsePermission(Element("<Permission><Id>p1</Id><target>IQN.T</target></Permission>"));
  // The two records differ in the case of id and target, and the second has no credentials at all,
  // yet they compare equal. So neither letter case nor the CHAP fields count here, and a null
  // record equals nothing.
  EXPECT_TRUE(permission->IsEqual(global));
  EXPECT_FALSE(permission->IsEqual({}));
  auto empty = ParsePermission(Element("<Permission/>"));
  ASSERT_NE(empty.Get(), nullptr);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->IsGlobal());
  // An element without children gives an empty record, a missing element gives null. Callers have
  // to tell these two apart.
  EXPECT_EQ(ParsePermission(xml::XmlElement()).Get(), nullptr);
}

TEST(PermissionRecord, TypeTexts) {
  EXPECT_STREQ(ChapAuthenticationTypeText(1), "Chap");
  EXPECT_STREQ(ChapAuthenticationTypeText(2), "MutualChap");
  // Numbers on both sides of the known range fall back to the text of None.
  for (int32_t type : {0, 3, -1}) EXPECT_STREQ(ChapAuthenticationTypeText(type), "None") << type;
}

}  // namespace

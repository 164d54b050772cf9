// Who may log in to the service's targets, managed through the server object as a script does
// it: CHAP permissions server-wide and of a target, and the access rules, each proved by real
// iSCSI logins through libiscsi against the storage service on loopback.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

// The two ends of the allowed length, 12 and 16 characters, so that each successful use also shows
// that the bound itself is accepted.
constexpr char kSecret12[] = "twelve-chars";
constexpr char kSecret16[] = "sixteen-chars-16";

// Each test starts with a server object already connected to the service and with the name of its
// first target in target_. The helpers call the server by method name, as a script would.
class AccessScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Switched on before the server connects, because the tests look in the log for what was sent
    // and for what must not appear there.
    EnableLog(1);
    server_ = ConnectedServiceServer();
    // at() throws when no target is listed, so a test cannot go on with an empty name, which
    // AddCHAP would take as "server-wide".
    target_ = Names(server_.get(), "Targets").at(0);
  }
  void TearDown() override {
    // The server object is released while everything the base class set up still exists; the base
    // is torn down afterwards.
    server_.Reset();
    ScriptTest::TearDown();
  }
  // Leaving out the last two arguments sends empty texts and so asks for one-way CHAP. The caller
  // passes its own LateBoundCaller, since the details of a failure are read from that same object
  // afterwards.
  HRESULT AddCHAP(LateBoundCaller& server, const std::string& target, const std::string& local,
                  const std::string& secret, const std::string& peer = "", const std::string& peerSecret = "") {
    return server.Method("AddCHAP", {Variant::Text(target), Variant::Text(local), Variant::Text(secret),
                                     Variant::Text(peer), Variant::Text(peerSecret)});
  }
  // The CHAP local names of a permission collection, in order.
  static std::vector<std::string> LocalNames(IDispatch* collection) {
    std::vector<std::string> names;
    LateBoundCaller(collection).ForEach([&](const VARIANT& element) {
      // An element that is no object leaves a visible mark in the list, so the comparison in the
      // test fails with a clear text instead of reading a wrong pointer.
      names.push_back(element.vt == VT_DISPATCH ? TextProperty(element.pdispVal, "localName") : "<no object>");
    });
    return names;
  }
  // Element 0 of the collection, the same one whose name SetUp stored in target_, so the object
  // and the name refer to one target.
  com::Ptr<IDispatch> TargetObject() {
    com::Variant targets = Property(server_.get(), "Targets");
    Variant first;
    EXPECT_EQ(LateBoundCaller(targets->pdispVal).Default({Variant::Int32(0)}, &first), S_OK);
    return com::Ptr<IDispatch>(first->pdispVal);
  }
  // Adds a rule that is expected to succeed. The check inside does not stop the test, so callers
  // assert that the returned pointer is set before they use it.
  com::Ptr<IDispatch> AddRule(const std::string& name, const std::string& source, const std::string& destination,
                              const std::string& interfaces, bool allow) {
    LateBoundCaller server(server_.get());
    Variant made;
    EXPECT_EQ(server.Method("AddACLRule", {Variant::Text(name), Variant::Text(source), Variant::Text(destination),
                                           Variant::Text(interfaces), Variant::Bool(allow)},
                            &made),
              S_OK)
        << name << ": " << server.failure().description;
    // AddACLRule may succeed and yet hand back a null object; this passes such a result on as an
    // empty pointer.
    return made->vt == VT_DISPATCH ? com::Ptr<IDispatch>(made->pdispVal) : com::Ptr<IDispatch>();
  }

  com::Ptr<IDispatch> server_;
  std::string target_;
};

// Walks through the checks of AddCHAP one after another and then shows that none of the refused
// calls sent a permission command.
TEST_F(AccessScriptTest, CHAPValuesAreCheckedBeforeAnythingIsSent) {
  LateBoundCaller server(server_.get());
  const std::string secretLength =
      "The length of the Target CHAP Secret is incorrect: it should be between 12 and 16 characters.";
  const std::string peerLength =
      "The length of the Initiator CHAP Secret is incorrect: it should be between 12 and 16 characters.";
  struct Case {
    const char* target;
    const char* local;
    const char* secret;
    const char* peer;
    const char* peerSecret;
    std::string detail;
  };
  const std::string t = target_;
  // Each row satisfies the checks that come before the one it is meant to hit. The bad secrets lie
  // just outside the range, with 11 and 17 characters. The two rows with an unknown target pass
  // all checks of the values and fail only in the lookup after the refresh.
  const Case cases[] = {
      {"", "", kSecret12, "", "", "Target CHAP name is not set."},
      {"", "user", "", "", "", "Target CHAP secret is not set."},
      {"", "user", "eleven-char", "", "", secretLength},
      {t.c_str(), "user", "seventeen-chars17", "", "", secretLength},
      {"", "user", kSecret12, "", kSecret12, "Initiator CHAP name is not set."},
      {t.c_str(), "user", kSecret12, "peer", "", "Initiator CHAP secret is not set."},
      {"", "user", kSecret12, "peer", "eleven-char", peerLength},
      {t.c_str(), "user", kSecret12, "peer", "seventeen-chars17", peerLength},
      {"iqn.2026-12.local.lumivane:no-such-target", "user", kSecret12, "", "", "Target does not exist"},
      // The name of the target list in another letter case is another target.
      {"IQN.2026-12.LOCAL.LUMIVANE:NO-SUCH-TARGET", "user", kSecret12, "", "", "Target does not exist"},
  };
  for (const Case& c : cases) {
    // For kError the script sees the prefix "Error: " and a line break ahead of the detail, so the
    // whole text is compared, prefix included.
    ExpectFailure(server, AddCHAP(server, c.target, c.local, c.secret, c.peer, c.peerSecret), kError, "Error: \n" + c.detail);
  }
  // Values that would reshape the command line.
  for (const char* local : {"quote\"d", "line\nfeed"}) {
    // These names are not empty and pass AddCHAP's own checks; the refusal comes later, on the way
    // to the service, and carries another code than the rows above.
    EXPECT_EQ(AddCHAP(server, "", local, kSecret12), DISP_E_EXCEPTION) << local;
    EXPECT_EQ(server.failure().scode, kBadParameters) << local << ": " << server.failure().description;
  }
  // This secret has exactly 12 characters, so it passes the length check and is refused for its
  // quote alone.
  EXPECT_EQ(AddCHAP(server, "", "user", "secret\"quote"), DISP_E_EXCEPTION);
  EXPECT_EQ(server.failure().scode, kBadParameters);
  EXPECT_EQ(server.failure().description.find("secret\"quote"), std::string::npos) << "no secret in an error text";
  // Counts over the whole test so far, including the calls that got past the refresh: none of them
  // sent a permission command.
  EXPECT_EQ(SentCount("permission"), 0) << LogText();
  // Not logged in.
  com::Ptr<IDispatch> other = ServiceServer();
  LateBoundCaller outsider(other.get());
  // All values are acceptable here, so the missing connection is the only thing that can refuse
  // the call.
  ExpectFailure(outsider, AddCHAP(outsider, "", "user", kSecret12), kNotConnected, "Connection has not been initialized\n");
}

// Follows permissions through their whole life: added, listed, used for logins, removed, and kept
// across a restart of the service.
TEST_F(AccessScriptTest, ACHAPPermissionLetsItsSecretLogInAndItsRemovalEndsThat) {
  LateBoundCaller server(server_.get());
  // The starting point: the target lets the initiator in without CHAP, so the refusals further
  // down can be put down to the permissions.
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator)) << "no CHAP before a permission";
  // One permission for the target with both halves, one server-wide with the target's half only.
  // The target's permission uses the 16-character secret for logging in and the 12-character one
  // for the peer, so mixing them up would show.
  ASSERT_EQ(AddCHAP(server, target_, "target-user", kSecret16, "target-peer", kSecret12), S_OK) << server.failure().description;
  ASSERT_EQ(AddCHAP(server, "", "global-user", kSecret12), S_OK) << server.failure().description;
  // The secrets went out masked in the trace and nowhere else in the log.
  const std::string log = LogText();
  // The mask is six stars for both secrets, although one has 16 characters and the other 12, so
  // the trace does not give away the length either.
  EXPECT_NE(log.find("-chapSecret:\"******\""), std::string::npos) << log;
  EXPECT_NE(log.find("-peerSecret:\"******\""), std::string::npos) << log;
  // Searches the whole log, which includes the line AddCHAP writes on entry, not just the traced
  // commands.
  for (const char* secret : {kSecret12, kSecret16}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;

  // A name in use, in any letter case and in either list.
  for (const auto& [target, name] : std::vector<std::pair<std::string, std::string>>{
           {"", "TARGET-USER"}, {target_, "Global-User"}}) {
    // Each row asks in the other list than the one that holds the name: "TARGET-USER" is tried
    // server-wide but belongs to the target, "Global-User" is tried on the target but is
    // server-wide.
    ExpectFailure(server, AddCHAP(server, target, name, kSecret12), kError,
                  "Error: \nPermission with the specified name already exists");
  }
  // The two that succeeded; the two refused for their names never became commands.
  EXPECT_EQ(SentCount("permission -cmd:add"), 2);

  // Each list shows its own permission; the secrets as the server lists them (masked).
  com::Ptr<IDispatch> global(Property(server_.get(), "CHAPPermissions")->pdispVal);
  EXPECT_EQ(LocalNames(global.get()), std::vector<std::string>{"global-user"});
  com::Ptr<IDispatch> target = TargetObject();
  // The target object is told to refresh before its permissions are read, so the check does not
  // depend on what it held earlier.
  ASSERT_EQ(LateBoundCaller(target.get()).Method("Refresh", {}), S_OK);
  com::Ptr<IDispatch> own(Property(target.get(), "Permissions")->pdispVal);
  EXPECT_EQ(LocalNames(own.get()), std::vector<std::string>{"target-user"});
  Variant first;
  ASSERT_EQ(LateBoundCaller(own.get()).Default({Variant::Int32(0)}, &first), S_OK);
  EXPECT_EQ(TextProperty(first->pdispVal, "peerName"), "target-peer");
  // As many stars as the secret has characters, 16 here; the log's mask, in contrast, is always
  // six.
  EXPECT_EQ(TextProperty(first->pdispVal, "localSecret"), std::string(16, '*'));

  // The target now asks for CHAP: its own secret and the server-wide one log in, others not.
  EXPECT_FALSE(LogsIn(target_, kScriptInitiator));
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator, "target-user", kSecret16));
  // The same permission also served the login above, where the initiator gave no peer values: the
  // mutual half is used when the initiator asks for it.
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator, "target-user", kSecret16, "target-peer", kSecret12)) << "mutual CHAP";
  // The wrong secret is the one stored for the peer side, which shows that the two halves of a
  // permission cannot stand in for each other.
  EXPECT_FALSE(LogsIn(target_, kScriptInitiator, "target-user", kSecret12));
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator, "global-user", kSecret12));
  // With 14 characters this secret has an allowed length, so the login fails because it does not
  // match.
  EXPECT_FALSE(LogsIn(target_, kScriptInitiator, "global-user", "another-secret"));

  // Each permission is found only in the list it was added to.
  ExpectFailure(server, server.Method("RemoveCHAP", {Variant::Text("target-user"), Variant::Text(""), Variant::Bool(false)}),
                kError, "Error: \nPermission with the specified name does not exists");
  // The mirror of the case above: a server-wide name is not found when a target is given, even
  // though the permission exists.
  ExpectFailure(server, server.Method("RemoveCHAP", {Variant::Text("global-user"), Variant::Text(target_), Variant::Bool(false)}),
                kError, "Error: \nPermission with the specified name does not exists");
  ExpectFailure(server, server.Method("RemoveCHAP", {Variant::Text(""), Variant::Text(""), Variant::Bool(false)}), kError,
                "Error: \nThe permission name is empty.");
  // All three refusals came before the command was built, so the service saw nothing of them.
  EXPECT_EQ(SentCount("permission -cmd:remove"), 0);
  // The name is given in capitals and still matches, since the lookup ignores case and the command
  // then carries the id. This removal is forced; the one of the server-wide permission below is
  // not.
  ASSERT_EQ(server.Method("RemoveCHAP", {Variant::Text("TARGET-USER"), Variant::Text(target_), Variant::Bool(true)}), S_OK)
      << server.failure().description;
  EXPECT_FALSE(LogsIn(target_, kScriptInitiator, "target-user", kSecret16));
  // Removing the target's permission leaves the server-wide one working on the same target.
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator, "global-user", kSecret12));
  ASSERT_EQ(server.Method("RemoveCHAP", {Variant::Text("global-user"), Variant::Text(""), Variant::Bool(false)}), S_OK)
      << server.failure().description;
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator)) << "no permission left: no CHAP asked";
  // RemoveCHAP refreshes before it returns, so the collection is already empty without a refresh
  // from the script.
  EXPECT_EQ(Property(Property(server_.get(), "CHAPPermissions")->pdispVal, "Count")->lVal, 0);

  // The service keeps a permission across a restart, and its secret sealed.
  ASSERT_EQ(AddCHAP(server, target_, "kept-user", kSecret12), S_OK);
  // The service is stopped before its file is read, so nothing writes to it meanwhile, and the
  // start further down has to load the permission from it.
  StopService();
  std::ifstream stored(data_.Path("config/permissions.conf"));
  const std::string file((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("kept-user"), std::string::npos) << file;
  // The name can be found in the file as it is, the secret cannot; the login after the restart
  // proves that the service can still use it.
  EXPECT_EQ(file.find(kSecret12), std::string::npos) << file;
  StartService();
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator, "kept-user", kSecret12));
  // The login without CHAP is refused again, so the restored permission is enforced and not merely
  // listed.
  EXPECT_FALSE(LogsIn(target_, kScriptInitiator));
}

// Covers AddACLRule and RemoveACLRule: the refused values with their codes, the command as it goes
// out, and the effect of a deny rule on real logins.
TEST_F(AccessScriptTest, RulesAreCheckedAddedAndDecideLogins) {
  LateBoundCaller server(server_.get());
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    const char* interfaces;
    SCODE scode;
    const char* description;
  };
  // Each row fails a different check. In the two format rows the first piece of the list is valid
  // and the second is not, so a check of the first piece alone would let them through. Unlike the
  // CHAP errors, each of these has a code of its own.
  const Case cases[] = {
      {"", "10.0.0.1", "", "", static_cast<SCODE>(0x8004000Eu), "Rule name is empty.\n"},
      {"r", "", "", "", static_cast<SCODE>(0x8004000Fu),
       "One of the necessary rule objects (source, destination or ) has not been set.\n"},
      {"r", "", "iqn.2026-12.local.lumivane:a|not an iqn", "", static_cast<SCODE>(0x80040011u),
       "Destanation target IQN has invalid format\n"},
      {"r", "", "", "127.0.0.1|10.0.0", static_cast<SCODE>(0x80040012u), "Interface address has invalid format\n"},
  };
  Variant none;
  for (const Case& c : cases) {
    ExpectFailure(server,
                  server.Method("AddACLRule", {Variant::Text(c.name), Variant::Text(c.source), Variant::Text(c.destination),
                                               Variant::Text(c.interfaces), Variant::Bool(true)},
                                &none),
                  c.scode, c.description);
  }
  EXPECT_EQ(SentCount("acl -cmd:insert"), 0);

  com::Ptr<IDispatch> office = AddRule("office", "10.9.9.9", "", "", true);
  ASSERT_TRUE(office.get());
  // The order on the line is that of the command, not that of the AddParam calls: the action is
  // set first in AddACLRule and stands last here. Lists left empty are sent as empty texts.
  EXPECT_NE(SentAt("acl -cmd:insert -name:\"office\" -position:\"-1\" -source:\"10.9.9.9\" -destination:\"\" "
                   "-interface:\"\" -action:\"allow\""),
            std::string::npos)
      << LogText();
  EXPECT_EQ(TextProperty(office.get(), "Name"), "office");
  // The only rule in the list, so the end position asked for with -1 turns out to be 0.
  EXPECT_EQ(Property(office.get(), "Position")->lVal, 0);
  EXPECT_EQ(TextProperty(office.get(), "Source"), "10.9.9.9");
  EXPECT_EQ(Property(office.get(), "Allow")->boolVal, VARIANT_TRUE);
  // Only the name clashes, as the source differs: a name counts as taken in any letter case.
  ExpectFailure(server,
                server.Method("AddACLRule", {Variant::Text("OFFICE"), Variant::Text("10.0.0.2"), Variant::Text(""),
                                             Variant::Text(""), Variant::Bool(true)},
                              &none),
                static_cast<SCODE>(0x80040010u), "Rule name must be unique.\n");

  // A deny rule for one initiator keeps it out; its removal lets it in.
  const std::string blocked = "iqn.2026-12.local.lumivane:blocked";
  com::Ptr<IDispatch> block = AddRule("block", blocked, target_, "", false);
  ASSERT_TRUE(block.get());
  // Sent with -1 like the first rule, it lands behind "office", which keeps position 0.
  EXPECT_EQ(Property(block.get(), "Position")->lVal, 1);
  EXPECT_EQ(TextProperty(block.get(), "Destination"), target_);
  EXPECT_FALSE(LogsIn(target_, blocked));
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator));
  ExpectFailure(server, server.Method("RemoveACLRule", {Variant::Text("")}), kError, "Error: \nRule id is empty.");
  // The id is read from the object AddACLRule returned, which shows that the object carries the
  // record of the rule as listed by the service.
  ASSERT_EQ(server.Method("RemoveACLRule", {Variant::Text(TextProperty(block.get(), "Id"))}), S_OK)
      << server.failure().description;
  EXPECT_TRUE(LogsIn(target_, blocked));
  // RemoveACLRule has refreshed the list by itself; what remains is the rule that was not touched.
  EXPECT_EQ(Names(server_.get(), "ACLRules"), std::vector<std::string>{"office"});
}

// Works on rule objects instead of the server: changes of Allow, of the position and of the texts,
// each read back from the same object, and then the special case of the default rule.
TEST_F(AccessScriptTest, ARuleObjectChangesItsRuleAndReadsItBack) {
  com::Ptr<IDispatch> first = AddRule("first", "10.1.1.1", "", "", true);
  com::Ptr<IDispatch> second = AddRule("second", "10.2.2.2", "", "", false);
  ASSERT_TRUE(first.get() && second.get());
  LateBoundCaller rule(second.get());

  // Allow: any non-zero value allows; name and lists go out unchanged.
  ASSERT_EQ(rule.Put("Allow", Variant::Int32(5)), S_OK) << rule.failure().description;
  const std::string id = TextProperty(second.get(), "Id");
  // An update sends the whole rule, not just the changed part, so the name and lists have to
  // appear along with the new action. It carries no position.
  EXPECT_NE(SentAt("acl -cmd:update -id:\"" + id + "\" -name:\"second\" -source:\"10.2.2.2\" -destination:\"\" "
                   "-interface:\"\" -action:\"allow\""),
            std::string::npos)
      << LogText();
  EXPECT_EQ(Property(second.get(), "Allow")->boolVal, VARIANT_TRUE);
  EXPECT_EQ(Property(second.get(), "Position")->lVal, 1) << "an update keeps the rule's place";

  // Positions: -1 goes out as it is (the end), below -1 is refused unsent.
  LateBoundCaller head(first.get());
  ASSERT_EQ(head.Method("SetRulePosition", {Variant::Int32(-1)}), S_OK) << head.failure().description;
  EXPECT_NE(SentAt("acl -cmd:setposition -id:\"" + TextProperty(first.get(), "Id") + "\" -position:\"-1\""),
            std::string::npos);
  // With two rules the end is position 1, so "first" moves from 0 to 1; the next call brings it
  // back to 0.
  EXPECT_EQ(Property(first.get(), "Position")->lVal, 1);
  ASSERT_EQ(head.Method("SetRulePosition", {Variant::Int32(0)}), S_OK) << head.failure().description;
  EXPECT_EQ(Property(first.get(), "Position")->lVal, 0);
  // Remembered before the refused call, because the two moves above have already been counted.
  const int moves = SentCount("acl -cmd:setposition");
  ExpectFailure(head, head.Method("SetRulePosition", {Variant::Int32(-2)}), kError,
                "Error: \nIncorrect value for position. It must be greater than or equal to -1");
  EXPECT_EQ(SentCount("acl -cmd:setposition"), moves);

  // Update: the checks, in order, then the texts exactly as given.
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    const char* interfaces;
    const char* message;
  };
  // "second" is the rule's own name and is accepted as such, while "FIRST" clashes with the other
  // rule in spite of its capitals. In the IQN row the second piece fails by its capital prefix.
  // Rule objects report all of these under kError, where AddACLRule uses separate codes.
  const Case refused[] = {
      {"", "10.0.0.1", "", "", "Rule name is empty."},
      {"FIRST", "10.0.0.1", "", "", "Rule name must be unique."},
      {"second", "", "", "", "One of the necessary rule objects (source, destination or ) has not been set."},
      {"second", "", "iqn.2026-12.local.lumivane:a|IQN.2026-12.local.lumivane:b", "", "Destanation target IQN has invalid format"},
      {"second", "", "", "127.0.0.1|10.0.0", "Interface address has invalid format"},
  };
  for (const Case& c : refused) {
    ExpectFailure(rule, rule.Method("Update", {Variant::Text(c.name), Variant::Text(c.source), Variant::Text(c.destination),
                                               Variant::Text(c.interfaces)}),
                  kError, std::string("Error: \n") + c.message);
  }
  const int listed = SentCount("list -what:\"acl\"");
  // The doubled separator leaves an empty piece between two valid names. It is accepted, and the
  // text goes out with both separators instead of being tidied.
  const std::string two = "iqn.2026-12.local.lumivane:a||iqn.2026-12.local.lumivane:b";
  ASSERT_EQ(rule.Method("Update", {Variant::Text("second"), Variant::Text("anything at all"), Variant::Text(two),
                                   Variant::Text("127.0.0.1")}),
            S_OK)
      << rule.failure().description;
  EXPECT_EQ(SentCount("list -what:\"acl\""), listed + 1) << "the same name asks for no list, only the re-read";
  EXPECT_NE(LogText().find("-destination:\"" + two + "\""), std::string::npos);
  // Sources are free text here too: a value that is neither an address nor an IQN is stored and
  // read back as given.
  EXPECT_EQ(TextProperty(second.get(), "Source"), "anything at all");
  EXPECT_EQ(TextProperty(second.get(), "Interface"), "127.0.0.1");

  // A refusal carries the server's description right after the library's text.
  PrepareLine("acl -cmd:remove -id:\"" + id + "\"");
  // The rule has just been removed on the service without this object knowing. The values pass the
  // library's own checks, so it is the service that refuses, and its words follow the library's
  // sentence with no space between.
  ExpectFailure(rule, rule.Method("Update", {Variant::Text("second"), Variant::Text("10.0.0.1"), Variant::Text(""),
                                             Variant::Text("")}),
                kError, "Error: \nACL rule was not updated correctly.no access rule '" + id + "'");
  EXPECT_EQ(TextProperty(second.get(), "Name"), "second") << "a refused change keeps the record";

  // The default rule: its position is not the script's, its texts are checked, then refused.
  com::Ptr<IDispatch> fallback(Property(server_.get(), "ACLDefaultRule")->pdispVal);
  LateBoundCaller standing(fallback.get());
  // A marker outside the positions a script may set, which start at -1.
  EXPECT_EQ(Property(fallback.get(), "Position")->lVal, -2);
  // Position 0 would be fine for an ordinary rule, so the refusal is due to the rule being the
  // default one.
  ExpectFailure(standing, standing.Method("SetRulePosition", {Variant::Int32(0)}), kError,
                "Error: \nYou can't change position of the default rule!");
  // The name is empty in each row and no row complains of it: the default rule is not checked for
  // a name. The last row passes the checks of the lists and is then refused because this rule
  // cannot be updated.
  const Case defaults[] = {
      {"", "", "", "", "One of the necessary rule objects (source, destination or ) has not been set."},
      {"", "", "x", "", "Destanation target IQN has invalid format"},
      {"", "10.0.0.1", "", "", "This function not avaliable for default rule."},
  };
  for (const Case& c : defaults) {
    ExpectFailure(standing, standing.Method("Update", {Variant::Text(c.name), Variant::Text(c.source),
                                                       Variant::Text(c.destination), Variant::Text(c.interfaces)}),
                  kError, std::string("Error: \n") + c.message);
  }
  ASSERT_EQ(standing.Put("Allow", Variant::Bool(false)), S_OK) << standing.failure().description;
  // The default rule's Allow travels as a setting of the server and not as an access rule update.
  EXPECT_NE(SentAt("set DefaultAccessPolicy"), std::string::npos) << LogText();
  EXPECT_EQ(Property(fallback.get(), "Allow")->boolVal, VARIANT_FALSE);
  EXPECT_FALSE(LogsIn(target_, kScriptInitiator)) << "no rule lets it in and the default denies";
  // Turned back to allow, the same login succeeds, which shows that the default rule alone made
  // the difference.
  ASSERT_EQ(standing.Put("Allow", Variant::Bool(true)), S_OK);
  EXPECT_TRUE(LogsIn(target_, kScriptInitiator));
}

// Objects created directly through COM have not been given a record by the server. They must
// answer in a defined way all the same: a rule with an error, a permission with empty texts.
TEST_F(AccessScriptTest, ObjectsMadeByTheirClassIdentifierHaveNothingToShow) {
  com::Ptr<IDispatch> rule;
  ASSERT_EQ(CoCreateInstance(CLSID_ACLRule, nullptr, CLSCTX_ALL, IID_IDispatch, rule.OutVoid()), S_OK);
  LateBoundCaller caller(rule.get());
  Variant value;
  for (const char* property : {"Name", "Position", "Source", "Allow"}) {
    ExpectFailure(caller, caller.Get(property, &value), kError, "Error: \nACL rule does not exists");
  }
  // The range is checked before the record: -3 is refused for its value, while 1 is in range and
  // gets as far as the missing rule.
  ExpectFailure(caller, caller.Method("SetRulePosition", {Variant::Int32(-3)}), kError,
                "Error: \nIncorrect value for position. It must be greater than or equal to -1");
  ExpectFailure(caller, caller.Method("SetRulePosition", {Variant::Int32(1)}), kError, "Error: \nACL rule does not exists");
  ExpectFailure(caller, caller.Put("Allow", Variant::Bool(true)), kError, "Error: \nACL rule does not exists");
  // The values are acceptable, so the missing rule is the reason for the refusal.
  ExpectFailure(caller, caller.Method("Update", {Variant::Text("a"), Variant::Text("b"), Variant::Text(""), Variant::Text("")}),
                kError, "Error: \nACL rule does not exists");

  com::Ptr<IDispatch> permission;
  ASSERT_EQ(CoCreateInstance(CLSID_Permission, nullptr, CLSCTX_ALL, IID_IDispatch, permission.OutVoid()), S_OK);
  // Reading a permission without a record is no failure, in contrast to the rule object above.
  EXPECT_EQ(TextProperty(permission.get(), "localName"), "");
  EXPECT_EQ(TextProperty(permission.get(), "peerSecret"), "");
}

}  // namespace
}  // namespace lumivanex::testing

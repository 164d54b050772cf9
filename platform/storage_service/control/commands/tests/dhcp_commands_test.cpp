// The "dhcp" command on the node's data folder: the document it answers, the changes it keeps
// across a new start, and the refusals that leave the document as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

// Drives the dhcp command through whole command lines and judges it by two answers: the XML
// document that getcfg returns, and the reason given when a change is refused. Document() and
// Refusal() wrap these two, so a test makes a change, expects an empty refusal, and then compares
// the full document text. A restart is played by building a new command table over the same
// services, after which the commands have to read the configuration file in the data folder again.
// Some tests write that file themselves, and they must do so before the new table is built.
class DhcpCommands : public CommandsFixture {
 protected:
  std::string Document() {
    const ControlReply reply = Run(R"(dhcp -task:"getcfg")");
    // An EXPECT and not an ASSERT, because gtest's fatal checks work only in functions that return
    // void. A failed reply is recorded here and its body still goes on to the caller's comparison.
    EXPECT_EQ(reply.code, kStatusOk) << reply.description;
    return reply.xmlBody;
  }
  // The refusal's reason, which the console reads from `context`; empty for an accepted line.
  std::string Refusal(const std::string& line) {
    const ControlReply reply = Run(line);
    if (reply.code == kStatusOk) return {};
    for (const auto& [name, value] : reply.fields) {
      if (name == "context") return value;
    }
    // Never empty, so a refusal without a context field cannot pass for an accepted line, and the
    // prefix makes it differ from the exact reasons the tests compare with.
    return "(no context) " + reply.description;
  }
};

TEST_F(DhcpCommands, ChangesAreKeptInTheDataFolderAndReadAgainAfterARestart) {
  EXPECT_EQ(Document(), "<response><configuration/></response>");
  EXPECT_EQ(Refusal(R"(dhcp -cmd:addsubnet -name:"lab one" -gateway:"3232235777" -netmask:"4294967040")"), "");
  EXPECT_EQ(Refusal(R"(dhcp -cmd:addrange -gateway:"3232235777" -lower:"3232235786" -upper:"3232235876")"), "");
  EXPECT_EQ(Refusal(R"(dhcp -cmd:addhost -gateway:"3232235777" -ipaddr:"3232235800" -hwaddr:"00:AA:00:00:00:01" -tftp:"")"), "");
  EXPECT_EQ(Refusal(R"(dhcp -cmd:setglobalpath -target:"iqn.t" -lun:"0")"), "");
  // The comparison is on exact text, so attributes must come out in the order the options were
  // given, and the empty tftp must be kept as an empty attribute instead of being dropped.
  const std::string kept =
      R"(<response><configuration target="iqn.t" lun="0"><subnet name="lab one" gateway="3232235777" netmask="4294967040">)"
      R"(<pool lower="3232235786" upper="3232235876"/><host ipaddr="3232235800" hwaddr="00:AA:00:00:00:01" tftp=""/>)"
      R"(</subnet></configuration></response>)";
  EXPECT_EQ(Document(), kept);

  // Only the table is new; services_ and the data folder stay. The document can match only if the
  // changes outlived the old table.
  table_ = MakeServiceCommandTable();
  AddServiceCommands(table_, *services_);
  EXPECT_EQ(Document(), kept) << "a new start reads what the last one kept";

  // The key finds the subnet and -gateway is the value it gets, so both are needed even when the
  // address stays the same. No netmask is given here, so the old one disappears from the document.
  EXPECT_EQ(Refusal(R"(dhcp -cmd:editsubnet -key:"3232235777" -name:"lab" -gateway:"3232235777")"), "");
  EXPECT_EQ(Refusal(R"(dhcp -cmd:edithost -gateway:"3232235777" -ipaddr:"3232235800" -name:"pc")"), "");
  // No subnet has the gateway 0, yet the range is found by its bounds and removed.
  EXPECT_EQ(Refusal(R"(dhcp -cmd:removerange -gateway:"0" -lower:"3232235786" -upper:"3232235876")"), "");
  EXPECT_EQ(Document(),
            R"(<response><configuration target="iqn.t" lun="0"><subnet name="lab" gateway="3232235777">)"
            R"(<host ipaddr="3232235800" name="pc"/></subnet></configuration></response>)")
      << "an edit replaces every attribute and keeps the children";
  EXPECT_EQ(Refusal(R"(dhcp -cmd:removehost -gateway:"3232235777" -ipaddr:"3232235800")"), "");
  EXPECT_EQ(Refusal(R"(dhcp -cmd:removesubnet -key:"3232235777")"), "");
  // Removing the last subnet leaves the global path alone: target and lun belong to the
  // configuration element itself.
  EXPECT_EQ(Document(), R"(<response><configuration target="iqn.t" lun="0"/></response>)");
}

TEST_F(DhcpCommands, RefusalsNameTheirReasonAndChangeNothing) {
  // These three lines are ASSERTs because the cases below depend on them: the duplicate subnet,
  // the address reserved already and the range that is not matched all need these entries in
  // place.
  ASSERT_EQ(Refusal(R"(dhcp -cmd:addsubnet -gateway:"3232235777" -netmask:"4294967040")"), "");
  ASSERT_EQ(Refusal(R"(dhcp -cmd:addhost -gateway:"3232235777" -ipaddr:"3232235800")"), "");
  // The range has a name, and the name takes part in the match. Removing 1 to 2 without a name, or
  // with one that merely starts with r, therefore finds no range, although the bounds are the
  // same.
  ASSERT_EQ(Refusal(R"(dhcp -cmd:addrange -gateway:"3232235777" -name:"r" -lower:"1" -upper:"2")"), "");
  const std::string before = Document();
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {R"(dhcp -cmd:addsubnet -gateway:"3232235777")", "a subnet with the gateway '3232235777' exists already"},
      {R"(dhcp -cmd:addsubnet -name:"no gateway")", "a subnet needs a gateway address"},
      {R"(dhcp -cmd:addsubnet -gateway:"4294967295")", "a subnet needs a gateway address"},
      {R"(dhcp -cmd:addsubnet -gateway:"192.168.1.1")",
       "the value '192.168.1.1' of 'gateway' is not a number from 0 to 4294967295"},
      {R"(dhcp -cmd:addsubnet -gateway:"1" -port:"65536")", "the value '65536' of 'port' is not a number from 0 to 65535"},
      {R"(dhcp -cmd:editsubnet -key:"1" -gateway:"1")", "there is no subnet with the gateway '1'"},
      {R"(dhcp -cmd:removesubnet -key:"x")", "there is no subnet with the gateway 'x'"},
      {R"(dhcp -cmd:addrange -gateway:"2" -lower:"1" -upper:"2")", "there is no subnet with the gateway '2'"},
      {R"(dhcp -cmd:addrange -gateway:"3232235777" -lower:"-1" -upper:"2")",
       "the value '-1' of 'lower' is not a number from 0 to 4294967295"},
      {R"(dhcp -cmd:addrange -gateway:"3232235777" -lower:"3232235876" -upper:"3232235786")",
       "the range's lower bound '3232235876' lies above its upper bound '3232235786'"},
      {R"(dhcp -cmd:removerange -gateway:"3232235777" -lower:"1" -upper:"2")", "there is no range from '1' to '2'"},
      {R"(dhcp -cmd:removerange -gateway:"3232235777" -name:"r&quot;]|//*" -lower:"1" -upper:"2")",
       "there is no range from '1' to '2'"},
      {R"(dhcp -cmd:addhost -gateway:"3232235777" -ipaddr:"3232235800")", "the address '3232235800' is reserved already"},
      {R"(dhcp -cmd:edithost -gateway:"3232235777" -ipaddr:"3232235801")", "there is no such reservation in the subnet"},
      {R"(dhcp -cmd:removehost -gateway:"3232235777")", "there is no such reservation in the subnet"},
      {R"(dhcp -cmd:addhost -gateway:"3232235777" -ipaddr:"3232235801" -1bad:"x")", nullptr},
      // A repeated option would be checked by its first value and kept with its last.
      {R"(dhcp -cmd:addsubnet -gateway:"7" -gateway:"3232235777")", "the option '-gateway' is given more than once"},
      {R"(dhcp -cmd:editsubnet -key:"3232235777" -gateway:"3232235777" -gateway:"7")",
       "the option '-gateway' is given more than once"},
      {R"(dhcp -cmd:addhost -gateway:"3232235777" -ipaddr:"3232235801" -ipaddr:"3232235800")",
       "the option '-ipaddr' is given more than once"},
      // Read back, it would declare a namespace that moves every element out of the console's
      // reach and that no later change could take away.
      {R"(dhcp -cmd:setglobalpath -xmlns:"urn:other")", "'xmlns' cannot be an attribute: it declares a namespace"},
      {R"(dhcp -cmd:addsubnet -gateway:"7" -xmlns:"")", "'xmlns' cannot be an attribute: it declares a namespace"},
  };
  // Setting each attribute looks for one of the same name, so a line of 200,000 options held
  // the document (and every other client's change) for many minutes; none is set beyond what the
  // reader takes back.
  std::string crowded = R"(dhcp -cmd:addsubnet -gateway:"7")";
  // Adds the options -a0 to -a199999, which with -gateway make the 200001 that the refusal counts.
  // The names all differ, so the rule against repeated options is not what stops the line.
  for (int i = 0; i < 200000; ++i) crowded += " -a" + std::to_string(i) + ":\"v\"";
  EXPECT_EQ(Refusal(crowded), "the line gives 200001 options, more than the 512 attributes an element may have");
  EXPECT_EQ(Document(), before);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string reason = Refusal(c.line);
    if (c.reason != nullptr) {
      EXPECT_EQ(reason, c.reason);
    } else {
      // The case with no fixed reason has an option name that starts with a digit, which XML does
      // not allow for an attribute. Only the stable part of the message is checked.
      EXPECT_NE(reason.find("does not fit the document"), std::string::npos) << reason;
    }
    // Compared after each case and not once at the end, so the trace names the line that changed
    // the document.
    EXPECT_EQ(Document(), before);
  }
  EXPECT_EQ(Run(R"(dhcp -task:"other")").code, kStatusParameterError);
  EXPECT_EQ(Run(R"(dhcp -cmd:unknown)").code, kStatusParameterError);
}

TEST_F(DhcpCommands, AFileThatCannotBeReadIsKeptAndEveryAnswerSaysWhy) {
  const struct {
    const char* content;
    const char* reason;
  } cases[] = {
      {"<configuration><subnet", "Premature end of data"},
      {R"(<!DOCTYPE configuration [<!ENTITY x SYSTEM "file:///etc/passwd">]><configuration/>)",
       "a document type declaration is not accepted"},
      {R"(<settings><subnet gateway="1"/></settings>)", "its root element is 'settings', not 'configuration'"},
      // A file that cannot even be looked at (here a link to itself; a folder the service may
      // not read does the same) ended the service.
      {nullptr, "cannot read the DHCP configuration"},
  };
  const std::filesystem::path file = root_ / "config" / "dhcp_configuration.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content != nullptr ? c.content : "(a link to itself)");
    // Clears what the case before left. For a link, remove() takes away the link itself, and a
    // missing file is no error; without this, create_symlink would throw because the name is
    // taken.
    std::filesystem::remove(file);
    if (c.content != nullptr) {
      std::ofstream(file) << c.content;
    } else {
      // A relative link target is resolved from the link's own folder, so the bare file name leads
      // back to the link and following it never ends.
      std::filesystem::create_symlink(file.filename(), file);
    }
    table_ = MakeServiceCommandTable();
    AddServiceCommands(table_, *services_);
    // Run() is called directly because Document() would record a failure for a reply that is not
    // OK, and here the description is what matters.
    const ControlReply document = Run(R"(dhcp -task:"getcfg")");
    EXPECT_NE(document.description.find(c.reason), std::string::npos) << document.description;
    // A change must be refused as well: saving one would replace the content that could not be
    // read. The check of the file below comes after this attempt for that reason.
    EXPECT_NE(Refusal(R"(dhcp -cmd:addsubnet -gateway:"2")").find(c.reason), std::string::npos);
    if (c.content != nullptr) {
      std::ifstream kept(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.content) << "the file is left as it was";
    } else {
      // is_symlink() looks at the link without following it, so it also works on a loop.
      EXPECT_TRUE(std::filesystem::is_symlink(file)) << "the link is left as it was";
    }
  }
}

TEST_F(DhcpCommands, TheDocumentStaysWithinTheReplyTheConsoleReads) {
  // The name alone is 2097152 bytes. The element around it, with its name attribute and closing,
  // adds 24, which gives the 2097176 in the message; the response element is not counted.
  const std::string twoMiB(std::size_t{2} << 20, 'a');
  EXPECT_EQ(Refusal(R"(dhcp -cmd:setglobalpath -name:")" + twoMiB + "\""),
            "the DHCP configuration would be 2097176 bytes long, more than the 2096128 bytes the console reads");
  EXPECT_EQ(Document(), "<response><configuration/></response>");

  // One made longer by hand can still shrink, so that it can be mended.
  std::ofstream(root_ / "config" / "dhcp_configuration.xml")
      << R"(<configuration name=")" << twoMiB << R"("><subnet gateway="1"/></configuration>)";
  // The stream above was a temporary, closed at the end of its statement, so the whole file is on
  // disk before the new table is built.
  table_ = MakeServiceCommandTable();
  AddServiceCommands(table_, *services_);
  EXPECT_NE(Refusal(R"(dhcp -cmd:addsubnet -gateway:"2")").find("bytes the console reads"), std::string::npos);
  // Accepted although the result is still too long: the file shrinks from 2097212 to 2097176
  // bytes, above the limit of 2096128. The addsubnet before it would have made the file grow.
  EXPECT_EQ(Refusal(R"(dhcp -cmd:removesubnet -key:"1")"), "");
  // With no options, setglobalpath replaces the attributes by none, which drops the huge name and
  // brings the document back under the limit.
  EXPECT_EQ(Refusal(R"(dhcp -cmd:setglobalpath)"), "");
  EXPECT_EQ(Document(), "<response><configuration/></response>");
}

}  // namespace
}  // namespace storage_service::control

// The device and tape lists on described pages under the offscreen platform, against the scripted
// control-protocol peer as the wizard's server: no node has optical drives, physical disks or
// tape libraries, so the peer answers "GetDVDDevices", "GetAllDevices" and the library listings
// in their replies' forms. Its record shows what each list asked and how often; it is stopped
// while a list fills, and answers with bad or huge replies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/e2e/tests/wizard_console_setup.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "console/wizards/controls/wizard_control_devices_combo_box.h"
#include "console/wizards/controls/wizard_control_tape_lists.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using Reply = ScriptedControlPeer::ControlReply;

// The peer matches this text as a whole line under Match::kExact, and the same text is counted
// later with CountLines. If the client words the request differently, the scripted reply is not
// found and the counts stay at zero.
constexpr char kOptical[] = "control VDvdEx -GetDevices:\"\"";
constexpr char kAllDevices[] = "list -what:\"alldevices\"";

// Starts from an OK status and swaps in the body without checking it, so a test can send text that
// is not XML, or XML with another root, under a successful status.
Reply Body(std::string body) {
  Reply reply = Reply::Ok();
  reply.xmlBody = std::move(body);
  return reply;
}

// Builds one Device element of an "alldevices" reply. An empty bus or address leaves its elements
// out altogether instead of writing empty ones, which is how the tests get devices of unknown
// address. The texts go in unescaped, so callers must pass names that are valid XML as they stand.
std::string Device(const std::string& name, const std::string& type, const std::string& bus,
                   const std::string& address) {
  std::string xml = "<Device><DeviceName>" + name + "</DeviceName><DeviceType>" + type + "</DeviceType>";
  if (!bus.empty()) xml += "<DeviceBusType>" + bus + "</DeviceBusType>";
  const char* names[] = {"ScsiAdapter", "ScsiBus", "ScsiTarget", "ScsiLun"};
  size_t start = 0;
  // Cuts the address at its commas into at most four elements. "1,0,2,5" gives ScsiAdapter 1,
  // ScsiBus 0, ScsiTarget 2 and ScsiLun 5. At the last part find returns npos, so the substr count
  // is huge and takes the rest of the string, and the break ends the loop. A shorter address would
  // write just the elements it has parts for.
  for (int i = 0; i < 4 && !address.empty(); ++i) {
    const size_t comma = address.find(',', start);
    xml += std::string("<") + names[i] + ">" + address.substr(start, comma - start) + "</" + names[i] + ">";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The inquiry text repeats the device name, so a row of a list can be traced to the device it
  // came from even where the name itself is not shown.
  return xml + "<ScsiInquiry>Inq " + name + "</ScsiInquiry></Device>";
}

// Each test gets its own peer, logged-in client and empty sheet. A test scripts any further
// replies and context parameters first, then adds its page and runs the sheet; the lists fill as
// the page comes up, so what is set later reaches them only through a refresh or a Notify.
class WizardServerListsPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ASSERT_NO_FATAL_FAILURE(PrepareConsoleForWizardPages(controller_));
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    // The port is read from the running peer, so the host can be named only after Start has
    // succeeded.
    server_ = HostID("127.0.0.1", std::to_string(peer_.control_port()));
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(server_, &reply, "root", peer_.password()), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // Three drives with different gaps: E has all fields, F and G & H have a name alone. The XML
    // comment between two devices must not become a row or end the reading, and the escaped
    // ampersand must come back as a plain one.
    peer_.Reply(Match::kExact, kOptical,
                Body("<response><Device><DeviceName>E</DeviceName><DvdDriveLabel>Disc one</DvdDriveLabel>"
                     "<DvdDriveSizeTrack>700 MB</DvdDriveSizeTrack><DvdDriveVendor>Vend</DvdDriveVendor>"
                     "<DvdDriveType>DVD-RW</DvdDriveType></Device><!-- a note --><Device><DeviceName>F</DeviceName>"
                     "</Device><Device><DeviceName>G &amp; H</DeviceName></Device></response>"));
    // The devices differ so that each filter has something to drop: disk-b in the letter case of
    // its type, disk-c in its SCSI target, tape-d in its type and in having no bus or address,
    // usb-e in its bus, and the last in having no type at all.
    peer_.Reply(Match::kExact, kAllDevices,
                Body("<response>" + Device("disk-a", "SPTI:Disk", "SAS", "1,0,2,0") +
                     Device("disk-b", "spti:disk", "SAS", "1,0,2,5") + Device("disk-c", "SPTI:Disk", "SAS", "1,0,3,0") +
                     Device("tape-d", "SPTI:Tape", "", "") + Device("usb-e", "SPTI:Disk", "USB", "2,0,0,0") +
                     "<Device><DeviceName>untyped</DeviceName></Device></response>"));
    sheet = std::make_unique<ControlsSheet>();
    // Both pairs of parameters name the same peer, so a control that reads either pair asks the
    // server whose requests are counted.
    Context().SetParameterValue("CurrentHostIP", "127.0.0.1");
    Context().SetParameterValue("CurrentHostPort", server_.GetPort().GetText());
    Context().SetParameterValue("hostName", "127.0.0.1");
    Context().SetParameterValue("port", server_.GetPort().GetText());
  }
  // Takes things down in the reverse order of use. The sheet goes while the controller and the
  // client still exist, the global controller pointer is cleared before controller_ is destroyed
  // with the fixture, and the client shuts down before its server stops.
  void TearDown() override {
    sheet.reset();
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    peer_.Stop();
  }
  WizardExecutionContext& Context() { return *sheet->wizard.GetExecutionContext(); }

  // SetUp hands its address to SetFrontController, so it has to outlive the sheet and may not be
  // replaced while a test runs.
  ConsoleFrontController controller_;
  ScriptedControlPeer peer_;
  HostID server_;
  // Created at the end of SetUp, since its pages need the preparations made there, and reset
  // explicitly in TearDown instead of being left to member destruction.
  std::unique_ptr<ControlsSheet> sheet;
};

// Three lists share one page: the optical drives, the disks narrowed by type, bus and address, and
// the devices with no filter. The two devices lists send the same request, so what they show
// differs by filtering on the client's side.
TEST_F(WizardServerListsPeerTest, OpticalAndPhysicalDevicesFromOneFetchEach) {
  sheet->AddPage(R"(<page name="devices"><controls>
      <opticalDevicesList id="dvd" paramName="Dvd"><caption localizable="false">Optical drives:</caption>
        <position height="90"/></opticalDevicesList>
      <devicesList id="disks" paramName="Disk"><caption localizable="false">Disks of the paired device:</caption>
        <filter deviceTypeInclude="SPTI:Disk" deviceBusTypeInclude="SAS" deviceAddressInclude="[$Paired$]"/>
        <value fromColumn="0"><exportValues><column columnNumber="2" exportedFieldName="DiskAddress"/></exportValues></value>
        <position height="90"/></devicesList>
      <devicesList id="all" paramName="Any"><position height="90"/></devicesList>
    </controls></page>)");
  // Must be set before the page is shown, because the filter takes the address from this
  // parameter. Adapter, bus and target count and the LUN does not: 1,0,2,0 lets in disk-a (LUN 0)
  // and disk-b (LUN 5), while disk-c at 1,0,3,0 stays out.
  Context().SetParameterValue("Paired", "1,0,2,0");
  sheet->Run([&] {
    const ui::ListView& dvd = *sheet->ControlOf<WizardControlOpticalDevicesList>(0, "dvd").GetListWindow();
    EXPECT_EQ(dvd.GetColumnText(0) + "|" + dvd.GetColumnText(1) + "|" + dvd.GetColumnText(4), "Disk|Disk Label|Vendor");
    EXPECT_EQ(ListRows(dvd, 5), (std::vector<std::string>{"G & H:||||", "F:||||", "E:|Disc one|700 MB|DVD-RW|Vend"}))
        << "reversed, each name with a colon";
    EXPECT_EQ(dvd.GetItemImage(0), 1);
    auto& disks = sheet->ControlOf<WizardControlDevicesList>(0, "disks");
    EXPECT_EQ(ListRows(*disks.GetListWindow(), 4),
              (std::vector<std::string>{"disk-b|Inq disk-b|1, 0, 2, 5|SAS", "disk-a|Inq disk-a|1, 0, 2, 0|SAS"}))
        << "every LUN of the paired device, of another case too";
    EXPECT_EQ(disks.GetListWindow()->GetItemImage(0), ui::ListView::kNoImage) << "the type's case counts for the icon";
    EXPECT_EQ(disks.GetListWindow()->GetItemImage(1), 0);
    // Nothing was clicked. Rows stand in reverse reply order, so the last matching device, disk-b,
    // is row 0 and becomes the value.
    EXPECT_EQ(disks.GetValueObject()->GetText(), "disk-b") << "the last device of the reply is chosen";
    // The exported value is the text of column 2 as the list shows it, with a blank after each
    // comma, and not the address as it was written in the filter parameter.
    EXPECT_EQ(Context().GetParameterValue("DiskAddress"), "1, 0, 2, 5");
    const ui::ListView& all = *sheet->ControlOf<WizardControlDevicesList>(0, "all").GetListWindow();
    EXPECT_EQ(ListRows(all, 3).front(), "usb-e|Inq usb-e|2, 0, 0, 0");
    EXPECT_EQ(all.GetItemCount(), 5) << "the device without a type is left out";
    // Reversed, the rows are usb-e, tape-d, disk-c, disk-b, disk-a, so row 1 is the tape that came
    // without an address.
    EXPECT_EQ(all.GetItemText(1, 2), "Unknown") << "no address";
    EXPECT_EQ(all.GetItemImage(1), 2);
    EXPECT_EQ(peer_.CountLines(kOptical), 1u);
    EXPECT_EQ(peer_.CountLines(kAllDevices), 2u) << "one fetch for each devices list";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "device_lists")));
    // With the address filter off, type and bus still apply: disk-a, disk-b and disk-c remain,
    // while usb-e and tape-d do not come back.
    disks.Notify("allowAddressFilterMode", "false");
    EXPECT_EQ(disks.GetListWindow()->GetItemCount(), 3) << "without the address filter";
    disks.Notify("allowAddressFilterMode", "maybe");
    EXPECT_EQ(disks.GetListWindow()->GetItemCount(), 3) << "a word that is no boolean is false";
    disks.Notify("allowAddressFilterMode", "YES");
    EXPECT_EQ(disks.GetListWindow()->GetItemCount(), 2);
    disks.Notify("Other", "x");
    // Two fetches from the first fill and one for each of the four Notify calls make six. A
    // parameter the list has no use for, such as "Other", costs a fetch as well.
    EXPECT_EQ(peer_.CountLines(kAllDevices), 6u) << "every parameter change fetches again";
  });
}

// The list is first filled with good data and then given one bad reply after another over the same
// login, so each step also shows that the one before left the client able to ask again.
TEST_F(WizardServerListsPeerTest, FailedAndHugeRepliesLeaveListsSane) {
  // The failures sit at three levels: a refusing status, a body that does not parse, and a body
  // that parses under the wrong root. The last holds a complete device, so reading it without
  // looking at the root would give one row instead of none.
  const struct {
    const char* name;
    Reply reply;
  } failures[] = {
      {"refused", Reply::Failure(500, "Busy")},
      {"not xml", Body("<response><Device>")},
      {"other root", Body("<answer><Device><DeviceName>x</DeviceName><DeviceType>SPTI:Disk</DeviceType></Device></answer>")},
  };
  sheet->AddPage(R"(<page name="devices"><controls>
      <devicesList id="all" paramName="Any" autoSelectItem="true"/></controls></page>)");
  sheet->Run([&] {
    auto& all = sheet->ControlOf<WizardControlDevicesList>(0, "all");
    // Five rows here make the zeros below meaningful: they show a list that was emptied, not one
    // that was never filled.
    ASSERT_EQ(all.GetListWindow()->GetItemCount(), 5);
    for (const auto& failure : failures) {
      peer_.Reply(Match::kExact, kAllDevices, failure.reply);
      // The peer's count runs on through the whole test, so it is taken before each Notify and
      // compared with one more.
      const size_t asked = peer_.CountLines(kAllDevices);
      all.Notify("x", "y");
      EXPECT_EQ(peer_.CountLines(kAllDevices), asked + 1) << failure.name;
      EXPECT_EQ(all.GetListWindow()->GetItemCount(), 0) << failure.name;
      // The value is stored again from the now empty list. Without this the value object could
      // still hold the device chosen from the earlier listing.
      all.StoreWindowValue();
      EXPECT_EQ(all.GetValueObject()->GetText(), "") << failure.name << ": no device of an earlier listing";
    }
    // Many devices fill the list; a reply past the client's read limit is not read, and leaves
    // the list empty without taking the server for lost.
    std::string many = "<response>";
    // The last device, i = 3999, comes out as row 0 because of the reversed order. Its LUN is 3999
    // % 300 = 99, which gives the address "1, 0, 2, 99".
    for (int i = 0; i < 4000; ++i) {
      many += Device("d" + std::to_string(i) + std::string(20, 'n'), "SPTI:Disk", "SAS", "1,0,2," + std::to_string(i % 300));
    }
    peer_.Reply(Match::kExact, kAllDevices, Body(many + "</response>"));
    all.Notify("x", "y");
    EXPECT_EQ(all.GetListWindow()->GetItemCount(), 4000);
    EXPECT_EQ(all.GetListWindow()->GetItemText(0, 0), "d3999" + std::string(20, 'n'));
    EXPECT_EQ(all.GetListWindow()->GetItemText(0, 2), "1, 0, 2, 99");
    // 3 << 20 is 3,145,728 blanks between well-formed tags, so it is the size of this reply that
    // sets it apart and not its form.
    peer_.Reply(Match::kExact, kAllDevices, Body("<response>" + std::string(3u << 20, ' ') + "</response>"));
    all.Notify("x", "y");
    EXPECT_EQ(all.GetListWindow()->GetItemCount(), 0);
    // Sent with no new login in between. One row here shows that the oversized reply did not cost
    // the client its connection.
    peer_.Reply(Match::kExact, kAllDevices, Body("<response>" + Device("back", "SPTI:Disk", "", "") + "</response>"));
    all.Notify("x", "y");
    EXPECT_EQ(all.GetListWindow()->GetItemCount(), 1) << "the connection still serves";
  });
}

// Covers a server lost during the very first fill, when the wizard is only just opening and there
// are no earlier rows to keep.
TEST_F(WizardServerListsPeerTest, AServerStoppedWhileTheListFillsIsReportedAndTheListStaysEmpty) {
  // The number picks which request of this text is cut off, counted from the start of the peer's
  // record. 1 is the fetch made as the page fills.
  peer_.CloseAt(Match::kExact, kAllDevices, 1);
  sheet->AddPage(R"(<page name="devices"><controls><devicesList id="all" paramName="Any"/></controls></page>)");
  ui::testing::ModalScript script;
  bool wizardUpWhenTold = false;
  ui::testing::TaskDialogAnswer close;
  // Runs while the message is up. Whether the wizard is still modal has to be noted at this
  // moment, since after DoModal returns it no longer is. The lambda holds the flag by reference,
  // so the flag must live until DoModal has returned.
  close.before = [&](ui::TaskDialog& dialog) {
    wizardUpWhenTold = sheet->wizard.IsModalRunning();
    dialog.Close(ui::id::kCancel);
  };
  script.AnswerTaskDialog(close);
  // The wizard is left to the code under test: the lost server ends it as its first page fills.
  script.AnswerDialog([](ui::Dialog&) {});
  sheet->wizard.DoModal();
  EXPECT_EQ(script.unanswered(), 0);
  // The sheet still owns the control after the wizard has ended, so the list can be examined here.
  // The null check comes first because the next expectation dereferences the pointer.
  ui::ListView* list = sheet->ControlOf<WizardControlDevicesList>(0, "all").GetListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemCount(), 0);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script.task_dialogs_shown()[0].content.find("has been lost"), std::string::npos)
      << script.task_dialogs_shown()[0].content;
  EXPECT_TRUE(wizardUpWhenTold) << "told over the wizard, which closes after the message";
}

// The library listings, answered whatever line the client makes of them.
Reply Slots() {
  // Seven slots that should give six rows. Kinds 1 to 4 have words of their own, kind 7 has none,
  // and the slot without a slotname is left out. The tape name "<empty>" has to be escaped to
  // survive as text, and it marks a slot with no tape in it.
  return Body("<response>"
              "<slot><tapename>&lt;empty&gt;</tapename><slotname>Slot_1</slotname><slottype>1</slottype></slot>"
              "<slot><tapename>A1</tapename><slotname>Slot_3</slotname><slottype>2</slottype></slot>"
              "<slot><tapename>&lt;empty&gt;</tapename><slotname>Slot_12</slotname><slottype>2</slottype></slot>"
              "<slot><tapename>A2</tapename><slotname>IE_Slot_4</slotname><slottype>3</slottype></slot>"
              "<slot><tapename>A3</tapename><slotname>Drive_1</slotname><slottype>4</slottype></slot>"
              "<slot><tapename>A4</tapename><slotname>Odd</slotname><slottype>7</slottype></slot>"
              "<slot><tapename>A5</tapename><slottype>2</slottype></slot><!-- no name -->"
              "</response>");
}

// Templates, tapes and slots all come from "control" lines, so one responder looks at the option
// in each line and picks the reply.
TEST_F(WizardServerListsPeerTest, TapeTemplatesTapesAndSlotsOfTheLibrary) {
  // Matching by prefix catches any line that starts with "control". An option not listed here gets
  // a 404 refusal, so an unexpected request leaves its control without data instead of with
  // plausible rows.
  peer_.Respond(Match::kPrefix, "control", [](const std::string& line) {
    if (line.find("-ListPatterns") != std::string::npos) {
      return Body("<response><patterns>VTL__Some_Lib,VTL_,LongNamed_Tape_Library</patterns></response>");
    }
    // The names are chosen to overlap: "A1" is also the start of "A10". Looking for "A1" as plain
    // text inside "A2,A10" would find it and call the tape busy, so names have to be compared
    // whole.
    if (line.find("-ListTapes") != std::string::npos) {
      return Body("<response><alltapes>A1,A2,A3,A10</alltapes><tapesinuse>A2,A10</tapesinuse></response>");
    }
    if (line.find("-ListSlots") != std::string::npos) return Slots();
    return Reply::Failure(404, "Unknown");
  });
  sheet->AddPage(R"(<page name="library"><controls>
      <vtlTemplatesList id="template" paramName="Template" editable="false">
        <caption localizable="false">Template:</caption></vtlTemplatesList>
      <vtlSlotsList id="slots" paramName="Slot"><position height="130"/></vtlSlotsList>
      <vtlSlotsList id="stored" paramName="Stored" filter="busy;storage"><position height="45" width="270" keepRenderLine="true"/></vtlSlotsList>
      <vtlTapesList id="free" paramName="FreeTape" tapesPath="TapesFolder" filter="free"><position height="45" width="270"/></vtlTapesList>
      <vtlTapesList id="busy" paramName="BusyTape" tapesPath="TapesFolder" filter="busy"><position height="50"/></vtlTapesList>
      <vtlTapesList id="both" paramName="AnyTape" tapesPath="TapesFolder"><position height="50"/></vtlTapesList>
      <vtlTapesList id="none" paramName="NoTape" tapesPath="TapesFolder" filter="neither"><position height="30"/></vtlTapesList>
    </controls></page>)");
  // Both parameters go into the requests, the device after "control" and the folder after
  // "-tapepath:", so they must be set before the page fills.
  Context().SetParameterValue("deviceID", "vtl1");
  Context().SetParameterValue("TapesFolder", "C:\\tapes");
  sheet->Run([&] {
    auto& templates = sheet->ControlOf<WizardControlVTLTemplatesList>(0, "template");
    std::vector<std::string> items;
    for (const auto& item : templates.GetItems()) items.push_back(item->value + "=" + item->text);
    // The value keeps the full template name. The text drops the first five characters, whatever
    // they are, and turns underscores into blanks: "VTL__Some_Lib" gives "Some Lib",
    // "LongNamed_Tape_Library" loses "LongN", and "VTL_", with four characters, leaves an empty
    // text.
    EXPECT_EQ(items, (std::vector<std::string>{"VTL__Some_Lib=Some Lib", "VTL_=", "LongNamed_Tape_Library=amed Tape Library"}));
    const auto tapes = [&](const char* id) {
      return ListRows(*sheet->ControlOf<WizardControlVTLDeviceTapesList>(0, id).GetListWindow(), 1);
    };
    // Tapes and slots keep the order of the reply, unlike the device lists, which turn it round.
    EXPECT_EQ(tapes("free"), (std::vector<std::string>{"A1", "A3"})) << "A1 is free while A10 is in use";
    EXPECT_EQ(tapes("busy"), (std::vector<std::string>{"A2", "A10"}));
    EXPECT_EQ(tapes("both"), (std::vector<std::string>{"A1", "A2", "A3", "A10"}));
    EXPECT_TRUE(tapes("none").empty());
    // The first row is taken as the value with no click, here too.
    EXPECT_EQ(sheet->ControlOf<WizardControlVTLDeviceTapesList>(0, "free").GetValueObject()->GetText(), "A1");
    auto& slots = sheet->ControlOf<WizardControlVTLDeviceSlotsList>(0, "slots");
    ui::ListView& list = *slots.GetListWindow();
    EXPECT_EQ(list.GetColumnText(0) + "|" + list.GetColumnText(1) + "|" + list.GetColumnText(2),
              "Slot Type|Slot Name|Barcode");
    EXPECT_EQ(ListRows(list, 3), (std::vector<std::string>{" Transport|Slot_1|<empty>", " Storage|Slot_3|A1",
                                                       " Storage|Slot_12|<empty>", " Import/Export|IE_Slot_4|A2",
                                                       " Drive|Drive_1|A3", "7|Odd|A4"}));
    EXPECT_EQ(list.GetItemImage(1), 2);
    EXPECT_EQ(list.GetItemImage(5), ui::ListView::kNoImage) << "kind 7 keeps its number and has no icon";
    // Both words of "busy;storage" must hold for a known kind. Slot_12 is storage but empty, and
    // Drive_1 is busy but no storage, so both are out.
    EXPECT_EQ(ListRows(*sheet->ControlOf<WizardControlVTLDeviceSlotsList>(0, "stored").GetListWindow(), 3),
              (std::vector<std::string>{" Storage|Slot_3|A1", "7|Odd|A4"}))
        << "busy storage slots, and a kind the words do not name";
    // Row 1 is both selected and marked. Further down only the mark moves, and the stored value
    // moves with it, so it is the selection mark that decides the value.
    list.SetItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    list.SetSelectionMark(1);
    slots.StoreWindowValue();
    EXPECT_EQ(slots.GetValueObject()->GetText(), "3") << "Slot_3 gives 3";
    list.SetSelectionMark(3);
    slots.StoreWindowValue();
    // The value is the slot name without its "Slot_" part, wherever that stands: "Slot_3" gives
    // "3" and "IE_Slot_4" gives "IE_4".
    EXPECT_EQ(slots.GetValueObject()->GetText(), "IE_4");
    // Moves the choice without a call of StoreWindowValue. The reload below must return to this
    // row 2 and not to row 3, which was stored last.
    list.SetSelectionMark(2);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "tape_controls")));
    slots.Notify("anything", "");
    EXPECT_EQ(list.GetSelectionMark(), 2) << "the slot chosen before, again";
    templates.EvaluateValue(&Context());
    // One templates request, four tapes lists, two slots lists and one reload make eight. The
    // EvaluateValue call just before adds none, so the templates are not asked for again.
    EXPECT_EQ(peer_.CountLines("control"), 1u + 4u + 2u + 1u) << "templates once, each list once, one reload";
    // The four tapes lists send an identical line, even the one whose filter lets nothing through.
    // The filter is applied to the reply and is no part of the request.
    EXPECT_EQ(peer_.CountLines("control vtl1 -ListTapes:\"\" -tapepath:\"C:\\tapes\""), 4u)
        << "each tapes list names the library's tapes folder";
  });
}

// Four combo boxes differ only in their drop-down width and in being editable. They get the same
// rows, so differences in width come from the dropDownList setting alone.
TEST_F(WizardServerListsPeerTest, TheDevicesComboListsUnmountedDisksWhenRefreshedAndItsDropDownWidths) {
  // 300 characters make one row certain to be wider than the 300 pixel control, which the measured
  // width below depends on.
  const std::string longInquiry(300, 'q');
  // Of five devices three should be listed: the tape has the wrong type and "mounted" is in use.
  // In "odd" the adapter "x" reads as 0 and the three missing parts as 255, while disk-b has no
  // address part at all and shows "Unknown".
  peer_.Reply(Match::kExact, kAllDevices,
              Body("<response>" + Device("disk-a", "SPTI:Disk", "SAS", "1,0,2,0") +
                   Device("disk-b", "spti:DISK", "", "") + Device("tape-c", "SPTI:Tape", "SAS", "1,0,3,0") +
                   "<Device><DeviceName>mounted</DeviceName><DeviceType>SPTI:Disk</DeviceType>"
                   "<DeviceMounted>yes</DeviceMounted></Device>"
                   "<Device><DeviceName>odd</DeviceName><DeviceType>SPTI:Disk</DeviceType><ScsiAdapter>x</ScsiAdapter>"
                   "<ScsiInquiry>" + longInquiry + "</ScsiInquiry></Device></response>"));
  sheet->AddPage(R"(<page name="disks"><controls>
      <devicesComboBox id="plain" paramName="Plain"><position width="300"/></devicesComboBox>
      <devicesComboBox id="widest" paramName="Widest"><dropDownList width="-1"/><position width="300"/></devicesComboBox>
      <devicesComboBox id="given" paramName="Given" editable="false"><dropDownList width="5000"/>
        <position width="300"/></devicesComboBox>
      <devicesComboBox id="narrow" paramName="Narrow"><dropDownList width="40"/><position width="300"/></devicesComboBox>
    </controls></page>)");
  sheet->Run([&] {
    const auto combo = [&](const char* id) -> WizardControlDevicesComboBox& {
      return sheet->ControlOf<WizardControlDevicesComboBox>(0, id);
    };
    // Unlike the lists, a combo box asks the server nothing when its page opens. It fills on its
    // refresh button, so the tests have to press that first.
    EXPECT_EQ(combo("plain").GetWindows().combo->GetCount(), 0) << "no rows before the refresh";
    EXPECT_EQ(peer_.CountLines(kAllDevices), 0u);
    for (const char* id : {"plain", "widest", "given", "narrow"}) {
      EXPECT_TRUE(combo(id).HandleCommand(4, combo(id).GetWindows().buttonId)) << id;
    }
    EXPECT_EQ(peer_.CountLines(kAllDevices), 4u) << "one fetch per click";
    ui::ComboBox& plain = *combo("plain").GetWindows().combo;
    std::vector<std::string> rows;
    for (int i = 0; i < plain.GetCount(); ++i) rows.push_back(plain.GetLBText(i));
    EXPECT_EQ(rows, (std::vector<std::string>{"SAS    1, 0, 2, 0    Inq disk-a", "    Unknown    Inq disk-b",
                                              "    0, 255, 255, 255    " + longInquiry}))
        << "unmounted disks of any case; a part that is no number reads 0";
    EXPECT_EQ(plain.GetCurSel(), -1) << "no row is chosen by a fill";
    // The row's text shows bus, address and inquiry but not the device name. The value stored is
    // the name that belongs to the row.
    plain.SetCurSel(1);
    combo("plain").StoreWindowValue();
    EXPECT_EQ(combo("plain").GetValueObject()->GetText(), "disk-b");
    combo("plain").SetValue("DISK-A");
    EXPECT_EQ(plain.GetCurSel(), 0) << "the value shown, ignoring case";
    // Row 0 stands for "disk-a" and the value was set as "DISK-A". The difference in letter case
    // alone does not count as a change.
    EXPECT_FALSE(combo("plain").IsValueChanged());

    // 300 - 21 - 4 leaves 275 pixels for the box itself. The drop-down widths below are judged
    // against this, not against the 300 of the description.
    const int box = plain.GetRect().Width();
    EXPECT_EQ(box, 300 - 21 - 4) << "the refresh button's room";
    EXPECT_EQ(plain.GetDroppedWidth(), 0) << "mode 0 keeps the box's width";
    EXPECT_TRUE(combo("plain").HandleEvent(10));
    EXPECT_EQ(plain.GetDroppedWidth(), 0);
    EXPECT_GT(combo("widest").GetDropDownWidth(), box) << "the long inquiry is wider than the box";
    ui::ComboBox& given = *combo("given").GetWindows().combo;
    EXPECT_EQ(given.GetDroppedWidth(), 5000);
    EXPECT_TRUE(combo("given").HandleEvent(10));
    const ui::Rect monitor = given.GetMonitorRect();
    // The asked width of 5000 holds until the event, which then limits it to the room between the
    // box's left edge and the monitor's right edge. With the box at 100 on a monitor ending at
    // 1920 that would be 1820. Rows can then be wider than the list, hence the horizontal scroll
    // bar.
    EXPECT_EQ(given.GetDroppedWidth(), monitor.right - given.GetScreenRect().left) << "cut to the screen";
    EXPECT_TRUE(given.HasHorizontalScroll());
    ui::ComboBox& narrow = *combo("narrow").GetWindows().combo;
    EXPECT_TRUE(combo("narrow").HandleEvent(10));
    EXPECT_FALSE(narrow.HasHorizontalScroll()) << "a box wider than the list keeps its width";
    EXPECT_FALSE(combo("narrow").HandleEvent(1));

    // Not editable: a refresh (no row chosen) keeps the value; editable: it empties it.
    given.SetCurSel(0);
    // Makes "disk-a" the value from row 0, so that the refreshes below have something to keep.
    combo("given").StoreWindowValue();
    // A refusal is treated differently here than in the devices list, which empties itself: the
    // combo box replaces its rows only when a listing has arrived.
    peer_.Reply(Match::kExact, kAllDevices, Reply::Failure(500, "Busy"));
    combo("given").HandleCommand(4, combo("given").GetWindows().buttonId);
    EXPECT_EQ(given.GetCount(), 3) << "a refused reply keeps the rows";
    // The new listing no longer holds disk-a. The box that is not editable must keep that value
    // all the same, as no row has been chosen in its place.
    peer_.Reply(Match::kExact, kAllDevices, Body("<response>" + Device("disk-z", "SPTI:Disk", "SAS", "") + "</response>"));
    combo("given").HandleCommand(4, combo("given").GetWindows().buttonId);
    combo("given").StoreWindowValue();
    EXPECT_EQ(combo("given").GetValueObject()->GetText(), "disk-a");
    // The same refresh on an editable box: its text is the value, and the fill leaves that text
    // empty, so storing afterwards gives an empty value.
    combo("plain").HandleCommand(4, combo("plain").GetWindows().buttonId);
    combo("plain").StoreWindowValue();
    EXPECT_EQ(combo("plain").GetValueObject()->GetText(), "");
  });
}

// The loss comes in the middle of work, with rows already on show. The message about it is
// scripted before the run, because it opens inside HandleCommand and would otherwise wait for an
// answer.
TEST_F(WizardServerListsPeerTest, TheDevicesComboKeepsItsRowsWhenTheServerIsLostDuringARefresh) {
  sheet->AddPage(R"(<page name="disks"><controls><devicesComboBox id="disks" paramName="Disk"/></controls></page>)");
  ui::testing::ModalScript script;
  ui::testing::TaskDialogAnswer close;
  close.before = [](ui::TaskDialog& dialog) { dialog.Close(ui::id::kCancel); };
  script.AnswerTaskDialog(close);
  sheet->Run([&] {
    auto& disks = sheet->ControlOf<WizardControlDevicesComboBox>(0, "disks");
    disks.HandleCommand(4, disks.GetWindows().buttonId);
    // The fixture's reply gives four rows: disk-a, disk-b, disk-c and usb-e. The tape and the
    // device without a type are left out.
    ASSERT_EQ(disks.GetWindows().combo->GetCount(), 4);
    // The first refresh has already used request 1, so 2 cuts off the next one.
    peer_.CloseAt(Match::kExact, kAllDevices, 2);
    disks.HandleCommand(4, disks.GetWindows().buttonId);
    EXPECT_EQ(disks.GetWindows().combo->GetCount(), 4) << "the rows stay as they were";
  }, script);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script.task_dialogs_shown()[0].content.find("has been lost"), std::string::npos);
}

}  // namespace


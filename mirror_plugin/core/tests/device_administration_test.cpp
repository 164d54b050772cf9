// The device's administration requests: the device information document, a partner's channels
// added and removed with their header links against a scripted partner over real logins, the
// primary mirror and the last synchronous snapshot id in the header, the node-majority vote, the
// change tracker's switch, the clearing pass's time sums, the failover type a partner tells, and
// a partner's shutdown notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/sync_time_sums.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/host.h"
#include "tests/support/loopback_block.h"

namespace duplane {
namespace administration_tests {

using testing::kPartnerTarget;
namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1u << 20;
// The header's Windows-style name lands on the test's own disk: Create removes it as
// volumes/C/images/m.lvdsk below root_.
constexpr char kHeader[] = "C:\\images\\m.lvdsk";
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:m";

// Where the links that must never connect go: nothing listens there.
std::string Nowhere() { return test_support::LoopbackBlock::SilentAddress(); }

// Runs a device from a header file really written and read back. Create alone suits the tests
// whose links may stay down; CreateLinked adds a scripted partner that accepts the login, for the
// tests that count sessions or look at a valid channel.
class HeaderDeviceTest : public testing::ImageDeviceHostTest {
 protected:
  // The base goes first because Plain needs the host it prepares. The 4 MiB made here match the
  // size of 4 that Create writes into the header, so the two must change together.
  void SetUp() override {
    testing::ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("plain1", 4 * kMiB));
  }
  // The device is dropped by hand because the base's TearDown runs before the members'
  // destructors: left to its unique_ptr, it would outlive the host it works on.
  void TearDown() override {
    device_.reset();  // its links go before the partner they reach
    partner_.Stop();
    testing::ImageDeviceHostTest::TearDown();
  }

  // The device over plain1 whose header names this node (node type and priority first) and the
  // partner at `partner_ip` ("address:kind:port:priority" items) with a heartbeat link where
  // nothing listens.
  void Create(const std::string& types, const std::string& priorities,
              const std::string& partner_ip) {
    // In each per-node value "#p0=" is this node's part and "#p1=" the partner's. A comma
    // separates the links of one node, so the partner gets two: the caller's portal first, then
    // the silent heartbeat one. The tests count on that number and order.
    ssc::Pairs pairs = {{"name", "m"},
                        {"file", "plain1"},
                        {"size", "4"},
                        {"PartnerTargetName", std::string("#p0=") + kTarget + ";#p1=" + kPartnerTarget},
                        {"NodeType", types},
                        {"Priority", priorities},
                        {"PartnerIP", "#p0=" + Nowhere() + ":sync:3260:1;#p1=" + partner_ip + "," +
                                          Nowhere() + ":heartbeat:3260:2"},
                        {"AuthChapType", partner_chap_.first.empty() ? "#p0=None;#p1=None"
                                                                     : "#p0=None;#p1=CHAP"},
                        {"AuthChapLogin", "#p0=;#p1=" + partner_chap_.first},
                        {"AuthChapPassword", "#p0=;#p1=" + partner_chap_.second},
                        {"AuthMChapName", "#p0=;#p1="},
                        {"AuthMChapSecret", "#p0=;#p1="}};
    // The list keeps bare pointers into the strings of `pairs`, which therefore has to live until
    // create_header returns. Binding by reference matters too: a copy made for each turn of the
    // loop would leave the pointers dangling.
    std::vector<ssc::NameValuePair> list;
    for (const auto& [name, value] : pairs) list.push_back({name.c_str(), value.c_str()});
    // Removing a file that does not exist is no error, so the first Create of a test gets past
    // this line as well.
    fs::remove(root_ / "volumes" / "C" / "images" / "m.lvdsk");  // an earlier case's
    ASSERT_EQ(HAUtility::create_header(kHeader, list.data(), static_cast<uint32_t>(list.size())),
              0u);
    device_ = std::make_unique<CHADevice>();
    ASSERT_EQ(device_->CreateDevice(nullptr, CreationOver(kTarget, kHeader, "plain1", "SER1")), 0u);
  }
  // The device linked to the scripted partner over one synchronisation channel.
  void CreateLinked() {
    // The probe answers are scripted before the partner starts, so that the first login already
    // finds them. Start in turn comes before Portal, which writes the partner's port into the
    // header.
    partner_.lun().AnswerLinkProbes();
    std::string error;
    ASSERT_TRUE(partner_.Start(&error)) << error;
    // A failed ASSERT inside Create returns from Create alone. Without this wrapper the lines
    // below would go on and use a device_ that may be null.
    ASSERT_NO_FATAL_FAILURE(Create("#p0=1;#p1=1", "#p0=1;#p1=2", Portal("sync", 1)));
    std::vector<CHAPartnerNode*> partners;
    device_->GetPartnerNodes(&partners, kNodesAll);
    ASSERT_EQ(partners.size(), 1u);
    node_ = partners[0];
    // The login runs beside CreateDevice, which may return before the channel is up, so the state
    // is polled. Tests that start from CreateLinked can rely on one valid synchronisation channel.
    ASSERT_TRUE(Eventually([&] { return node_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
  }
  std::string Portal(const char* kind, uint32_t priority) {
    return "127.0.0.1:" + std::string(kind) + ":" + std::to_string(partner_.port()) + ":" +
           std::to_string(priority);
  }
  // The header's links of the partner on disk, in order: their kinds (0 synchronisation,
  // 1 heartbeat) and session counts.
  using Links = std::vector<std::pair<int32_t, uint32_t>>;
  // Opens the header anew on each call, so the answer is what has reached the disk and not what
  // the device holds in memory. A header that does not open gives {-2, 0}, a kind no test expects;
  // an empty list could be mistaken for a partner without links.
  Links HeaderLinks() {
    HeaderDocument header;
    if (header.Open(kHeader, true) != 0) return {{-2, 0}};
    HeaderNodeRef transport =
        header.GetNamedNode(kPartnerTarget, true).GetFirstNodeStorage().GetTransport();
    HeaderNodeList links;
    transport.ListLinks(links, -1);
    Links kinds;
    for (HeaderNodeRef& link : links) kinds.emplace_back(link.GetType(), link.GetConnections());
    return kinds;
  }
  // 0xDEAD stands for a header that does not open and differs from the values the tests compare
  // with, so a failed read cannot pass for a stored number.
  uint32_t HeaderNumber(const char* node, const char* name) {
    HeaderDocument header;
    if (header.Open(kHeader, true) != 0) return 0xDEAD;
    return header.GetNamedNode(node, true).GetChild(name).GetNumber();
  }
  // Adds one for each logged message that contains the text; a message with the text twice still
  // counts once. A count of 1 therefore shows that something was logged and not repeated.
  size_t Lines(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logger_.Messages()) n += line.find(text) != std::string::npos;
    return n;
  }

  // The CHAP login and secret the partner's target asks of this node (none when empty).
  std::pair<std::string, std::string> partner_chap_;
  testing::CaptureLogger logger_{0, 1u << 21};
  // Declared after logger_, whose address it takes, and before device_. Members are destroyed in
  // reverse, so the logger is still in place when a device goes that a test left behind.
  testing::ScopedServiceLogger use_logger_{&logger_};
  testing::ScriptedPartner partner_;
  std::unique_ptr<CHADevice> device_;
  // Filled by CreateLinked; after a plain Create it stays null. It comes from the device's own
  // partner list, so it must not be used once device_ has been reset.
  CHAPartnerNode* node_ = nullptr;
};

// The document a control client reads: the buffer's size rules, this node's fields, and a
// partner that does not answer its node information request, reported with an empty host name
// beside its channels and its CHAP values, which reach no log line.
TEST_F(HeaderDeviceTest, TheInformationDocumentReportsAPartnerThatDoesNotAnswer) {
  // Set before CreateLinked, because Create picks "CHAP" or "None" by whether this login is empty.
  // The scripted partner must ask for the same pair, or the channel would never become valid.
  partner_chap_ = {"iqn.2026-12.local.lumivane:m-login", "partner-chap-secret"};
  partner_.RequireChap(partner_chap_.first, partner_chap_.second);
  ASSERT_NO_FATAL_FAILURE(CreateLinked());
  uint32_t size = 0;
  // The sizing call: no buffer and a size of 0 give 122, with the needed size stored in `size`.
  EXPECT_EQ(device_->GetDeviceInformationXML(nullptr, &size), 122u);
  const uint32_t needed = size;
  // Filled with 'x' so that the terminator checked further down must have been written by the
  // call; a buffer of zeros would hide a missing one.
  std::string text(needed, 'x');
  // The boundary from below: one byte too few is refused just like no buffer, and the size is
  // corrected upwards to the needed one.
  uint32_t one_short = needed - 1;
  EXPECT_EQ(device_->GetDeviceInformationXML(text.data(), &one_short), 122u);
  EXPECT_EQ(one_short, needed);
  uint32_t exact = needed;
  ASSERT_EQ(device_->GetDeviceInformationXML(text.data(), &exact), 0u);
  // The needed size counts the terminator, the returned length does not: a document of 2000
  // characters asks for 2001 bytes and then reports 2000.
  EXPECT_EQ(exact, needed - 1);
  EXPECT_EQ(text[exact], '\0');
  text.resize(exact);
  const std::string port = std::to_string(partner_.port());
  // Each fragment is looked for on its own, so their order in the document is not checked, but the
  // fragments of several lines do fix the neighbouring elements and their indentation. The
  // password must appear as 19 stars, one for each character of the secret. The silent heartbeat
  // portal is listed with valid="no" and not left out.
  for (const std::string& part : {
           std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<response code=\"200\" ext_code=\"0\">\n  <device_info>\n"
                       "    <node_type>1</node_type>\n    <node_priority>1</node_priority>\n"),
           std::string("<alua_group_node_state>0</alua_group_node_state>"),
           "<host_name>" + os::HostName() + "</host_name>",
           std::string("<serial_id>SER1</serial_id>"),
           std::string("<is_storage_device_ready>yes</is_storage_device_ready>"),
           "<partner_nodes>\n      <node>\n        <target_name>" + std::string(kPartnerTarget) +
               "</target_name>\n        <host_name/>\n        <node_type>1</node_type>\n"
               "        <node_priority>2</node_priority>",
           std::string("<tracker_frozen>no</tracker_frozen>\n        "
                       "<tracker_mount_time>0</tracker_mount_time>\n        "
                       "<tracker_mount_snapshot/>"),
           std::string("<auth_chap_type>CHAP</auth_chap_type>"),
           "<auth_chap_login>" + partner_chap_.first + "</auth_chap_login>",
           "<auth_chap_password>" + std::string(partner_chap_.second.size(), '*') + "</auth_chap_password>",
           "<sync_channels>\n          <channel ip=\"127.0.0.1\" port=\"" + port +
               "\" valid=\"yes\"/>\n        </sync_channels>",
           "<heartbeat_channels>\n          <channel ip=\"" + Nowhere() +
               "\" port=\"3260\" valid=\"no\"/>\n        </heartbeat_channels>",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  EXPECT_EQ(text.find(partner_chap_.second), std::string::npos) << "a secret in the description: " << text;
  EXPECT_EQ(Lines(partner_chap_.second), 0u);
}

// The steps build on each other, so their order matters. The partner's live sessions go 1, 2, 3 as
// channels are added, then 2, 1, 0 as they are removed, while the header's links are compared
// after each group of changes.
TEST_F(HeaderDeviceTest, PartnerChannelsComeAndGoWithTheirHeaderLinks) {
  ASSERT_NO_FATAL_FAILURE(CreateLinked());
  // A channel logs in once, whatever number of sessions its link records.
  ASSERT_EQ(partner_.lun().LiveSessions(), 1u);
  const Links created = HeaderLinks();
  // The two links Create wrote: the synchronisation channel to the scripted partner, then the
  // heartbeat one where nobody answers. The second never adds to LiveSessions.
  ASSERT_EQ(created.size(), 2u);

  // A heartbeat channel's link records one session, a synchronisation channel's four.
  EXPECT_EQ(device_->AddPartnerInterface(kPartnerTarget, HA_CHANNEL_TYPE_HEARTBEAT, "127.0.0.1",
                                         partner_.port(), 2),
            0u);
  // The call returns before the new channel has logged in, so the session count is waited for, not
  // read once.
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 2; }));
  EXPECT_EQ(device_->AddPartnerInterface(kPartnerTarget, HA_CHANNEL_TYPE_SYNC, "127.0.0.1",
                                         partner_.port(), 3),
            0u);
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 3; }));
  Links added = created;
  // New links go to the end in the order they were added, heartbeat then synchronisation. The
  // comparison covers the order too, not just the set of links.
  added.insert(added.end(), {{1, 1}, {0, 4}});
  EXPECT_EQ(HeaderLinks(), added);

  // A channel the partner node refuses takes its header link back.
  EXPECT_EQ(device_->AddPartnerInterface(kPartnerTarget, 3, "127.0.0.1", partner_.port(), 4), 87u);
  // The unchanged header alone would also fit a request turned away before anything was written.
  // This line in the log shows that the link had been written and was taken back.
  EXPECT_EQ(Lines("unable to add the 127.0.0.1 channel to the " + std::string(kPartnerTarget) +
                  " partner node. Rollback!"),
            1u);
  EXPECT_EQ(HeaderLinks(), added);
  struct Refusal {
    const char* what;
    std::string partner;
    uint32_t type;
    std::string address;
    uint32_t priority;
  };
  // Each row spoils one argument and keeps the rest valid, so the 87 can be put down to that
  // argument. 65536 is the first value past 16 bits; cut to them it would become priority 0.
  const Refusal refusals[] = {
      {"no such partner", "iqn.2026-12.local.lumivane:nobody", 1, "127.0.0.1", 1},
      {"channel type 0", kPartnerTarget, 0, "127.0.0.1", 1},
      {"no IPv4 address", kPartnerTarget, 1, "127.0.0.1; rm", 1},
      {"a priority the header's 16 bits cannot hold", kPartnerTarget, 1, "127.0.0.1", 65536}};
  for (const Refusal& r : refusals) {
    EXPECT_EQ(device_->AddPartnerInterface(r.partner, r.type, r.address, partner_.port(),
                                           r.priority),
              87u)
        << r.what;
  }
  EXPECT_EQ(HeaderLinks(), added);

  // Removing one channel takes every header link of its kind to its address and port; the
  // heartbeat's link to the same portal is another channel, which the next start brings up.
  EXPECT_EQ(device_->RemovePartnerInterface(kPartnerTarget, HA_CHANNEL_TYPE_SYNC, "127.0.0.1",
                                            partner_.port()),
            0u);
  // Two synchronisation links led to this portal, the one from Create and the one added above, and
  // a single call removes both from the header. The partner node itself loses one channel for each
  // call, hence 2 sessions remain and not 1.
  EXPECT_EQ(HeaderLinks(), (Links{created[1], {1, 1}})) << "the other portal's link and the heartbeat's stay";
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 2; }));
  // This still succeeds although the header has no synchronisation link left, because the node
  // holds a second channel to the portal. The call after it finds none and gets 1168.
  EXPECT_EQ(device_->RemovePartnerInterface(kPartnerTarget, HA_CHANNEL_TYPE_SYNC, "127.0.0.1",
                                            partner_.port()),
            0u);
  EXPECT_EQ(device_->RemovePartnerInterface(kPartnerTarget, HA_CHANNEL_TYPE_SYNC, "127.0.0.1",
                                            partner_.port()),
            1168u);
  EXPECT_EQ(Lines("channel with current conn params wasn't found!"), 1u);
  // Removal answers an unsupported channel type with 1627, where adding one gave 87; an unknown
  // partner gets 87 from both.
  EXPECT_EQ(device_->RemovePartnerInterface(kPartnerTarget, 3, "127.0.0.1", partner_.port()),
            1627u);
  EXPECT_EQ(device_->RemovePartnerInterface("iqn.2026-12.local.lumivane:nobody",
                                            HA_CHANNEL_TYPE_HEARTBEAT, "127.0.0.1",
                                            partner_.port()),
            87u);
  EXPECT_EQ(device_->RemovePartnerInterface(kPartnerTarget, HA_CHANNEL_TYPE_HEARTBEAT,
                                            "127.0.0.1", partner_.port()),
            0u);
  // The second synchronisation removal left one session, the added heartbeat's, which now ends.
  // The heartbeat link from Create never had one.
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
}

TEST_F(HeaderDeviceTest, ThePrimaryMirrorIsTheLowestSynchronousPriority) {
  struct Case {
    const char* types;
    const char* priorities;
    uint32_t primary;
  };
  // The lowest priority wins among the nodes of type 1. In the third row this node has the lower
  // priority 1 but type 4, so the partner's 7 is the answer; the fourth row is the mirror image.
  // 40000 checks for unsigned comparison: as a signed 16-bit number it would be -25536 and would
  // beat 2.
  const Case cases[] = {{"#p0=1;#p1=1", "#p0=5;#p1=3", 3},
                        {"#p0=1;#p1=1", "#p0=2;#p1=40000", 2},
                        {"#p0=4;#p1=1", "#p0=1;#p1=7", 7},
                        {"#p0=1;#p1=4", "#p0=5;#p1=3", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.types) + " " + c.priorities);
    ASSERT_NO_FATAL_FAILURE(Create(c.types, c.priorities, Nowhere() + ":sync:3260:1"));
    EXPECT_EQ(device_->PrimaryMirror(), c.primary) << c.types << " " << c.priorities;
    // Closed and released in each round, since the next Create deletes and rewrites the header
    // file this device was made from.
    EXPECT_EQ(device_->CloseDevice(nullptr, 0), 0u);
    device_.reset();
  }
  // A device without a header has no priorities to compare and answers with the largest 32-bit
  // value.
  EXPECT_EQ(testing::DispatchDevice().PrimaryMirror(), 0xFFFFFFFFu) << "no header";
}

// The flag decides about the header alone; the value in memory changes either way. After the
// second call the device therefore says 0x5678 while the header keeps 0x1234.
TEST_F(HeaderDeviceTest, TheLastSynchronousSnapshotIdIsWrittenWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(Create("#p0=1;#p1=1", "#p0=1;#p1=2", Nowhere() + ":sync:3260:1"));
  device_->SetLastSyncSnapshotId(0x1234, true);
  EXPECT_EQ(device_->GetLastSyncSnapshotId(), 0x1234u);
  EXPECT_EQ(HeaderNumber(kLocalNodeName, "last_sync_snap_id"), 0x1234u);
  device_->SetLastSyncSnapshotId(0x5678, false);
  EXPECT_EQ(device_->GetLastSyncSnapshotId(), 0x5678u);
  EXPECT_EQ(HeaderNumber(kLocalNodeName, "last_sync_snap_id"), 0x1234u);
  EXPECT_EQ(device_->CloseDevice(nullptr, 0), 0u);
}

// A resize grows every synchronous partner's bitmap before the header, so that writes into the
// new part while a partner is away are marked for its fast synchronisation; a repeat after a
// later node failed completes; a partner without a bitmap stops the resize with the header kept.
TEST_F(HeaderDeviceTest, AResizeGrowsThePartnersBitmapsBeforeTheHeader) {
  ASSERT_NO_FATAL_FAILURE(Create("#p0=1;#p1=1", "#p0=1;#p1=2", Nowhere() + ":sync:3260:1"));
  std::vector<CHAPartnerNode*> partners;
  device_->GetPartnerNodes(&partners, kNodesAll);
  ASSERT_EQ(partners.size(), 1u);
  CSyncStorageBitMap& bitmap = partners[0]->SyncBitMap();
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  // 8 MiB are 16384 sectors of 512 bytes, so this region is sector 16383 alone. The 4 MiB the
  // device starts with end at sector 8191, which puts it outside the bitmap until the resize.
  const p_SyncRegion last_sector_of_8{8 * kMiB / 512 - 1, 1};
  EXPECT_EQ(bitmap.MarkRegion(last_sector_of_8, true), 87u) << "beyond the old size";
  // Room for both resizes is reserved up front. The refusal of 12 MiB at the end is then due to
  // the missing bitmap and not to a lack of space.
  ASSERT_EQ(device_->Reserve_i(12 * kMiB), 0u);
  ASSERT_EQ(device_->Resize_i(8 * kMiB), 0u);
  EXPECT_EQ(partners[0]->GetPartnerStorageSizeInSectors(), 8 * kMiB / 512);
  EXPECT_EQ(bitmap.MarkRegion(last_sector_of_8, true), 0u);
  uint64_t marked = 0;
  EXPECT_EQ(bitmap.GetChangedRegionsCount(&marked), 0u);
  // A region of one sector marks exactly one region of the bitmap. The same count after the
  // repeated resize shows that the bitmap was not built anew.
  EXPECT_EQ(marked, 1u);
  EXPECT_EQ(device_->Resize_i(8 * kMiB), 0u) << "the repeat of a request a later node failed";
  EXPECT_EQ(bitmap.GetChangedRegionsCount(&marked), 0u);
  EXPECT_EQ(marked, 1u) << "the marks stay";

  // Takes the partner's bitmap away to make the bitmap step fail. The header still saying 8 MiB
  // afterwards shows that this step comes before the header is written.
  ASSERT_EQ(partners[0]->DeinitializeSyncStorageBitMap(), 0u);
  EXPECT_EQ(device_->Resize_i(12 * kMiB), 31u);
  HeaderDocument header;
  ASSERT_EQ(header.Open(kHeader, true), 0u);
  EXPECT_EQ(header.GetStorageByLun(0, true).GetSize(), 8 * kMiB);
  EXPECT_EQ(device_->CloseDevice(nullptr, 0), 0u);
}

// The information shows the node removed from its partners once a partner's abandon notice has
// cleared the header's membership flag, and not before.
TEST_F(HeaderDeviceTest, TheInformationShowsTheNodeAbandonedByItsPartner) {
  ASSERT_NO_FATAL_FAILURE(Create("#p0=1;#p1=1", "#p0=1;#p1=2", Nowhere() + ":sync:3260:1"));
  DeviceInformation info;
  ASSERT_EQ(device_->GetDeviceInformation(&info), 0u);
  EXPECT_FALSE(info.node_removed_from_partners);
  testing::Control notice(COMMAND_HA_ABANDONED_NOTIFY);
  // The session names the partner as the sender, which is how the device can tell whose notice it
  // is. The record keeps just a pointer to these bytes, so the session has to live through the
  // call.
  testing::SessionList session(kPartnerTarget, "");
  notice.record.m_SessionInfo = &session.bytes;
  device_->OnScsiOp_CustomControl(&notice.record);
  ASSERT_EQ(notice.record.m_ScsiStatus, ssc::kScsiGood);
  ASSERT_EQ(device_->GetDeviceInformation(&info), 0u);
  EXPECT_TRUE(info.node_removed_from_partners);
  // 64 KiB are plenty for this document, so the sizing call is skipped. The unused rest of the
  // text stays zero and does not disturb the search.
  uint32_t size = 1u << 16;
  std::string text(size, '\0');
  ASSERT_EQ(device_->GetDeviceInformationXML(text.data(), &size), 0u);
  EXPECT_NE(text.find("<is_node_removed_from_partners>yes</is_node_removed_from_partners>"),
            std::string::npos);
}

// A partner's notice of a port group's new access state reaches the device's ALUA filter, and the
// information reports the state of this node's own group (priority 1: group 2) from that filter:
// active/optimised as created, then what the notices made of it; a partner's group leaves it.
TEST_F(HeaderDeviceTest, TheInformationReportsTheOwnPortGroupStateThePartnersNoticesSet) {
  ASSERT_NO_FATAL_FAILURE(Create("#p0=1;#p1=1", "#p0=1;#p1=2", Nowhere() + ":sync:3260:1"));
  DeviceInformation info;
  ASSERT_EQ(device_->GetDeviceInformation(&info), 0u);
  EXPECT_EQ(info.alua_group_node_state, 0u);
  struct Case {
    uint16_t group;
    uint8_t state;
    uint32_t reported;
  };
  // The rows run on one device and each starts from the state the previous one left. That is why
  // the second row still reports 2 and the last one still 15: a notice for another group must not
  // touch the value.
  const Case cases[] = {
      {2, 2, 2},     // the own group to standby
      {3, 14, 2},    // the partner's group offline: the own one stays
      {2, 1, 1},     // the own group to active/non-optimised
      {2, 15, 15},   // transitioning
      {7, 3, 15},    // a group no node has: nothing changes
  };
  testing::SessionList session(kPartnerTarget, "");
  for (const Case& c : cases) {
    // The parameter carries the group in its low 16 bits and the state from bit 16 on: group 2
    // with state 15 is 0xF0002, group 3 with state 14 is 0xE0003.
    testing::Control notice(COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY, 1, 0,
                            uint64_t{c.group} | uint64_t{c.state} << 16);
    notice.record.m_SessionInfo = &session.bytes;
    device_->OnScsiOp_CustomControl(&notice.record);
    // A notice for group 7, which belongs to no node, is also answered with good status; that it
    // had no effect shows in the reported state alone.
    EXPECT_EQ(notice.record.m_ScsiStatus, ssc::kScsiGood) << c.group << " " << int{c.state};
    ASSERT_EQ(device_->GetDeviceInformation(&info), 0u);
    EXPECT_EQ(info.alua_group_node_state, c.reported) << c.group << " " << int{c.state};
  }
  // Good status would not reveal a notice that found no filter to act on, so the log is checked
  // for that as well.
  EXPECT_EQ(Lines("ALUA filter is not initialized"), 0u);
  uint32_t size = 1u << 16;
  std::string text(size, '\0');
  ASSERT_EQ(device_->GetDeviceInformationXML(text.data(), &size), 0u);
  EXPECT_NE(text.find("<alua_group_node_state>15</alua_group_node_state>"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Without a header.

class AdministrationTest : public ::testing::Test {
 protected:
  // Counts matching lines as the other fixture does, here over the logger's formatted lines.
  size_t Lines(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logger_.lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  // The logger comes before the device, so that it is there when the device is built and still
  // there when it is destroyed.
  testing::CaptureLogger logger_;
  testing::ScopedServiceLogger use_logger_{&logger_};
  testing::DispatchDevice device_;
};

// Asking again is harmless for the owner, while a second partner is refused until the vote is
// freed. Three ways to free it are tried: a reset by a partner that does not own it, which does
// nothing, the owner's shutdown, and a reset that names nobody.
TEST_F(AdministrationTest, TheNodeMajorityVoteGoesToTheFirstAskerUntilItIsFreed) {
  testing::PartnerHold a(&device_, 1, "iqn.2026-12.local.lumivane:node-a");
  testing::PartnerHold b(&device_, 2, "iqn.2026-12.local.lumivane:node-b");
  EXPECT_TRUE(device_.SetNodeMajorityOwnership(a));
  EXPECT_TRUE(device_.SetNodeMajorityOwnership(a));
  EXPECT_FALSE(device_.SetNodeMajorityOwnership(b));
  EXPECT_EQ(Lines("hasn't got node majority ownership of current node "
                  "'iqn.2026-12.local.lumivane:mirror' because another partner node "
                  "'iqn.2026-12.local.lumivane:node-a' already has."),
            1u);
  device_.ResetNodeMajorityOwnership(b);  // not the owner: nothing changes
  EXPECT_FALSE(device_.SetNodeMajorityOwnership(b));
  // A shut-down partner frees the vote only where failovers go by node majority.
  device_.SetRole(1, HA_FAILOVER_HEARTBEAT);
  a->ShutdownNode(false);
  EXPECT_FALSE(device_.SetNodeMajorityOwnership(b));
  device_.SetRole(1, HA_FAILOVER_NODE_MAJORITY);
  a->ShutdownNode(false);
  EXPECT_EQ(Lines("Partner node 'iqn.2026-12.local.lumivane:node-a' node majority ownership has "
                  "been reseted by 'iqn.2026-12.local.lumivane:node-a' partner for current node "
                  "iqn.2026-12.local.lumivane:mirror."),
            1u);
  EXPECT_TRUE(device_.SetNodeMajorityOwnership(b));
  device_.ResetNodeMajorityOwnership(nullptr);  // whoever holds it
  EXPECT_EQ(Lines("reseted by 'empty' partner"), 1u);
  EXPECT_TRUE(device_.SetNodeMajorityOwnership(a));
}

// The partner starts out synchronized and holding the vote, so both effects of the notice can be
// seen. A notice of another version comes first and must change neither the sync status nor the
// answer to the real one.
TEST_F(AdministrationTest, APartnersShutdownNoticeMarksItShutDown) {
  device_.SetRole(1, HA_FAILOVER_NODE_MAJORITY);
  CHAPartnerNode* partner = device_.AddPartnerNode(2, SYNCH_MIRROR, kPartnerTarget);
  partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  ASSERT_TRUE(device_.SetNodeMajorityOwnership(partner));
  testing::SessionList stranger("iqn.2026-12.local.lumivane:stranger", "");
  testing::SessionList session(kPartnerTarget, "");
  testing::Control wrong_version(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY, 2);
  wrong_version.record.m_SessionInfo = &session.bytes;
  device_.OnScsiOp_CustomControl(&wrong_version.record);
  // Refused with sense key 0x0B, aborted command, before the partner's state is touched.
  EXPECT_EQ(wrong_version.Sense(), (ssc::SenseCode{0x0B, 0xA1, 0}));
  EXPECT_EQ(partner->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);

  testing::Control notice(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY);
  notice.record.m_SessionInfo = &session.bytes;
  device_.OnScsiOp_CustomControl(&notice.record);
  EXPECT_EQ(notice.record.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(partner->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  testing::PartnerHold other(&device_, 3, "iqn.2026-12.local.lumivane:node-c");
  EXPECT_TRUE(device_.SetNodeMajorityOwnership(other)) << "the vote was freed";
}

// Stands in for the tracker behind the device's change_tracker pointer. It writes down each call
// in order and gives back the answers a test has set, 0 by default, so one comparison of `calls`
// checks which steps ran and in what order.
struct SwitchTracker final : CChangedBlockTracker {
  std::vector<std::string> calls;
  uint32_t stop_answer = 0, reset_answer = 0, start_answer = 0, record_answer = 0;
  uint32_t RecordWrite(uint64_t lba, uint32_t sectors, const void* data, uint32_t length,
                       uint64_t, bool) override {
    // Notes the first byte of the data as well, so `data` must point to at least one byte. It
    // shows that the write's own buffer was handed on.
    calls.push_back("record " + std::to_string(lba) + " " + std::to_string(sectors) + " " +
                    std::to_string(length) + " " + std::to_string(*static_cast<const uint8_t*>(data)));
    return record_answer;
  }
  uint32_t Suspend() override {
    calls.push_back("stop");
    return stop_answer;
  }
  uint32_t Resume() override {
    calls.push_back("start");
    return start_answer;
  }
  uint32_t DeleteSnapshots(const uint8_t* id, size_t length) override {
    // No id and a length of 0 mean the whole set and are noted as "reset". A call that names a
    // snapshot is noted as "delete" and would fail the comparison.
    calls.push_back(id == nullptr && length == 0 ? "reset" : "delete");
    return reset_answer;
  }
  void RequireReplicaFullCopy() override { calls.push_back("whole copy"); }
};

TEST_F(AdministrationTest, TheTrackerSwitchStopsResetsAndStartsInThatOrder) {
  struct Case {
    const char* what;
    uint32_t state;
    bool enable, reset;
    uint32_t stop_answer, reset_answer, start_answer;
    uint32_t result;
    std::vector<std::string> calls;
    std::vector<uint16_t> events;
    uint32_t state_after;
  };
  // State 0 is no tracking, 1 running, 2 stopped. An event follows each step that succeeds: 804
  // for the stop, 805 for the reset, 803 for the start. With "disable and reset" the state goes
  // from 1 to 2 and both events appear; if the reset fails, 804 stands alone. A running tracker
  // asked to enable and reset is refused with 6643 before any call reaches it.
  const Case cases[] = {
      {"no tracking tracker", 0, true, true, 0, 0, 0, 0, {}, {}, 0},
      {"enable and reset a running one", 1, true, true, 0, 0, 0, 6643, {}, {}, 1},
      {"enable and reset a stopped one", 2, true, true, 0, 0, 0, 0, {"reset", "start"},
       {805, 803}, 1},
      {"disable and reset", 1, false, true, 0, 0, 0, 0, {"stop", "reset"}, {804, 805}, 2},
      {"a stop that fails", 1, false, false, 31, 0, 0, 31, {"stop"}, {}, 1},
      {"a reset that fails", 2, false, true, 0, 1627, 0, 1627, {"stop", "reset"}, {804}, 2},
      {"a start the stand-in refuses", 2, true, false, 0, 0, 6643, 6643, {"start"}, {}, 2},
  };
  for (const Case& c : cases) {
    SwitchTracker tracker;
    tracker.stop_answer = c.stop_answer;
    tracker.reset_answer = c.reset_answer;
    tracker.start_answer = c.start_answer;
    device_.change_tracker = &tracker;
    device_.tracker_state = c.state;
    device_.ClearEvents();
    EXPECT_EQ(device_.EnableTracking(c.enable, c.reset), c.result) << c.what;
    EXPECT_EQ(tracker.calls, c.calls) << c.what;
    EXPECT_EQ(device_.events(), c.events) << c.what;
    EXPECT_EQ(device_.tracker_state.load(), c.state_after) << c.what;
    // The tracker ends with this round while the device lives on, so the pointer is cleared. The
    // checks above are EXPECT and not ASSERT, so a mismatch cannot jump past this line.
    device_.change_tracker = nullptr;
  }
  EXPECT_EQ(Lines("Unable to reset the tracker: it must be stopped before this call."), 1u);
}

TEST_F(AdministrationTest, AClientWriteOnTheStorageIsRecordedAndAFailedRecordingStopsTracking) {
  struct Case {
    const char* what;
    uint32_t state;
    uint32_t record_answer;
    std::vector<std::string> calls;
    std::vector<uint16_t> events;
    uint32_t state_after;
  };
  // The address is 2^32 + 6, which would show as 6 if it were cut to 32 bits somewhere. The 8
  // sectors of 512 bytes make the 4096, and 7 is the byte the buffer is filled with.
  const std::string recorded = "record 4294967302 8 4096 7";
  // The answer 6643 is taken as a suspension that happened in between and leaves the state at 1.
  // The answer 112 ends the tracking: event 806 first, then the same stop and reset as the switch
  // makes, with 804 and 805, and state 2.
  const Case cases[] = {
      {"not tracking", 0, 0, {}, {}, 0},
      {"recorded", 1, 0, {recorded}, {}, 1},
      {"suspended meanwhile", 1, 6643, {recorded}, {}, 1},
      // The purge clears the replica's full-copy mark, so the whole copy is asked for after it.
      {"a journal that cannot take it", 1, 112, {recorded, "stop", "reset", "whole copy"}, {806, 804, 805}, 2},
  };
  std::vector<uint8_t> data(4096, 7);
  StorageReadWriteRequest write;
  // One write serves all the rows, so `data` has to outlive the loop: the request refers to the
  // buffer.
  BuildStorageReadWriteRequest(&write, true, (1ull << 32) + 6, 8, data.data(),
                               static_cast<uint32_t>(data.size()), nullptr, nullptr);
  for (const Case& c : cases) {
    SwitchTracker tracker;
    tracker.record_answer = c.record_answer;
    device_.change_tracker = &tracker;
    device_.tracker_state = c.state;
    device_.ClearEvents();
    device_.TrackWrite_i(write.record);
    EXPECT_EQ(tracker.calls, c.calls) << c.what;
    EXPECT_EQ(device_.events(), c.events) << c.what;
    EXPECT_EQ(device_.tracker_state.load(), c.state_after) << c.what;
    device_.change_tracker = nullptr;
  }
}

TEST(ClearSyncTimeSums, ElapsedAndEstimatedSecondsAcrossTheTickWrap) {
  struct Case {
    uint32_t start, now;
    uint64_t to_clear, processed;
    uint32_t elapsed, estimated;
  };
  // Elapsed time is the 32-bit difference of the ticks in whole seconds, and the estimate is what
  // is left times elapsed divided by processed: 75 * 10 / 25 = 30. Across the wrap, 5000 -
  // 0xFFFFF000 comes to 9096 ms, so 9 s, and 2 left at 1 per 9 s need 18. In the last row (2^40 +
  // 1) * 2147483 keeps just 2147483 in its low 32 bits. A start of 0 means that no pass runs.
  const Case cases[] = {
      {0, 50000, 100, 10, 0, 0},                   // no pass runs
      {1000, 11000, 100, 25, 10, 30},              // 75 left at 25 per 10 s
      {1000, 11000, 0, 0, 10, 0},                  // nothing counted yet
      {1000, 11000, 10, 20, 10, 0},                // more processed than to clear
      {1000, 11000, 50, 50, 10, 0},                // done
      {0xFFFFF000u, 5000, 3, 1, 9, 18},            // the tick count wrapped: 9.095 s
      {1, 0x80000001u, (1ull << 40) + 2, 1, 2147483, 2147483},  // cut to 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClearSyncElapsedSeconds(c.start, c.now), c.elapsed) << c.start << " " << c.now;
    EXPECT_EQ(ClearSyncEstimatedSeconds(c.start, c.now, c.to_clear, c.processed), c.estimated)
        << c.start << " " << c.now << " " << c.to_clear << " " << c.processed;
  }
  testing::DispatchDevice device;
  EXPECT_EQ(device.CalcClearSyncElapsedTimeInSec(), 0u);
  EXPECT_EQ(device.CalcClearSyncEstimatedTimeInSec(), 0u);
  // These two values are kept apart from the clearing pass's sums: they are stored and read back
  // as set, with no pass running.
  device.SetSynchronizationElapsedTimeInSec(7);
  device.SetSynchronizationEstimatedTimeInSec(9);
  EXPECT_EQ(device.GetSyncElapsedTimeInSec(), 7u);
  EXPECT_EQ(device.GetSyncEstimatedTimeInSec(), 9u);
}

TEST_F(AdministrationTest, ANodeWithoutPartnersOrStorageAnswersAnEmptyPartnerList) {
  uint32_t size = 0;
  ASSERT_EQ(device_.GetDeviceInformationXML(nullptr, &size), 122u);
  std::string text(size, '\0');
  ASSERT_EQ(device_.GetDeviceInformationXML(text.data(), &size), 0u);
  text.resize(size);
  // What is missing is still reported: an empty partner list as a closed element, no cache as
  // "none", and 255 as the port group state of a device without a header.
  for (const char* part :
       {"<partner_nodes/>", "<cache_mode>none</cache_mode>",
        "<is_storage_device_ready>no</is_storage_device_ready>",
        "<alua_group_node_state>255</alua_group_node_state>", "</device_info>\n</response>\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  // With its closing bracket the text does not match <node_type> or <node_priority>, which belong
  // to this node and are there in any case.
  EXPECT_EQ(text.find("<node>"), std::string::npos) << text;
}

TEST_F(AdministrationTest, ADeviceTheServiceDoesNotKnowRefusesEveryActionAsInactive) {
  std::vector<ActionRecord> actions;
  EXPECT_EQ(device_.GetAvailbaleActions(&actions), 0u);
  // Asserted before the loop, since an empty list would pass it without a single check.
  ASSERT_EQ(actions.size(), 18u);
  for (const ActionRecord& action : actions) {
    EXPECT_FALSE(action.available) << action.name;
    EXPECT_EQ(action.error_message_key, "IDS_COMMON_ACTION_RESPONSE_DEVICE_IS_INACTIVE");
  }
  // One line for 18 refused actions: the device's lookup in the service is made once for the whole
  // list and not for each action.
  EXPECT_EQ(Lines("CHADevice::GetCoreDeviceInfo: Current device("), 1u);
}

// Both the plain calls and their _i forms must refuse with 50, so a request cannot get round the
// check by coming in through the other one.
TEST(DeviceCapacity, NodesWithoutStorageRefuseToGrowOrReportDisks) {
  for (const uint32_t type : {HEARTBEAT_NODE, WITNESS_NODE}) {
    testing::DispatchDevice device(type);
    DiskInformation disk;
    EXPECT_EQ(device.Resize(8u << 20), 50u) << type;
    EXPECT_EQ(device.Resize_i(8u << 20), 50u) << type;
    EXPECT_EQ(device.Reserve(8u << 20), 50u) << type;
    EXPECT_EQ(device.Reserve_i(8u << 20), 50u) << type;
    EXPECT_EQ(device.GetDiskInfo(&disk), 50u) << type;
  }
}

TEST(KestrinMount, WaitsForEverySynchronousPartnerToBeSynchronized) {
  testing::DispatchDevice device;
  // The partner's sync status is left as it is at creation, which is enough to hold the mount
  // back. The caller gets 1627 and the closer reason, 21, in `detail`.
  device.AddPartnerNode(2, SYNCH_MIRROR, "iqn.2026-12.local.lumivane:node-b");
  uint64_t task = 0;
  uint32_t detail = 0;
  EXPECT_EQ(device.KestrinMountAll(&task, &detail), 1627u);
  EXPECT_EQ(detail, 21u);
  EXPECT_EQ(task, 0u) << "no task is made";
}

TEST(DeviceCapacity, TheJournalListNeedsItsWholeBuffer) {
  testing::DispatchDevice device;
  uint8_t answer[400] = {};
  // One byte below the 330 needed. The refusal stores the needed length, as the information
  // document does, but with another code; a buffer larger than needed is accepted.
  uint32_t length = 329;
  EXPECT_EQ(device.TrackStorages(answer, &length), 0xC0000023u);
  EXPECT_EQ(length, 330u);
  length = sizeof answer;
  EXPECT_EQ(device.TrackStorages(answer, &length), 0u);
}

TEST_F(AdministrationTest, AFailoverTypeToldByAPartnerIsCheckedAndKeptHere) {
  EXPECT_EQ(device_.SetFailoverConfigTypeLocal(2), 1630u);
  EXPECT_EQ(Lines("CHADevice::SetFailoverConfigTypeLocal: Unsupported failover configuration "
                  "type(2)!"),
            1u);
  DeviceInformation info;
  device_.GetDeviceInformation(&info);
  // Read after the refusal: the unsupported type 2 must not have been stored before it was
  // checked.
  EXPECT_EQ(info.failover_config_type, 0u);
  EXPECT_EQ(device_.SetFailoverConfigTypeLocal(1), 0u);
  device_.GetDeviceInformation(&info);
  EXPECT_EQ(info.failover_config_type, 1u);
}

}  // namespace administration_tests
}  // namespace duplane

#include "mirror_plugin/header/header_creation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/image_header_area.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/header/partner_removal.h"
#include "mirror_plugin/header/snapshots_storage.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/tests/image_area_records.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/file.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr char kHeader[] = "C:\\d1.lvdsk";

// The local node "iqn.local" of priority 1 and a synchronous partner of priority 0 that logs in
// with mutual CHAP; `replica` adds an asynchronous replica fed by the partner, with a schedule.
Pairs CreationPairs(bool replica) {
  Pairs pairs = {
      {"file", "C:\\d1.img"},
      {"size", "64"},
      {"name", "d1"},
      {"SyncDelay", "70"},
      {"IsAutoSynchEnabled", "1"},
      {"PartnerTargetName", "#p0=iqn.local;#p1=iqn.partner1"},
      {"Priority", "#p0=1;#p1=0"},
      {"PartnerIP",
       "#p0=127.1.0.1:sync:3260:1;#p1=127.1.0.2:sync:3260:1,127.1.0.2:heartbeat:3261:2"},
      {"AuthChapType", "#p0=None;#p1=MutualChap"},
      {"AuthChapLogin", "#p1=initiator"},
      {"AuthChapPassword", "#p1=partner-pass-1"},
      {"AuthMChapName", "#p1=target"},
      {"AuthMChapSecret", "#p1=mutual-secret-1"},
  };
  if (replica) {
    pairs[5].second += ";#p2=iqn.replica";
    pairs[6].second += ";#p2=5";
    pairs[7].second += ";#p2=127.1.0.3:sync:3260:1";
    pairs[8].second += ";#p2=None";
    pairs.push_back({"NodeType", "#p2=2"});
    pairs.push_back({"tasks", "#p2=1:86400:0:0:0"});
  }
  return pairs;
}

uint32_t CreateHeader(const char* path, const Pairs& pairs) {
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : pairs) raw.push_back({name.c_str(), value.c_str()});
  return HAUtility::create_header(path, raw.data(), static_cast<uint32_t>(raw.size()));
}

class HeaderCreationTest : public testing::HeaderFixture {
 protected:
  void FailSavesOf(const std::string& name) { std::filesystem::create_directory(Host(name + ".tmp")); }
  void LetSavesOf(const std::string& name) { std::filesystem::remove(Host(name + ".tmp")); }
  uint32_t Number(HeaderDocument& document, const char* node, const char* parameter) {
    return document.GetNamedNode(node, true).GetChild(parameter).GetNumber();
  }
};

// A link secret whose save fails is not held in memory either, new or in place of one: a node
// would otherwise take its links as proving a secret it does not have after a restart, and its
// partner, which kept it, would never be asked to agree anew.
TEST_F(HeaderCreationTest, ALinkSecretThatCannotBeSavedIsNotHeldInMemoryEither) {
  ASSERT_EQ(CreateHeader(kHeader, CreationPairs(false)), 0u);
  HeaderDocument document;
  ASSERT_EQ(document.Open(kHeader, false), 0);
  const std::string first(64, 'a'), second(64, 'b');
  FailSavesOf("d1.lvdsk");
  EXPECT_EQ(WriteLinkSecret(document, "iqn.partner1", first), -1);
  EXPECT_FALSE(ReadLinkSecret(document, "iqn.partner1")) << "a first secret not saved";
  LetSavesOf("d1.lvdsk");
  ASSERT_EQ(WriteLinkSecret(document, "iqn.partner1", first), 0);
  FailSavesOf("d1.lvdsk");
  EXPECT_EQ(WriteLinkSecret(document, "iqn.partner1", second), -1);
  LetSavesOf("d1.lvdsk");
  std::optional<LinkSecretValue> held = ReadLinkSecret(document, "iqn.partner1");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->secret, first) << "the secret saved before";
  document.Close();
  ASSERT_EQ(document.Open(kHeader, false), 0);
  held = ReadLinkSecret(document, "iqn.partner1");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->secret, first) << "as on disk";
}

TEST_F(HeaderCreationTest, TwoNodesMakeTheLocalNodeAndAPartnerReachedByItsChannels) {
  ASSERT_EQ(CreateHeader(kHeader, CreationPairs(false)), 0u);
  const std::string text = Read("d1.lvdsk");
  EXPECT_EQ(text.find("partner-pass-1"), std::string::npos);  // secrets are sealed at rest
  EXPECT_EQ(text.find("mutual-secret-1"), std::string::npos);

  HeaderDocument document;
  ASSERT_EQ(document.Open(kHeader, false), 0);
  EXPECT_STREQ(document.GetName().c_str(), "d1");
  EXPECT_STREQ(document.GetDevicePlugin().c_str(), "Duplane");
  HeaderNodeRef local = document.GetNamedNode("Duplane", true);
  EXPECT_FALSE(local.GetShut());
  EXPECT_EQ(Number(document, "Duplane", "type"), kSynchMirror);
  EXPECT_EQ(Number(document, "Duplane", "priority"), 1u);
  EXPECT_EQ(Number(document, "Duplane", "sync_delay"), 70u);
  EXPECT_EQ(Number(document, "Duplane", "sync_traffic_share"), 50u);
  EXPECT_EQ(Number(document, "Duplane", "sync_status"), 0u);
  EXPECT_TRUE(local.GetChild("auto_sync").GetFlag());

  HeaderNodeRef partner = document.GetNamedNode("iqn.partner1", true);
  ASSERT_FALSE(partner.empty());
  EXPECT_EQ(Number(document, "iqn.partner1", "priority"), 0u);
  Lv_Partner_Info info;
  ASSERT_EQ(partner.GetPartnerInfo(info), 0);
  EXPECT_EQ(info.target_name, "iqn.partner1");
  EXPECT_EQ(info.auth_type, kAuthenticationMutualChap);
  EXPECT_STREQ(info.chap_login, "initiator");
  EXPECT_STREQ(info.chap_password, "partner-pass-1");
  EXPECT_STREQ(info.mchap_secret, "mutual-secret-1");
  EXPECT_EQ(info.lun, 0u);
  ASSERT_EQ(info.sync_channels.size(), 1u);
  ASSERT_EQ(info.heartbeat_channels.size(), 1u);
  EXPECT_STREQ(info.sync_channels[0].partner_address, "127.1.0.2");
  EXPECT_EQ(info.heartbeat_channels[0].partner_port, 3261);
  HeaderNodeRef storage = document.GetStorageByName("iqn.partner1", true);
  EXPECT_EQ(storage.GetType(), kStorageTypeRemote);
  HeaderNodeList links;
  ASSERT_EQ(storage.GetTransport().ListLinks(links, kLinkData), 0);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].GetConnections(), 4u);
}

// Each partner's pair secret (LinkSecret) as the administrator's tools give it: kept sealed as
// that pair's own, in the one lower-case form the links use, the partner marked as one that
// must prove it; a partner given none in a creation that gives one to another must prove one
// too (the administrator pairs it later); a creation with none is an older mirror's. A
// malformed secret makes no header and reaches no log line. The partner's LUN is kept.
TEST_F(HeaderCreationTest, PartnersLinkSecretsAreKeptSealedAndMakeThemProveTheirLinks) {
  const std::string upper(64, 'A'), lower(64, 'a');
  struct Case {
    const char* what;
    std::string secrets;  // the LinkSecret pair, none when empty
    uint32_t result;
    bool partner1_holds, must_prove;
  };
  const Case cases[] = {
      {"no secret: an older mirror's header", "", 0, false, false},
      {"partner 1's secret alone", "#p1=" + upper, 0, true, true},
      {"an empty item for partner 1", "#p1=", 0, false, false},
      {"63 digits", "#p1=" + std::string(63, 'a'), 13, false, false},
      {"a digit that is no hexadecimal one", "#p1=" + std::string(63, 'a') + "g", 13, false, false},
      {"an item without its node", upper, 13, false, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Host("d1.lvdsk"));
    testing::CaptureLogger logger;
    testing::ScopedServiceLogger scope(&logger);
    Pairs pairs = CreationPairs(true);
    if (!c.secrets.empty()) pairs.push_back({"LinkSecret", c.secrets});
    pairs.push_back({"LUN", "#p1=3"});
    ASSERT_EQ(CreateHeader(kHeader, pairs), c.result) << c.what;
    for (const std::string& line : logger.lines()) {
      EXPECT_EQ(line.find(std::string(63, 'a')), std::string::npos) << c.what << ": " << line;
      EXPECT_EQ(line.find(upper), std::string::npos) << c.what << ": " << line;
    }
    if (c.result != 0) {
      EXPECT_FALSE(std::filesystem::exists(Host("d1.lvdsk"))) << c.what;
      continue;
    }
    const std::string text = Read("d1.lvdsk");
    EXPECT_EQ(text.find(lower), std::string::npos) << c.what << ": the secret in the clear";
    EXPECT_EQ(text.find(upper), std::string::npos) << c.what << ": the secret in the clear";
    HeaderDocument document;
    ASSERT_EQ(document.Open(kHeader, true), 0) << c.what;
    const std::optional<LinkSecretValue> held = ReadLinkSecret(document, "iqn.partner1");
    EXPECT_EQ(held.has_value(), c.partner1_holds) << c.what;
    if (held) {
      EXPECT_EQ(held->secret, lower) << c.what;
      EXPECT_FALSE(held->mirror_wide) << c.what;
    }
    EXPECT_FALSE(ReadLinkSecret(document, "iqn.replica")) << c.what;
    EXPECT_EQ(PartnerMustProveLink(document, "iqn.partner1"), c.must_prove) << c.what;
    EXPECT_EQ(PartnerMustProveLink(document, "iqn.replica"), c.must_prove) << c.what << ": the partner given none";
    EXPECT_EQ(document.GetStorageByName("iqn.partner1", true).GetLun(), 3u) << c.what;
  }
}

TEST_F(HeaderCreationTest, ThreeNodesChangedReopenedAndStrippedOfAPartner) {
  ASSERT_EQ(CreateHeader(kHeader, CreationPairs(true)), 0u);
  HeaderDocument document;
  ASSERT_EQ(document.Open(kHeader, false), 0);
  // The replica is fed by the synchronous node of the smallest priority: the partner.
  EXPECT_EQ(Number(document, "iqn.replica", "replicator"), 0u);
  EXPECT_TRUE(document.HasAsyncReplica());
  HeaderNodeRef service = document.GetStorageByLun(0, true).GetReplication();
  ASSERT_FALSE(service.empty());
  HeaderNodeList tasks, references;
  ASSERT_EQ(service.ListTasks(tasks), 0);
  EXPECT_EQ(tasks.size(), 1u);
  ASSERT_EQ(service.ListServiceStorages(references), 0);
  ASSERT_EQ(references.size(), 2u);  // the journal (the image here) and the replica
  EXPECT_TRUE(references[0].GetChild("snapshots").GetFlag());
  EXPECT_TRUE(references[1].GetChild("replica").GetFlag());

  // Changed: one more synchronous partner, then saved and reopened.
  Lv_Partner_Info third("iqn.partner3");
  third.priority = 3;
  third.sync_channels.emplace_back();
  std::strcpy(third.sync_channels[0].partner_address, "127.1.0.4");
  third.sync_channels[0].partner_port = 3260;
  ASSERT_EQ(HAUtility::add_partner(document, kHeader, third), 0u);
  ASSERT_EQ(document.Close(), 0);
  ASSERT_EQ(document.Open(kHeader, false), 0);
  EXPECT_FALSE(document.GetNamedNode("iqn.partner3", true).empty());

  // Stripped of the replica's feeder: the local node (priority 1) feeds it from now on and
  // schedules a daily snapshot.
  ASSERT_EQ(remove_partners(document, {"iqn.partner1"}), 0u);
  EXPECT_TRUE(document.GetNamedNode("iqn.partner1", true).empty());
  EXPECT_TRUE(document.GetStorageByName("iqn.partner1", true).empty());
  EXPECT_EQ(Number(document, "iqn.replica", "replicator"), 1u);
  HeaderDocument saved;
  ASSERT_EQ(saved.Open(kHeader, true), 0);
  EXPECT_TRUE(saved.GetNamedNode("iqn.partner1", true).empty());
  EXPECT_EQ(Number(saved, "iqn.replica", "replicator"), 1u);
  HeaderNodeList schedule;
  ASSERT_EQ(saved.GetStorageByLun(0, true).GetReplication().ListTasks(schedule), 0);
  ASSERT_EQ(schedule.size(), 2u);
  EXPECT_EQ(schedule[1].GetType(), 4);
  EXPECT_EQ(schedule[1].GetPeriod(), 86400u);

  // Stripped of the replica itself: its service and snapshots go with it, id 0 or not.
  ASSERT_EQ(remove_partners(document, {"iqn.replica"}), 0u);
  EXPECT_FALSE(document.HasAsyncReplica());
  EXPECT_TRUE(document.GetStorageByLun(0, true).GetReplication().empty());
}

TEST_F(HeaderCreationTest, FailuresReturnTheirCodesAndLeaveTheFileAsItWas) {
  struct Case {
    const char* drop;
    std::pair<std::string, std::string> change;
    uint32_t code;
  };
  const Case cases[] = {
      {"size", {}, 87},
      {nullptr, {"SynchSessionsCount", "0"}, 13},
      {nullptr, {"NodeType", "#p0=4;#p1=8"}, 13},
      {nullptr, {"PartnerIP", "#p0=127.1.0.1:sync:3260:1"}, 13},  // partner without channels
      {nullptr, {"AuthChapType", "#p0=None;#p1=Kerberos"}, 13},
  };
  for (const Case& c : cases) {
    Pairs pairs = CreationPairs(false);
    std::erase_if(pairs, [&](const auto& pair) {
      return (c.drop != nullptr && pair.first == c.drop) || pair.first == c.change.first;
    });
    if (!c.change.first.empty()) pairs.push_back(c.change);
    EXPECT_EQ(CreateHeader(kHeader, pairs), c.code) << (c.drop ? c.drop : c.change.first);
    EXPECT_FALSE(std::filesystem::exists(Host("d1.lvdsk")));
  }

  // A failed save leaves the file that was there.
  Write("d1.lvdsk", "the previous header");
  FailSavesOf("d1.lvdsk");
  EXPECT_EQ(CreateHeader(kHeader, CreationPairs(true)), 1627u);
  EXPECT_EQ(Read("d1.lvdsk"), "the previous header");
  LetSavesOf("d1.lvdsk");
  std::filesystem::remove(Host("d1.lvdsk"));

  ASSERT_EQ(CreateHeader(kHeader, CreationPairs(true)), 0u);
  HeaderDocument document;
  ASSERT_EQ(document.Open(kHeader, false), 0);
  const std::string saved = Read("d1.lvdsk");

  // A partner whose save fails is taken out again in memory too.
  Lv_Partner_Info third("iqn.partner3");
  third.priority = 3;
  third.sync_channels.emplace_back();
  std::strcpy(third.sync_channels[0].partner_address, "127.1.0.4");
  FailSavesOf("d1.lvdsk");
  EXPECT_EQ(HAUtility::add_partner(document, kHeader, third), 1627u);
  EXPECT_TRUE(document.GetNamedNode("iqn.partner3", true).empty());
  EXPECT_TRUE(document.GetStorageByName("iqn.partner3", true).empty());
  // A removal whose save fails leaves both the header in memory and its file as they were.
  EXPECT_EQ(remove_partners(document, {"iqn.partner1"}), 1627u);
  EXPECT_FALSE(document.GetNamedNode("iqn.partner1", true).empty());
  EXPECT_EQ(Number(document, "iqn.replica", "replicator"), 0u);
  LetSavesOf("d1.lvdsk");
  EXPECT_EQ(Read("d1.lvdsk"), saved);

  // A replica cannot be added beside the one that holds the replication service.
  Lv_Partner_Info replica("iqn.replica2");
  replica.node_type = kAsyncReplica;
  replica.priority = 6;
  replica.replicator = 1;
  replica.sync_channels.emplace_back();
  std::strcpy(replica.sync_channels[0].partner_address, "127.1.0.5");
  EXPECT_EQ(HAUtility::add_partner(document, kHeader, replica), 1627u);
  EXPECT_TRUE(document.GetNamedNode("iqn.replica2", true).empty());
  EXPECT_TRUE(document.GetStorageByName("iqn.replica2", true).empty());

  // A name with a node but no storage of that name removes nothing.
  ASSERT_FALSE(document.AddNode("orphan", nullptr, 0).empty());
  EXPECT_EQ(remove_partners(document, {"iqn.partner1", "orphan"}), 1627u);
  EXPECT_FALSE(document.GetNamedNode("iqn.partner1", true).empty());
  EXPECT_EQ(Read("d1.lvdsk"), saved);
}

// The creation's numbers are read whole and within their fields: a value that would wrap, a
// sign or a text that is no number makes nothing.
TEST_F(HeaderCreationTest, ANumberThatIsNoneOrDoesNotFitItsFieldMakesNoHeader) {
  const char* fields[] = {"Offset",      "SyncDelay",     "SyncTrafficShare", "IsAutoSynchEnabled",
                          "SynchSessionsCount", "FailoverConfType", "size", "sectorSize",
                          "psectorSize", "CacheSizeMB",   "CacheFlags",  "CacheBlockExpiryPeriodMS",
                          "CacheMaxPendingCallbacks", "CacheMinPendingCallbacks", "L2CacheSizeMB"};
  const char* values[] = {"4294967296", "-1", "x", "", "64 ", "18446744073709551616"};
  for (const char* field : fields) {
    for (const char* value : values) {
      const bool wide = std::string(field) == "size" || std::string(field).find("CacheSizeMB") != std::string::npos ||
                        std::string(field) == "CacheFlags";
      if (wide && std::string(value) == "4294967296") continue;  // a field of 64 bits takes it
      Pairs pairs = CreationPairs(false);
      std::erase_if(pairs, [&](const auto& pair) { return pair.first == field; });
      pairs.push_back({field, value});
      EXPECT_NE(CreateHeader(kHeader, pairs), 0u) << field << " = '" << value << "'";
      EXPECT_FALSE(std::filesystem::exists(Host("d1.lvdsk"))) << field << " = '" << value << "'";
    }
  }
}

TEST_F(HeaderCreationTest, JournalStoragesMustLieInAStorageRootThatExists) {
  std::filesystem::create_directory(Host("journal"));
  SetSnapshotsRootResolver([](const char* path, SnapshotsRoot* root) {
    if (std::string(path).rfind("C:\\journal", 0) != 0) return false;
    root->can_create_folders = true;
    root->allows_journal_files = true;
    root->resolved_path = path;
    return true;
  });
  Pairs pairs = CreationPairs(false);
  pairs.push_back({"JournalStorages", "#p0=C:\\elsewhere"});
  EXPECT_EQ(CreateHeader(kHeader, pairs), 13u);
  pairs.back().second = "#p0=C:\\journal\\missing";
  EXPECT_EQ(CreateHeader(kHeader, pairs), 13u);
  EXPECT_FALSE(std::filesystem::exists(Host("d1.lvdsk")));
  pairs.back().second = "#p0=C:\\journal";
  ASSERT_EQ(CreateHeader(kHeader, pairs), 0u);
  SetSnapshotsRootResolver(nullptr);
  HeaderDocument document;
  ASSERT_EQ(document.Open(kHeader, true), 0);
  EXPECT_EQ(document.GetStorageByName("C:\\journal", true).GetType(), 4);
}

// An asynchronous replica added to a running device keeps its journal on a volume with at least
// 256 MiB free; one byte less refuses the partner and leaves the header as it was.
TEST_F(HeaderCreationTest, AReplicaJoinsOnlyWithRoomForItsJournal) {
  std::filesystem::create_directory(Host("journal"));
  SetSnapshotsRootResolver([](const char* path, SnapshotsRoot* root) {
    root->can_create_folders = true;
    root->allows_journal_files = true;
    root->resolved_path = path;
    return true;
  });
  ASSERT_EQ(CreateHeader(kHeader, CreationPairs(false)), 0u);
  const std::string saved = Read("d1.lvdsk");
  HeaderDocument document;
  ASSERT_EQ(document.Open(kHeader, false), 0);
  Lv_Partner_Info replica("iqn.replica");
  replica.node_type = kAsyncReplica;
  replica.priority = 5;
  replica.replicator = 0;
  replica.journal_storages = "C:\\journal";
  replica.sync_channels.emplace_back();
  std::strcpy(replica.sync_channels[0].partner_address, "127.1.0.3");
  struct Case {
    uint64_t free_bytes;
    uint32_t expected;
  };
  for (const Case& c : {Case{kSnapshotsMinimumFree - 1, 6628}, Case{kSnapshotsMinimumFree, 0}}) {
    SetSnapshotsVolumeSpaceQuery([&c](const std::string&, os::DiskSpace* space) {
      space->free_to_caller = c.free_bytes;
      return os::kErrorSuccess;
    });
    EXPECT_EQ(HAUtility::add_partner(document, kHeader, replica), c.expected) << c.free_bytes;
    EXPECT_EQ(document.GetNamedNode("iqn.replica", true).empty(), c.expected != 0)
        << c.free_bytes;
    if (c.expected != 0) {
      EXPECT_EQ(Read("d1.lvdsk"), saved);
    }
  }
  SetSnapshotsVolumeSpaceQuery(nullptr);
  SetSnapshotsRootResolver(nullptr);
  EXPECT_FALSE(document.GetStorageByName("C:\\journal", true).empty());
}

class ImageHeaderCreationTest : public testing::HeaderFixture {
 protected:
  void FailSavesOf(const std::string& name) { std::filesystem::create_directory(Host(name + ".tmp")); }
  void WriteImage(const std::string& start) {
    std::string bytes = start;
    bytes.resize(2 * kImageHeaderMinimumFile, '\0');
    Write("legacy.img", bytes);
  }
  os::File OpenImage(unsigned share) {
    os::File file;
    EXPECT_EQ(file.Open(Host("legacy.img").string(), os::kAccessReadWrite, share,
                        os::FileDisposition::kOpenExisting),
              os::kErrorSuccess);
    return file;
  }
};

TEST_F(ImageHeaderCreationTest, HeadersOfImagesWithTheOlderArea) {
  WriteImage(testing::LegacyArea(8192, "iqn.partner", "127.1.0.2"));
  {
    os::File image = OpenImage(os::kShareReadWrite);
    ASSERT_EQ(create_header_from_image(&image, "C:\\legacy.img", "SERIAL42"), 0u);
  }
  HeaderDocument document;
  ASSERT_EQ(document.Open("C:\\legacy.lvdsk", false), 0);
  HeaderNodeRef file = document.GetStorageByName("C:\\legacy.img", true);
  EXPECT_EQ(file.GetOffset(), 8192u);
  EXPECT_EQ(file.GetSize(), 2 * kImageHeaderMinimumFile - 8192);
  EXPECT_STREQ(document.GetStorageByLun(0, true).GetInquiry().serial, "SERIAL42");
  EXPECT_EQ(std::string(document.GetStorageByLun(0, true).GetInquiry().vendor, 8), "TORVEK  ");
  EXPECT_TRUE(document.GetNamedNode("Duplane", true).GetChild("auto_sync").GetFlag());
  EXPECT_EQ(document.GetNamedNode("Duplane", true).GetChild("priority").GetNumber(), 0u);
  EXPECT_EQ(document.GetNamedNode("iqn.partner", true).GetChild("priority").GetNumber(), 1u);
  ASSERT_FALSE(document.GetNamedNode("iqn.partner", true).empty());
  HeaderNodeList links;
  document.GetStorageByName("iqn.partner", true).GetTransport().ListLinks(links, kLinkData);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].GetConnections(), 2u);
  EXPECT_EQ(Read("legacy.lvdsk").find("legacy-secret"), std::string::npos);
  // Sealed in the header, the credentials are gone from the image's area.
  for (const char* credential : {"legacy-secret", "legacy-login"}) {
    EXPECT_EQ(Read("legacy.img").find(credential), std::string::npos) << credential;
  }
  EXPECT_NE(Read("legacy.img").find("iqn.partner"), std::string::npos);

  // A header that exists already is left alone.
  const std::string saved = Read("legacy.lvdsk");
  os::File image = OpenImage(os::kShareReadWrite);
  EXPECT_EQ(create_header_from_image(&image, "C:\\legacy.img", nullptr), 0u);
  EXPECT_EQ(Read("legacy.lvdsk"), saved);
}

TEST_F(ImageHeaderCreationTest, TheImageAreaIsRewrittenUnlessTheImageIsOpenAsADevice) {
  WriteImage(testing::LegacyArea(8192, "iqn.old", "127.1.0.9"));
  Pairs pairs = CreationPairs(false);
  pairs[0].second = "C:\\legacy.img";
  pairs.push_back({"Offset", "4096"});
  {
    os::File device = OpenImage(os::kShareReadWrite);
    EXPECT_EQ(CreateHeader("C:\\legacy.img", pairs), 13u);
  }
  EXPECT_NE(Read("legacy.img").find("iqn.old"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Host("legacy.lvdsk")));

  // A creation that fails puts the image's start back.
  pairs.push_back({"SynchSessionsCount", "2"});
  FailSavesOf("legacy.lvdsk");
  Write("legacy.lvdsk", "previous");
  EXPECT_EQ(CreateHeader("C:\\legacy.img", pairs), 1627u);
  EXPECT_NE(Read("legacy.img").find("iqn.old"), std::string::npos);
  std::filesystem::remove(Host("legacy.lvdsk.tmp"));
  std::filesystem::remove(Host("legacy.lvdsk"));

  ASSERT_EQ(CreateHeader("C:\\legacy.img", pairs), 0u);
  EXPECT_EQ(Read("legacy.img").find("iqn.old"), std::string::npos);
  os::File image = OpenImage(os::kShareReadWrite);
  EXPECT_EQ(TaggedHeader_GetSize(&image), 4096u);
  HeaderDocument document;
  ASSERT_EQ(document.Open("C:\\legacy.lvdsk", false), 0);
  EXPECT_EQ(document.GetStorageByName("C:\\legacy.img", true).GetOffset(), 4096u);
}

}  // namespace
}  // namespace duplane

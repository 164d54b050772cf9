#include "mirror_plugin/header/header_document.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/header/creation_parameters.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/tests/disk_test_blocks.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/file.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

using NamePairs = std::vector<ssc::NameValuePair>;

class HeaderDocumentTest : public testing::HeaderFixture {
 protected:
  int Create(HeaderDocument& document, const NamePairs& pairs, const char* path = "C:\\d1.lvdsk") {
    return document.CreateFromParameters(path, pairs.data(), static_cast<uint32_t>(pairs.size()));
  }
  static NamePairs Basic() {
    return {{"name", "d1"}, {"plugin", "ImagePlugin"}, {"file", "D:\\img\\d1.img"}, {"size", "1024"}};
  }
  // Makes the next save of `name` fail: its temporary file's place is taken by a folder.
  void FailSavesOf(const std::string& name) { std::filesystem::create_directory(Host(name + ".tmp")); }
  void LetSavesOf(const std::string& name) { std::filesystem::remove(Host(name + ".tmp")); }
};

TEST_F(HeaderDocumentTest, CreationParametersMakeTheDeviceItsNodeAndItsStorage) {
  HeaderDocument document;
  ASSERT_EQ(Create(document, Basic()), 0);
  EXPECT_STREQ(document.GetName().c_str(), "d1");
  EXPECT_STREQ(document.GetDevicePlugin().c_str(), "ImagePlugin");
  EXPECT_STREQ(document.GetSignature().c_str(), "Lumivane");
  EXPECT_EQ(document.GetVersion(), kHeaderVersion);
  EXPECT_TRUE(document.IsActive());
  HeaderNodeRef device = document.GetStorageByLun(0, true);
  ASSERT_FALSE(device.empty());
  EXPECT_STREQ(device.GetText().c_str(), "d1");
  EXPECT_EQ(device.GetType(), kStorageTypeDevice);
  // The size is rounded to whole cylinders of the default geometry (512 x 16 x 32).
  EXPECT_EQ(device.GetSize(), 1073741824u);
  EXPECT_EQ(device.GetGeometry().sector_size, 512u);
  const InquiryRecord inquiry = device.GetInquiry();
  EXPECT_EQ(std::string(inquiry.vendor, 8), "LUMIVANE");
  HeaderNodeRef node = document.GetNamedNode("ImagePlugin", true);
  HeaderNodeList references;
  ASSERT_EQ(node.ListNodeStorages(references), 0);
  ASSERT_EQ(references.size(), 1u);
  HeaderNodeRef file = references[0].GetRelated();
  EXPECT_STREQ(file.GetText().c_str(), "D:\\img\\d1.img");
  EXPECT_EQ(file.GetType(), kStorageTypeFile);
  EXPECT_EQ(file.GetSize(), 1073741824u);
  // Nothing is written before the caller saves.
  EXPECT_FALSE(std::filesystem::exists(Host("d1.lvdsk")));
  ASSERT_EQ(document.Save(), 0);
  EXPECT_TRUE(std::filesystem::exists(Host("d1.lvdsk")));
}

TEST_F(HeaderDocumentTest, OffsetsCachesIdentitiesAndRefusals) {
  HeaderDocument document;
  NamePairs pairs = Basic();
  pairs[3] = {"size", "10"};
  pairs.push_back({"offset", "1048576"});
  pairs.push_back({"vendor", "ABCDEFGHIJ"});
  pairs.push_back({"product", "PRODUCT-NAME-LONGER"});
  pairs.push_back({"CacheMode", "WB"});
  pairs.push_back({"CacheSizeMB", "128"});
  ASSERT_EQ(Create(document, pairs), 0);
  HeaderNodeRef device = document.GetStorageByLun(0, true);
  EXPECT_EQ(device.GetSize(), 9437184u);
  EXPECT_EQ(std::string(device.GetInquiry().vendor, 8), "ABCDEFGH");
  EXPECT_EQ(std::string(device.GetInquiry().product, 16), "PRODUCT-NAME-LON");
  EXPECT_EQ(document.GetStorageByName("D:\\img\\d1.img", true).GetOffset(), 1048576u);
  HeaderNodeRef ram = document.GetStorageByName("RAM", true);
  EXPECT_EQ(ram.GetSize(), 134217728u);
  HeaderNodeList caches;
  ASSERT_EQ(device.ListCaches(caches), 0);
  ASSERT_EQ(caches.size(), 1u);
  EXPECT_EQ(caches[0].GetCacheLevel(), 1u);
  EXPECT_EQ(caches[0].GetType(), 1);

  struct Refusal {
    NamePairs extra;
    const char* why;
  };
  const Refusal refusals[] = {
      {{{"CacheMode", "None"}}, "a mode that is not the exact text none"},
      {{{"L2CacheMode", "wt"}, {"L2CacheSizeMB", "1"}}, "a second-level cache without storage"},
      {{{"file", "a.img"}}, "a storage of no kind"},
      {{{"size", "1"}, {"offset", "1048577"}}, "an offset beyond the storage"},
      {{{"eui64", "zz"}}, "an identifier without a hex digit"},
  };
  for (const Refusal& refusal : refusals) {
    NamePairs refused = Basic();
    refused.insert(refused.end(), refusal.extra.begin(), refusal.extra.end());
    HeaderDocument other;
    EXPECT_EQ(Create(other, refused), -1) << refusal.why;
    EXPECT_FALSE(other.IsOpen()) << refusal.why;
  }
  HeaderDocument no_path;
  EXPECT_EQ(no_path.CreateFromParameters("", nullptr, 0), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST(StorageKindTest, PathsAndCacheModes) {
  const std::pair<const char*, int32_t> kinds[] = {
      {"\\\\.\\PhysicalDrive2", 1}, {"iqn.target1", 2}, {"RAM", 0},      {"ram", 3},
      {"D:\\img", 4},               {"D:\\img\\a.img", 5}, {"a.img", -1}, {"", -1}};
  for (const auto& [path, kind] : kinds) EXPECT_EQ(GetStorageKind(path), kind) << path;
  EXPECT_EQ(ParseCacheMode("WB"), 1);
  EXPECT_EQ(ParseCacheMode("wt"), 0);
  EXPECT_EQ(ParseCacheMode("none"), -1);
  EXPECT_EQ(ParseCacheMode(nullptr), -1);
}

TEST_F(HeaderDocumentTest, OpensByDerivedPathsAndReadsRootAttributes) {
  Write("disk1.lvdsk",
        "<?xml version=\"1.0\"?><header signature=\"Lumivane\" version=\"1\">"
        "<device name=\"d\" plugin=\"p\" active=\"TRUE\"><storages/></device>"
        "<system><resources><storages/><network>"
        "<interface ip=\"127.1.0.1\" port=\"3260\"/><interface port=\"1\"/></network>"
        "</resources></system></header>");
  HeaderDocument document;
  ASSERT_EQ(document.Open("C:\\disk1", false), 0);
  EXPECT_STREQ(document.GetPath().c_str(), "C:\\disk1.lvdsk");
  EXPECT_EQ(document.GetVersion(), 0x00010000u);
  EXPECT_TRUE(document.IsActive());
  std::vector<Ipv4Endpoint> interfaces;
  ASSERT_EQ(document.GetNetworkInterfaces(interfaces), 0);
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces[0].port, 3260);
  EXPECT_EQ(interfaces[1].family, 0);
  errno = 0;
  EXPECT_TRUE(document.GetStorageByLun(7, true).empty());
  EXPECT_EQ(errno, errno_value::kNoEntry);
  // A name is a value in the query, never part of it.
  EXPECT_TRUE(document.GetNamedNode("x\"] | //node[\"", true).empty());

  Write("yes.lvdsk",
        "<?xml version=\"1.0\"?><header><device active=\"yes\"/></header>");
  ASSERT_EQ(document.Open("C:\\yes.lvdsk", true), 0);
  EXPECT_FALSE(document.IsActive());
  EXPECT_EQ(document.GetVersion(), 0u);
  const std::string before = Read("yes.lvdsk");
  EXPECT_EQ(document.SetActive(true, false), 0);
  EXPECT_EQ(Read("yes.lvdsk"), before);  // a read-only header is never written
  EXPECT_EQ(document.DeleteFile(), -1);
  EXPECT_EQ(errno, errno_value::kAccessDenied);

  Write("broken.lvdsk", "neither XML nor a binary header");
  EXPECT_EQ(document.Open("C:\\broken.lvdsk", false), -1);
  EXPECT_FALSE(document.IsOpen());
  EXPECT_EQ(Read("broken.lvdsk"), "neither XML nor a binary header");
}

TEST_F(HeaderDocumentTest, ReferencesNumberChildrenAndRollBackFailedSaves) {
  HeaderDocument document;
  ASSERT_EQ(Create(document, Basic()), 0);
  ASSERT_EQ(document.Save(), 0);
  for (const char* name : {"a", "b", "c"}) ASSERT_FALSE(document.AddNode(name, nullptr, 0).empty());
  // Nodes: ImagePlugin 0, a 1, b 2, c 3; without b the next one takes 2.
  document.GetNamedNode("b", true).Remove();
  HeaderNodeRef added = document.AddNode("d", nullptr, 0);
  EXPECT_EQ(added.GetUInt(), 2u);

  HeaderNodeRef device = document.GetStorageByLun(0, false);
  HeaderNodeRef file = document.GetStorageByName("D:\\img\\d1.img", false);
  errno = 0;
  EXPECT_EQ(file.GetLun(), 0xFFFF);
  EXPECT_EQ(errno, errno_value::kNotImplemented);
  EXPECT_EQ(HeaderNodeRef().GetLun(), 0xFFFF);
  EXPECT_EQ(errno, errno_value::kFault);

  FailSavesOf("d1.lvdsk");
  EXPECT_EQ(device.SetLun(5), -1);
  EXPECT_EQ(device.GetLun(), 0);
  LetSavesOf("d1.lvdsk");

  ASSERT_EQ(device.SetSize(1000000000), 0);
  ASSERT_EQ(device.SetGeometry(DiskGeometry{}), 0);
  const DiskGeometry geometry = device.GetGeometry();
  EXPECT_EQ(geometry.sector_size, 512u);
  EXPECT_EQ(geometry.physical_sector_size, 512u);
  EXPECT_EQ(geometry.sectors_per_track, 16);
  EXPECT_EQ(geometry.tracks_per_cylinder, 32);
  EXPECT_EQ(geometry.cylinders, 3814);
  EXPECT_EQ(device.GetSize(), 999817216u);
}

// Saves of one header from several threads, through two documents of it, while others read
// it: every save is taken and every reading finds a whole header. A reader that kept the file
// from being replaced had saves fail (a sharing violation), and two documents met in one
// temporary file.
TEST_F(HeaderDocumentTest, SavesOfOneHeaderAtOnceEachLeaveItWholeForItsReaders) {
  constexpr char kPath[] = "C:\\d1.lvdsk";
  constexpr int kSaves = 40;
  HeaderDocument document;
  ASSERT_EQ(Create(document, Basic()), 0);
  ASSERT_EQ(document.Save(), 0);
  HeaderDocument second;
  ASSERT_EQ(second.Open(kPath, false), 0);

  std::atomic<int> writers_left{4};
  std::atomic<int> failed_saves{0}, failed_reads{0}, reads{0};
  std::vector<std::thread> threads;
  const auto save_loop = [&](HeaderDocument* into, const std::string& child) {
    for (int i = 1; i <= kSaves; ++i) {
      HeaderNodeRef value = into->GetNamedNode("ImagePlugin", true).GetOrAddChild(child.c_str());
      value.SetDeferred(true);
      value.SetNumber(static_cast<uint32_t>(i));
      if (into->Save() != 0) ++failed_saves;
    }
    --writers_left;
  };
  for (int w = 0; w < 3; ++w) threads.emplace_back(save_loop, &document, "w" + std::to_string(w));
  threads.emplace_back(save_loop, &second, "other");
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      while (writers_left.load() > 0) {
        HeaderDocument reader;
        if (reader.Open(kPath, true) != 0 ||
            std::string(reader.GetSignature().c_str()) != kHeaderSignature ||
            std::string(reader.GetName().c_str()) != "d1") {
          ++failed_reads;
        }
        ++reads;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failed_saves.load(), 0);
  EXPECT_EQ(failed_reads.load(), 0) << "of " << reads.load() << " readings";
  // The last save of the first document stands whole: its three values at their last.
  ASSERT_EQ(document.Save(), 0);
  HeaderDocument last;
  ASSERT_EQ(last.Open(kPath, true), 0);
  for (const char* child : {"w0", "w1", "w2"}) {
    EXPECT_EQ(last.GetNamedNode("ImagePlugin", true).GetChild(child).GetNumber(),
              static_cast<uint32_t>(kSaves))
        << child;
  }
  EXPECT_FALSE(std::filesystem::exists(Host("d1.lvdsk.tmp")));
}

// A process killed at any moment of its saves, while this one saves the same header, leaves a
// header that opens whole: the one of a save that finished, never a part of one.
TEST_F(HeaderDocumentTest, AProcessKilledWhileItSavesLeavesAWholeHeader) {
  constexpr char kPath[] = "C:\\d1.lvdsk";
  {
    HeaderDocument document;
    ASSERT_EQ(Create(document, Basic()), 0);
    ASSERT_EQ(document.Save(), 0);
  }
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      HeaderDocument document;
      if (document.Open(kPath, false) != 0) _exit(2);
      for (uint32_t i = 1;; ++i) {
        HeaderNodeRef value = document.GetNamedNode("ImagePlugin", true).GetOrAddChild("child");
        value.SetDeferred(true);
        value.SetNumber(i);
        document.Save();  // a save that meets the parent's fails whole, and the loop goes on
        if (i == 8) (void)!write(ready[1], "r", 1);
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child saved";
    close(ready[0]);
    HeaderDocument parent;
    ASSERT_EQ(parent.Open(kPath, false), 0);
    HeaderNodeRef value = parent.GetNamedNode("ImagePlugin", true).GetOrAddChild("parent");
    value.SetDeferred(true);
    value.SetNumber(static_cast<uint32_t>(round));
    parent.Save();  // may meet the child's save
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    HeaderDocument after;
    ASSERT_EQ(after.Open(kPath, true), 0) << "round " << round;
    EXPECT_STREQ(after.GetName().c_str(), "d1") << "round " << round;
    EXPECT_NE(after.GetNamedNode("ImagePlugin", true).GetChild("child").GetNumber(), 0u)
        << "round " << round;
  }
}

TEST_F(HeaderDocumentTest, TaskListsLinksAndCopies) {
  HeaderDocument document;
  ASSERT_EQ(Create(document, Basic()), 0);
  HeaderNodeRef device = document.GetStorageByLun(0, true);
  HeaderNodeRef service = device.AddReplicationService();
  ASSERT_FALSE(service.empty());
  EXPECT_EQ(service.GetUInt(), 0u);
  EXPECT_EQ(service.ParseTaskList("4:0:0:0:0"), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  ASSERT_EQ(service.ParseTaskList("1:86400:0:0:0:k=v::m=w"), 0);
  HeaderNodeList tasks;
  ASSERT_EQ(service.ListTasks(tasks), 0);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].GetType(), 1);
  EXPECT_EQ(tasks[0].GetChild("k").GetValueText(), "v");
  EXPECT_EQ(tasks[0].GetChild("m").GetValueText(), "w");
  EXPECT_EQ(service.ParseTaskList("1:86400:0:0:0:=v"), -1);
  EXPECT_EQ(errno, errno_value::kIllegalSequence);

  HeaderNodeRef remote = document.AddSystemStorage(kStorageTypeRemote, "iqn.x", 0, 0, 0, true);
  HeaderNodeRef transport = remote.GetTransport();
  Ipv4Endpoint peer{kIpv4Family, 3260, 0x0200017F, {}};
  EXPECT_TRUE(transport.AddLink(kLinkData, 1, 0, nullptr, &peer).empty());
  EXPECT_EQ(errno, errno_value::kInvalid);
  HeaderNodeList links;
  transport.ListLinks(links, -1);
  EXPECT_TRUE(links.empty());
  Ipv4Endpoint nowhere{kIpv4Family, 3260, 0, {}};
  HeaderNodeRef bad = transport.AddLink(kLinkData, 1, 4, nullptr, &nowhere);
  ASSERT_FALSE(bad.empty());

  HeaderDocument other;
  ASSERT_EQ(Create(other, Basic(), "C:\\d2.lvdsk"), 0);
  HeaderNodeRef copy = other.AddSystemStorage(kStorageTypeRemote, "iqn.x", 0, 0, 0, true);
  HeaderNodeRef copied_link = copy.GetTransport().AddLink(kLinkData, 1, 1, nullptr, &peer);
  EXPECT_EQ(bad.CopyLink(copied_link), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);

  // Copies in both directions between two documents at once never wait on each other.
  HeaderNodeRef first = document.GetStorageByLun(0, true);
  HeaderNodeRef second = other.GetStorageByLun(0, true);
  std::thread forth([&] {
    for (int i = 0; i < 200; ++i) first.CopyName(second);
  });
  for (int i = 0; i < 200; ++i) second.CopyName(first);
  forth.join();
  EXPECT_STREQ(first.GetText().c_str(), "d1");
}

TEST_F(HeaderDocumentTest, BinaryHeadersAreUpgradedAndConvertedToXml) {
  for (const uint16_t minor : {uint16_t{3}, uint16_t{1}, uint16_t{0}}) {
    LVDSK_HEADER* block = testing::MakeMirrorHeader(2, minor);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(testing::SetLink(block, 1, kParamDataLinks, 0, "127.1.0.2", 3260, 1));
    const uint64_t one = 1;
    ASSERT_TRUE(testing::SetValue(block, 1, kParamDataLinkCount, &one, sizeof one));
    const std::string name = "binary" + std::to_string(minor) + ".lvdsk";
    {
      os::File file;
      ASSERT_EQ(file.Open(Host(name).string(), os::kAccessReadWrite, os::kShareNone,
                          os::FileDisposition::kCreateNew),
                os::kErrorSuccess);
      ASSERT_EQ(DiskHeader_WriteFile(block, &file), 0u);
    }
    DiskHeader_Destroy(block);
    HeaderDocument document;
    ASSERT_EQ(document.Open(("C:\\" + name).c_str(), true), 0) << minor;
    EXPECT_EQ(Read(name).rfind("<?xml", 0), 0u);
    EXPECT_STREQ(document.GetName().c_str(), "Duplane");
    EXPECT_STREQ(document.GetDevicePlugin().c_str(), "Duplane");
    EXPECT_STREQ(document.GetSignature().c_str(), "Lumivane");
    EXPECT_EQ(document.GetVersion(), kHeaderVersion);
    HeaderNodeList nodes, systems;
    ASSERT_EQ(document.ListNodes(nodes, true), 0);
    ASSERT_EQ(document.ListSystemStorages(systems), 0);
    // An older header has one image fewer after the upgrade (1.0 keeps images 0 and 1).
    const size_t images = minor == 3 ? 3 : 2;
    EXPECT_EQ(nodes.size(), images);
    EXPECT_EQ(systems.size(), images);
    EXPECT_FALSE(document.GetNamedNode("Duplane", true).empty());
    EXPECT_EQ(document.GetStorageByLun(0, true).GetType(), kStorageTypeDevice);
    if (minor == 3) {
      HeaderNodeRef partner = document.GetStorageByName("iqn.2026-12.local.lumivane:partner1", true);
      HeaderNodeList links;
      ASSERT_EQ(partner.GetTransport().ListLinks(links, -1), 0);
      ASSERT_EQ(links.size(), 1u);
      EXPECT_EQ(links[0].GetPeer().port, 3260);
    }
    // The converted header is no longer read-only.
    EXPECT_EQ(document.SetActive(false, false), 0);
    HeaderDocument again;
    ASSERT_EQ(again.Open(("C:\\" + name).c_str(), false), 0);
    EXPECT_FALSE(again.IsActive());
  }
}

}  // namespace
}  // namespace duplane

// What archives answer about themselves and their machines.
#include <gtest/gtest.h>

#include "console/backup/model/base_image_info.h"
#include "console/backup/model/increment_image.h"
#include "record_fixtures.h"

namespace {

using namespace backup_fixtures;

template <class R>
R RecordOf(const Bytes& bytes) {
  R record;
  record.Assign(bytes);
  return record;
}

// A base image (held as the pool holds it) and a raw pointer to add increments to.
struct Made {
  SharedPtr<Archive> held;
  BaseImageInfo* base;
};

Made MakeBase(const std::string& key, const std::string& type = "VHD", uint32_t mark = 0,
              const std::string& guid = "{GUID-1}") {
  BaseImageInfo* base =
      new BaseImageInfo(RecordOf<_BASEIMAGEINFO>(BaseImage("full", key, type, "C:\\a.vhd", mark)),
                        RecordOf<ArchiveMachineRecord>(Machine("web", guid)));
  return {SharedPtr<Archive>(base), base};
}

SharedPtr<Archive> AddIncrement(BaseImageInfo& base, const std::string& name, int32_t number) {
  SharedPtr<Archive> increment(
      new IncrementImage(RecordOf<_INCREMENTINFO>(Increment(name, number, "VHD")), base));
  base.AddIncrement(increment);
  return increment;
}

TEST(BackupRecordsArchives, HostNameFromTheMachineKey) {
  const struct {
    const char* key;
    const char* host;
  } cases[] = {{"web@hv01", "hv01"},
               {"web@dc@hv02", "hv02"},
               {"web", "{GUID-1}"},
               {"web@", ""},
               {"", "{GUID-1}"}};
  for (const auto& c : cases) EXPECT_EQ(MakeBase(c.key).held->GetHostName(), c.host) << c.key;
}

TEST(BackupRecordsArchives, FormatKindAndMarkFromTheRecords) {
  const struct {
    const char* type;
    int format;
  } formats[] = {{"VMDK", 2}, {"VHD", 1}, {"VHDX", 1}, {"vhd", 0}, {"RAW", 0}, {"", 0}};
  for (const auto& f : formats)
    EXPECT_EQ(MakeBase("k", f.type).held->GetFormat(), f.format) << f.type;
  EXPECT_TRUE(MakeBase("k", "VHD", 0x41495546).held->IsMarked()) << "F, U, I, A";
  EXPECT_FALSE(MakeBase("k", "VHD", 0x46554941).held->IsMarked()) << "the letters backwards";
  EXPECT_FALSE(MakeBase("k", "VHD", 0).held->IsMarked());
}

TEST(BackupRecordsArchives, IncrementsAnswerForTheirMachineThroughTheirBaseImage) {
  Made made = MakeBase("web@hv01");
  EXPECT_EQ(made.held->GetLastIncrementNumber(), 0);
  const SharedPtr<Archive> three = AddIncrement(*made.base, "inc3", 3);
  AddIncrement(*made.base, "inc1", 1);
  AddIncrement(*made.base, "inc2", 2);
  made.base->AddIncrement(SharedPtr<Archive>());
  EXPECT_EQ(made.held->GetIncrements()->size(), 3u) << "an empty increment is ignored";
  EXPECT_EQ(made.held->GetLastIncrementNumber(), 3);
  EXPECT_EQ(three->GetKind(), Archive::kKindIncrement);
  EXPECT_EQ(three->GetIncrementNumber(), 3);
  EXPECT_EQ(three->GetLastIncrementNumber(), -1);
  EXPECT_EQ(three->GetIncrements().Get(), nullptr);
  EXPECT_EQ(three->GetParent(), made.base);
  EXPECT_EQ(three->GetKey(), "inc3:VHD:web@hv01") << "own name and type, the base's machine key";
  EXPECT_EQ(made.held->GetKey(), "full:VHD:web@hv01");
  EXPECT_TRUE(three->IsKey("inc3:VHD:web@hv01"));
  EXPECT_FALSE(three->IsKey("INC3:VHD:web@hv01"));
  EXPECT_EQ(three->GetMachineName(), "web");
  EXPECT_EQ(three->GetHostName(), "hv01");
  EXPECT_EQ(three->GetMachineMemory(), 2048u);
  EXPECT_EQ(three->GetPath(), "C:\\pool\\inc3");
  EXPECT_EQ(three->GetSize(), 512u);

  Made negative = MakeBase("k");
  AddIncrement(*negative.base, "a", -5);
  AddIncrement(*negative.base, "b", -2);
  EXPECT_EQ(negative.held->GetLastIncrementNumber(), -2)
      << "starts from the first increment's number";

  made.held.Release();  // the base image goes; the increment lives on
  EXPECT_EQ(three->GetParent(), nullptr);
  EXPECT_EQ(three->GetMachineName(), "");
  EXPECT_EQ(three->GetMachineGUID(), "");
  EXPECT_EQ(three->GetMachineKey(), "");
  EXPECT_EQ(three->GetHostName(), "");
  EXPECT_EQ(three->GetMachineIP(), "");
  EXPECT_EQ(three->GetMachineOS(), "");
  EXPECT_EQ(three->GetMachineMemory(), 0u);
  EXPECT_EQ(three->GetName(), "inc3") << "its own record stays";
}

TEST(BackupRecordsArchives, SameArchiveNeedsKindGuidAndPath) {
  Made base = MakeBase("k");
  const SharedPtr<Archive> increment(new IncrementImage(
      RecordOf<_INCREMENTINFO>([] {
        Bytes record = Increment("i", 1);
        Text(record, _INCREMENTINFO::kPathOffset, _INCREMENTINFO::kPathSpan, "C:\\a.vhd");
        return record;
      }()),
      *base.base));
  base.base->AddIncrement(increment);
  EXPECT_EQ(increment->GetPath(), base.held->GetPath());
  EXPECT_EQ(increment->GetMachineGUID(), base.held->GetMachineGUID());
  EXPECT_FALSE(base.held->IsSameArchive(increment)) << "different kinds";
  EXPECT_FALSE(base.held->IsSameArchive(SharedPtr<Archive>()));
  EXPECT_TRUE(base.held->IsSameArchive(MakeBase("other key").held));
  EXPECT_FALSE(base.held->IsSameArchive(MakeBase("k", "VHD", 0, "{GUID-2}").held));
}

}  // namespace

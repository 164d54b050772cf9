/*
 * Checks that RegionMap, a file that maps ranges of sectors to byte positions, keeps its regions
 * free of overlap and finds them again. Insert cuts or drops what a new region covers; Find
 * returns the mapped parts of the wanted ranges and leaves the unmapped ones in the list it was
 * given. The fixture opens a new map before each test, and the last test closes it and reopens it
 * from the root position taken after a flush.
 */
#include "mirror_plugin/tracker/region_map.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "mirror_plugin/runtime/errno_values.h"
#include "tests/support/temporary_folder.h"

namespace duplane {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in Region's namespace and
// not in the unnamed one below.
void PrintTo(const Region& r, std::ostream* out) {
  *out << "(" << r.first_lba << ", " << r.sector_count << ", " << r.position << ", " << r.length
       << ")";
}

namespace {

constexpr uint64_t kUnit = 512;

// Find rewrites the wanted list, so each call builds a new one, from sector 0 over 2^63 - 1
// sectors. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<Region> AllRegions(RegionMap& map) {
  GrowableArray<WantedRange> wanted;
  EXPECT_TRUE(wanted.Append({0, ~uint64_t{0} >> 1}));
  GrowableArray<Region> found;
  EXPECT_EQ(map.Find(wanted, found), 0);
  return std::vector<Region>(found.begin(), found.end());
}

class RegionMapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(map_.Open(path_, kUnit, true, -1), 0); }
  void Insert(uint64_t lba, uint64_t count, uint64_t position) {
    // Success is any result that is not negative. A failed ASSERT here leaves only this helper,
    // and the test goes on.
    ASSERT_GE(map_.Insert(lba, count, position, count * kUnit), 0);
  }

  // The order matters: path_ is made from folder_, and map_ is destroyed first, before the folder
  // goes.
  test_support::TemporaryFolder folder_{"duplane-regions"};
  std::string path_ = folder_.Path("j.lvcbm");
  RegionMap map_;
};

TEST_F(RegionMapTest, NewRegionsReplaceWhatTheyCover) {
  struct Case {
    const char* name;
    std::vector<Region> before;
    Region added;
    std::vector<Region> after;
  };
  const uint64_t p = 100000;
  const uint64_t q = 900000;
  // Old regions point near p and new ones at q, so the result shows whose data each sector has. A
  // new region inside 90..119 splits it, and the right part starts 20 sectors further on, at
  // 100000 + 20 * 512 = 110240. The region 100..149 shortens its left neighbour, swallows 115..119
  // and moves the start of the last one from 140 to 150.
  const Case cases[] = {
      {"into an empty map", {}, {100, 10, q, 10 * kUnit}, {{100, 10, q, 10 * kUnit}}},
      {"the same range again",
       {{100, 10, p, 10 * kUnit}},
       {100, 10, q, 10 * kUnit},
       {{100, 10, q, 10 * kUnit}}},
      {"inside one region",
       {{90, 30, p, 30 * kUnit}},
       {100, 10, q, 10 * kUnit},
       {{90, 10, p, 10 * kUnit}, {100, 10, q, 10 * kUnit}, {110, 10, p + 20 * kUnit, 10 * kUnit}}},
      {"over three regions",
       {{90, 20, p, 20 * kUnit}, {115, 5, p + 50000, 5 * kUnit}, {140, 20, p + 90000, 20 * kUnit}},
       {100, 50, q, 50 * kUnit},
       {{90, 10, p, 10 * kUnit},
        {100, 50, q, 50 * kUnit},
        {150, 10, p + 90000 + 10 * kUnit, 10 * kUnit}}},
      {"beside a region",
       {{0, 10, p, 10 * kUnit}},
       {10, 5, q, 5 * kUnit},
       {{0, 10, p, 10 * kUnit}, {10, 5, q, 5 * kUnit}}},
  };
  for (const Case& c : cases) {
    // Opening with true starts an empty map even though the file exists, so no case sees the
    // regions of the one before.
    map_.Close();
    ASSERT_EQ(map_.Open(path_, kUnit, true, -1), 0);
    for (const Region& r : c.before) Insert(r.first_lba, r.sector_count, r.position);
    Insert(c.added.first_lba, c.added.sector_count, c.added.position);
    EXPECT_EQ(AllRegions(map_), c.after) << c.name;
  }
}

TEST_F(RegionMapTest, FindClipsRegionsAndLeavesTheGaps) {
  Insert(10, 10, 5000);
  GrowableArray<WantedRange> wanted;
  ASSERT_TRUE(wanted.Append({0, 100}));
  GrowableArray<Region> found;
  ASSERT_EQ(map_.Find(wanted, found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Region{10, 10, 5000, 10 * kUnit}));
  // Sectors 10 to 19 were found, so the wanted range 0..99 has become the two gaps on either side,
  // 0..9 and 20..99.
  ASSERT_EQ(wanted.size(), 2u);
  EXPECT_EQ(wanted[0].first_lba, 0u);
  EXPECT_EQ(wanted[0].sector_count, 10u);
  EXPECT_EQ(wanted[1].first_lba, 20u);
  EXPECT_EQ(wanted[1].sector_count, 80u);

  // A range inside one region: the region cut to it, its position moved by the sectors cut.
  wanted.Clear();
  ASSERT_TRUE(wanted.Append({12, 3}));
  // Find replaces the contents of found, which still holds the region of the first call. The
  // position becomes 5000 + 2 * 512 = 6024.
  ASSERT_EQ(map_.Find(wanted, found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Region{12, 3, 5000 + 2 * kUnit, 3 * kUnit}));
  EXPECT_TRUE(wanted.empty());
}

TEST_F(RegionMapTest, ReopensAtTheStoredRootAndRefusesBadArguments) {
  // Each region has 8 sectors and the next begins 16 further on, so they never touch and stay 100
  // separate regions.
  for (uint64_t i = 0; i < 100; ++i) Insert(i * 16, 8, i * 4096);
  ASSERT_EQ(map_.Flush(), 0);
  // The root is read after the flush and before the map is closed; the reopening below needs it to
  // find the regions.
  const int64_t root = map_.RootPosition();
  map_.Close();
  EXPECT_FALSE(map_.is_open());
  ASSERT_EQ(map_.Open(path_, kUnit, false, root), 0);
  EXPECT_EQ(AllRegions(map_).size(), 100u);

  // Cleared first, so that the value checked below comes from the refused open.
  errno = 0;
  EXPECT_EQ(map_.Open(path_, 0, false, root), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(map_.Open("", kUnit, true, -1), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(AllRegions(map_).size(), 100u);  // a refused open leaves the open map alone
}

}  // namespace
}  // namespace duplane

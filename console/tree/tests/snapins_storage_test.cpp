// The item registry's field lists and factories, and the defaults every item starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/group.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/images/image.h"

namespace {

class SnapinsStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")); }
  SnapinsStorage& storage_ = GetSnapinsStorage();
};

struct FieldCase {
  const char* key;
  int type;
  int width;
  int alignment;
};

TEST_F(SnapinsStorageTest, FieldListsByKind) {
  struct Case {
    int kind;
    std::vector<FieldCase> fields;
  };
  const Case cases[] = {
      {1000, {{"NAME", 0, 32, 0}, {"IPADDRESS", 2, 15, 0}, {"PORT", 1, 15, 0}}},
      {1001, {{"NAME_COMMON", 0, 32, 0}}},
      {2800, {{"IDS_SNP_FLD_PERFORMANCE_NAME", 0, 30, 0}, {"IDS_SNP_FLD_PERFORMANCE_DESCRIPTION", 0, 30, 0}}},
      {7400, {{"SNAPIN_FIELD_CLUSTER_STORAGE_ALIAS", 0, 150, 0}, {"SNAPIN_FIELD_CLUSTER_STORAGE_STATE", 0, 150, 2}}},
      {3000, {}},
      {3600, {}},
      {1600, {}},
      {1900, {}},
      {7000, {}},
      {12345, {}},
  };
  for (const Case& c : cases) {
    const SharedPtr<SnapinItemFields> fields = storage_.GetFields(c.kind);
    ASSERT_EQ(fields->size(), c.fields.size()) << c.kind;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const SnapinItemField& field = *(*fields)[i];
      EXPECT_EQ(field.GetKey(), c.fields[i].key) << c.kind << " " << i;
      EXPECT_EQ(field.GetType(), c.fields[i].type) << field.GetKey();
      EXPECT_EQ(field.GetWidth(), c.fields[i].width) << field.GetKey();
      EXPECT_EQ(field.GetAlignment(), c.fields[i].alignment) << field.GetKey();
    }
  }
}

TEST_F(SnapinsStorageTest, EveryListHasTheLengthOfItsTableAndTranslatedCaptions) {
  const std::pair<int, std::size_t> lengths[] = {{1300, 4}, {2600, 4}, {3200, 4}, {4600, 6}, {4400, 3}, {4800, 8},
                                                 {6200, 11}, {4200, 9}, {3800, 7}, {5400, 3}, {5600, 3}, {2200, 5},
                                                 {7200, 2}, {7800, 2}};
  std::size_t total = 3 + 1 + 2 + 2;  // 1000, 1001, 2800, 7400 above
  for (const auto& [kind, length] : lengths) {
    EXPECT_EQ(storage_.GetFieldsOfKind(kind)->size(), length) << kind;
    total += length;
  }
  EXPECT_EQ(total, 79u);
  // The pools list keeps the captions it has in the table, crossed as they are.
  const SharedPtr<SnapinItemFields> pools = storage_.GetFieldsOfKind(3800);
  EXPECT_EQ((*pools)[2]->GetKey(), "STORAGE_POOL_SIZE");
  EXPECT_EQ((*pools)[2]->GetCaptionKey(), "IDS_SNP_FLD_STORAGE_POOL_USED_SPACE");
  EXPECT_EQ((*pools)[6]->GetCaptionKey(), "IDS_CONSOLE_PAGE_POOLS_LIST_COLUMN_DESCRIPTION");
  EXPECT_EQ((*storage_.GetFieldsOfKind(1000))[0]->GetCaption(), "Server Name");
}

TEST_F(SnapinsStorageTest, TheRegistryOwnsOneListPerKindAndHandsOutCopies) {
  const SharedPtr<SnapinItemFields> own = storage_.GetFieldsOfKind(1000);
  EXPECT_EQ(storage_.GetFieldsOfKind(1000).Get(), own.Get());
  const SharedPtr<SnapinItemFields> first = storage_.GetFields(1000);
  const SharedPtr<SnapinItemFields> second = storage_.GetFields(1000);
  ASSERT_NE(first.Get(), second.Get());
  ASSERT_NE(first.Get(), own.Get());
  ASSERT_EQ(first->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*first)[i].Get(), (*own)[i].Get());
    EXPECT_EQ((*second)[i].Get(), (*own)[i].Get());
  }
  // A caller's copy is its own to change.
  first->clear();
  EXPECT_EQ(storage_.GetFieldsOfKind(1000)->size(), 3u);
  // Archives of machines and of pools share one list; kinds without one get a new empty one.
  EXPECT_EQ(storage_.GetFieldsOfKind(4800).Get(), storage_.GetFieldsOfKind(5000).Get());
  EXPECT_NE(storage_.GetFieldsOfKind(12345).Get(), storage_.GetFieldsOfKind(12345).Get());
  EXPECT_EQ(storage_.GetFieldsOfKind(3000).Get(), storage_.GetFieldsOfKind(3000).Get());
}

// The application releases the registry at its exit; what callers still hold stays whole, and a
// later use makes a new registry.
TEST(SnapinsStorageRelease, ListsHeldOutliveTheRegistryAndALaterUseMakesANewOne) {
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  const SharedPtr<SnapinItemFields> held = GetSnapinsStorage().GetFieldsOfKind(1000);
  ASSERT_NE(held.Get(), nullptr);
  const SnapinItemField* first = (*held)[0].Get();
  ReleaseSnapinsStorage();
  ReleaseSnapinsStorage();  // nothing left to release
  ASSERT_EQ(held->size(), 3u);
  EXPECT_EQ((*held)[0].Get(), first);
  const SharedPtr<SnapinItemFields> fresh = GetSnapinsStorage().GetFieldsOfKind(1000);
  ASSERT_NE(fresh.Get(), nullptr);
  EXPECT_NE(fresh.Get(), held.Get()) << "the list of a new registry";
  EXPECT_NE((*fresh)[0].Get(), first);
  EXPECT_EQ(fresh->size(), 3u);
}

TEST_F(SnapinsStorageTest, FactoriesHandOutTranslatedItemsOfTheirKinds) {
  SharedPtr<Connection> connection(new Connection(HostID("lab", "127.1.0.9", "3261"), {}, "", {}, true));
  SharedPtr<Group> group(new Group("Lab", ""));
  struct Case {
    SharedPtr<SnapinItem> item;
    int kind;
    int parentKind;
    std::string name;
  };
  const Case cases[] = {
      {storage_.CreateConnectionsItem(), 1000, 0, "Lumivane Servers"},
      {storage_.CreateHostGroupItem(group), 3000, 0, "Lab"},
      {storage_.CreateHostItem(connection, 1000), 1001, 1000, connection->GetHostID().GetValueText()},
      {storage_.CreateHostItem(connection, 3000), 1001, 3000, connection->GetHostID().GetValueText()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.item->GetKind(), c.kind) << c.name;
    EXPECT_EQ(c.item->GetParentKind(), c.parentKind) << c.name;
    EXPECT_EQ(c.item->GetDisplayName(), c.name);
  }
  // The root's fixed caption is there before anybody asked for it, also as its common field.
  EXPECT_EQ(cases[0].item->GetFieldValue("NAME_COMMON"), "Lumivane Servers");
}

// The least item: every operation it does not override answers the base's neutral value.
class PlainItem : public SnapinItem {
 public:
  PlainItem() : SnapinItem(kInitiators, {}, {}, {}) { SetName("Initiators"); }
  using SnapinItem::SetParentKind;
};

TEST_F(SnapinsStorageTest, TheBaseAnswersNeutralValues) {
  PlainItem item;
  ui::Image icon;
  EXPECT_EQ(item.GetImage(icon), -1);
  EXPECT_TRUE(icon.IsNull());
  EXPECT_EQ(item.GetTreeImage(icon), -1);
  EXPECT_TRUE(icon.IsNull());
  EXPECT_TRUE(item.GetHostID().IsEmpty());
  EXPECT_EQ(item.GetUniqueKey(), "");
  EXPECT_EQ(item.QueryPluginValue(), 0);
  EXPECT_FALSE(item.OnCommand(SnapinItem::kRefreshCommand));
  EXPECT_FALSE(item.IsSameKind({}));
  EXPECT_FALSE(item.IsSameParentKind({}));
  std::vector<std::string> classes{"x"};
  EXPECT_EQ(item.GetChildrenClasses(classes), 1);
  EXPECT_TRUE(item.GetFields()->empty());
  // The common field is the display name, by its exact key only.
  const std::pair<const char*, const char*> fields[] = {
      {"NAME_COMMON", "Initiators"}, {"name_common", ""}, {"NAME", ""}, {"", ""}};
  for (const auto& [key, value] : fields) EXPECT_EQ(item.GetFieldValue(key), value) << key;
  // A linked item stays until another one replaces it.
  const SharedPtr<SnapinItem> linked(new PlainItem());
  item.SetLinkedItem(linked);
  item.SetLinkedItem({});
  EXPECT_EQ(item.GetLinkedItem().Get(), linked.Get());
  // Parent kinds compare by the kind the items were made under.
  SharedPtr<SnapinItem> other(new PlainItem());
  EXPECT_TRUE(item.IsSameParentKind(other));
  static_cast<PlainItem*>(other.Get())->SetParentKind(SnapinItem::kServersRoot);
  EXPECT_FALSE(item.IsSameParentKind(other));
  EXPECT_TRUE(item.IsSameKind(other));
}

}  // namespace

// The grid the dialog shows for a configuration file: its categories, items, captions,
// descriptions, choices and the way passwords are shown, for each kind of pool.

#include <string>
#include <vector>

#include "platform/ui/window/messages.h"
#include "provider_config/smis_configurator/tests/configurator_fixture.h"

namespace smis_configurator_test {
namespace {

using ui::PropertyKind;

// "extra" is a parameter the grid has no item for.
const Pool kImagePool = {{"name", "images"}, {"type", "Image file"}, {"path", "/srv/images"}, {"extra", "1"}};
// There is no path here, so the grid must show the path item with an empty value.
const Pool kLsfsPool = {{"name", "journal"}, {"type", "LSFS Disk"}};
// The type differs from "Image file" only in the case of its first letter, which is enough to make
// it unknown.
const Pool kUnknownPool = {{"name", "tapes"}, {"type", "image file"}, {"path", "/srv/tapes"}};

Pool TwoNodePool() {
  // CacheMode and SectorSize are left out, so this pool shows what the grid displays for missing
  // settings: an empty text and 512.
  Pool pool = {{"name", "mirror2"}, {"type", "Du Plane"}, {"path", "/srv/ha"}, {"SyncInterface", "#p1=127.1.0.2:3260"},
               {"partnerSyncInterface", "#p1=127.1.0.1:3260"}, {"partnerPassword", "Partner-pw"},
               {"syncSessionCount", "2"}};
  Pool third = ThirdNodeParameters();
  // The entry dropped is thirdNodeMChapSecret, the last in the list.
  third.pop_back();  // thirteen of the fourteen
  pool.insert(pool.end(), third.begin(), third.end());
  return pool;
}

Pool ThreeNodePool() {
  // The two settings given here differ from what the grid shows when they are missing, so a value
  // that was not read would be noticed.
  Pool pool = {{"name", "mirror3"}, {"type", "Du Plane"}, {"SectorSize", "4096"}, {"CacheMode", "wb"}};
  const Pool third = ThirdNodeParameters();
  pool.insert(pool.end(), third.begin(), third.end());
  return pool;
}

// The captions keep the order of the children, so comparing the list checks order and completeness
// as well as the names.
std::vector<std::string> CaptionsOf(const ui::PropertyItem& item) {
  std::vector<std::string> captions;
  for (const auto& child : item.children()) captions.push_back(child->caption());
  return captions;
}

// What one grid item must look like, found by its path of captions.
struct Expected {
  std::string path;
  PropertyKind kind;
  std::string value;
  std::string description;
};

void ExpectItems(ui::PropertyGrid& grid, const std::vector<Expected>& items) {
  for (const Expected& expected : items) {
    // A missing item ends this function and skips the rest of the list, but the calling test goes
    // on.
    const ui::PropertyItem* item = ItemAt(grid, expected.path);
    ASSERT_NE(item, nullptr) << expected.path;
    EXPECT_EQ(item->kind(), expected.kind) << expected.path;
    EXPECT_EQ(item->value(), expected.value) << expected.path;
    EXPECT_EQ(item->description(), expected.description) << expected.path;
  }
}

using ConfiguratorGrid = ConfiguratorTest;

// One file holds all five pools, and their numbers follow the order in the file: #0 image, #1
// LSFS, #2 unknown type, #3 two nodes, #4 three nodes. The checks go from the categories to single
// values, then to the choices of each type, and last to the full list of items under each node.
TEST_F(ConfiguratorGrid, ShowsTheSettingsAndEveryKindOfPool) {
  WriteConfiguration(ConfigurationText({kImagePool, kLsfsPool, kUnknownPool, TwoNodePool(), ThreeNodePool()}));
  const int result = Run({"/norestart"}, [&](CConfiguratorDlg& dialog) {
    ui::PropertyGrid& grid = dialog.grid();
    // The indexes below need three categories, so a wrong count stops the checks here.
    ASSERT_EQ(grid.categories().size(), 3u);
    EXPECT_EQ(grid.categories()[0]->caption(), "Debug Settings");
    EXPECT_EQ(grid.categories()[1]->caption(), "Lumivane Storage System Host");
    EXPECT_EQ(grid.categories()[2]->caption(), "Concrete Pools");
    // These lists are exact, so an added, lost or moved item fails even where no value is checked.
    EXPECT_EQ(CaptionsOf(*grid.categories()[1]),
              (std::vector<std::string>{"StorageSystemName", "StorageSystemIPAddress", "StorageSystemPort",
                                        "Authentification"}));
    EXPECT_EQ(CaptionsOf(*grid.categories()[2]),
              (std::vector<std::string>{"Concrete Pool #0", "Concrete Pool #1", "Concrete Pool #2",
                                        "Concrete Pool #3", "Concrete Pool #4"}));
    // The same caption can stand for different parameters. "partnerSyncInterfaces" shows
    // SyncInterface under the first node, partnerSyncInterface under the second and
    // thirdNodeSyncInterface under the third. The items of pool #3 that its file does not set are
    // here as well: AuthMChapSecret and CacheMode are empty, and SectorSize is 512. Password items
    // still return their plain value, because only their kind differs.
    ExpectItems(grid, {
        {"Debug Settings/Log Level", PropertyKind::kNumber, "2", "Level of detalization of SMI-S Agent log file."},
        {"Lumivane Storage System Host/StorageSystemName", PropertyKind::kText, "node1",
         "Name of Lumivane Storage System"},
        {"Lumivane Storage System Host/StorageSystemIPAddress", PropertyKind::kText, "127.0.0.1",
         "IP address of Lumivane Storage System"},
        {"Lumivane Storage System Host/StorageSystemPort", PropertyKind::kNumber, "3261",
         "Port of Lumivane Storage System"},
        {"Lumivane Storage System Host/Authentification/StorageSystemLogin", PropertyKind::kText, "root",
         "User name that should be used for loging in to Lumivane Storage System"},
        {"Lumivane Storage System Host/Authentification/StorageSystemPassword", PropertyKind::kPassword,
         "Pool-4-volumes", "Password that should be used for loging in to Lumivane Storage System"},
        {"Concrete Pools/Concrete Pool #0/Name", PropertyKind::kText, "images", "Name of Concrete Pool"},
        {"Concrete Pools/Concrete Pool #0/Type", PropertyKind::kChoice, "Image file", "Type of Concrete Pool"},
        {"Concrete Pools/Concrete Pool #0/path", PropertyKind::kText, "/srv/images",
         "Path to folder where image files should be created (on side of Lumivane Service host)."},
        {"Concrete Pools/Concrete Pool #1/Type", PropertyKind::kChoice, "LSFS Disk", "Type of Concrete Pool"},
        {"Concrete Pools/Concrete Pool #1/path", PropertyKind::kText, "",
         "Path to folder where files of LSFS devices should be created and stored (on side of Lumivane Service "
         "host)."},
        {"Concrete Pools/Concrete Pool #3/First Node/path", PropertyKind::kText, "/srv/ha", ""},
        {"Concrete Pools/Concrete Pool #3/First Node/partnerSyncInterfaces", PropertyKind::kText,
         "#p1=127.1.0.2:3260", ""},
        {"Concrete Pools/Concrete Pool #3/Second Node/partnerSyncInterfaces", PropertyKind::kText,
         "#p1=127.1.0.1:3260", ""},
        {"Concrete Pools/Concrete Pool #3/Second Node/partnerPassword", PropertyKind::kPassword, "Partner-pw", ""},
        {"Concrete Pools/Concrete Pool #3/First Node/AuthMChapSecret", PropertyKind::kPassword, "", ""},
        {"Concrete Pools/Concrete Pool #3/syncSessionCount", PropertyKind::kText, "2", ""},
        {"Concrete Pools/Concrete Pool #3/CacheMode", PropertyKind::kText, "", ""},
        {"Concrete Pools/Concrete Pool #3/SectorSize", PropertyKind::kText, "512",
         "Device sector size. Possible values: 512 or 4096(May be incompatible with some clients!) bytes."},
        {"Concrete Pools/Concrete Pool #4/SectorSize", PropertyKind::kText, "4096",
         "Device sector size. Possible values: 512 or 4096(May be incompatible with some clients!) bytes."},
        {"Concrete Pools/Concrete Pool #4/CacheMode", PropertyKind::kText, "wb", ""},
        {"Concrete Pools/Concrete Pool #4/Third Node/partnerSyncInterfaces", PropertyKind::kText,
         "v-thirdNodeSyncInterface", ""},
        {"Concrete Pools/Concrete Pool #4/Third Node/thirdNodeChapPassword", PropertyKind::kPassword,
         "v-thirdNodeChapPassword", ""},
    });

    // Choices: the two simple types always, the mirrored type only where it is the pool's own.
    const std::vector<std::string> simple = {"Image file", "LSFS Disk"};
    // The unknown pool is included: it is offered the same two types and can be changed to one of
    // them.
    for (int pool : {0, 1, 2}) {
      const ui::PropertyItem* type = ItemAt(grid, "Concrete Pools/Concrete Pool #" + std::to_string(pool) + "/Type");
      EXPECT_EQ(type->GetConstraintTexts(), simple) << pool;
      EXPECT_FALSE(type->read_only()) << pool;
    }
    // -1 means that none of the choices is selected, since "image file" matches neither text.
    EXPECT_EQ(ItemAt(grid, "Concrete Pools/Concrete Pool #2/Type")->GetSelectedData(), -1)
        << "a type text is compared with its letter case";
    // The file gives this pool a path, but without a known type the grid has no path item for it.
    EXPECT_EQ(CaptionsOf(*ItemAt(grid, "Concrete Pools/Concrete Pool #2")),
              (std::vector<std::string>{"Name", "Type"}));
    for (int pool : {3, 4}) {
      const ui::PropertyItem* type = ItemAt(grid, "Concrete Pools/Concrete Pool #" + std::to_string(pool) + "/Type");
      // The third choice appears only here, so a simple pool cannot be turned into a mirrored one.
      EXPECT_EQ(type->GetConstraintTexts(), (std::vector<std::string>{"Image file", "LSFS Disk", "Du Plane"}));
      // The selected data is 2, the place of "Du Plane" when counted from 0.
      EXPECT_EQ(type->GetSelectedData(), 2);
      // The type of a mirrored pool is fixed, where the three pools above could be changed.
      EXPECT_TRUE(type->read_only());
    }

    // Mirrored pools: nodes, then the device settings; a third node only with all fourteen.
    const std::vector<std::string> devices = {"syncSessionCount", "CacheSizeMB", "CacheMode", "InitializationMethod",
                                              "SectorSize"};
    // This pool has thirteen of the third node's parameters in its file, and still the list has no
    // "Third Node": an incomplete set is not shown at all.
    std::vector<std::string> two_nodes = {"Name", "Type", "First Node", "Second Node"};
    two_nodes.insert(two_nodes.end(), devices.begin(), devices.end());
    EXPECT_EQ(CaptionsOf(*ItemAt(grid, "Concrete Pools/Concrete Pool #3")), two_nodes);
    // The only difference from the list above is the third node, which stands before the device
    // settings.
    std::vector<std::string> three_nodes = {"Name", "Type", "First Node", "Second Node", "Third Node"};
    three_nodes.insert(three_nodes.end(), devices.begin(), devices.end());
    EXPECT_EQ(CaptionsOf(*ItemAt(grid, "Concrete Pools/Concrete Pool #4")), three_nodes);
    // The first node has no address, port or login items, while the second and third nodes do.
    EXPECT_EQ(CaptionsOf(*ItemAt(grid, "Concrete Pools/Concrete Pool #4/First Node")),
              (std::vector<std::string>{"path", "AutoSynchEnabled", "firstNodeALUAOptimized", "partnerSyncInterfaces",
                                        "partnerHBInterfaces", "AuthChapType", "AuthChapLogin", "AuthChapPassword",
                                        "AuthMChapName", "AuthMChapSecret"}));
    EXPECT_EQ(CaptionsOf(*ItemAt(grid, "Concrete Pools/Concrete Pool #4/Second Node")),
              (std::vector<std::string>{"partnerPath", "partnerHostName", "partnerPortNumber", "partnerUserName",
                                        "partnerPassword", "partnerAutoSynchEnabled", "secondNodeALUAOptimized",
                                        "partnerSyncInterfaces", "partnerHBInterfaces", "partnerAuthChapType",
                                        "partnerAuthChapLogin", "partnerAuthChapPassword", "partnerAuthMChapName",
                                        "partnerAuthMChapSecret"}));
    // Twelve of these captions are the parameter names themselves. The two interface items use the
    // captions of the other nodes instead, so a search by parameter name does not find them.
    EXPECT_EQ(CaptionsOf(*ItemAt(grid, "Concrete Pools/Concrete Pool #4/Third Node")),
              (std::vector<std::string>{"thirdNodeImagePath", "thirdNodeIP", "thirdNodePort", "thirdNodeLogin",
                                        "thirdNodePassword", "thirdNodeAutoSynch", "thirdNodeALUAOptimized",
                                        "partnerSyncInterfaces", "partnerHBInterfaces", "thirdNodeChapType",
                                        "thirdNodeChapLogin", "thirdNodeChapPassword", "thirdNodeMChapName",
                                        "thirdNodeMChapSecret"}));
    // One item is taken from each level of the tree, so the groups inside a pool are checked as
    // well as the categories.
    for (const char* category :
         {"Debug Settings", "Concrete Pools/Concrete Pool #4", "Concrete Pools/Concrete Pool #4/Third Node",
          "Lumivane Storage System Host/Authentification"}) {
      EXPECT_TRUE(ItemAt(grid, category)->IsExpanded()) << category;
    }

    Screenshot(dialog, "all_pools");
    // A second picture is taken with an item of the third node selected.
    EXPECT_TRUE(grid.SelectItem(ItemAt(grid, "Concrete Pools/Concrete Pool #4/Third Node/thirdNodeIP")));
    Screenshot(dialog, "three_node_pool");
    EXPECT_TRUE(grid.SelectItem(ItemAt(grid, "Concrete Pools/Concrete Pool #4/SectorSize")));
    // The shown description follows the selection, so it must now be the one of SectorSize. Only
    // its beginning is looked for.
    EXPECT_NE(grid.GetShownDescription().find("Device sector size."), std::string::npos);
    dialog.PressButton(ui::id::kCancel);
  });
  // Cancel's identifier comes back as the result, which also shows that the dialog was created and
  // ended by the button.
  EXPECT_EQ(result, ui::id::kCancel);
}

// Each pool is the only one in its file, so its items do not depend on pools before it. The test
// checks the number of pools and leaves a picture for each kind.
TEST_F(ConfiguratorGrid, EachKindOfPoolAlone) {
  // The first part names the case and its picture. An empty pool stands for a file without pools.
  const std::vector<std::pair<std::string, Pool>> cases = {
      {"image_pool", kImagePool}, {"lsfs_pool", kLsfsPool}, {"unknown_pool", kUnknownPool},
      {"two_node_pool", TwoNodePool()}, {"no_pools", {}}};
  for (const auto& [name, pool] : cases) {
    // The file has the same path in every case, so a manager kept from the case before would still
    // hold the old pools.
    ConfigurationManager::DestroyInstance();
    // The empty pool must become an empty list; passed on as it is, it would write one
    // ConcretePool element with nothing in it.
    WriteConfiguration(ConfigurationText(pool.empty() ? std::vector<Pool>{} : std::vector<Pool>{pool}));
    // The name is captured as a copy of its own, because C++17 does not let a lambda capture a
    // structured binding directly.
    Run({"-norestart"}, [&, name = name](CConfiguratorDlg& dialog) {
      const ui::PropertyItem* pools = ItemAt(dialog.grid(), "Concrete Pools");
      // The category is there even when the file has no pools, so it must be found in every case.
      ASSERT_NE(pools, nullptr) << name;
      EXPECT_EQ(pools->children().size(), name == "no_pools" ? 0u : 1u) << name;
      Screenshot(dialog, name);
      dialog.PressButton(ui::id::kCancel);
    });
  }
}

}  // namespace
}  // namespace smis_configurator_test

// OK writes the grid back: each case edits the grid of a configuration file and compares the
// file that OK (with /norestart) writes, byte for byte, with the file expected.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/window/messages.h"
#include "provider_config/logger.h"
#include "provider_config/smis_configurator/tests/configurator_fixture.h"
#include "tests/support/stderr_capture.h"

namespace smis_configurator_test {
namespace {

// A mirrored pool as OK writes it: every parameter a row shows, empty unless `values` has it.
Pool MirroredAsSaved(bool third_node, const std::map<std::string, std::string>& values) {
  // The order of this list matters, because the saved file is compared as text: a parameter
  // expected in another place fails the case even when its value is right.
  std::vector<std::string> keys = {
      "name", "type", "path", "AutoSynchEnabled", "firstNodeALUAOptimized", "SyncInterface", "HBInterface",
      "AuthChapType", "AuthChapLogin", "AuthChapPassword", "AuthMChapName", "AuthMChapSecret", "partnerPath",
      "partnerHostName", "partnerPortNumber", "partnerUserName", "partnerPassword", "partnerAutoSynchEnabled",
      "secondNodeALUAOptimized", "partnerSyncInterface", "partnerHBInterface", "partnerAuthChapType",
      "partnerAuthChapLogin", "partnerAuthChapPassword", "partnerAuthMChapName", "partnerAuthMChapSecret",
      "syncSessionCount", "CacheSizeMB", "CacheMode", "InitializationMethod", "SectorSize"};
  // The third node's parameters come last, after SectorSize, and in the order the fixture lists
  // them.
  if (third_node) {
    for (const auto& [key, value] : ThirdNodeParameters()) keys.push_back(key);
  }
  Pool pool;
  // The keys drive the loop, not `values`. A key without a value still yields an entry with an
  // empty text, and an entry of `values` whose key is not listed is left out without notice. With
  // only name, type and SectorSize given, the other listed parameters are all expected as empty.
  for (const std::string& key : keys) {
    const auto found = values.find(key);
    pool.emplace_back(key, found == values.end() ? "" : found->second);
  }
  return pool;
}

// One round of load, edit and save: `before` becomes the configuration file, `edit` runs on the
// grid of the open dialog, and `after` with `host_after` gives the whole text expected once OK is
// pressed. `name` only labels a failure.
struct SaveCase {
  const char* name;
  std::vector<Pool> before;
  // May be null, for a case that presses OK on an untouched grid and so shows what saving alone
  // changes.
  std::function<void(ui::PropertyGrid&)> edit;
  std::vector<Pool> after;
  // Cases that leave the host rows alone omit this and expect the default host.
  Host host_after = {};
};

// "extra" is a parameter no image pool row shows, so it tells whether a save builds the pool from
// its rows or copies the old parameters: the rename case expects it gone.
const Pool kSavedImagePool = {{"name", "images"}, {"type", "Image file"}, {"path", "/srv/images"}, {"extra", "1"}};
// A type the grid does not know. Untouched, the pool must keep even "drives"; once a type is
// chosen, only name and type are expected to remain, without so much as an empty path.
const Pool kSavedUnknownPool = {{"name", "tapes"}, {"type", "Tape"}, {"path", "/srv/tapes"}, {"drives", "4"}};

// Has no SectorSize although the save is expected to write 512, and carries "leftOver", which must
// vanish.
Pool TwoNodeSavedPool() {
  Pool pool = {{"name", "mirror"}, {"type", "Du Plane"}, {"SyncInterface", "#p1=127.1.0.2:3260"},
               {"partnerSyncInterface", "#p1=127.1.0.1:3260"}, {"HBInterface", "#p1=127.1.0.2:3260"},
               {"partnerPassword", "Partner-pw"}, {"leftOver", "x"}};
  Pool third = ThirdNodeParameters();
  // Dropping one parameter leaves the third node's set incomplete, and the pool is then expected
  // to be saved as a two-node mirror with none of the remaining ones.
  third.pop_back();
  pool.insert(pool.end(), third.begin(), third.end());
  return pool;
}

// Holds the complete third-node set, so the saved pool must keep its third node. The parameters of
// the first two nodes are absent here and are expected back as empty ones.
Pool ThreeNodeSavedPool() {
  Pool pool = {{"name", "mirror3"}, {"type", "Du Plane"}, {"SectorSize", "4096"}};
  const Pool third = ThirdNodeParameters();
  pool.insert(pool.end(), third.begin(), third.end());
  return pool;
}

std::map<std::string, std::string> ThirdNodeValues() {
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : ThirdNodeParameters()) values[key] = value;
  return values;
}

// The ASSERT leaves only this helper, so after a wrong path the calling test goes on and still
// presses its button; the failure is recorded with the path.
void Set(ui::PropertyGrid& grid, const std::string& path, const std::string& value) {
  ui::PropertyItem* item = ItemAt(grid, path);
  ASSERT_NE(item, nullptr) << path;
  item->SetValue(value);
}

// Picks a list entry by the number attached to it, not by its text or position. In the cases below
// 0 is expected to save as "Image file" and 3 as "LSFS Disk".
void Choose(ui::PropertyGrid& grid, const std::string& path, int data) {
  ui::PropertyItem* item = ItemAt(grid, path);
  ASSERT_NE(item, nullptr) << path;
  ASSERT_TRUE(item->SelectConstraintByData(data)) << path;
}

std::vector<SaveCase> Cases() {
  std::map<std::string, std::string> mirrored = {
      {"name", "mirror"}, {"type", "Du Plane"}, {"SyncInterface", "#p1=127.1.0.2:3260"},
      {"partnerSyncInterface", "#p1=127.1.0.9:3260"}, {"HBInterface", "#p1=127.1.0.2:3260"},
      {"partnerPassword", "Partner-pw"}, {"SectorSize", "512"}};
  // Starts from the values the file already has, then lays the expected changes over them.
  // Assignment through operator[] is needed here: insert would keep the old
  // thirdNodeSyncInterface.
  std::map<std::string, std::string> three = ThirdNodeValues();
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"name", "mirror3"}, {"type", "Du Plane"}, {"SectorSize", "4096"},
           {"thirdNodeSyncInterface", "#p1=127.1.0.3:3260"}, {"CacheMode", "wt"}}) {
    three[key] = value;
  }
  return {
      {"an image pool switched to LSFS keeps its path and drops the rest", {kSavedImagePool},
       [](ui::PropertyGrid& grid) { Choose(grid, "Concrete Pools/Concrete Pool #0/Type", 3); },
       {{{"name", "images"}, {"type", "LSFS Disk"}, {"path", "/srv/images"}}}},
      {"an LSFS pool without a path gets an empty one", {{{"name", "journal"}, {"type", "LSFS Disk"}}}, nullptr,
       {{{"name", "journal"}, {"type", "LSFS Disk"}, {"path", ""}}}},
      {"a pool of an unknown type is written back unchanged", {kSavedUnknownPool}, nullptr, {kSavedUnknownPool}},
      {"an unknown pool given a type keeps only its name and type", {kSavedUnknownPool},
       [](ui::PropertyGrid& grid) { Choose(grid, "Concrete Pools/Concrete Pool #0/Type", 0); },
       {{{"name", "tapes"}, {"type", "Image file"}}}},
      {"a renamed pool", {kSavedImagePool},
       [](ui::PropertyGrid& grid) { Set(grid, "Concrete Pools/Concrete Pool #0/Name", "renamed"); },
       {{{"name", "renamed"}, {"type", "Image file"}, {"path", "/srv/images"}}}},
      {"a two-node mirror: the second node's interface alone changes, 13 third-node values and strays dropped",
       {TwoNodeSavedPool()},
       [](ui::PropertyGrid& grid) {
         Set(grid, "Concrete Pools/Concrete Pool #0/Second Node/partnerSyncInterfaces", "#p1=127.1.0.9:3260");
       },
       {MirroredAsSaved(false, mirrored)}},
      {"a three-node mirror writes each node's interface under its own key", {ThreeNodeSavedPool()},
       [](ui::PropertyGrid& grid) {
         // The same label as in the second node's group, but here the value belongs in
         // thirdNodeSyncInterface, while partnerSyncInterface must stay empty. A save that went by
         // label alone would mix the two up.
         Set(grid, "Concrete Pools/Concrete Pool #0/Third Node/partnerSyncInterfaces", "#p1=127.1.0.3:3260");
         Set(grid, "Concrete Pools/Concrete Pool #0/CacheMode", "wt");
       },
       {MirroredAsSaved(true, three)}},
      {"the storage server's fields and the log level", {},
       [](ui::PropertyGrid& grid) {
         Set(grid, "Debug Settings/Log Level", "5");
         Set(grid, "Lumivane Storage System Host/StorageSystemName", "node2");
         Set(grid, "Lumivane Storage System Host/StorageSystemIPAddress", "127.1.0.2");
         Set(grid, "Lumivane Storage System Host/StorageSystemPort", "3262");
         Set(grid, "Lumivane Storage System Host/Authentification/StorageSystemLogin", "admin");
         Set(grid, "Lumivane Storage System Host/Authentification/StorageSystemPassword", "N3w-secret");
       },
       {},
       {"5", "node2", "127.1.0.2", "3262", "admin", "N3w-secret"}},
      {"a long value is kept whole", {kSavedImagePool},
       [](ui::PropertyGrid& grid) {
         // 3005 characters with the "/srv/" in front, so a fixed buffer of a few hundred bytes on
         // the way from grid to file would show as a shortened path.
         Set(grid, "Concrete Pools/Concrete Pool #0/path", "/srv/" + std::string(3000, 'p'));
       },
       {{{"name", "images"}, {"type", "Image file"}, {"path", "/srv/" + std::string(3000, 'p')}}}},
  };
}

using ConfiguratorSave = ConfiguratorTest;

TEST_F(ConfiguratorSave, OkWritesTheEditsOfEachCase) {
  for (const SaveCase& test : Cases()) {
    // The settings live in a single instance that outlasts a dialog. It has to go before each
    // case, or the dialog could show the previous case's pools instead of the file just written.
    ConfigurationManager::DestroyInstance();
    WriteConfiguration(ConfigurationText(test.before));
    const int result = Run({"/norestart"}, [&](CConfiguratorDlg& dialog) {
      // Calling an empty std::function throws, hence the check for cases without an edit.
      if (test.edit) test.edit(dialog.grid());
      EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
    });
    EXPECT_EQ(result, 0) << test.name;
    EXPECT_EQ(ReadFile(ConfigPath()), ConfigurationText(test.after, test.host_after)) << test.name;
  }
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ConfiguratorSave, MarkupInValuesIsKeptAsTextThroughASaveAndALoad) {
  // Written without escaping, this would close the path element and add a second type. The literal
  // "&amp;" also catches a missing escape, since a reader would return it as a bare "&".
  const std::string hostile = "x</path><type>Du Plane</type><path>&amp; \"'";
  WriteConfiguration(ConfigurationText({kSavedImagePool}));
  Run({"/norestart"}, [&](CConfiguratorDlg& dialog) {
    Set(dialog.grid(), "Concrete Pools/Concrete Pool #0/path", hostile);
    Set(dialog.grid(), "Lumivane Storage System Host/Authentification/StorageSystemPassword", "<&> \"'</x>");
    dialog.PressButton(ui::id::kOk);
  });
  // Forces the second run to read the file; with the instance still alive, the values could come
  // from memory and the load would go untested.
  ConfigurationManager::DestroyInstance();
  Run({"/norestart"}, [&](CConfiguratorDlg& dialog) {
    EXPECT_EQ(ItemAt(dialog.grid(), "Concrete Pools/Concrete Pool #0/path")->value(), hostile);
    // Still 0, the image file type: the "Du Plane" inside the path was not read as the pool's
    // type.
    EXPECT_EQ(ItemAt(dialog.grid(), "Concrete Pools/Concrete Pool #0/Type")->GetSelectedData(), 0);
    EXPECT_EQ(ItemAt(dialog.grid(), "Lumivane Storage System Host/Authentification/StorageSystemPassword")->value(),
              "<&> \"'</x>");
    dialog.PressButton(ui::id::kCancel);
  });
}

// A value a setter refuses is shown with its rule, never with the value (it may be the
// password), and nothing is written: the dialog stays for the user to correct it. Before, the
// refusal went unseen and the file was written without that value.
TEST_F(ConfiguratorSave, ARefusedValueIsShownAndNothingIsWritten) {
  const std::string before = ConfigurationText({kSavedImagePool});
  // Each value breaks one setter's rule: a blank inside the address, a port above 65535, a line
  // break in the password and a TAB in a pool parameter. The pool's message must also name the
  // pool, as several can have a "path".
  const struct {
    const char* item;
    std::string value;
    const char* shown;
  } cases[] = {
      {"Lumivane Storage System Host/StorageSystemIPAddress", "10.0.0.1 10.0.0.2",
       "StorageSystemIPAddress: an address is one word, without a blank, a ';' or a control character."},
      {"Lumivane Storage System Host/StorageSystemPort", "70000", "StorageSystemPort: a port is a number from 1 to 65535."},
      {"Lumivane Storage System Host/Authentification/StorageSystemPassword", "Line\nBreak-secret",
       "StorageSystemPassword: it may hold no control character (a line break, a TAB)."},
      {"Concrete Pools/Concrete Pool #0/path", "/srv/a\tb",
       "Concrete Pool #0, path: it may hold no control character (a line break, a TAB)."},
  };
  for (const auto& c : cases) {
    ConfigurationManager::DestroyInstance();
    WriteConfiguration(before);
    std::string shown;
    ui::testing::TaskDialogAnswer answer = PressOk();
    // Runs while the message box is up, which is the moment to copy its text for the checks after
    // the run.
    answer.before = [&](ui::TaskDialog& box) {
      shown = script_.task_dialogs_shown().back().content;
      if (box.window() != nullptr && c.value == "70000") Screenshot(*box.window(), "refused_value_message");
    };
    // The answer has to be queued before the run, because the box opens inside the press of OK.
    script_.AnswerTaskDialog(answer);
    Run({"/norestart"}, [&](CConfiguratorDlg& dialog) {
      Set(dialog.grid(), c.item, c.value);
      // True although nothing is saved: the result speaks of the press, not of the save.
      EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
      EXPECT_TRUE(dialog.IsCreated()) << c.item << ": the dialog stays open";
      EXPECT_FALSE(dialog.IsRestarting());
      // The refused OK left the dialog open, so it is closed here to end the run.
      dialog.PressButton(ui::id::kCancel);
    });
    EXPECT_NE(shown.find("The configuration was not saved: these values are refused."), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_EQ(shown.find(c.value), std::string::npos) << "the value is not shown";
    EXPECT_EQ(ReadFile(ConfigPath()), before) << c.item;
  }
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ConfiguratorSave, CancelWritesNothing) {
  const std::string before = ConfigurationText({kSavedImagePool});
  WriteConfiguration(before);
  Run({"/norestart"}, [](CConfiguratorDlg& dialog) {
    // Without an edit, an unchanged file would say little about Cancel.
    Set(dialog.grid(), "Concrete Pools/Concrete Pool #0/Name", "renamed");
    dialog.PressButton(ui::id::kCancel);
  });
  EXPECT_EQ(ReadFile(ConfigPath()), before);
}

TEST_F(ConfiguratorSave, TraceLinesNameWhatIsSavedButCarryNoValue) {
  WriteConfiguration(ConfigurationText({kSavedImagePool, ThreeNodeSavedPool()}));
  // The trace goes through global state, so logger and level are set before the dialog runs and
  // the level goes back to 0 afterwards, to keep later tests quiet.
  g_activeLogger = &g_logger;
  g_logger.SetLevel(3);
  test_support::StderrCapture captured;
  Run({"/norestart"}, [](CConfiguratorDlg& dialog) { dialog.PressButton(ui::id::kOk); });
  g_logger.SetLevel(0);
  const std::string trace = captured.Text();
  // A third-node parameter is traced in two steps, first the "Third Node" group as a parameter of
  // the pool, then the parameter within it. The "\r\n" is part of each match, so a value appended
  // to the name would fail it.
  for (const char* line : {"Processing Concrete Pool: Concrete Pool #0\r\n",
                           "Processing Concrete Pool (index = 0) param: path\r\n",
                           "Processing Concrete Pool: Concrete Pool #1\r\n",
                           "Processing Concrete Pool (index = 1) param: Third Node\r\n",
                           "Processing HA Node (\"Third Node\") Parameter: thirdNodeChapPassword\r\n",
                           "Processing Concrete Pool (index = 1) param: SectorSize\r\n"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line << trace;
  }
  // Parameter names are allowed in the trace and values are not; the "v-" prefix tells the value
  // v-thirdNodeChapPassword from the name expected above.
  for (const char* secret : {"Pool-4-volumes", "v-thirdNodeChapPassword", "v-thirdNodeMChapSecret", "/srv/images"}) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace smis_configurator_test

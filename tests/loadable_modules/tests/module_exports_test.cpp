// Every module loaded at run time exports its entry points and nothing else: its dynamic symbol
// table, read from the file, holds only names of its export lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "tests/loadable_modules/tests/dynamic_symbols.h"
#include "tests/support/temporary_folder.h"

namespace loadable_modules::testing {
namespace {

const std::string kBinaryDir = LUMIVANE_BINARY_DIR;

struct Module {
  std::string path;
  std::vector<std::string> export_lists;
};

// build/tests/loadable_modules.txt: per module its file, a tab and its export lists joined by '|'.
std::vector<Module> ModulesOfTheBuild() {
  std::vector<Module> modules;
  std::ifstream in(kBinaryDir + "/tests/loadable_modules.txt");
  std::string line;
  while (std::getline(in, line)) {
    // A line without a tab is skipped. A line of "a.so", a tab and "x|y" gives the path "a.so" and
    // the lists "x" and "y".
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Module module{line.substr(0, tab), {}};
    std::stringstream lists(line.substr(tab + 1));
    for (std::string list; std::getline(lists, list, '|');) module.export_lists.push_back(list);
    modules.push_back(module);
  }
  return modules;
}

// Merges the names of all the lists into one set. A list that cannot be opened fails the test but
// does not stop the reading of the others.
std::set<std::string> NamesOf(const std::vector<std::string>& export_lists) {
  std::set<std::string> names;
  for (const std::string& list : export_lists) {
    std::ifstream in(list);
    EXPECT_TRUE(in) << "cannot read export list " << list;
    for (std::string line; std::getline(in, line);) {
      // Without a '#', find gives npos and substr keeps the whole line.
      line = line.substr(0, line.find('#'));
      // Whitespace goes from the middle of the line as well as its ends, so a list must hold one
      // name per line: "  probe_release  # note" becomes "probe_release", but two names on a line
      // would join into one.
      line.erase(std::remove_if(line.begin(), line.end(), ::isspace), line.end());
      if (!line.empty()) names.insert(line);
    }
  }
  return names;
}

// For a path without a slash, npos + 1 wraps to 0 and the whole path comes back.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Backs up the next test, which checks just the modules that the build's list names: a module
// dropped from that list would otherwise go unchecked without a failure.
TEST(ModuleExports, TheBuildListsEveryDeliveredModule) {
  std::set<std::string> files;
  for (const Module& module : ModulesOfTheBuild()) files.insert(FileName(module.path));
  for (const char* delivered : {"Duplane.so", "Vorlanset.so", "StandInPlugin.so", "libcarrowend.so",
                                "iscsi_initiator_service.so", "platform_cim_tests_provider.so",
                                "platform_com_tests_sample_module.so", "test_plugin_mirror.so",
                                "layer_probe_first.so", "layer_probe_second.so"}) {
    EXPECT_EQ(files.count(delivered), 1u) << delivered << " is not among the modules of the build";
  }
}

TEST(ModuleExports, EachModuleDefinesOnlyNamesOfItsExportLists) {
  const std::vector<Module> modules = ModulesOfTheBuild();
  // An unreadable list file also yields no modules, and the loop below would then pass without
  // checking anything.
  ASSERT_FALSE(modules.empty());
  for (const Module& module : modules) {
    SCOPED_TRACE(module.path);
    const DynamicSymbols symbols = ReadDefinedDynamicSymbols(module.path);
    // Ends the whole test, so modules after an unreadable one are not checked in that run.
    ASSERT_EQ(symbols.error, "");
    const std::set<std::string> allowed = NamesOf(module.export_lists);
    std::vector<std::string> extra;
    for (const std::string& name : symbols.defined) {
      // The check runs one way: a listed name that the module does not define is not reported.
      if (allowed.count(name) == 0) extra.push_back(name);
    }
    EXPECT_FALSE(symbols.defined.empty()) << "exports none of its entry points";
    std::string shown;
    // At most 20 names are shown, while the count in the message covers all of them.
    for (std::size_t i = 0; i < extra.size() && i < 20; ++i) shown += " " + extra[i];
    EXPECT_TRUE(extra.empty()) << extra.size() << " symbols beyond its export lists:" << shown;
  }
}

// The reader sees what a library without an export list offers: the shared layer exports its
// functions.
TEST(ModuleExports, TheReaderFindsTheSymbolsOfASharedLayer) {
  const DynamicSymbols layer = ReadDefinedDynamicSymbols(kBinaryDir + "/lib/platform_os.so");
  ASSERT_EQ(layer.error, "");
  // The reader returns names as the table stores them, so the C++ function os::ThreadError() is
  // looked up by its mangled name.
  EXPECT_NE(std::find(layer.defined.begin(), layer.defined.end(), "_ZN2os11ThreadErrorEv"),
            layer.defined.end());
}

TEST(ModuleExports, TheReaderRefusesWhatIsNoWholeObject) {
  test_support::TemporaryFolder folder("lumivane-module-exports");
  ASSERT_NE(folder.path(), "");
  // The head of a real module: its section headers lie beyond the cut.
  std::ifstream module(kBinaryDir + "/lib/Duplane.so", std::ios::binary);
  // 4096 bytes hold the complete 64-byte ELF header, so the reader gets past its identity checks
  // and fails at the first section header.
  std::vector<char> head(4096);
  ASSERT_TRUE(module.read(head.data(), static_cast<std::streamsize>(head.size())));
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the reader opens it.
  std::ofstream(folder.Path("cut.so"), std::ios::binary).write(head.data(), 4096);

  const struct {
    std::string path;
    std::string error;
  } failures[] = {
      {folder.Path("missing.so"), folder.Path("missing.so") + ": cannot be opened"},
      {kBinaryDir + "/tests/loadable_modules.txt",
       kBinaryDir + "/tests/loadable_modules.txt: not a 64-bit little-endian ELF object"},
      {folder.Path("cut.so"), folder.Path("cut.so") + ": section header 0 lies outside the file"},
  };
  // The messages are compared whole, so a change to their wording in the reader has to be made
  // here too.
  for (const auto& failure : failures) {
    const DynamicSymbols symbols = ReadDefinedDynamicSymbols(failure.path);
    EXPECT_EQ(symbols.error, failure.error);
    EXPECT_TRUE(symbols.defined.empty());
  }
}

}  // namespace
}  // namespace loadable_modules::testing

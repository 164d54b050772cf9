// The programs find their shared layers and modules relative to themselves: the storage service
// started from a copy of the build's bin/ and lib/ elsewhere, as from an installed tree, maps the
// copy's libraries and nothing of the build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "build_tree_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace loadable_modules::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBuildTree = LUMIVANE_BINARY_DIR;

// The files of the process's mapped libraries.
std::set<std::string> MappedFiles(pid_t pid) {
  std::set<std::string> files;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos && line.ends_with(".so")) files.insert(line.substr(slash));
  }
  return files;
}

TEST(InstalledTree, TheStorageServiceRunsFromACopyOfBinAndLib) {
  test_support::TemporaryFolder folder("lumivane-installed-tree");
  ASSERT_NE(folder.path(), "");
  const fs::path prefix = fs::path(folder.path()) / "opt";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib");
  fs::copy_file(kBuildTree / "bin/lumivane-storage-service",
                prefix / "bin/lumivane-storage-service");
  for (const fs::directory_entry& entry : fs::directory_iterator(kBuildTree / "lib")) {
    if (entry.path().extension() == ".so") {
      fs::copy_file(entry.path(), prefix / "lib" / entry.path().filename());
    }
  }

  test_support::ChildProcess service;
  std::string error;
  ASSERT_TRUE(service.Start((prefix / "bin/lumivane-storage-service").string(),
                            {"--data", folder.Path("data"), "--listen", "127.0.0.1",
                             "--control-port", "0", "--service-port", "0", "--iscsi-port", "0",
                             "--demo-image", "1"},
                            &error))
      << error;
  ASSERT_TRUE(service.WaitForLine("ready ", 60'000)) << service.output();
  // The demo disk is a device of the image-file plug-in, loaded from the copy's lib/.
  ASSERT_TRUE(service.WaitForLine("demo target=", 60'000)) << service.output();

  const std::set<std::string> mapped = MappedFiles(service.pid());
  for (const char* library : {"platform_os.so", "Vorlanset.so", "Duplane.so"}) {
    EXPECT_EQ(mapped.count((prefix / "lib" / library).string()), 1u) << library;
  }
  for (const std::string& file : mapped) {
    EXPECT_FALSE(file.starts_with(kBuildTree.string() + "/")) << file << " comes from the build";
  }
  EXPECT_EQ(service.Stop(SIGTERM), 0) << service.output();
}

}  // namespace
}  // namespace loadable_modules::testing

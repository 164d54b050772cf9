// Drive C: mapped to a fresh temporary folder for the test (removed afterwards), and the key of
// header secrets in a folder of the test process.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/header/tests/test_header_key.h"
#include "platform/os/windows_path.h"

namespace duplane::testing {

class HeaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestHeaderKey();
    char folder[] = "/tmp/duplane-header-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    ASSERT_EQ(os::VolumeTable::Map('C', root_.string()), os::kErrorSuccess);
  }
  void TearDown() override {
    os::VolumeTable::Unmap('C');
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path Host(const std::string& name) const { return root_ / name; }
  std::string Read(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Host(name), std::ios::binary);
    out << bytes;
  }

  std::filesystem::path root_;
};

}  // namespace duplane::testing

// The storage service's plug-in host with Duplane (lib/Duplane.so) to load, its service log in a
// file of a temporary folder that the fixture removes again. Tests read the log back line by
// line and may capture the standard-error trace log.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "platform/storage_service/plugin_api/logger.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace duplane::testing {

inline std::string DuplanePath() { return std::string(LUMIVANE_BINARY_DIR "/lib/Duplane.so"); }

class PluginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-host-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    log_ = std::make_unique<storage_service::ServiceLog>(3, 0xFFFFFFFFu);
    ASSERT_EQ(log_->OpenFile((root_ / "service.log").string()), os::kErrorSuccess);
  }
  void TearDown() override {
    host_.reset();
    log_.reset();
    std::filesystem::remove_all(root_);
  }

  storage_service::DeviceHost& Host() {
    if (!host_) host_ = std::make_unique<storage_service::DeviceHost>(*log_, hooks_);
    return *host_;
  }

  // The plug-in loaded on its own, for calls to its entry points one by one.
  std::unique_ptr<storage_service::PluginModule> LoadModule() {
    std::string error;
    auto module = storage_service::PluginModule::Load(DuplanePath(), &error);
    EXPECT_TRUE(module) << error;
    return module;
  }
  std::string LoggerPair() const { return ssc::FormatLoggerAddress(log_.get()); }

  // The log's lines without their prefix ("M/D h:mm:ss.mmm <thread hex> "), each checked to
  // carry one, with their line ends.
  std::vector<std::string> Messages() {
    log_->Flush();
    std::ifstream in(root_ / "service.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex prefix(R"(^\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2}\.\d{3} [0-9a-f]+ )");
    std::vector<std::string> messages;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      end = end == std::string::npos ? text.size() : end + 1;
      const std::string line = text.substr(start, end - start);
      std::smatch match;
      if (std::regex_search(line, match, prefix)) {
        messages.push_back(line.substr(match.length(0)));
      } else {
        ADD_FAILURE() << "line without prefix: " << line;
      }
      start = end;
    }
    return messages;
  }
  // The log's messages as one text, for failure messages.
  std::string LogText() {
    std::string text;
    for (const std::string& m : Messages()) text += m;
    return text;
  }
  bool Logged(const std::string& message) {
    for (const std::string& m : Messages()) {
      if (m == message) return true;
    }
    return false;
  }

  std::filesystem::path root_;
  storage_service::ServiceHooks hooks_;
  std::unique_ptr<storage_service::ServiceLog> log_;
  std::unique_ptr<storage_service::DeviceHost> host_;
};

}  // namespace duplane::testing

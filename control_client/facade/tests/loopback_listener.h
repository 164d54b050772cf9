#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/net.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_listener.h"

// The password of the listener's login "root" in the tests that start one.
inline constexpr char kLoopbackPassword[] = "secret-pw";

// A control listener on ephemeral loopback ports over `dataFolder`, serving `table`, whose
// default login "root" has `password`. A failed start fails the test.
inline std::unique_ptr<storage_service::control::ControlListener> StartLoopbackListener(
    const std::string& dataFolder, storage_service::control::CommandTable table,
    const std::string& password) {
  storage_service::control::ControlSettings settings;
  settings.dataFolder = dataFolder;
  settings.listenAddress = *os::ParseIpv4("127.0.0.1");
  settings.controlPort = 0;
  settings.servicePort = 0;
  settings.initialPassword = password;
  auto listener =
      std::make_unique<storage_service::control::ControlListener>(settings, std::move(table));
  std::string error;
  EXPECT_TRUE(listener->Start(&error)) << error;
  return listener;
}

// A test fixture: `module` registered by lumivane-regsvr into a hive of the test's own, and COM
// initialised on the test's thread for the test's length.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/com/runtime.h"
#include "platform/com/testing/registered_hive.h"

namespace com::testing {

class RegisteredModuleTest : public ::testing::Test {
 protected:
  explicit RegisteredModuleTest(std::string module) : module_(std::move(module)) {}

  void SetUp() override {
    ASSERT_EQ(hive_.Register(module_), 0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  const std::string& module() const { return module_; }

  RegisteredHive hive_;

 private:
  std::string module_;
};

}  // namespace com::testing

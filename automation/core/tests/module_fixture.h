// LumivaneX registered by lumivane-regsvr into a hive of the test's own, with COM initialised on
// the test's thread; and test objects made in this process.
#pragma once

#include <string>

#include "platform/com/object.h"
#include "platform/com/ptr.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/com/testing/registered_module_test.h"

namespace lumivanex::testing {

inline const std::string kModulePath = com::testing::RegisteredHive::LibraryPath("LumivaneX.so");

class ModuleTest : public com::testing::RegisteredModuleTest {
 protected:
  ModuleTest() : RegisteredModuleTest(kModulePath) {}

  // A new test object of class T, held by `*held` through its interface I.
  template <class T, class I>
  static com::Instance<T>* Make(com::Ptr<I>* held) {
    com::Instance<T>* object = nullptr;
    EXPECT_EQ(com::Instance<T>::Create(&object), S_OK);
    *held = com::Ptr<I>(object);
    return object;
  }
};

}  // namespace lumivanex::testing

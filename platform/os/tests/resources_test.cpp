/*
 * Checks resource lookup from the test program, from a static library linked into it and from a
 * shared library loaded at run time, which exports its lookups as C functions. Content shows which
 * module answered, and where two modules carry the same content, the address does. The last test
 * turns to the loader: its error codes and texts, and the path of the module that an address lies
 * in.
 */
#include "platform/os/resources.h"

#include <gtest/gtest.h>

#include <string>

#include "build_tree_paths.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"
#include "platform/os/tests/resources/static_carrier.h"

namespace os {
namespace {

// The last test also uses the address of this constant as a piece of data that lies in the
// program.
const std::string kModulePath =
    std::string(LUMIVANE_BINARY_DIR "/lib/platform_os_test_resource_module.so");

// Must match the carried resource byte for byte, the final newline included.
const std::string kTable = "<transform><cmd name=\"sample\" text=\"SAMPLE\"/></transform>\n";
// The length is given because the constructor would otherwise stop at the zero byte and keep only
// ab. Counted out: a, b, 0, FF, 1, z, z make 7.
const std::string kLogo("ab\0\xFF\001zz", 7);  // binary bytes come through unchanged

TEST(Resources, StaticLibraryResourcesReachTheProgram) {
  // Read by the program's own code and by the static library's code alike.
  const auto table = FindOwnResource("XML", 285u);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(*table, kTable);
  // Compares the contents, not the addresses.
  EXPECT_EQ(os::testing::StaticCarrierTable(), table);
  // The zero byte lies just past the view and is not counted in its size.
  EXPECT_EQ(table->data()[table->size()], '\0');  // usable as a C string
}

TEST(Resources, KeysAreNumbersOrNamesWithoutRegardToCase) {
  const struct {
    ResourceKey type, id;
    std::optional<std::string> expected;
  } cases[] = {
      {"XML", 285u, kTable},
      {"xml", 285u, kTable},
      {"PNG", "LOGO", kLogo},
      {"png", "Logo", kLogo},
      {"XML", "285", std::nullopt},  // a name is not the number
      {"XML", 286u, std::nullopt},
      {"XSD", 285u, std::nullopt},
      {"TEXT", "GREETING", std::nullopt},  // the loaded module's, not the program's
      {"XML", static_cast<const char*>(nullptr), std::nullopt},
  };
  for (const auto& c : cases) {
    // Cleared each time because several misses follow one another, and an earlier one's code could
    // pass for this one's.
    SetThreadError(kErrorSuccess);
    const auto found = FindOwnResource(c.type, c.id);
    // Runs for the null name too, so ToString has to cope with it.
    const std::string key = c.type.ToString() + " " + c.id.ToString();
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << key;
    if (found) {
      EXPECT_EQ(std::string(*found), *c.expected) << key;
    } else {
      EXPECT_EQ(ThreadError(), kErrorNotFound) << key;
    }
  }
  // The # keeps the number 285 apart from the name "285".
  EXPECT_EQ(ResourceKey(285u).ToString(), "#285");
  EXPECT_EQ(ResourceKey("IDR_PLUGIN").ToString(), "IDR_PLUGIN");
}

TEST(Resources, LoadedLibraryReadsItsOwnAndOnlyItsOwn) {
  DynamicLibrary module;
  ASSERT_EQ(module.Open(kModulePath), kErrorSuccess) << module.error_text();

  using OwnGreeting = int (*)(const char**, std::size_t*);
  const auto own_greeting = module.FunctionNamed<OwnGreeting>("module_carrier_own_greeting");
  ASSERT_NE(own_greeting, nullptr) << module.error_text();
  // The exported functions fill these with a pointer and a length and hand over no ownership, so
  // the bytes are copied into strings while the module is still open.
  const char* data = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(own_greeting(&data, &size), 1);
  EXPECT_EQ(std::string(data, size), "hello from the module");

  // The static carrier linked into the library answers there too, from the library's own copy.
  const auto own_table = module.FunctionNamed<OwnGreeting>("module_carrier_own_table");
  ASSERT_NE(own_table, nullptr) << module.error_text();
  ASSERT_EQ(own_table(&data, &size), 1);
  EXPECT_EQ(std::string(data, size), kTable);
  // Both copies hold the same text, so only the address shows that the library answered from its
  // own.
  EXPECT_NE(data, FindOwnResource("XML", 285u)->data());

  // What only the program carries stays the program's.
  const auto sees_program = module.FunctionNamed<int (*)()>("module_carrier_sees_program_text");
  ASSERT_NE(sees_program, nullptr);
  EXPECT_EQ(sees_program(), 0);
  EXPECT_EQ(FindOwnResource("TEXT", "PROGRAM"), "carried by the test program itself");
  // The program's resources are the program's, whichever module asks.
  const auto program_text = module.FunctionNamed<OwnGreeting>("module_carrier_program_text");
  ASSERT_NE(program_text, nullptr) << module.error_text();
  // The same library that just failed to see this resource as its own gets it when it asks for the
  // program's.
  ASSERT_EQ(program_text(&data, &size), 1);
  EXPECT_EQ(std::string(data, size), "carried by the test program itself");
  EXPECT_EQ(FindProgramResource("TEXT", "PROGRAM"), "carried by the test program itself");
  EXPECT_EQ(FindProgramResource("TEXT", "GREETING"), std::nullopt);

  // The program asks the library for its resources.
  EXPECT_EQ(FindLibraryResource(module, "TEXT", "greeting"), "hello from the module");
  // Type and name may both be numbers.
  EXPECT_EQ(FindLibraryResource(module, 10u, 7u), kLogo);
  EXPECT_EQ(FindLibraryResource(module, "XML", 285u), kTable);
  EXPECT_EQ(FindLibraryResource(module, "TEXT", "PROGRAM"), std::nullopt);
  // A library that was never opened finds nothing, and the lookup does not fall back to another
  // module.
  EXPECT_EQ(FindLibraryResource(DynamicLibrary(), "TEXT", "GREETING"), std::nullopt);
}

TEST(DynamicLoading, FailuresNameWhatFailed) {
  DynamicLibrary library;
  const std::string missing = std::string(LUMIVANE_BINARY_DIR "/lib/no-such-library.so");
  EXPECT_EQ(library.Open(missing), kErrorModNotFound);
  EXPECT_EQ(ThreadError(), kErrorModNotFound);
  EXPECT_NE(library.error_text().find("no-such-library.so"), std::string::npos)
      << library.error_text();
  EXPECT_FALSE(library.IsOpen());

  const std::string not_a_library = std::string(LUMIVANE_SOURCE_DIR) +
                                    "/platform/os/tests/resources/greeting.txt";
  // The file exists but is no library, which gives a different code from a missing file.
  EXPECT_EQ(library.Open(not_a_library), kErrorBadExeFormat);
  EXPECT_FALSE(library.error_text().empty());

  // The same object is used again after two failed opens, which must not stand in the way of a
  // good one.
  ASSERT_EQ(library.Open(kModulePath), kErrorSuccess);
  // A missing symbol leaves the library open, as the next lookup through it shows.
  EXPECT_EQ(library.Symbol("no_such_symbol"), nullptr);
  EXPECT_EQ(ThreadError(), kErrorProcNotFound);
  EXPECT_NE(library.error_text().find("no_such_symbol"), std::string::npos) << library.error_text();
  EXPECT_EQ(ModulePathOf(library.Symbol("module_carrier_own_greeting")), kModulePath);
  // The program's own data lies in the program; the layer's code in its shared library.
  const std::string program = ModulePathOf(&kModulePath);
  // Only the ending is compared, because the leading folders depend on where the tree was built.
  EXPECT_TRUE(program.ends_with("/tests/platform_os_tests")) << program;
  // A function pointer does not convert to const void* by itself, hence the cast.
  const std::string layer = ModulePathOf(reinterpret_cast<const void*>(&ModulePathOf));
  EXPECT_TRUE(layer.ends_with("/lib/platform_os.so")) << layer;
}

}  // namespace
}  // namespace os

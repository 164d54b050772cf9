// Writing a server-sized registration (200 class keys with five values each below the classes
// root) into a fresh registry folder, each change on its own and all of them in one
// RegistryBatch. Prints the time of each way and the ratio.

#include <optional>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/os/file_system.h"
#include "platform/os/option_reader.h"
#include "platform/os/registry.h"

namespace {

constexpr int kClasses = 200;

// Registers the classes; false when a change failed.
bool Register() {
  for (int i = 0; i < kClasses; ++i) {
    os::RegistryKey key;
    const std::string clsid = "CLSID\\{00000000-0000-0000-0000-" + std::to_string(100000000000 + i) + "}";
    if (os::RegistryKey::Create(os::RegistryRoot::kClassesRoot, clsid + "\\InprocServer32", &key) != os::kErrorSuccess) {
      return false;
    }
    for (const char* name : {"", "ThreadingModel", "Version", "ProgID", "Description"}) {
      if (key.SetValue(name, os::RegistryValue::String("/usr/lib/lumivane/LumivaneX.so")) != os::kErrorSuccess) return false;
    }
  }
  return true;
}

// Seconds of one registration into an empty folder, batched or not; negative on a failure.
double Measure(bool batched) {
  char pattern[] = "/tmp/lumivane-registry-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return -1;
  setenv(os::kRegistryFolderVariable, pattern, 1);
  const auto start = std::chrono::steady_clock::now();
  bool ok;
  if (batched) {
    os::RegistryBatch batch(os::RegistryRoot::kClassesRoot);
    ok = Register() && batch.Commit() == os::kErrorSuccess;
  } else {
    ok = Register();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  os::RemoveTree(pattern);
  return ok ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_registry");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  const double single = Measure(false);
  const double batched = Measure(true);
  if (single < 0 || batched < 0) {
    std::fprintf(stderr, "a registry change failed\n");
    return 1;
  }
  std::printf("%d keys with %d values: change by change %.3f s, one batch %.3f s (%.0f times faster)\n", kClasses,
              kClasses * 5, single, batched, single / batched);
  return 0;
}

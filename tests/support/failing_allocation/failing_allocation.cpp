#include "tests/support/failing_allocation/failing_allocation.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

namespace test_support {
namespace {

std::atomic<const void*> g_armed_base{nullptr};
std::atomic<bool> g_failed{false};
std::atomic<int> g_skip{0};  // allocations of the armed module that still go through

struct Search {
  std::string_view file;
  const void* base = nullptr;
};

// Whether this allocation, asked for from `caller`, is the armed one: then it is disarmed.
bool FailsNow(const void* caller) {
  const void* base = g_armed_base.load(std::memory_order_acquire);
  if (base == nullptr) return false;
  Dl_info info{};
  if (dladdr(caller, &info) == 0 || info.dli_fbase != base) return false;
  if (g_skip.fetch_sub(1) > 0) return false;
  if (!g_armed_base.compare_exchange_strong(base, nullptr)) return false;
  g_failed.store(true);
  return true;
}

void* Allocate(std::size_t size, const void* caller) {
  if (FailsNow(caller)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

bool FailNextAllocationOf(const std::string& module_file) {
  const void* base = ModuleBaseOfFile(module_file);
  if (base == nullptr) return false;
  ArmFor(base, 0);
  return true;
}

void ArmFor(const void* module_base, int skip) {
  g_failed.store(false);
  g_skip.store(skip);
  g_armed_base.store(module_base, std::memory_order_release);
}

const void* ModuleBaseOfFile(const std::string& module_file) {
  Search search{module_file};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.size() >= s->file.size() && name.substr(name.size() - s->file.size()) == s->file) {
          s->base = reinterpret_cast<const void*>(info->dlpi_addr);
          return 1;
        }
        return 0;
      },
      &search);
  return search.base;
}

const void* ModuleBaseOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

bool AllocationFailed() { return g_failed.load(); }

void Disarm() { g_armed_base.store(nullptr); }

}  // namespace test_support

// The program's allocation functions: malloc's memory, which the default deletes free.
void* operator new(std::size_t size) { return test_support::Allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return test_support::Allocate(size, __builtin_return_address(0)); }

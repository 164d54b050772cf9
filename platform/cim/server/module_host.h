#pragma once

// The provider module the server runs: loaded with the operating-system layer's dynamic
// loading, its registrations taken from `cimple_module` and its adapters made through
// `PegasusCreateProvider`. Providers are created on first use. Built and unloaded by the main
// thread; the catalogue is then used by the connection threads.

#include <memory>
#include <string>

#include "platform/cim/framework/catalogue.h"
#include "platform/os/dynamic_library.h"

namespace cimserver {

class Module_Host {
 public:
  Module_Host() = default;
  ~Module_Host();
  Module_Host(const Module_Host&) = delete;
  Module_Host& operator=(const Module_Host&) = delete;

  // False with a message naming the module and what failed.
  bool load(const std::string& path, std::string* error);
  const cimple::Module_Catalogue& catalogue() const { return *catalogue_; }

  // Unloads every provider; the library itself is unmapped only when its providers allow
  // unloading (an indication subscription keeps it). Returns whether it was unmapped.
  bool unload();

 private:
  // Calls the module's cimple_module_stop, when it has one, then unmaps it.
  void close_library();

  os::DynamicLibrary library_;
  std::unique_ptr<cimple::Module_Catalogue> catalogue_;
};

}  // namespace cimserver

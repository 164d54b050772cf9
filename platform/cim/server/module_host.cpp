#include "platform/cim/server/module_host.h"

#include "platform/cim/framework/registration.h"

namespace cimserver {

Module_Host::~Module_Host() { unload(); }

bool Module_Host::load(const std::string& path, std::string* error) {
  if (library_.Open(path) != 0) {
    *error = "cannot load provider module '" + path + "': " + library_.error_text();
    return false;
  }
  auto module = library_.FunctionNamed<cimple::Registration* (*)()>("cimple_module");
  auto create = library_.FunctionNamed<void* (*)(const char*)>("PegasusCreateProvider");
  if (!module || !create) {
    *error = "'" + path + "' is no provider module: " + library_.error_text();
    library_.Close();
    return false;
  }
  catalogue_ = std::make_unique<cimple::Module_Catalogue>(module(), create);
  if (catalogue_->registrations().empty()) {
    *error = "provider module '" + path + "' registers no provider";
    catalogue_.reset();
    close_library();
    return false;
  }
  return true;
}

bool Module_Host::unload() {
  if (!catalogue_) return false;
  catalogue_->unload_all();
  bool allowed = catalogue_->unload_allowed();
  catalogue_.reset();
  if (!allowed) {
    // Code of the module may still run for its subscribers: it stays mapped until the process
    // ends, so the handle is deliberately never closed.
    new os::DynamicLibrary(std::move(library_));
    return false;
  }
  close_library();
  return true;
}

void Module_Host::close_library() {
  // The module's threads end before it is unmapped, while no loader's lock is held.
  if (auto stop = library_.FunctionNamed<void (*)()>("cimple_module_stop")) stop();
  library_.Close();
}

}  // namespace cimserver

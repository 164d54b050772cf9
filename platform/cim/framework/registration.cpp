#include "platform/cim/framework/registration.h"

#include <cstring>

namespace cimple {

Registration::Registration(const char* module_name_, const char* provider_name_,
                           Provider_Proc proc_, const Meta_Class* meta_class_,
                           Registration*& head)
    : module_name(module_name_),
      provider_name(provider_name_),
      proc(proc_),
      meta_class(meta_class_),
      next(head) {
  head = this;
}

const Registration* find_registration(const Registration* head, const char* provider_name) {
  for (const Registration* r = head; r; r = r->next) {
    if (std::strcmp(r->provider_name, provider_name) == 0) return r;
  }
  return nullptr;
}

}  // namespace cimple

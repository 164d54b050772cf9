/*
 * Turns a call on an empty handle into an XmlError.
 */
#include "foundation/xml/xml_error.h"

namespace xml {

void RaiseEmptyHandle(const char* operation) {
  throw XmlError(kResultInvalidPointer, std::string(operation) + " called on an empty handle");
}

}  // namespace xml

#pragma once

#include <string>
#include <string_view>

#include "platform/com/guid.h"

// Registration of type libraries under HKCR\TypeLib\{libid}\<major>.<minor> (hexadecimal), with
// the library's help text (or name) as default value, FLAGS "0" and <lcid>\win64 = the file that
// carries it. Safe from any thread.
namespace com {

// Registers the library that `description` (a type library description, see
// platform/com/typelib/description.h) declares, carried by the file `path`. TYPE_E_INVDATAREAD
// (with error information naming the fault) for a description that does not parse,
// TYPE_E_REGISTRYACCESS when the registry cannot be written.
HRESULT RegisterTypeLibrary(std::string_view description, const std::string& path);
// Removes that registration: the locale's win64 entry, then every key that is left empty.
HRESULT UnregisterTypeLibrary(std::string_view description);
// S_OK when version major.minor of `libid` is registered for `lcid` (or the neutral locale, or
// the locale's primary language), else TYPE_E_LIBNOTREGISTERED.
HRESULT FindRegisteredTypeLibrary(REFGUID libid, WORD major, WORD minor, LCID lcid, std::string* path);

}  // namespace com

// Turns a failure's text and the library's result code into COM error information.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/guid.h"

namespace lumivanex {

// Takes `text` (freed before it returns, null allowed) and installs error information for the
// calling thread: description `text`, or the code's text when `text` is empty; source the ProgID
// registered for `clsid` (none when the class has none); GUID `iid` (the library passes
// GUID_NULL); no help. Returns 0x80040000 OR `code`, also when the error information could not be
// made (then none is installed).
HRESULT ReportComError(BSTR text, LONG code, REFCLSID clsid, REFIID iid);

}  // namespace lumivanex

#pragma once

#include "platform/com/guid.h"

// ProgIDs, the readable names of classes, through the registry's classes root. Safe from any
// thread; they need no CoInitialize.

// The class of HKCR\<progid>\CLSID. E_INVALIDARG for null arguments, CO_E_CLASSSTRING when the
// ProgID is not registered or its CLSID text is malformed.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);

// The ProgID of HKCR\CLSID\{clsid}\ProgID, in memory from CoTaskMemAlloc that the caller frees.
// REGDB_E_CLASSNOTREG when the class is not registered or has no ProgID.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);

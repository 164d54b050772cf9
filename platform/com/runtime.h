#pragma once

#include "platform/com/unknown.h"

namespace os {
class Waitable;
}

// The COM runtime of a process: per-thread initialisation, the apartments (apartment.h) and
// in-process activation through the registry. A thread that initialises with
// COINIT_APARTMENTTHREADED is a single-threaded apartment of its own; the objects of an
// apartment (com::Instance, through their generated interfaces) answer a call from another
// thread on their own thread, the caller waiting. Objects of the multithreaded apartment, and
// those made on a thread that has not initialised, are called directly from any thread.

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Counts the calling thread's initialisations: the first gives S_OK, later ones with the same
// model S_FALSE, one with the other model RPC_E_CHANGED_MODE (not counted). Each successful call
// (S_OK or S_FALSE) needs one CoUninitialize; the last one clears the thread's error
// information. CoUninitialize on a thread that is not initialised does nothing.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();

// Creates an object of `clsid` from the in-process server registered under
// HKCR\CLSID\{clsid}\InprocServer32 (default value: the module's path; an expandable string
// is expanded). The module is loaded once per process and stays loaded until
// CoFreeUnusedLibraries finds that DllCanUnloadNow allows unloading. Results: E_POINTER for a
// null `object`, CO_E_NOTINITIALIZED when the thread has not called CoInitialize(Ex),
// REGDB_E_CLASSNOTREG when the class is not registered (or `context` excludes in-process
// servers), CO_E_DLLNOTFOUND when the module cannot be loaded, CO_E_ERRORINDLL when it lacks
// DllGetClassObject, else what the module's class object returns.
//
// The class's registered ThreadingModel (InprocServer32's value) decides where its objects
// live: "Apartment" in the caller's single-threaded apartment, or in the host apartment for a
// caller of the multithreaded one; "Free" and "Neutral" in the multithreaded apartment; "Both" in
// the caller's apartment; none (or a value it does not know) in the process's main apartment.
// When that is not the caller's apartment, the class object's CreateInstance runs there (so
// the objects it makes, and those they make, belong there) and its objects answer the caller
// from there; an aggregate cannot span two apartments (CLASS_E_NOAGGREGATION).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid, void** object);

// Unloads every loaded server whose DllCanUnloadNow gives S_OK.
void CoFreeUnusedLibraries();

// Waits until one of `handles` (1 to 63 objects) is signalled, or `timeout_ms` of the current
// clock have passed (os::kInfinite: no limit): S_OK with the lowest signalled object's index in
// `*index`, RPC_S_CALLPENDING at the time-out, E_INVALIDARG for flags other than 0, a null
// entry or index, or a count outside that range. A single-threaded apartment answers the calls
// carried to it meanwhile, so this is how its thread waits while other apartments call its
// objects.
HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD timeout_ms, ULONG count, os::Waitable* const* handles,
                                 DWORD* index);

namespace com {

// Whether the calling thread has initialised COM.
bool IsThreadInitialized();

}  // namespace com

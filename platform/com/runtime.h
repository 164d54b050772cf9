#pragma once

#include <thread>

#include "platform/com/unknown.h"

// The COM runtime of a process: per-thread initialisation and in-process activation through the
// registry. There is no marshalling: objects are called directly. A thread that initialises with
// COINIT_APARTMENTTHREADED is a single-threaded apartment of its own, and an object it makes
// (one of the generated interfaces' implementations, com::Instance) answers that thread alone:
// a call from any other thread fails with RPC_E_WRONG_THREAD, as it does through a proxy, and
// never reaches the object. Objects made on other threads (the multithreaded apartment, or a
// thread that has not initialised) are called from any thread.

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
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid, void** object);

// Unloads every loaded server whose DllCanUnloadNow gives S_OK.
void CoFreeUnusedLibraries();

namespace com {

// Whether the calling thread has initialised COM.
bool IsThreadInitialized();

// The apartment an object made now belongs to: the calling thread's id when it has initialised
// a single-threaded apartment, else no thread (any thread may call the object).
std::thread::id ApartmentOfNewObjects();

}  // namespace com

/*
 * Turns a host text into a full HostID by looking up its other half through a process-wide
 * resolver. ResolveEsxHostID copies the installed functions out under resolverLock and calls them
 * after the lock is released, so a replacement made meanwhile affects only later calls.
 */
#include "console/backup/model/esx_host_resolver.h"

#include <mutex>
#include <vector>

#include "foundation/network/name_resolution.h"
#include "foundation/text/text_lists.h"

namespace {

std::mutex resolverLock;
EsxHostResolver& Installed() {
  static EsxHostResolver resolver = SystemEsxHostResolver();  // guarded by resolverLock
  return resolver;
}

EsxHostResolver Current() {
  std::lock_guard<std::mutex> hold(resolverLock);
  return Installed();
}

}  // namespace

EsxHostResolver SystemEsxHostResolver() {
  return EsxHostResolver{[](std::string_view address) { return ResolveHostName(address); },
                         [](std::string_view name) { return ResolveHostAddress(name); }};
}

EsxHostResolver SetEsxHostResolver(EsxHostResolver resolver) {
  const EsxHostResolver system = SystemEsxHostResolver();
  // Both fallbacks are filled in before the swap, so the installed resolver has no empty function
  // and lookups call it without a check.
  if (!resolver.hostNameOf) resolver.hostNameOf = system.hostNameOf;
  if (!resolver.addressOf) resolver.addressOf = system.addressOf;
  std::lock_guard<std::mutex> hold(resolverLock);
  EsxHostResolver previous = std::move(Installed());
  Installed() = std::move(resolver);
  return previous;
}

HostID ResolveEsxHostID(const std::string& hostText) {
  // The resolver is copied out, so that a slow lookup holds no lock.
  const EsxHostResolver resolver = Current();
  std::vector<std::string> parts;
  SplitString(hostText, parts, ".");
  if (parts.size() == 4) return HostID(resolver.hostNameOf(hostText), hostText, kEsxHostPort);
  return HostID(hostText, resolver.addressOf(hostText), kEsxHostPort);
}

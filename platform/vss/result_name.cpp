#include "platform/vss/result_name.h"

#include <cstdio>
#include <utility>

#include "platform/vss/types.h"

namespace vss {

namespace {

constexpr std::pair<HRESULT, const char*> kNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_FAIL, "E_FAIL"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
    {VSS_E_BAD_STATE, "VSS_E_BAD_STATE"},
    {VSS_E_PROVIDER_ALREADY_REGISTERED, "VSS_E_PROVIDER_ALREADY_REGISTERED"},
    {VSS_E_PROVIDER_NOT_REGISTERED, "VSS_E_PROVIDER_NOT_REGISTERED"},
    {VSS_E_PROVIDER_VETO, "VSS_E_PROVIDER_VETO"},
    {VSS_E_PROVIDER_IN_USE, "VSS_E_PROVIDER_IN_USE"},
    {VSS_E_OBJECT_NOT_FOUND, "VSS_E_OBJECT_NOT_FOUND"},
    {VSS_E_VOLUME_NOT_SUPPORTED, "VSS_E_VOLUME_NOT_SUPPORTED"},
    {VSS_E_VOLUME_NOT_SUPPORTED_BY_PROVIDER, "VSS_E_VOLUME_NOT_SUPPORTED_BY_PROVIDER"},
    {VSS_E_UNEXPECTED_PROVIDER_ERROR, "VSS_E_UNEXPECTED_PROVIDER_ERROR"},
};

}  // namespace

std::string ResultText(HRESULT result) {
  char number[11];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(result));
  for (const auto& [value, name] : kNames) {
    if (value == result) return std::string(number) + " " + name;
  }
  return number;
}

}  // namespace vss

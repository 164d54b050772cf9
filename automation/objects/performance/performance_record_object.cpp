/*
 * Serves every figure of a performance sample through one shared template. A getter hands over a
 * small lambda that picks its figure; Out checks the out-pointer, calls the lambda only when a
 * sample is held and casts the result to the property's type.
 */
#include "automation/objects/performance/performance_record_object.h"

namespace lumivanex {

template <class T, class Figure>
HRESULT CPerformanceRecord::Out(T* pVal, Figure figure) const {
  // Checked before the sample, so a null pointer fails in the same way with or without one.
  if (!pVal) return E_POINTER;
  *pVal = sample_.Get() ? static_cast<T>(figure(*sample_.Get())) : T{};
  return S_OK;
}

HRESULT CPerformanceRecord::get_CPU(LONG* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetCPU(); });
}

HRESULT CPerformanceRecord::get_RAM(LONG* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetRAM(); });
}

HRESULT CPerformanceRecord::get_WriteBandwidth(ULONGLONG* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetWriteBandwidth(); });
}

HRESULT CPerformanceRecord::get_ReadBandwidth(ULONGLONG* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetReadBandwidth(); });
}

HRESULT CPerformanceRecord::get_TotalBandwidth(ULONGLONG* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetReadBandwidth() + s.GetWriteBandwidth(); });
}

HRESULT CPerformanceRecord::get_TotalIOPs(ULONGLONG* pVal) {
  // A negative count keeps its sign through the 64-bit cast, so -1 reaches the script as
  // 18446744073709551615.
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return static_cast<int64_t>(s.GetIOPS()); });
}

HRESULT CPerformanceRecord::get_TimeStamp(ULONGLONG* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetTimeStamp(); });
}

HRESULT CPerformanceRecord::get_DateTime(DATE* pVal) {
  return Out(pVal, [](const ServerPerformanceDescriptor& s) { return s.GetDateTime(); });
}

}  // namespace lumivanex

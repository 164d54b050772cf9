// CPerformanceRecord: one performance sample of a server, target or device, as the server
// object's performance queries hand them out in a PerformanceRecords collection. The properties
// fail only with E_POINTER for a null out-pointer (no error information); an object made by its
// class identifier holds no sample and answers 0 for every figure. Single-threaded apartment
// object; the sample never changes once given.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/model/performance/server_performance_descriptor.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/com/object.h"

namespace lumivanex {

class CPerformanceRecord : public com::ObjectRoot,
                           public com::DispatchImpl<IPerformanceRecord>,
                           public com::SupportErrorInfoImpl<IPerformanceRecord> {
 public:
  using Interfaces = com::InterfaceList<IPerformanceRecord, ISupportErrorInfo>;

  void SetRecord(const SharedPtr<ServerPerformanceDescriptor>& sample) { sample_ = sample; }

  // Percent.
  HRESULT get_CPU(LONG* pVal) override;
  HRESULT get_RAM(LONG* pVal) override;
  // Bytes per second; the total is their sum in 64 bits (wrapping).
  HRESULT get_WriteBandwidth(ULONGLONG* pVal) override;
  HRESULT get_ReadBandwidth(ULONGLONG* pVal) override;
  HRESULT get_TotalBandwidth(ULONGLONG* pVal) override;
  // The sample's signed operations per second widened with their sign.
  HRESULT get_TotalIOPs(ULONGLONG* pVal) override;
  // Unix seconds, and the same instant as a local automation date.
  HRESULT get_TimeStamp(ULONGLONG* pVal) override;
  HRESULT get_DateTime(DATE* pVal) override;

 private:
  template <class T, class Figure>
  HRESULT Out(T* pVal, Figure figure) const;

  SharedPtr<ServerPerformanceDescriptor> sample_;
};

}  // namespace lumivanex

// Which device object stands for a device record: by the record's type text, compared exactly,
// a mirrored device ("Du Plane"), a tape library ("VTL"), a log-structured device ("LSFS Disk")
// or a plain device. The server object's collections and lookups and the target object's
// devices all choose by it.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/model/records/device.h"
#include "foundation/memory/shared_ptr.h"

namespace lumivanex {

// A new object of the record's class, given the record, as its interface of the table
// (IDevice, IVTLDevice or ILSFSDevice, each an IDevice) in `*out` with one reference for the
// caller; the creation's or the query's failure otherwise (`*out` null).
HRESULT MakeDeviceObject(const SharedPtr<Device>& record, IDevice** out);

}  // namespace lumivanex

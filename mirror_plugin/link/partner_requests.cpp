/*
 * Builds a pass-through request in two steps: Blank sets the unit number and CDB length on an
 * empty request, then an encoder from partner_wire.h writes the CDB in place and the data phase is
 * filled in. The request only points at the buffer, which must therefore live until the request
 * has been carried out.
 */
#include "mirror_plugin/link/partner_requests.h"

#include "mirror_plugin/link/partner_wire.h"

namespace duplane {
namespace {

initiator::ScsiPassThroughRequest Blank(uint8_t lun) {
  initiator::ScsiPassThroughRequest request = initiator::EmptyPassThroughRequest();
  request.Lun = lun;
  request.CdbLength = kPartnerCdbLength;
  return request;
}

}  // namespace

initiator::ScsiPassThroughRequest MakeControlRequest(uint8_t lun, uint8_t command, uint16_t version,
                                                     uint64_t parameter, uint8_t* buffer,
                                                     uint32_t length, bool to_partner) {
  initiator::ScsiPassThroughRequest request = Blank(lun);
  EncodePartnerControlCdb(PartnerControlCdb{command, version, parameter}, request.Cdb);
  // A length that comes with a null buffer is dropped: null with 512 gives kNoData and a transfer
  // length of 0, so direction, length and pointer agree.
  const bool data = buffer != nullptr && length != 0;
  request.DataIn = !data        ? initiator::kNoData
                   : to_partner ? initiator::kDataOut
                                : initiator::kDataIn;
  request.DataTransferLength = buffer != nullptr ? length : 0;
  request.DataBuffer = buffer;
  return request;
}

initiator::ScsiPassThroughRequest MakeWriteRequest(uint8_t lun, uint64_t first_sector,
                                                   uint32_t sectors, void* buffer, uint32_t length,
                                                   uint32_t write_type, uint32_t stamp) {
  initiator::ScsiPassThroughRequest request = Blank(lun);
  EncodePartnerWriteCdb(
      PartnerWriteCdb{first_sector, sectors, static_cast<uint8_t>(write_type), stamp}, request.Cdb);
  request.DataIn = initiator::kDataOut;
  request.DataTransferLength = length;
  request.DataBuffer = buffer;
  return request;
}

}  // namespace duplane

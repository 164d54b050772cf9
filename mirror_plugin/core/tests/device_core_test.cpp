#include <gtest/gtest.h>

#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/async_task.h"

namespace duplane {
namespace {

TEST(ReadRequestTest, ARead16CarriesTheBlockAddressAndCountBigEndian) {
  CLumivaneStorageDevice storage;
  int lun_object = 0;
  storage.lun_object = &lun_object;
  ReadRequest request;
  uint8_t data[4096];
  int context = 0;
  ASSERT_EQ(CLumivaneStorageDevice::BuildReadRequest(&request, &storage, nullptr, &context,
                                                     0x0102030405060708ull, 8, data, sizeof data),
            &request);
  const std::vector<uint8_t> cdb(request.record.m_Cdb, request.record.m_Cdb + 16);
  EXPECT_EQ(cdb, (std::vector<uint8_t>{0x88, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 8, 0, 0}));
  EXPECT_EQ(request.record.m_Length, 132);
  EXPECT_EQ(request.record.m_OwnRecord, 1);
  EXPECT_EQ(request.record.CdbLength, 16);
  EXPECT_EQ(request.record.m_DataTransferLength, 4096u);
  EXPECT_EQ(request.record.m_DataBuffers.Buffers, &request.record.m_InlineBuffer);
  EXPECT_EQ(request.record.m_InlineBuffer.Ptr, data);
  EXPECT_EQ(request.record.m_InlineBuffer.Flags, 0u);  // the data is the caller's
  EXPECT_EQ(request.record.m_SenseInfoBuffer, request.sense);
  EXPECT_EQ(request.record.m_SessionInfo, &lun_object);
  EXPECT_EQ(request.context, &context);
  EXPECT_EQ(request.owner, &storage);
}

class DoneTask final : public CAsyncTaskCustom {
 public:
  DoneTask(uint64_t id, uint32_t status, uint32_t error) : CAsyncTaskCustom(id, kTaskCreateSnapshot) {
    SetStatusError(status, error);
  }
  ~DoneTask() override { Stop(); }

 protected:
  uint32_t ExecuteTask() override { return 0; }
};

TEST(DeviceTaskListTest, AFinishedTaskIsAnsweredOnceAndAFailedOneKeepsItsDetail) {
  CHADevice device;
  const uint64_t first = device.GetUniqueAsyncTaskID();
  const uint64_t second = device.GetUniqueAsyncTaskID();
  EXPECT_EQ(second, first + 1);
  device.AddAsyncTask(new DoneTask(first, kTaskDone, 0));
  device.AddAsyncTask(new DoneTask(second, kTaskFailed, 170));
  uint32_t detail = 0;
  EXPECT_EQ(device.GetAsyncTaskStatus(first, &detail), kTaskDone);
  EXPECT_EQ(device.GetAsyncTaskStatus(first, &detail), kTaskFailed);
  EXPECT_EQ(detail, 1168u);  // gone after its answer
  EXPECT_EQ(device.GetAsyncTaskStatus(second, &detail), kTaskFailed);
  EXPECT_EQ(detail, 170u);
  EXPECT_EQ(device.GetAsyncTaskStatus(second, &detail), kTaskFailed);
  EXPECT_EQ(detail, 170u);
}

}  // namespace
}  // namespace duplane

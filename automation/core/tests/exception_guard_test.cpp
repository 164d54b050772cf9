// No C++ exception crosses the vtable of an early-bound call: a member that throws reports
// through the library's error convention instead.
#include <string>

#include "automation/core/tests/module_fixture.h"
#include "automation/core/tests/recording_objects.h"
#include "platform/com/error_info.h"

namespace lumivanex::testing {
namespace {

TEST_F(ModuleTest, AnExceptionFromAMemberBecomesItsResultCodeAndErrorInformation) {
  com::Ptr<ILumivaneServer> server;
  RecordingServer* recording = Make<RecordingServer>(&server);
  struct Case {
    RecordingServer::Throw what;
    HRESULT hr;
    const char* description;  // null: no error information
  } cases[] = {
      {RecordingServer::Throw::kRuntimeError, static_cast<HRESULT>(0x80040005u), "Error: \nthe disk went away"},
      {RecordingServer::Throw::kBadAlloc, E_OUTOFMEMORY, nullptr},
      {RecordingServer::Throw::kInteger, static_cast<HRESULT>(0x80040005u), "Error: \nan unknown exception"},
      {RecordingServer::Throw::kNothing, S_OK, nullptr},
  };
  for (const Case& c : cases) {
    SetErrorInfo(0, nullptr);
    recording->ThrowFromRefresh(c.what);
    EXPECT_EQ(server->Refresh(), c.hr);  // early-bound: straight through the vtable
    com::Ptr<IErrorInfo> info;
    const bool reported = GetErrorInfo(0, info.Out()) == S_OK;
    EXPECT_EQ(reported, c.description != nullptr) << static_cast<int>(c.what);
    if (!reported || !c.description) continue;
    com::Bstr description, source;
    info->GetDescription(description.Out());
    info->GetSource(source.Out());
    EXPECT_EQ(description.Utf8(), c.description);
    EXPECT_EQ(source.Utf8(), "LumivaneX.LumivaneServer.1");
  }
}

}  // namespace
}  // namespace lumivanex::testing

// Late-bound calls of members with as many parameters as a call frame holds, and one more,
// through dispatch tables written out here (the description reader refuses the wider one, so
// no generated library can have it).
#include <gtest/gtest.h>

#include <array>

#include "platform/com/dispatch_table.h"
#include "platform/com/module.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace {

constexpr unsigned kMax = com::CallFrame::kMaxParams;

struct IWide : IDispatch {
  static constexpr IID kIid = com::MakeGuid("5E6F7081-92A3-4B4C-8D5E-6F708192A3B4");
  using Base = IDispatch;
  static const com::DispatchTable kDispatch;
};

bool g_overfull_ran = false;

// Sum: the LONG inputs, each times its position plus one, as a LONGLONG [retval].
HRESULT CallSum(IDispatch*, com::CallFrame& frame) {
  LONGLONG sum = 0;
  for (unsigned k = 0; k + 1 < kMax; ++k) sum += static_cast<LONGLONG>(k + 1) * frame.In<LONG>(k);
  *frame.Out<LONGLONG>(kMax - 1) = sum;
  return S_OK;
}

HRESULT CallOverfull(IDispatch*, com::CallFrame&) {
  g_overfull_ran = true;
  return S_OK;
}

// `count` parameters: LONG inputs and a LONGLONG [out, retval] last.
template <unsigned count>
std::array<com::ParamInfo, count> Parameters() {
  std::array<com::ParamInfo, count> params;
  for (unsigned k = 0; k + 1 < count; ++k) params[k] = {VT_I4, com::kParamIn, nullptr};
  params[count - 1] = {VT_I8, com::kParamOut | com::kParamRetval, nullptr};
  return params;
}

const auto kSumParams = Parameters<kMax>();
const auto kOverfullParams = Parameters<kMax + 1>();
const com::MemberInfo kMembers[] = {
    {1, com::MemberKind::kMethod, "Sum", kSumParams.data(), kMax, &CallSum},
    {2, com::MemberKind::kMethod, "Overfull", kOverfullParams.data(), kMax + 1, &CallOverfull},
};

class Wide : public com::ObjectRoot, public com::DispatchImpl<IWide> {
 public:
  using Interfaces = com::InterfaceList<IWide>;
};

}  // namespace

const com::DispatchTable IWide::kDispatch = {"IWide", &IWide::kIid, nullptr, nullptr, kMembers, 2};

// The test program's own module, which the objects above hold while they live.
namespace {
com::ModuleDescription Describe() { return {}; }
}  // namespace
LUMIVANE_COM_HOST(Describe)

namespace {

HRESULT InvokeWith(IDispatch* object, DISPID id, unsigned arguments, VARIANT* result, EXCEPINFO* exception) {
  std::array<VARIANT, kMax + 1> args;
  for (unsigned k = 0; k < arguments; ++k) {
    VariantInit(&args[arguments - 1 - k]);  // the last argument first
    args[arguments - 1 - k].vt = VT_I4;
    args[arguments - 1 - k].lVal = static_cast<LONG>(k + 1);
  }
  DISPPARAMS params{args.data(), nullptr, arguments, 0};
  return com::DispatchInvoke(IWide::kDispatch, object, id, IID_NULL, DISPATCH_METHOD, &params, result, exception, nullptr);
}

TEST(DispatchFrameTest, AMemberAsWideAsTheFrameGetsEveryArgumentInItsPlace) {
  com::Instance<Wide>* wide = nullptr;
  ASSERT_EQ(com::Instance<Wide>::Create(&wide), S_OK);
  com::Ptr<IWide> held(wide);
  com::Variant result;
  ASSERT_EQ(InvokeWith(held.get(), 1, kMax - 1, result.Out(), nullptr), S_OK);
  ASSERT_EQ(result->vt, VT_I8);
  LONGLONG expected = 0;
  for (LONGLONG k = 1; k < kMax; ++k) expected += k * k;
  EXPECT_EQ(result->llVal, expected);
}

TEST(DispatchFrameTest, AMemberWiderThanTheFrameIsRefusedUncalledWithItsName) {
  com::Instance<Wide>* wide = nullptr;
  ASSERT_EQ(com::Instance<Wide>::Create(&wide), S_OK);
  com::Ptr<IWide> held(wide);
  com::Variant result;
  EXCEPINFO exception{};
  g_overfull_ran = false;
  ASSERT_EQ(InvokeWith(held.get(), 2, kMax, result.Out(), &exception), DISP_E_EXCEPTION);
  EXPECT_FALSE(g_overfull_ran);
  EXPECT_EQ(exception.scode, E_UNEXPECTED);
  EXPECT_EQ(com::ToUtf8(exception.bstrDescription),
            "IWide.Overfull declares 33 parameters; a late-bound call takes at most 32");
  EXPECT_EQ(result->vt, VT_EMPTY);
  SysFreeString(exception.bstrDescription);
}

}  // namespace

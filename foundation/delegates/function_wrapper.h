#pragma once

#include <functional>
#include <tuple>
#include <utility>

#include "foundation/delegates/wd_result.h"

// A member-function call bound to its object and arguments, run once by a wait dialog's worker
// (Call) and read by the UI thread afterwards (GetResult, GetReturnValue). Arguments are stored
// as the instantiation names them: values copied, references kept as references to the
// caller's objects, which must outlive the call.
class FunctionWrapperBase {
 public:
  FunctionWrapperBase() = default;
  FunctionWrapperBase(const FunctionWrapperBase&) = delete;
  FunctionWrapperBase& operator=(const FunctionWrapperBase&) = delete;
  virtual ~FunctionWrapperBase() = default;
  virtual void Call() = 0;
  virtual WDResult GetResult() { return result_; }

 protected:
  WDResult result_;
};

namespace detail {

// The object, the member function and the stored arguments, and the call of one with the
// others.
template <class R, class C, class... Args>
class BoundMemberCall {
 public:
  using Member = R (C::*)(Args...);
  BoundMemberCall(C* object, Member member, Args... args)
      : object_(object), member_(member), args_(std::forward<Args>(args)...) {}
  R Invoke() {
    return std::apply([this](auto&... args) -> R { return (object_->*member_)(args...); }, args_);
  }

 private:
  C* object_;
  Member member_;
  std::tuple<Args...> args_;
};

}  // namespace detail

// Keeps the member function's return value.
template <class R, class C, class... Args>
class FunctionWrapperRT : public FunctionWrapperBase {
 public:
  FunctionWrapperRT(C* object, R (C::*member)(Args...), Args... args)
      : call_(object, member, std::forward<Args>(args)...) {}
  void Call() override { returnValue_ = call_.Invoke(); }
  virtual R GetReturnValue() { return returnValue_; }

 private:
  detail::BoundMemberCall<R, C, Args...> call_;
  R returnValue_{};
};

// Calls a member function without a result: whatever it returns is dropped, for a step whose
// caller reads its outcome elsewhere.
template <class C, class... Args>
class FunctionWrapperNoRT : public FunctionWrapperBase {
 public:
  template <class R>
  FunctionWrapperNoRT(C* object, R (C::*member)(Args...), Args... args)
      : call_([call = detail::BoundMemberCall<R, C, Args...>(object, member,
                                                             std::forward<Args>(args)...)]() mutable {
          call.Invoke();
        }) {}
  void Call() override { call_(); }

 private:
  std::function<void()> call_;
};

// Calls a member function that returns a WDResult, which replaces the wrapper's own.
template <class C, class... Args>
class FunctionWrapper : public FunctionWrapperBase {
 public:
  FunctionWrapper(C* object, WDResult (C::*member)(Args...), Args... args)
      : call_(object, member, std::forward<Args>(args)...) {}
  void Call() override { result_ = call_.Invoke(); }

 private:
  detail::BoundMemberCall<WDResult, C, Args...> call_;
};

// The shapes the console binds; the digit is the number of arguments.
template <class R, class C>
using FunctionWrapperRT_0 = FunctionWrapperRT<R, C>;
template <class R, class C, class A1, class A2>
using FunctionWrapperRT_2 = FunctionWrapperRT<R, C, A1, A2>;
template <class R, class C, class A1, class A2, class A3>
using FunctionWrapperRT_3 = FunctionWrapperRT<R, C, A1, A2, A3>;
template <class C>
using FunctionWrapperNoRT_0 = FunctionWrapperNoRT<C>;
template <class C, class A1, class A2, class A3>
using FunctionWrapper_3 = FunctionWrapper<C, A1, A2, A3>;

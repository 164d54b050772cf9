#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "control_client/response.h"
#include "foundation/delegates/delegate_base.h"
#include "foundation/delegates/quarlen_response.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

namespace Delegates::LVFacade {

// The base of the delegates that call the command facade or the backup facade: keeps the
// facade's result type and a share of the control reply the call fills. Success: with a control
// reply, a result type of 0 and a reply without its error flag; else true (the backup delegates
// decide by their own reply).
class LumivaneFacadeDelegateBase : public DelegateBase {
 public:
  bool IsSucceeded() override {
    if (response_.Get() != nullptr) return responseType_ == 0 && response_->IsSucceeded();
    return true;
  }
  // The control reply's description; empty without one.
  std::string GetErrorText() override {
    return response_.Get() != nullptr ? response_->GetDescription() : std::string();
  }
  virtual int32_t GetResponseType() { return responseType_; }
  virtual SharedPtr<CLVResponse> GetResponse() { return response_; }

 protected:
  int32_t responseType_ = 0;
  SharedPtr<CLVResponse> response_;
};

namespace Types {

// Calls F(server, raw reply pointer, bound...) and keeps its result as the response type. The
// bound values are stored as the instantiation names them (values copied, references kept as
// references to the caller's objects, which must outlive the call); a stored value is handed to
// F as an lvalue, so F may take it by reference to the delegate's own copy.
template <class F, class... Bound>
class LVHostDelegate : public LumivaneFacadeDelegateBase {
 public:
  LVHostDelegate(F function, const HostID& host, Bound... bound,
                 const SharedPtr<CLVResponse>& response)
      : function_(function), host_(host), bound_(std::forward<Bound>(bound)...) {
    response_ = response;
  }
  void Invoke() override {
    responseType_ = std::apply(
        [this](auto&... args) {
          return static_cast<int32_t>(function_(host_, response_.Get(), args...));
        },
        bound_);
  }

 private:
  F function_;
  HostID host_;
  std::tuple<Bound...> bound_;
};

// Calls F(bound..., a share of the backup reply) and keeps its result. Success: the reply was
// delivered (or there is none). Response is the backup client's QuarlenResponse, which the code
// that instantiates the delegate includes.
template <class F, class Response, class... Bound>
class LVBackupDelegate : public LumivaneFacadeDelegateBase {
 public:
  LVBackupDelegate(F function, Bound... bound, const SharedPtr<Response>& response)
      : function_(function), bound_(std::forward<Bound>(bound)...), backupResponse_(response) {}
  bool IsSucceeded() override {
    return backupResponse_.Get() == nullptr || backupResponse_->IsDelivered();
  }
  void Invoke() override {
    result_ = std::apply(
        [this](auto&... args) {
          return static_cast<int32_t>(function_(args..., SharedPtr<Response>(backupResponse_)));
        },
        bound_);
  }

 private:
  F function_;
  std::tuple<Bound...> bound_;
  SharedPtr<Response> backupResponse_;
};

// Calls F(bound...) without a reply object and keeps its result; it always succeeds.
template <class F, class... Bound>
class LVPlainDelegate : public LumivaneFacadeDelegateBase {
 public:
  explicit LVPlainDelegate(F function, Bound... bound)
      : function_(function), bound_(std::forward<Bound>(bound)...) {}
  void Invoke() override {
    result_ = std::apply(
        [this](auto&... args) { return static_cast<int32_t>(function_(args...)); }, bound_);
  }

 private:
  F function_;
  std::tuple<Bound...> bound_;
};

// The shapes the console binds; the digit names the shape of the call.
template <class F, class X, class Y>
using LVDelegate_4 = LVHostDelegate<F, X, Y>;
template <class F, class A, class B, class C>
using LVDelegate_5 = LVHostDelegate<F, A, B, C>;
template <class F, class A>
using LVDelegate_6 = LVBackupDelegate<F, QuarlenResponse, A>;
template <class F, class A, class B>
using LVDelegate_8 = LVBackupDelegate<F, QuarlenResponse, A, B>;
template <class F, class A, class B, class C>
using LVDelegate_7 = LVBackupDelegate<F, QuarlenResponse, A, B, C>;
template <class F, class A, class B, class C, class D>
using LVDelegate_10 = LVBackupDelegate<F, QuarlenResponse, A, B, C, D>;
template <class F, class A, class B, class C, class D, class E>
using LVDelegate_9 = LVPlainDelegate<F, A, B, C, D, E>;

}  // namespace Types
}  // namespace Delegates::LVFacade

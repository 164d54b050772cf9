#pragma once

#include <string>

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/controller/operations/operation.h"
#include "console/controller/operations/operation_named_parameter.h"
#include "foundation/collections/parameters_list.h"
#include "foundation/memory/shared_ptr.h"

class CLVResponse;
class HostID;

// A console operation described by a "serverOperation" element: it turns the context's
// parameters into one control command, sends it to a storage server (on the server's main
// connection, or on a channel of its own opened and logged in with the credentials the "host"
// element names), follows a server-side asynchronous operation to its end when the reply names
// one, and writes reply values back into the context.
//
// Built once on the UI thread; Execute runs on the caller's thread and may be called many
// times (interactive sends and waits run on workers behind modal dialogs, non-interactive ones
// block the caller). Outcome codes: 1 done, 2 cancelled, 3 failed, 4 the channel or its login
// failed, 5 the connection failed.
class ServerOperation : public Operation {
 public:
  using ResultParameters = ParametersList<SharedPtr<OperationNamedParameter>>;

  static constexpr int kDone = 1;
  static constexpr int kCancelled = 2;
  static constexpr int kFailed = 3;
  static constexpr int kLoginFailed = 4;
  static constexpr int kConnectionFailed = 5;
  // The reply time-out of the command, in seconds, and the dialog's pacing of its bar.
  static constexpr int kReplyTimeout = 999999;
  static constexpr int kDialogSeconds = 150;

  ServerOperation() = default;
  ~ServerOperation() override;

  static std::string GetTypeName() { return "serverOperation"; }
  // Reads the element (own attributes, "host", "params", "result", then the base's part);
  // false, reading nothing, when it is no valid description.
  bool Load(const xml::XmlElement& element) override;
  // A server operation can always run.
  bool IsValid() const override { return true; }

  int GetOperationKind() const override { return 1; }
  bool IsServerOperation() const { return true; }
  void Execute(IWizardExecutionContext& context, IConsoleOperationResult* result,
               bool interactive) override;
  // Sets each result parameter in the context: an expression's value, else the reply's value
  // of the parameter its "valueFrom" names.
  virtual void FillContextParameters(IWizardExecutionContext* context, CLVResponse* reply);

  SharedPtr<OperationRemoteHostParameters> GetHostDescriptor() const { return host_; }
  SharedPtr<ResultParameters> GetContextParameters() const { return resultParameters_; }
  std::string GetStatusField() const { return statusField_; }
  std::string GetStatusFieldCompleteValue() const { return completeValue_; }
  std::string GetStatusTextField() const { return statusTextField_; }
  std::string GetPluginName() const { return pluginName_; }
  std::string GetCommandForModuleID() const { return moduleId_; }

 protected:
  // Reads the description's own attributes and its "host", "params" and "result" children.
  void ReadParts(const xml::XmlElement& element);

 private:
  void WaitForServerOperation(const HostID& server, const std::string& operationId,
                              unsigned channel, IWizardExecutionContext& context,
                              IConsoleOperationResult* result, bool interactive);

  std::string statusField_;
  std::string completeValue_;
  std::string statusTextField_;
  std::string pluginName_;
  std::string moduleId_;
  SharedPtr<OperationRemoteHostParameters> host_;
  SharedPtr<ResultParameters> resultParameters_;
};

// The server a context names in its "HostID" parameter: its connection key ("address:port") or
// its display text (" name ( address ) : port", " address : port").
HostID HostIdFromText(const std::string& text);

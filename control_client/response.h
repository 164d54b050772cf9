#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/profile.h"
#include "foundation/xml/document.h"

// One control command's reply: the status code, the description texts and named values of the
// server's answer, in whichever of its three forms it came (a status line with an optional
// description, a status line with name=value lines, or an XML document `response`), and the
// whole reply as an XML text with root `response`.
//
// The caller creates it, may set the result key, accepted status and failure marker first, and
// hands it to the connection table, which calls Parse with the reply text. The profile selects
// the console's or the automation library's reading rules. Parsing never fails loudly: a reply
// that cannot be read gives the codes the protocol defines (103 for XML that is not a
// `response`); an XML reply beyond the XML reader's bounds fails so too, with the bound it broke
// as its description. Reading values gives empty texts for what is missing; errors of the XML
// layer on invalid element paths surface as xml::XmlError.
//
// One object belongs to one thread at a time. Copies copy every field and share a loaded
// document.
class CLVResponse {
 public:
  using Digest = std::array<std::uint8_t, 16>;
  // The status code of an invalid command parameter, also given to a refused command.
  static constexpr int32_t kInvalidParameterCode = 106;

  explicit CLVResponse(Profile profile = Profile::kConsole);
  // A fresh object that parses `replyText` with an empty command name.
  CLVResponse(Profile profile, std::string_view replyText);
  virtual ~CLVResponse() = default;
  CLVResponse(const CLVResponse&) = default;
  CLVResponse& operator=(const CLVResponse&) = default;

  // Fills every reply field from the reply text (everything up to and including the final
  // empty line); `commandName` picks the record rules of the reply transform.
  void Parse(std::string_view replyText, std::string_view commandName);
  // Parses the header of a streamed reply: the bytes up to the first empty line (CR LF CR LF)
  // of `buffer`, read up to its first NUL. Returns the number of bytes up to and including that
  // line, or 0 (nothing changed) when there is none or it is at the start.
  std::size_t ParseBuffer(std::string_view buffer);
  // Turns the server's greeting into the XML body (a `response` with one `ServerID`).
  void SetGreeting(std::string_view greeting);
  // The state before a parse; keeps the result key, accepted status, failure marker, digest and
  // change flags.
  void Reset();
  // A command that was refused before it was sent: as after Reset, then failed with the code of
  // an invalid command parameter and `reason` as the description.
  void SetRefused(std::string_view reason);
  // A reply its caller makes up instead of sending (a creator's own refusal): as after Reset,
  // then `code`, the error flag and `description`.
  void SetResult(int32_t code, bool error, std::string_view description);

  void SetResultKey(std::string_view key) { resultKey_ = key; }
  void SetAcceptedStatus(std::string_view status) { acceptedStatus_ = status; }
  void SetFailureMarker(std::string_view marker) { failureMarker_ = marker; }
  std::string GetAcceptedStatus() const { return acceptedStatus_; }
  // The name of the device a creation of several steps made, for its caller to find the device
  // after the later steps' replies; kept by Reset.
  void SetCreatedDeviceName(std::string_view name) { createdDeviceName_ = name; }
  const std::string& GetCreatedDeviceName() const { return createdDeviceName_; }

  int32_t GetCode() const { return code_; }
  int32_t GetExtCode() const { return extCode_; }
  // The status code is 200 or 0.
  bool IsOK() const { return code_ == 200 || code_ == 0; }
  // The command worked: the status code, the result value and the unknown-command rule agree.
  bool IsSucceeded() const { return !error_; }
  std::string GetDescription() const { return description_; }
  const std::string& GetExtDescription() const { return extDescription_; }
  std::string GetResultValue() const { return resultValue_; }
  const std::string& GetXmlText() const { return xmlBody_; }
  const std::string& GetRawBody() const { return rawBody_; }

  // Parses the XML body and keeps its document element until Unload.
  void LoadXml();
  void Unload();
  // The root's first child element that `path` (a name or relative path) selects, loading and
  // unloading the body around the lookup; empty for an empty path.
  xml::XmlElement GetElement(std::string_view path);
  // With a loaded body: the text of the element at `name` below the root, every "." read as "/"
  // ("Device.Name"); empty when not loaded, for an empty name or a missing element.
  std::string GetParamValue(std::string_view name) const;
  // GetParamValue around its own LoadXml and Unload.
  std::string GetParam(std::string_view name);
  // 1 for an empty name (`value` untouched), else 0 with `value` set as by GetParam.
  int GetParam(std::string_view name, std::string& value);
  // The value of the reply's first field (a top-level element without children) that begins
  // with "Failed" or "Failure", empty when none does: a device plug-in answers a request it
  // could not carry out so, under a 200 status, whatever result key its caller named.
  std::string GetFailedFieldValue();

  // The English message of the status code (of the extended code for the appliance form), or
  // the description (extended description) for a code without one.
  std::string GetStatusMessage() const;
  std::string GetVsaStatusMessage() const;
  // The message keys of a status code and of an extended code ("IDS_..."), empty for a code
  // without one; the localisation service translates them.
  static std::string_view StatusMessageKey(int32_t code);
  static std::string_view VsaStatusMessageKey(int32_t extCode);

  // Stores a previous digest and turns change detection on; no value changes nothing.
  void SetPreviousDigest(const std::optional<Digest>& digest);
  void SetChangeDetection(bool on) { changeDetection_ = on; }
  const Digest& GetDigest() const { return previousDigest_; }
  // True when change detection is off, else whether a parse saw a text that differed.
  bool HasChanged() const { return !changeDetection_ || changed_; }

 private:
  void NoteDigest(std::string_view replyText);
  void ParseXmlForm(std::string_view replyText);
  void ParseTextForm(std::string_view replyText, std::string_view commandName);
  void Decide(const xml::XmlDocument& parsed);
  void MarkFailureInText(std::string_view replyText);

  Profile profile_;
  int32_t code_ = 0;
  std::string resultKey_;
  std::string createdDeviceName_;
  std::string resultValue_;
  std::string acceptedStatus_;
  std::string failureMarker_;
  int32_t extCode_ = 0;
  bool error_ = false;
  std::string description_;
  std::string extDescription_;
  std::string xmlBody_;
  std::string rawBody_;
  xml::XmlDocument document_;
  xml::XmlElement root_;
  Digest previousDigest_{};
  bool changeDetection_ = false;
  bool changed_ = false;
};

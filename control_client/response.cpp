/*
 * Reads a control reply into a status code, descriptions, a result value and an XML body, and
 * decides whether the command worked. Parse clears the previous reply, notes the digest of the new
 * one and takes the XML or the text path; once a document is made, these normally end in Decide,
 * and the automation profile adds a search for failure words. The value getters work on the XML
 * body, which LoadXml turns into a document and Unload releases. The result key, accepted status
 * and failure marker must be set before Parse, because they are read during it.
 */
#include "control_client/response.h"

#include <cctype>

#include "control_client/reply_transform.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/os/text.h"
#include "platform/wire/crypto/md5.h"

namespace {

// Compared as a whole, so a declaration that also names an encoding does not match.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\"?>";
constexpr std::string_view kEmptyLine = "\r\n\r\n";

// substr clips at the end of the text, so a text shorter than the prefix compares unequal. An
// empty prefix matches everything, which is why Decide tests its two settings for emptiness first.
bool BeginsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string WithoutTrailingLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text);
}

// The server may wrap the document in quotes: a double quote among the last ten characters that
// follows the document's closing ">" ends the XML text. A quote of the document's own last
// attribute is no such quote.
std::string_view WithoutWrappingQuote(std::string_view xmlText) {
  // With a response element of 11 characters, a quote and CR LF, the size is 14, the search starts
  // at 4, finds the quote at 11 and returns the 11 characters before it. A quote that closes an
  // attribute follows the attribute's value, not ">", and is passed over.
  size_t quote = xmlText.find('"', xmlText.size() > 10 ? xmlText.size() - 10 : 0);
  for (; quote != std::string_view::npos; quote = xmlText.find('"', quote + 1)) {
    std::string_view before = xmlText.substr(0, quote);
    // The cast matters: std::isspace is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed.
    while (!before.empty() && std::isspace(static_cast<unsigned char>(before.back()))) {
      before.remove_suffix(1);
    }
    if (!before.empty() && before.back() == '>') return xmlText.substr(0, quote);
  }
  return xmlText;
}

// A new document holding `text`, or an invalid document when none could be made. A text that
// does not parse leaves the document without root.
xml::XmlDocument ParsedDocument(std::string_view text) {
  xml::XmlDocument doc;
  try {
    doc.Create();
  } catch (const xml::XmlError&) {
    return xml::XmlDocument();
  }
  doc.LoadXml(text);
  return doc;
}

}  // namespace

CLVResponse::CLVResponse(Profile profile) : profile_(profile) {}

CLVResponse::CLVResponse(Profile profile, std::string_view replyText) : profile_(profile) {
  Parse(replyText, {});
}

// The body becomes an empty `response` and not an empty text, so that a later LoadXml finds a
// root. A document loaded earlier is not released here; it stays until Unload or the next LoadXml.
void CLVResponse::Reset() {
  code_ = 0;
  extCode_ = 0;
  error_ = false;
  description_.clear();
  extDescription_.clear();
  xmlBody_ = "<response/>";
  rawBody_.clear();
  resultValue_.clear();
}

void CLVResponse::SetRefused(std::string_view reason) {
  // Reset comes first because it clears the fields set below. For the same reason the text passed
  // in must not be a view into this object's own strings; this holds for SetResult and Parse too.
  Reset();
  code_ = kInvalidParameterCode;
  error_ = true;
  description_ = reason;
}

void CLVResponse::SetResult(int32_t code, bool error, std::string_view description) {
  Reset();
  code_ = code;
  // Taken as given and not derived from the code, so IsOK and IsSucceeded can differ after this
  // call.
  error_ = error;
  description_ = description;
}

void CLVResponse::NoteDigest(std::string_view replyText) {
  if (!changeDetection_) return;
  Md5 md5;
  Digest digest{};
  if (!md5.Update(replyText.data(), replyText.size()) || !md5.Final(digest)) return;
  // The flag is only ever set here, not cleared: with the digest of text A stored, parsing A, B
  // and B leaves it false, true and true, although the last two texts are equal.
  if (digest != previousDigest_) changed_ = true;
  previousDigest_ = digest;
}

void CLVResponse::Parse(std::string_view replyText, std::string_view commandName) {
  Reset();
  // Done before the checks below, so a reply that cannot be read also takes part in change
  // detection.
  NoteDigest(replyText);
  if (!os::IsWellFormedUtf8(replyText)) {
    // Text on the wire is UTF-8: a reply that is not cannot become a document, and read on it
    // would give an empty list where the service listed items. It fails, saying so.
    code_ = profile_ == Profile::kConsole ? 103 : 201;
    error_ = true;
    description_ = "the reply is not read: it is not valid UTF-8";
    return;
  }
  const size_t firstClose = replyText.find('>');
  // The automation library wants the declaration at the very start. The console accepts one
  // anywhere, for example behind a status line, if the first ">" is not the first character;
  // ParseXmlForm relies on that ">" being there.
  const bool xmlForm = profile_ == Profile::kAutomation
                           ? BeginsWithIgnoringCase(replyText, kDeclaration)
                           : replyText.find("<?xml") != std::string_view::npos &&
                                 firstClose != std::string_view::npos && firstClose > 0;
  if (xmlForm) {
    ParseXmlForm(replyText);
  } else {
    ParseTextForm(replyText, commandName);
  }
  // Runs after the other rules and only if they found no failure, so it can turn a success into a
  // failure but does not replace the description of an earlier error.
  if (profile_ == Profile::kAutomation && !error_ && IsOK()) MarkFailureInText(replyText);
}

void CLVResponse::ParseXmlForm(std::string_view replyText) {
  std::string_view xmlText;
  if (profile_ == Profile::kAutomation) {
    xmlText = replyText.substr(kDeclaration.size());
  } else {
    xmlText = replyText.substr(replyText.find('>') + 1);
    xmlText = WithoutWrappingQuote(xmlText);
  }
  xml::XmlDocument doc = ParsedDocument(xmlText);
  if (!doc.IsValid()) {
    xmlBody_.clear();
    return;
  }
  // The code of a `response` without a code attribute: 200 lets it pass on the console, while 201
  // makes Decide report an error for the automation library. There a document without a `response`
  // gets 201 as well.
  const int32_t missingCode = profile_ == Profile::kAutomation ? 201 : 200;
  if (const xml::XmlParseError parseError = doc.GetParseError(); parseError.refused) {
    // Refused unread (beyond the reader's bounds): it fails as a reply without a response
    // element does, and says which bound it broke.
    code_ = profile_ == Profile::kConsole ? 103 : missingCode;
    error_ = true;
    description_ = "the reply is refused (line " + std::to_string(parseError.line) +
                   "): " + parseError.reason;
    xmlBody_.clear();
    return;
  }
  xml::XmlElement response = doc.GetChild("response");
  // Returns before Decide, which would otherwise set the error flag anew from the code.
  if (!response.IsValid() && profile_ == Profile::kConsole) {
    xmlBody_.clear();
    code_ = 103;
    error_ = true;
    return;
  }
  if (response.IsValid()) {
    code_ = response.GetAttributeInt("code", missingCode);
    extCode_ = response.GetAttributeInt("ext_code", 0);
    description_ = response.GetAttribute("desc", "");
    extDescription_ = response.GetAttribute("ext_desc", "");
  } else {
    code_ = missingCode;
  }
  xmlBody_ = std::string(xmlText);
  Decide(doc);
}

void CLVResponse::ParseTextForm(std::string_view replyText, std::string_view commandName) {
  code_ = StrToInt(replyText, 0);
  const size_t declaration = replyText.find(kDeclaration);
  if (declaration != std::string_view::npos) {
    // On this path the result value stays empty, so a result key has no effect on an embedded
    // document; the code and the unknown-command rule decide.
    const std::string_view xmlText = replyText.substr(declaration + kDeclaration.size());
    xml::XmlDocument doc = ParsedDocument(xmlText);
    if (!doc.IsValid()) {
      xmlBody_.clear();
      return;
    }
    xmlBody_ = std::string(xmlText);
    Decide(doc);
    return;
  }
  const size_t emptyLine = replyText.find(kEmptyLine);
  // True when the first line break already belongs to the empty line, so free text follows the
  // status line and not name=value lines. "200 OK", an empty line and "done" give the description
  // "done".
  if (emptyLine != std::string_view::npos && replyText.find("\r\n") == emptyLine) {
    description_ = WithoutTrailingLineEnds(replyText.substr(emptyLine + kEmptyLine.size()));
    if (profile_ == Profile::kAutomation && code_ != 200 &&
        (description_.empty() || description_.find("RTFM") != std::string::npos)) {
      // A failure that is only a status line carries its status text as description.
      const size_t blank = replyText.find(' ');
      // The cut is at the first blank, which stays in the text: "404 Not found" gives " Not
      // found".
      description_ =
          blank == std::string_view::npos ? "" : WithoutTrailingLineEnds(replyText.substr(blank));
    }
  }
  if (emptyLine != std::string_view::npos) {
    rawBody_ = std::string(replyText.substr(emptyLine + kEmptyLine.size()));
    if (profile_ == Profile::kAutomation && rawBody_ == "\r\n") rawBody_.clear();
  }
  // Goes into Transform as the key and comes back as the field's value, or empty when the reply
  // has no such field.
  resultValue_ = resultKey_;
  xml::XmlDocument doc;
  try {
    doc.Create();
  } catch (const xml::XmlError&) {
    xmlBody_.clear();
    return;
  }
  // If an element failed, the body stays the empty `response` from Reset, while Decide still sees
  // the elements built so far and the result value found among them.
  if (CLVConnectTransformFrom(profile_).Transform(replyText, doc, commandName, resultValue_) ==
      CLVConnectTransformFrom::kDone) {
    xmlBody_ = doc.GetXml();
  }
  Decide(doc);
}

void CLVResponse::Decide(const xml::XmlDocument& parsed) {
  error_ = false;
  // A code other than 200 or 0 settles the outcome: no result value can turn it into a success,
  // and the description stays as read.
  if (code_ != 200 && code_ != 0) {
    error_ = true;
    return;
  }
  // Failed or Failure is tested first, then Completed, then the profile's rule. The automation
  // library accepts nothing else; the console goes by the accepted status and uses the failure
  // marker only if no accepted status is set. With the accepted status "Ready", the value "Ready
  // 5" succeeds and "Busy" fails. An empty value skips all this and is no failure in itself.
  if (!resultValue_.empty()) {
    const std::string_view value = resultValue_;
    if (BeginsWith(value, "Failed") || BeginsWith(value, "Failure")) {
      error_ = true;
    } else if (BeginsWith(value, "Completed")) {
      error_ = false;
    } else if (profile_ == Profile::kAutomation) {
      error_ = true;
    } else if (!acceptedStatus_.empty()) {
      error_ = !BeginsWith(value, acceptedStatus_);
    } else if (!failureMarker_.empty()) {
      error_ = BeginsWith(value, failureMarker_);
    } else {
      error_ = true;
    }
    description_ = resultValue_;
    return;
  }
  const xml::XmlElement root = parsed.IsValid() ? parsed.GetRoot() : xml::XmlElement();
  if (!root.IsValid()) return;
  // The service's own answer to a command it does not know, and a device plug-in's to a request
  // it does not know.
  xml::XmlElement unknown = root.GetChild("Unknown_command");
  if (!unknown.IsValid()) unknown = root.GetChild("UnknownCommand");
  if (unknown.IsValid()) {
    // Replaces a code of 200 or 0, so that IsOK turns false along with IsSucceeded.
    code_ = 101;
    description_ = unknown.GetText();
    error_ = true;
  }
}

// Changes the error flag and the description but not the code, so IsOK stays true while
// IsSucceeded turns false. For a line with result="Failed: disk" the quotes on both sides bound
// the description, which becomes "Failed: disk".
void CLVResponse::MarkFailureInText(std::string_view replyText) {
  size_t at = replyText.find("Failed");
  if (at == std::string_view::npos) at = replyText.find("Failure");
  if (at == std::string_view::npos) return;
  error_ = true;
  size_t start = 0;
  const size_t quoteBefore = replyText.rfind('"', at);
  if (quoteBefore != std::string_view::npos) {
    start = quoteBefore + 1;
  } else {
    const size_t lineBefore = replyText.rfind("\r\n", at);
    if (lineBefore != std::string_view::npos) start = lineBefore + 2;
  }
  size_t end = replyText.find('"', at);
  if (end == std::string_view::npos) end = replyText.find("\r\n", at);
  if (end == std::string_view::npos) end = replyText.size() - 1;
  description_ = std::string(replyText.substr(start, end - start));
}

std::size_t CLVResponse::ParseBuffer(std::string_view buffer) {
  buffer = buffer.substr(0, buffer.find('\0'));
  const size_t emptyLine = buffer.find(kEmptyLine);
  if (emptyLine == std::string_view::npos || emptyLine == 0) return 0;
  // The first CR LF of the empty line is kept, as the scan drops a short last line such as "n=5"
  // without its line end. With the empty line at 20, 22 bytes are parsed and 24 are reported as
  // used.
  Parse(buffer.substr(0, emptyLine + 2), {});
  return emptyLine + kEmptyLine.size();
}

void CLVResponse::SetGreeting(std::string_view greeting) {
  error_ = false;
  xmlBody_.clear();
  if (BeginsWithIgnoringCase(greeting, kDeclaration)) {
    if (ParsedDocument(greeting).IsValid()) xmlBody_ = std::string(greeting.substr(kDeclaration.size()));
    return;
  }
  if (greeting.empty()) return;
  try {
    xml::XmlDocument doc;
    doc.Create("response");
    // The first three characters of a plain greeting are cut off; one of three characters or fewer
    // gives an empty ServerID.
    doc.GetRoot().AppendChild("ServerID").SetText(greeting.size() > 3 ? greeting.substr(3) : "");
    xmlBody_ = doc.GetXml();
  } catch (const xml::XmlError&) {
    xmlBody_.clear();
  }
}

void CLVResponse::LoadXml() {
  document_ = ParsedDocument(xmlBody_);
  root_ = document_.IsValid() ? document_.GetRoot() : xml::XmlElement();
}

void CLVResponse::Unload() {
  // The root is an element of the document, so it is let go before the document is released.
  root_.Clear();
  document_.Release();
}

xml::XmlElement CLVResponse::GetElement(std::string_view path) {
  if (path.empty()) return xml::XmlElement();
  // Replaces a document the caller had loaded, and Unload then drops it: after this call
  // GetParamValue gives empty texts until the next LoadXml. GetParam and GetFailedFieldValue do
  // the same.
  LoadXml();
  xml::XmlElement element = root_.IsValid() ? root_.GetChild(path) : xml::XmlElement();
  Unload();
  return element;
}

std::string CLVResponse::GetParamValue(std::string_view name) const {
  if (!root_.IsValid() || name.empty()) return {};
  std::string path(name);
  for (char& c : path) {
    if (c == '.') c = '/';
  }
  const xml::XmlElement element = root_.GetChild(path);
  return element.IsValid() ? element.GetText() : std::string();
}

std::string CLVResponse::GetParam(std::string_view name) {
  if (name.empty()) return {};
  LoadXml();
  std::string value = GetParamValue(name);
  Unload();
  return value;
}

int CLVResponse::GetParam(std::string_view name, std::string& value) {
  if (name.empty()) return 1;
  value = GetParam(name);
  return 0;
}

std::string CLVResponse::GetFailedFieldValue() {
  LoadXml();
  const xml::XmlElement failed =
      root_.IsValid()
          ? root_.GetChild("*[not(*)][starts-with(., 'Failed') or starts-with(., 'Failure')]")
          : xml::XmlElement();
  std::string value = failed.IsValid() ? failed.GetText() : std::string();
  Unload();
  return value;
}

void CLVResponse::SetPreviousDigest(const std::optional<Digest>& digest) {
  if (!digest) return;
  previousDigest_ = *digest;
  changeDetection_ = true;
}

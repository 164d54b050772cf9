#include "mirror_plugin/header/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/header/plugin_utilities.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/wire/xml/parsing.h"

namespace duplane {
namespace {

void InitializeLibxml() {
  static const bool initialized = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialized;
}

struct FreeTemp {
  void operator()(char* text) const { std::free(text); }
};
using TempPath = std::unique_ptr<char, FreeTemp>;

// The host path of a Windows path; empty, with errno, when no volume holds it.
std::string HostPathOf(const char* path) {
  const os::HostPath host = os::ToHostPath(path != nullptr ? path : "");
  if (!host) Win32ErrorToErrno(host.error);
  return host.path;
}

bool Exists(const std::string& host_path) {
  os::FileInfo info;
  return os::QueryFileInfo(host_path, &info) == os::kErrorSuccess;
}

// Moves a left-over "path.tmp" to `path`: true when it is in place afterwards.
bool FinishInterruptedSave(const std::string& temp, const std::string& target) {
  const os::ErrorCode moved = os::MovePath(temp, target, os::kMoveWriteThrough);
  if (moved != os::kErrorSuccess) Win32ErrorToErrno(moved);
  return moved == os::kErrorSuccess;
}

int WriteToString(void* context, const char* buffer, int length) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
  return length;
}

int CloseString(void*) { return 0; }

size_t PageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<size_t>(size) : 4096;
}

int Fail(os::ErrorCode error) {
  Win32ErrorToErrno(error);
  return -1;
}

// The lock of the saves of the header at one host path: two documents of one header (a copy
// made to try a change, a second opening) take turns rather than meet in its temporary file.
// Paths share a fixed set of locks, so the set stays one size however many headers are saved.
std::mutex& SaveLockOf(const std::string& host_path) {
  static std::array<std::mutex, 32> locks;
  return locks[std::hash<std::string>{}(host_path) % locks.size()];
}

// Writes `text`, zero-padded to whole pages, into a new file at `temp` in one write and moves
// it over `host_path`. The temporary file stays open, shared with readers and its own rename
// alone, until it has replaced the header: a save of another process meets a sharing violation
// at its open and fails whole, never writing into this one's file.
long WriteDocumentFile(const std::string& temp, const std::string& host_path,
                       const std::string& text) {
  os::File file;
  os::ErrorCode error = file.Open(temp, os::kAccessWrite, os::kShareRead | os::kShareDelete,
                                  os::FileDisposition::kCreateAlways, os::kFileWriteThrough);
  if (error != os::kErrorSuccess) return Fail(error);
  const size_t page = PageSize();
  std::vector<char> padded((text.size() + page - 1) / page * page, '\0');
  std::memcpy(padded.data(), text.data(), text.size());
  error = file.WriteAt(0, padded.data(), padded.size());
  if (error == os::kErrorSuccess) error = file.Flush();
  if (error == os::kErrorSuccess) {
    error = os::MovePath(temp, host_path, os::kMoveReplaceExisting | os::kMoveWriteThrough);
  }
  if (error != os::kErrorSuccess) os::RemoveFile(temp);
  file.Close();
  if (error != os::kErrorSuccess) return Fail(error);
  return static_cast<long>(padded.size());
}

}  // namespace

void XmlDocFree::operator()(XmlDoc* document) const { xmlFreeDoc(document); }

XmlDocPtr ParseXmlDocument(const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size != 0 && bytes[size - 1] == '\0') --size;
  if (size == 0 || size > kHeaderFileSizeLimit) {
    errno = errno_value::kIllegalSequence;
    return nullptr;
  }
  // The tree's one bounded reader: no DTD, nothing loaded from outside, and a text beyond its
  // length or attribute bounds refused before the XML library reads it.
  xml::detail::ParseOutcome parsed = xml::detail::ParseText(
      std::string_view(bytes, size), xml::detail::TextEncoding::kDeclared, nullptr);
  XmlDocPtr document(parsed.doc);
  if (document && xmlDocGetRootElement(document.get()) == nullptr) document.reset();
  if (!document) {
    if (parsed.fault == xml::detail::ParseFault::kRefused) {
      LvTrace(kTraceErrorLevel, kTraceLvError, "ParseXmlDocument",
              "header document refused (line %d): %s\n", parsed.line, parsed.reason.c_str());
    }
    errno = errno_value::kIllegalSequence;
  }
  return document;
}

XmlDocPtr LoadXmlDocument(const char* path) {
  const std::string host_path = HostPathOf(path);
  if (host_path.empty()) return nullptr;
  if (!Exists(host_path)) {
    const TempPath temp(MakeTempPath(host_path.c_str()));
    if (!temp || !FinishInterruptedSave(temp.get(), host_path)) return nullptr;
  }
  os::File file;
  // Read whole at once, and sharing delete: a reader never makes a save's rename over the
  // header fail, and goes on reading the header it opened.
  os::ErrorCode error = file.Open(host_path, os::kAccessRead, os::kShareAll,
                                  os::FileDisposition::kOpenExisting);
  uint64_t size = 0;
  if (error == os::kErrorSuccess) error = file.Size(&size);
  if (error != os::kErrorSuccess) {
    Win32ErrorToErrno(error);
    return nullptr;
  }
  // Larger is no header: refused unread, as a text that is no header document.
  if (size > kHeaderFileSizeLimit) {
    errno = errno_value::kIllegalSequence;
    return nullptr;
  }
  std::vector<char> bytes(size);
  size_t done = 0;
  error = file.ReadAt(0, bytes.data(), bytes.size(), &done);
  if (error != os::kErrorSuccess) {
    Win32ErrorToErrno(error);
    return nullptr;
  }
  return ParseXmlDocument(bytes.data(), done);
}

std::string SerializeXmlDocument(XmlDoc* document) {
  std::string text;
  xmlSaveCtxtPtr saver = xmlSaveToIO(WriteToString, CloseString, &text, "UTF-8", XML_SAVE_FORMAT);
  if (saver == nullptr) return {};
  xmlSaveDoc(saver, document);
  xmlSaveClose(saver);
  return text;
}

long SaveXmlDocument(XmlDoc* document, const char* path) {
  if (path == nullptr || path[0] == '\0' || document == nullptr) {
    errno = errno_value::kInvalid;
    return -1;
  }
  const std::string host_path = HostPathOf(path);
  if (host_path.empty()) return -1;
  const TempPath temp(MakeTempPath(host_path.c_str()));
  if (!temp) return -1;
  const std::string text = SerializeXmlDocument(document);
  if (text.empty()) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  std::lock_guard one_save(SaveLockOf(host_path));
  if (!Exists(host_path) && Exists(temp.get()) && !FinishInterruptedSave(temp.get(), host_path)) {
    return -1;
  }
  return WriteDocumentFile(temp.get(), host_path, text);
}

XmlDocPtr NewHeaderXmlDocument() {
  InitializeLibxml();
  XmlDocPtr document(xmlNewDoc(BAD_CAST "1.0"));
  if (!document) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  xmlNodePtr root = xmlNewDocNode(document.get(), nullptr, BAD_CAST "header", nullptr);
  if (root == nullptr) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  xmlDocSetRootElement(document.get(), root);
  return document;
}

int XmlQuery(XmlDoc* document, XmlNode* context, XmlNodeVector& out, const char* format, ...) {
  out.Clear();
  if (document == nullptr) {
    errno = errno_value::kFault;
    return -1;
  }
  va_list arguments;
  va_start(arguments, format);
  char* expression = nullptr;
  const int formatted = FormatAllocMeasuredV(&expression, format, arguments);
  va_end(arguments);
  if (formatted < 0) return -1;
  const TempPath owned(expression);

  xmlXPathContextPtr xpath = xmlXPathNewContext(document);
  if (xpath == nullptr) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  xpath->node = context;
  xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression, xpath);
  xmlXPathFreeContext(xpath);
  if (result == nullptr) {
    errno = errno_value::kInvalid;
    return -1;
  }
  int status = 0;
  if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      if (!out.Append(result->nodesetval->nodeTab[i])) {
        out.Clear();
        status = -1;
        break;
      }
    }
  }
  xmlXPathFreeObject(result);
  return status;
}

std::string XPathLiteral(std::string_view text) {
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  // Both kinds of quotes: join pieces that hold one kind each.
  std::string literal = "concat(";
  size_t start = 0;
  while (start < text.size()) {
    const size_t quote = text.find('"', start);
    const size_t end = quote == std::string_view::npos ? text.size() : quote;
    if (end > start) literal += "\"" + std::string(text.substr(start, end - start)) + "\",";
    if (quote != std::string_view::npos) literal += "'\"',";
    start = end + (quote != std::string_view::npos ? 1 : 0);
  }
  literal += "\"\")";
  return literal;
}

}  // namespace duplane

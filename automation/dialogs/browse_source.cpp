#include "automation/dialogs/browse_source.h"

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/reply_detail.h"
#include "automation/model/file_browser/browser_request.h"
#include "automation/model/file_browser/listing_parse.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/profile.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/com/bstr.h"

namespace lumivanex {
namespace {

enum class Answer { kListing, kAction };

// Sends one request; false with the failure's text when it was not sent or the server refused.
bool Ask(const LVHostID& host, const std::string& plugin, const char* request, const std::string& path,
         Answer answer, CLVResponse& reply, std::string* error) {
  if (answer == Answer::kListing) reply.SetResultKey(request);
  const int sent = SendBrowserRequest(host.ToHostID(), plugin, request, path, reply);
  if (sent == LumivaneFacade::kResponseRefused) {
    *error = reply.GetDescription();
    return false;
  }
  if (sent != LumivaneFacade::kResponseOk) {
    *error = "Connection lost";
    return false;
  }
  const bool accepted = answer == Answer::kListing ? ListingAccepted(reply) : reply.IsOK() && reply.IsSucceeded();
  if (!accepted) *error = ListRefusalDetail(reply);
  return accepted;
}

// The lines of a callback's answer (freed here), without empty ones.
std::vector<std::string> AnswerLines(BSTR answer) {
  std::vector<std::string> lines;
  const std::string text = com::ToUtf8(answer);
  SysFreeString(answer);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool ServerBrowseSource::Roots(std::vector<std::string>* roots, std::string* error) {
  CLVResponse reply(Profile::kAutomation);
  if (!Ask(host_, plugin_, "ImageDirs", "", Answer::kListing, reply, error)) return false;
  FileBrowserLists lists;
  ParseListing(reply.GetXmlText(), lists);
  roots->clear();
  for (const auto& folder : lists.imageDirs) roots->push_back(folder->GetName());
  return true;
}

bool ServerBrowseSource::List(const std::string& path, std::vector<BrowseEntry>* entries, std::string* error) {
  CLVResponse reply(Profile::kAutomation);
  if (!Ask(host_, plugin_, "ListDir", path, Answer::kListing, reply, error)) return false;
  FileBrowserLists lists;
  ParseListing(reply.GetXmlText(), lists);
  entries->clear();
  for (const auto& file : lists.files) {
    entries->push_back({file->GetName(), file->GetIsFolder(), file->GetSize(), true, file->GetDate()});
  }
  return true;
}

bool ServerBrowseSource::CreateFolder(const std::string& path, std::string* error) {
  CLVResponse reply(Profile::kAutomation);
  return Ask(host_, plugin_, "CreateDir", path, Answer::kAction, reply, error);
}

bool ServerBrowseSource::Delete(const std::string& path, std::string* error) {
  CLVResponse reply(Profile::kAutomation);
  return Ask(host_, plugin_, "Delete", path, Answer::kAction, reply, error);
}

CallbackBrowseSource::CallbackBrowseSource(IFileBrowserEvents* events) : events_(events) { events_->AddRef(); }

CallbackBrowseSource::~CallbackBrowseSource() { events_->Release(); }

bool CallbackBrowseSource::Roots(std::vector<std::string>* roots, std::string*) {
  BSTR answer = nullptr;
  *roots = SUCCEEDED(events_->OnBrowseRoot(&answer)) ? AnswerLines(answer) : std::vector<std::string>();
  return true;
}

bool CallbackBrowseSource::List(const std::string& path, std::vector<BrowseEntry>* entries, std::string*) {
  BSTR answer = nullptr;
  com::Bstr asked{std::string_view(path)};
  std::vector<std::string> lines;
  if (SUCCEEDED(events_->OnBrowseDir(asked.get(), &answer))) lines = AnswerLines(answer);
  entries->clear();
  // Folders first, as the server lists them.
  for (const bool folders : {true, false}) {
    for (const std::string& line : lines) {
      const bool folder = line.back() == '\\';
      if (folder != folders) continue;
      entries->push_back({folder ? line.substr(0, line.size() - 1) : line, folder, 0, false, {}});
    }
  }
  return true;
}

bool CallbackBrowseSource::CreateFolder(const std::string&, std::string* error) {
  *error = "Folders cannot be made through the script's browser";
  return false;
}

bool CallbackBrowseSource::Delete(const std::string&, std::string* error) {
  *error = "Nothing can be deleted through the script's browser";
  return false;
}

}  // namespace lumivanex

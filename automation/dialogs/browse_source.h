// Where the file browser dialog reads what it shows: the server's image-folder browser over the
// control protocol, or the script's IFileBrowserEvents callback. Paths are the browser's own:
// an image folder's name, then "\" and the names below it. One dialog, one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/model/servers/lv_host_id.h"

struct IFileBrowserEvents;

namespace lumivanex {

struct BrowseEntry {
  std::string name;
  bool folder = false;
  int64_t size = 0;    // bytes; 0 for a folder
  bool sized = true;   // false when the source does not tell the size
  std::string date;    // the source's text
};

class BrowseSource {
 public:
  virtual ~BrowseSource() = default;
  // The image folders; false with the failure's text in `error`.
  virtual bool Roots(std::vector<std::string>* roots, std::string* error) = 0;
  // The folders, then the files of `path`; false with the failure's text in `error`.
  virtual bool List(const std::string& path, std::vector<BrowseEntry>* entries, std::string* error) = 0;
  // Whether folders can be made and entries deleted through this source.
  virtual bool CanChange() const = 0;
  virtual bool CreateFolder(const std::string& path, std::string* error) = 0;
  virtual bool Delete(const std::string& path, std::string* error) = 0;
};

// The server's browser, addressed as the plug-in `plugin` ("Vorlanset", "REZ").
class ServerBrowseSource : public BrowseSource {
 public:
  ServerBrowseSource(const LVHostID& host, std::string plugin) : host_(host), plugin_(std::move(plugin)) {}
  bool Roots(std::vector<std::string>* roots, std::string* error) override;
  bool List(const std::string& path, std::vector<BrowseEntry>* entries, std::string* error) override;
  bool CanChange() const override { return true; }
  bool CreateFolder(const std::string& path, std::string* error) override;
  bool Delete(const std::string& path, std::string* error) override;

 private:
  LVHostID host_;
  std::string plugin_;
};

// The script's callback: OnBrowseRoot answers the image folders and OnBrowseDir(path) the
// entries of a folder, each text one name a line (CR LF or LF), a folder's name ending with "\".
// A failed call or a null text counts as an empty answer. It only browses. Holds a reference on
// the callback.
class CallbackBrowseSource : public BrowseSource {
 public:
  explicit CallbackBrowseSource(IFileBrowserEvents* events);
  ~CallbackBrowseSource() override;
  CallbackBrowseSource(const CallbackBrowseSource&) = delete;
  CallbackBrowseSource& operator=(const CallbackBrowseSource&) = delete;

  bool Roots(std::vector<std::string>* roots, std::string* error) override;
  bool List(const std::string& path, std::vector<BrowseEntry>* entries, std::string* error) override;
  bool CanChange() const override { return false; }
  bool CreateFolder(const std::string& path, std::string* error) override;
  bool Delete(const std::string& path, std::string* error) override;

 private:
  IFileBrowserEvents* events_;
};

}  // namespace lumivanex

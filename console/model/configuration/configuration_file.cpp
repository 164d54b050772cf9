// The configuration manager's options sections and its configuration file.
#include <set>
#include <string>
#include <vector>

#include "console/model/configuration/options_clusters.h"
#include "console/model/configuration/options_quarlen.h"
#include "console/services/options/retained_element.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_connections.h"
#include "console/services/options/options_history.h"
#include "console/services/options/options_notification.h"
#include "console/services/options/options_view.h"
#include "console/services/options/options_wizard.h"
#include "console/services/options/performance_options.h"
#include "foundation/xml/document.h"
#include "foundation/xml/node_list.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/resources.h"

// One instance of each section, for the whole run. The connections section is the connection
// store's source of the default login while it exists.
struct ConfigurationManager::Sections {
  // The members are fully constructed before this body runs, so the address handed out refers to a
  // finished connections section.
  explicit Sections(const std::string& stylesFolder) : view(stylesFolder) {
    SetDefaultLoginSource(&connections);
  }
  // A destructor's body runs before its members are destroyed, so the source is withdrawn while
  // the connections section still exists.
  ~Sections() { RemoveDefaultLoginSource(&connections); }

  // The sections in the order in which the file holds them.
  std::vector<BaseConfigurationOptions*> InFileOrder() {
    // This list drives defaults, loading and saving, so a new section has to be added here as well
    // as to the fields. Clusters must stay after connections, because a cluster's nodes are looked
    // up in the connection store while it loads.
    return {&view,    &application, &connections,  &clusters,   &quarlen,
            &history, &wizard,      &notification, &performance};
  }

  OptionsView view;
  OptionsApplication application;
  OptionsConnections connections;
  OptionsClusters clusters;
  OptionsQuarlen quarlen;
  OptionsHistory history;
  OptionsWizard wizard;
  OptionsNotification notification;
  PerformanceOptions performance;
};

namespace {

// The resource of the indenting stylesheet.
constexpr unsigned kIndentingStylesheetResource = 33357;

// A directory of that name does not count, nor does a path whose information cannot be read.
bool IsFile(const std::string& path) {
  os::FileInfo info;
  return os::QueryFileInfo(path, &info) == os::kErrorSuccess && !info.directory;
}

void LogFailedMove(const char* operation, os::ErrorCode code, const std::string& from,
                   const std::string& to) {
  GetLogManager().LogError(0,
                           "ConfigurationManager::%s>>MoveFileEx failed! errorCode='%d' "
                           "ExistingFileNam='%s', NewFileName='%s'",
                           operation, static_cast<int>(code), from.c_str(), to.c_str());
}

// The root's children that no section and no group list reads, in document order.
std::vector<std::string> OtherElements(const xml::XmlElement& root,
                                       const std::set<std::string>& known) {
  std::vector<std::string> others;
  const xml::XmlNodeList children = root.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (child.IsValid() && known.count(child.GetName()) == 0) {
      // Kept as text because the document they come from is local to LoadConfiguration, while the
      // texts are needed at each later save.
      others.push_back(RetainedElement(child).GetXml());
    }
  }
  return others;
}

// Writes the document to `path`, created owner-only (it holds the saved logins): through the
// stylesheet when there is one, directly when there is none or that write fails.
bool WriteOwnerOnly(xml::XmlDocument& document, const std::string& path,
                    const std::string& stylesheet) {
  // The file is created empty with its restricted access before any content is written; if that
  // fails, no login is written at all.
  const os::ErrorCode created =
      os::ReplaceFileContent(path, "", os::ReplacementAccess::kOwnerOnly);
  if (created != os::kErrorSuccess) {
    GetLogManager().LogError(created,
                             "ConfigurationManager::SaveConfiguration>>cannot create '%s'",
                             path.c_str());
    return false;
  }
  if (!stylesheet.empty()) {
    try {
      // Both a false result and an XmlError lead on to the plain write below. The stylesheet
      // affects the layout, so losing it must not cost the user the settings.
      if (document.Save(path, stylesheet)) return true;
    } catch (const xml::XmlError& error) {
      GetLogManager().LogError(error.ResultCode(),
                               "ConfigurationManager::SaveConfiguration>>%s", error.what());
    }
  }
  try {
    // The last attempt: its failure is the result of the whole function, and SaveConfiguration
    // then leaves the current file as it is.
    return document.Save(path);
  } catch (const xml::XmlError& error) {
    GetLogManager().LogError(error.ResultCode(), "ConfigurationManager::SaveConfiguration>>%s",
                             error.what());
    return false;
  }
}

}  // namespace

// call_once makes one thread build the sections while others wait. If the building throws, the
// next call tries again. A section's constructor or EnsureDefaults must not call back into this
// method, as entering the same flag again would deadlock.
ConfigurationManager::Sections& ConfigurationManager::GetSections() {
  std::call_once(sectionsMade_, [this] {
    // The deleter is a function made here, where Sections is a complete type, so code that only
    // sees its declaration can still destroy the pointer.
    sections_ = std::unique_ptr<Sections, void (*)(Sections*)>(
        new Sections(GetStylesFolder()), [](Sections* sections) { delete sections; });
    for (BaseConfigurationOptions* section : sections_->InFileOrder()) section->EnsureDefaults();
  });
  return *sections_;
}

// Each of these getters goes through GetSections, so the first use of one creates all the sections
// with their defaults, even before LoadConfiguration has run.
OptionsView& ConfigurationManager::GetViewOptions() { return GetSections().view; }
OptionsApplication& ConfigurationManager::GetApplicationOptions() {
  return GetSections().application;
}
OptionsConnections& ConfigurationManager::GetConnectionsOptions() {
  return GetSections().connections;
}
OptionsClusters& ConfigurationManager::GetClustersOptions() { return GetSections().clusters; }
OptionsQuarlen& ConfigurationManager::GetQuarlenOptions() { return GetSections().quarlen; }
OptionsHistory& ConfigurationManager::GetHistoryOptions() { return GetSections().history; }
OptionsWizard& ConfigurationManager::GetWizardOptions() { return GetSections().wizard; }
OptionsNotification& ConfigurationManager::GetNotificationOptions() {
  return GetSections().notification;
}
PerformanceOptions& ConfigurationManager::GetPerformanceOptions() {
  return GetSections().performance;
}

void ConfigurationManager::LoadConfiguration() {
  const std::optional<std::string_view> stylesheet =
      os::FindOwnResource("XML", kIndentingStylesheetResource);
  // Copied into a member because each save needs it; without the resource it is empty, and
  // WriteOwnerOnly then writes the document directly.
  stylesheet_ = stylesheet ? std::string(*stylesheet) : std::string();
  // Made before the early returns below, so the sections hold their defaults even when there is
  // nothing to read.
  Sections& sections = GetSections();
  if (userConfigurationFolder_.empty()) {
    GetLogManager().LogInfo("%s", "LoadConfiguration: no configuration folder, nothing read");
    return;
  }
  const std::string file = userConfigurationFolder_ + kConfigurationFileName;
  const std::string newFile = userConfigurationFolder_ + kNewConfigurationFileName;
  if (!IsFile(file)) {
    // With neither file present, as on a first run, the defaults stay. A new file without a
    // current one is a finished save whose move did not happen, so it is renamed and then read.
    // When both exist, the current file is read and the new one is left for the next save to
    // replace.
    if (!IsFile(newFile)) return;
    const os::ErrorCode moved = os::MovePath(newFile, file, os::kMoveWriteThrough);
    if (moved != os::kErrorSuccess) {
      LogFailedMove("LoadConfiguration", moved, newFile, file);
      return;
    }
  }
  xml::XmlDocument document;
  document.Create();
  if (!document.Load(file)) {
    const xml::XmlParseError error = document.GetParseError();
    GetLogManager().LogError(0, "LoadConfiguration FAILED! Reason=%s, line=%s",
                             error.reason.c_str(), std::to_string(error.line).c_str());
    // The next save would write the defaults over it: the unreadable file is put aside whole.
    const std::string aside = userConfigurationFolder_ + kUnreadableConfigurationFileName;
    // A copy put aside earlier is replaced, so only the latest unreadable file is kept.
    const os::ErrorCode moved = os::MovePath(file, aside, os::kMoveReplaceExisting);
    if (moved != os::kErrorSuccess) LogFailedMove("LoadConfiguration", moved, file, aside);
    return;
  }
  const xml::XmlElement root = document.GetRoot();
  if (!root.IsValid()) return;
  // The group elements are entered by hand because no section carries their names. Without them
  // OtherElements would also keep both lists as text, and each save would append those old copies.
  std::set<std::string> known = {ConnectionsGroupsManager::kServerGroupsElement,
                                 ConnectionsGroupsManager::kTargetGroupsElement};
  for (BaseConfigurationOptions* section : sections.InFileOrder()) {
    const std::string name = section->GetSectionName();
    // Entered whether or not the element is present or valid, so a section's own name never counts
    // as an unknown element.
    known.insert(name);
    const xml::XmlElement element = root.GetChild(name);
    // A section missing from the file keeps the values it had, which on a first load are its
    // defaults.
    if (element.IsValid()) section->Load(element);
    // The groups follow the connections, whose servers their members name.
    if (section == &sections.connections) {
      ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
      groups.LoadServerGroups(root.GetChild(ConnectionsGroupsManager::kServerGroupsElement));
      groups.LoadTargetGroups(root.GetChild(ConnectionsGroupsManager::kTargetGroupsElement));
    }
  }
  // Runs after the loop because `known` is complete only then. An element no section recognises is
  // thereby written back at the next save and not lost.
  otherElements_ = OtherElements(root, known);
}

bool ConfigurationManager::SaveConfiguration() {
  if (userConfigurationFolder_.empty()) {
    GetLogManager().LogError(0, "%s",
                             "ConfigurationManager::SaveConfiguration>>no configuration folder, "
                             "nothing written");
    return false;
  }
  const std::string file = userConfigurationFolder_ + kConfigurationFileName;
  const std::string newFile = userConfigurationFolder_ + kNewConfigurationFileName;
  xml::XmlDocument document;
  document.Create("configuration");
  const xml::XmlElement root = document.GetRoot();
  // Each section appends its own element to the root, so this order becomes the order in the file;
  // the retained elements follow after all of them.
  for (const BaseConfigurationOptions* section : GetSections().InFileOrder()) section->Save(root);
  for (const std::string& other : otherElements_) RetainedElement::FromXml(other).AppendTo(root);
  // Everything goes to the new file first, so a failed write leaves the current configuration
  // untouched.
  if (!WriteOwnerOnly(document, newFile, stylesheet_)) return false;
  // The new file reaches the disk before it replaces the old one, so a crash leaves one whole
  // file or the other.
  os::File written;
  if (written.Open(newFile, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting) ==
      os::kErrorSuccess) {
    written.Flush();
  }
  written.Close();
  // Called, when set, between the finished write and the move, while the old configuration is
  // still in place under its own name.
  if (saveInterruption_) saveInterruption_();
  // Replacing is needed because the current file normally exists, and write-through makes the call
  // wait until the move has reached the disk. After a failure the old file remains current and the
  // new one stays beside it.
  const os::ErrorCode moved =
      os::MovePath(newFile, file, os::kMoveReplaceExisting | os::kMoveWriteThrough);
  if (moved != os::kErrorSuccess) {
    LogFailedMove("SaveConfiguration", moved, newFile, file);
    return false;
  }
  return true;
}

#include "platform/vss/snapshot/snapshot_set.h"

#include <functional>

#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/os/text.h"
#include "platform/vss/admin.h"
#include "platform/vss/provider.h"
#include "platform/vss/result_name.h"

namespace vss {

namespace {

struct Provider {
  std::string name;
  VSS_ID id = GUID_NULL;
  com::Ptr<IVssSoftwareSnapshotProvider> snapshots;
  com::Ptr<IVssProviderCreateSnapshotSet> steps;
  com::Ptr<IVssProviderNotifications> notifications;
  std::vector<std::u16string> volumes;  // the set's volumes this provider took
};

class SetRun {
 public:
  explicit SetRun(std::FILE* out) : out_(out) {}

  bool Run(const std::vector<std::string>& volumes) {
    if (!LoadProviders()) return false;
    if (!AssignVolumes(volumes)) {
      Unload();
      return false;
    }
    CoCreateGuid(&set_id_);
    std::fprintf(out_, "snapshot set %s\n", com::GuidText(set_id_).c_str());
    const bool completed = Prepare() && AllSteps();
    if (!completed) Abort();
    std::fprintf(out_, "snapshot set %s %s\n", com::GuidText(set_id_).c_str(), completed ? "completed" : "aborted");
    Unload();
    return completed;
  }

 private:
  bool Report(const std::string& step, const Provider& provider, const std::string& detail, HRESULT hr) {
    std::fprintf(out_, "%s provider=\"%s\"%s: %s\n", step.c_str(), provider.name.c_str(), detail.c_str(),
                 ResultText(hr).c_str());
    std::fflush(out_);
    return SUCCEEDED(hr);
  }

  bool LoadProviders() {
    com::Ptr<IVssAdmin> admin;
    HRESULT hr = CoCreateInstance(CLSID_VSSCoordinator, nullptr, CLSCTX_ALL, IID_IVssAdmin, admin.OutVoid());
    if (FAILED(hr)) {
      std::fprintf(out_, "cannot create the coordinator: %s\n", ResultText(hr).c_str());
      return false;
    }
    com::Ptr<IVssEnumObject> enumeration;
    hr = admin->QueryProviders(enumeration.Out());
    if (FAILED(hr)) {
      std::fprintf(out_, "cannot list the providers: %s\n", ResultText(hr).c_str());
      return false;
    }
    bool all_created = true;
    VSS_OBJECT_PROP item;
    ULONG fetched = 0;
    while (enumeration->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      Provider provider;
      provider.id = item.Obj.Prov.m_ProviderId;
      provider.name = ToUtf8(item.Obj.Prov.m_pwszProviderName);
      const CLSID class_id = item.Obj.Prov.m_ClassId;
      FreeObjectProperties(&item);
      hr = CoCreateInstance(class_id, nullptr, CLSCTX_ALL, IID_IVssSoftwareSnapshotProvider,
                            provider.snapshots.OutVoid());
      if (SUCCEEDED(hr)) hr = provider.snapshots->QueryInterface(IID_IVssProviderCreateSnapshotSet,
                                                                 provider.steps.OutVoid());
      const std::string detail = " class=" + com::GuidText(class_id);
      if (!Report("CreateProvider", provider, detail, hr)) {
        all_created = false;
        continue;
      }
      provider.snapshots->QueryInterface(IID_IVssProviderNotifications, provider.notifications.OutVoid());
      if (provider.notifications) Report("OnLoad", provider, "", provider.notifications->OnLoad(nullptr));
      providers_.push_back(std::move(provider));
    }
    if (!all_created) {
      std::fprintf(out_, "snapshot set aborted: a provider cannot be created\n");
      Unload();
      return false;
    }
    if (providers_.empty()) {
      std::fprintf(out_, "no provider is registered\n");
      return false;
    }
    return true;
  }

  bool AssignVolumes(const std::vector<std::string>& volumes) {
    for (const std::string& volume : volumes) {
      std::u16string name = os::Utf8ToUtf16(volume, os::InvalidText::kReplace).value_or(u"");
      bool taken = false;
      for (Provider& provider : providers_) {
        BOOL supported = 0;
        const HRESULT hr = provider.snapshots->IsVolumeSupported(name.data(), &supported);
        Report("IsVolumeSupported", provider,
               " volume=\"" + volume + "\" supported=" + (SUCCEEDED(hr) && supported ? "yes" : "no"), hr);
        if (SUCCEEDED(hr) && supported) {
          provider.volumes.push_back(name);
          taken = true;
          break;
        }
      }
      if (!taken) {
        std::fprintf(out_, "volume \"%s\" is not supported by any provider: %s\n", volume.c_str(),
                     ResultText(VSS_E_VOLUME_NOT_SUPPORTED).c_str());
        return false;
      }
    }
    return true;
  }

  bool Prepare() {
    for (Provider* provider : Participants()) {
      for (const std::u16string& volume : provider->volumes) {
        VSS_ID snapshot_id = GUID_NULL;
        CoCreateGuid(&snapshot_id);
        // The provider may change the text it is handed, so it gets a copy of its own.
        std::u16string name = volume;
        const HRESULT hr = provider->snapshots->BeginPrepareSnapshot(set_id_, snapshot_id, name.data(), VSS_CTX_BACKUP);
        if (!Report("BeginPrepareSnapshot", *provider,
                    " volume=\"" + ToUtf8(volume.c_str()) + "\" snapshot=" + com::GuidText(snapshot_id), hr)) {
          return false;
        }
      }
    }
    return true;
  }

  bool AllSteps() {
    using Step = std::function<HRESULT(Provider&)>;
    const std::vector<std::pair<const char*, Step>> steps = {
        {"EndPrepareSnapshots", [&](Provider& p) { return p.steps->EndPrepareSnapshots(set_id_); }},
        {"PreCommitSnapshots", [&](Provider& p) { return p.steps->PreCommitSnapshots(set_id_); }},
        {"CommitSnapshots", [&](Provider& p) { return p.steps->CommitSnapshots(set_id_); }},
        {"PostCommitSnapshots",
         [&](Provider& p) { return p.steps->PostCommitSnapshots(set_id_, static_cast<LONG>(p.volumes.size())); }},
        {"PreFinalCommitSnapshots", [&](Provider& p) { return p.steps->PreFinalCommitSnapshots(set_id_); }},
        {"PostFinalCommitSnapshots", [&](Provider& p) { return p.steps->PostFinalCommitSnapshots(set_id_); }},
    };
    for (const auto& [name, step] : steps) {
      for (Provider* provider : Participants()) {
        if (!Report(name, *provider, "", step(*provider))) return false;
      }
    }
    return true;
  }

  void Abort() {
    for (Provider* provider : Participants()) {
      Report("AbortSnapshots", *provider, "", provider->steps->AbortSnapshots(set_id_));
    }
  }

  void Unload() {
    for (Provider& provider : providers_) {
      if (provider.notifications) Report("OnUnload", provider, "", provider.notifications->OnUnload(0));
    }
    providers_.clear();
  }

  std::vector<Provider*> Participants() {
    std::vector<Provider*> taking_part;
    for (Provider& provider : providers_) {
      if (!provider.volumes.empty()) taking_part.push_back(&provider);
    }
    return taking_part;
  }

  static std::string ToUtf8(const OLECHAR* text) {
    if (!text) return {};
    return os::Utf16ToUtf8(std::u16string_view(text), os::InvalidText::kReplace).value_or("");
  }

  std::FILE* out_;
  std::vector<Provider> providers_;
  VSS_ID set_id_ = GUID_NULL;
};

}  // namespace

bool RunSnapshotSet(const std::vector<std::string>& volumes, std::FILE* out) { return SetRun(out).Run(volumes); }

}  // namespace vss

// Feeds arbitrary bytes to the XML header loader and, when it accepts them, reads every storage
// and node of the document through the typed elements, then saves it to memory.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/fuzz/fuzz_setup.h"
#include "mirror_plugin/header/xml_document.h"
#include "mirror_plugin/header/xml_elements.h"

namespace {

// Each parameter is read through several typed getters whatever it holds, and the results are
// dropped: the aim is to run the conversions on text that may not suit them. A nonzero result from
// EnumParameters ends the reading here.
void ReadParameters(duplane::HeaderElement& element) {
  duplane::HeaderElementList parameters;
  if (element.EnumParameters(parameters) != 0) return;
  for (size_t i = 0; i < parameters.size(); ++i) {
    auto* parameter = parameters.Get<duplane::ParameterElement>(i);
    parameter->GetText();
    parameter->GetCharacterData();
    parameter->GetBool();
    parameter->GetInt64();
    // Zeroed anew for each parameter, so a time that cannot be read leaves no values from the one
    // before.
    duplane::BrokenDownTime time{};
    parameter->GetTime(&time);
  }
}

// Visits the list's entries in order as `Kind`; an index for which Get returns null is skipped, so
// `visit` can take a reference.
template <typename Kind, typename Visit>
void Each(duplane::HeaderElementList& list, Visit visit) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (Kind* element = list.Get<Kind>(i)) visit(*element);
  }
}

// Reads the plain values first, then walks caches, services with their tasks, and snapshots. The
// three enumerations share one list, which is walked only when its own call returned 0; a failure
// in one does not stop the next.
void ReadStorage(duplane::StorageElement& storage) {
  storage.GetName();
  storage.GetType();
  storage.GetInquiry();
  storage.GetGeometry();
  storage.GetAuthentication();
  storage.GetSize();
  storage.GetOffset();
  storage.GetMaxConsumption();
  ReadParameters(storage);
  duplane::HeaderElementList list;
  if (storage.EnumCaches(list) == 0) {
    Each<duplane::CacheElement>(list, [](duplane::CacheElement& cache) {
      cache.GetSize();
      duplane::HeaderElementList references;
      cache.EnumStorageRefs(references);
    });
  }
  if (storage.EnumServices(list) == 0) {
    Each<duplane::ServiceElement>(list, [](duplane::ServiceElement& service) {
      duplane::HeaderElementList tasks;
      if (service.EnumTasks(tasks) == 0) {
        Each<duplane::TaskElement>(tasks, [](duplane::TaskElement& task) {
          task.GetPeriod();
          task.GetDuration();
          duplane::BrokenDownTime time{};
          task.GetTime(&time);
        });
      }
      duplane::HeaderElementList snapshots;
      service.EnumSnapshots(snapshots);
    });
  }
  if (storage.EnumAllSnapshots(list) == 0) {
    Each<duplane::SnapshotElement>(list, [](duplane::SnapshotElement& snapshot) {
      snapshot.GetTitle();
      snapshot.GetInquiry();
      snapshot.GetAuthor();
    });
  }
}

}  // namespace

// libFuzzer calls this once, before the first input, so the setup is not repeated per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::fuzzing::SetUpHeaderFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  duplane::XmlDocPtr document = duplane::ParseXmlDocument(data, size);
  if (!document) return 0;
  duplane::XmlNodeVector found;
  // The path matches storage elements at any depth, so misplaced ones are read too.
  if (duplane::XmlQuery(document.get(), nullptr, found, "//storage") == 0) {
    for (duplane::XmlNode* node : found) {
      if (auto storage = duplane::MakeXmlStorageElement(node)) ReadStorage(*storage);
    }
  }
  if (duplane::XmlQuery(document.get(), nullptr, found, "//node") == 0) {
    for (duplane::XmlNode* node : found) {
      auto element = duplane::MakeXmlNodeElement(node);
      if (!element) continue;
      element->GetFlags();
      ReadParameters(*element);
      duplane::HeaderElementList references;
      if (element->EnumStorageRefs(references) == 0) {
        Each<duplane::StorageRefElement>(
            references, [](duplane::StorageRefElement& reference) { reference.GetStorage(); });
      }
    }
  }
  // Saving comes last, when the reads above have already run over the same tree.
  duplane::SerializeXmlDocument(document.get());
  return 0;
}

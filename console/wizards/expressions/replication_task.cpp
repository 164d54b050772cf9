#include "console/wizards/expressions/replication_task.h"

#include "foundation/text/number_text.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

int64_t ReplicationTask::GetTime() const { return StrToInt64(time, 0); }
int32_t ReplicationTask::GetPeriod() const { return StrToInt(period, 0); }
int32_t ReplicationTask::GetPreserve() const { return StrToInt(preserve, 0); }

SharedPtr<ReplicationTask> ReadReplicationTask(const xml::XmlElement& element) {
  SharedPtr<ReplicationTask> task(new ReplicationTask());
  task->id = element.GetAttribute("id", "");
  task->type = element.GetAttribute("type", "");
  task->time = element.GetAttribute("time", "");
  task->period = element.GetAttribute("period", "");
  task->preserve = element.GetChildText("preserve", "");
  task->iterations = element.GetAttribute("iterations", "");
  return task;
}

int ParseScheduledTasks(const std::string& body, std::vector<SharedPtr<ReplicationTask>>& tasks) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(body)) return static_cast<int>(tasks.size());
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return static_cast<int>(tasks.size());
  const xml::XmlNodeList groups = response.GetChildNodes();
  for (int g = 0; g < groups.GetCount(); ++g) {
    const xml::XmlNodeList lists = groups.GetItem(g).GetChildNodes();
    if (!lists.IsValid()) break;
    for (int l = 0; l < lists.GetCount(); ++l) {
      const xml::XmlNodeList items = lists.GetItem(l).GetChildNodes();
      if (!items.IsValid()) break;
      for (int t = 0; t < items.GetCount(); ++t) {
        const xml::XmlElement item = items.GetItem(t);
        if (item.IsValid()) tasks.push_back(ReadReplicationTask(item));
      }
    }
  }
  return static_cast<int>(tasks.size());
}

// The task records of the scheduler's "list" reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/wizards/expressions/replication_task.h"

namespace {

TEST(ReplicationTaskTest, TasksAreReadThreeLevelsBelowTheResponse) {
  struct Case {
    const char* body;
    int added;
  };
  const Case cases[] = {
      {"<response/>", 0},
      {"not xml at all", 0},
      {"<other><d><l><t id='1'/></l></d></other>", 0},
      {"<response><d><l><t id='1' type='x' time='3600' period='60' iterations='3'><preserve>5</preserve></t>"
       "<t id='2'/></l><l><t id='3'/></l></d></response>",
       3},
  };
  for (const Case& c : cases) {
    std::vector<SharedPtr<ReplicationTask>> tasks(1);  // one record from before
    EXPECT_EQ(ParseScheduledTasks(c.body, tasks), 1 + c.added) << c.body;
  }
  std::vector<SharedPtr<ReplicationTask>> tasks;
  ParseScheduledTasks(
      "<response><d><l><t id='1' type='x' time='3600' period='60' iterations='3'><preserve>5</preserve></t>"
      "<t id='2' preserve='7' time='99999999999999999999' period='x'/></l></d></response>",
      tasks);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0]->id, "1");
  EXPECT_EQ(tasks[0]->type, "x");
  EXPECT_EQ(tasks[0]->GetTime(), 3600);
  EXPECT_EQ(tasks[0]->GetPeriod(), 60);
  EXPECT_EQ(tasks[0]->GetPreserve(), 5);
  EXPECT_EQ(tasks[0]->iterations, "3");
  EXPECT_EQ(tasks[1]->GetPreserve(), 0) << "preserve is a child element, not an attribute";
  EXPECT_EQ(tasks[1]->GetTime(), 0) << "an overflowing number reads as 0";
  EXPECT_EQ(tasks[1]->GetPeriod(), 0);
  EXPECT_EQ(tasks[1]->iterations, "");
}

}  // namespace

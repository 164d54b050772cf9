#include "foundation/collections/parameters_list.h"
#include "foundation/memory/shared_ptr.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ParametersListTest, KeepsFirstSetOrderAndTheLatestValue) {
  ParametersList<std::string> list;
  list.SetValue("b", "first");
  list.SetValue("a", "x");
  list.SetValue("b", "second");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetNameAt(0), "b");
  EXPECT_EQ(list.GetValueAt(0), "second");
  EXPECT_EQ(list.GetNameAt(1), "a");
  EXPECT_EQ(list.GetValue("b"), "second");
}

TEST(ParametersListTest, NamesAreCaseSensitive) {
  ParametersList<std::string> list;
  list.SetValue("Name", "upper");
  list.SetValue("name", "lower");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetValue("Name"), "upper");
  EXPECT_EQ(list.GetValue("name"), "lower");
  EXPECT_FALSE(list.Contains("NAME"));
}

TEST(ParametersListTest, AbsentNamesGiveAnEmptyValueAndAddNothing) {
  ParametersList<SharedPtr<std::string>> pointers;
  EXPECT_EQ(pointers.GetValue("missing").Get(), nullptr);
  EXPECT_EQ(pointers.GetCount(), 0);
  ParametersList<std::string> texts;
  EXPECT_EQ(texts.GetValue("missing"), "");
  EXPECT_FALSE(texts.Contains("missing"));
}

TEST(ParametersListTest, IndexOutsideTheListThrowsNamingIt) {
  ParametersList<std::string> list;
  list.SetValue("only", "1");
  for (int index : {-1, 1}) {
    try {
      list.GetNameAt(index);
      FAIL() << "no exception for index " << index;
    } catch (const std::out_of_range& error) {
      EXPECT_NE(std::string(error.what()).find(std::to_string(index)), std::string::npos);
    }
    EXPECT_THROW(list.GetValueAt(index), std::out_of_range);
  }
}

TEST(ParametersListTest, CopiesKeepTheirOwnOrder) {
  ParametersList<std::string> original;
  original.SetValue("z", "1");
  original.SetValue("y", "2");
  ParametersList<std::string> copy(original);
  original.SetValue("x", "3");
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.GetNameAt(0), "z");
  EXPECT_EQ(copy.GetNameAt(1), "y");
  EXPECT_EQ(copy.GetValueAt(1), "2");
}

}  // namespace

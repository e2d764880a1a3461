// Binding by name: each value goes to the placeholder of its name, whatever
// the order, and a name the statement lacks or one left out is an error.
#include "library/sqlite/statement.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

#include "library/sqlite/connection.h"

using namespace parlino;

namespace {

class NamedBinds : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(connection_.open("file::memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI),
              SQLITE_OK);
  }
  sqlite::Connection connection_;
};

TEST_F(NamedBinds, BindEachValueToItsName) {
  const sqlite::Named values[] = {{":b", std::string_view("two")}, {":a", int64_t{1}}, {":c", 0.5}};
  // A name used twice is one placeholder.
  sqlite::Statement statement =
      connection_.prepare("SELECT :a, :b, :c, :a + :a", std::span<const sqlite::Named>(values));
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.integer(0), 1);
  EXPECT_EQ(statement.text(1), "two");
  EXPECT_EQ(statement.real(2), 0.5);
  EXPECT_EQ(statement.integer(3), 2);
  // Rebinding replaces every value.
  const sqlite::Named again[] = {{":a", int64_t{5}}, {":b", std::string_view("x")}, {":c", 1.5}};
  statement.rebind(again);
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.integer(3), 10);
}

TEST_F(NamedBinds, RefuseUnknownMissingAndRepeatedNames) {
  const std::vector<std::vector<sqlite::Named>> wrong = {
      {{":a", int64_t{1}}},                                          // :b left out
      {{":a", int64_t{1}}, {":b", int64_t{2}}, {":c", int64_t{3}}},  // no :c
      {{":a", int64_t{1}}, {":a", int64_t{2}}},                      // :a twice
      {{"a", int64_t{1}}, {":b", int64_t{2}}},                       // not as written
  };
  for (const auto& values : wrong) {
    EXPECT_THROW(connection_.prepare("SELECT :a, :b", values), std::logic_error) << values.size();
  }
}

}  // namespace

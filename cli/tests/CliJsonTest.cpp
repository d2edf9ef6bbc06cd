/*
 * Checks JsonQuote's escaping and TJsonObject's output, fields in the order they were added.
 */
#include "CliJson.h"

#include <gtest/gtest.h>

namespace {

TEST(CliJson, QuotesControlAndInvalidBytes) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\nnl", "\"tab\\there\\nnl\""},
      {std::string("\x01", 1), "\"\\u0001\""},
      {"磁力", "\"磁力\""},
      {"bad\xFF", "\"bad\\ufffd\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::JsonQuote(c.input), c.expected) << c.input;
}

TEST(CliJson, ObjectKeepsKeyOrder) {
  cli::TJsonObject object;
  object.Add("name", "x").Add("size", std::int64_t{12}).Add("ok", true).AddRaw("list", "[1,2]");
  EXPECT_EQ(object.Str(), R"({"name":"x","size":12,"ok":true,"list":[1,2]})");
}

} // namespace

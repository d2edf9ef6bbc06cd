#include "CliText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CliText, ControlCharactersBecomeSpaces) {
  const struct {
    std::string In;
    std::string Out;
  } cases[] = {
      {.In = "plain 名字", .Out = "plain 名字"},
      {.In = "a\tb\nc\rd", .Out = "a b c d"},
      {.In = "\x1b[31mred\x1b]0;title\x07", .Out = " [31mred ]0;title "},
      {.In = std::string("nul\0byte", 8), .Out = "nul byte"},
      {.In = "del\x7f", .Out = "del "},
      // U+009B, the one-character CSI, written as UTF-8; U+00A0 right after the C1 range stays.
      {.In = "csi\xC2\x9B"
             "1m\xC2\xA0",
       .Out = "csi 1m\xC2\xA0"},
      // A lone 0xC2 at the end, or one not followed by C1, is kept as it is.
      {.In = "end\xC2", .Out = "end\xC2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::TextField(c.In), c.Out);
}

} // namespace

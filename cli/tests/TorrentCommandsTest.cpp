/*
 * Runs quillon-cli's magnet and info commands end to end through RunCommand and checks the exit
 * code, standard output and error text for torrents in the test data folder. Most tests are tables
 * of cases checked in one loop. Exit code 0 means success, 1 a file that could not be opened or
 * loaded, and 2 a usage error. Magnet prints one link per file in argument order and goes on past
 * a failed file, so code 1 can come with output. Info takes exactly one file and prints it as text
 * or, with --json, as one JSON line.
 */
#include "CliTestKit.h"
#include "LuCli.h"

#include <gtest/gtest.h>

// SHA-256 of lt-hybrid-padded.torrent's info dictionary (Python's hashlib; libtorrent agrees in
// torrent_tests).
#define HYBRID_V2 "6387de57e5418b4c2d97ac13409a79be7d725874b3e5e810725300b034899ce3"

#include <string>
#include <vector>

namespace {

using clitest::RunCommand;
using clitest::TRun;

// Joins with a plain "/", and the expected error texts are built with this same function, so they
// match the path the command was given character for character.
std::string Data(const std::string& name) {
  return std::string(QUILLON_TEST_DATA_DIR) + "/" + name;
}

// Used wherever only part of an output is pinned and the rest may vary.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each case pins the exact standard output, and either an empty error stream or fragments that
// must appear in it.
TEST(CliTorrent, MagnetCommand) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Code;
    std::string Out;
    std::vector<std::string> ErrParts; // each must appear on Err; Err must be empty when there are none
  } cases[] = {
      {.Name = "two files, one link each in order",
       .Args = {"magnet", Data("tr-single.torrent"), Data("keys-after-info.torrent")},
       .Code = 0,
       .Out = "magnet:?xt=urn:btih:B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0&dn=hello.txt"
              "&tr=http%3A%2F%2Ftracker.example%2Fannounce\n"
              "magnet:?xt=urn:btih:F2401602E38DE8486C3979E57276DB5D88804230&dn=abc"
              "&tr=http%3A%2F%2Ftracker.example%2Fannounce&ws=http%3A%2F%2Fmirror.example%2Fabc\n",
       .ErrParts = {}},
      {.Name = "the bare links",
       .Args = {"magnet", "--hash-only", Data("tr-single.torrent"), Data("lt-hybrid-padded.torrent")},
       .Code = 0,
       .Out = "magnet:?xt=urn:btih:B47E77F1C18E3D4BCFAC1EC05D6A16203BCD0FE0\n"
              "magnet:?xt=urn:btih:DC5CF3D203CB81B69B331D7F2E4A6CD0B2B82426\n",
       .ErrParts = {}},
      {.Name = "a hybrid torrent names both hashes",
       .Args = {"magnet", Data("lt-hybrid-padded.torrent")},
       .Code = 0,
       .Out = "magnet:?xt=urn:btih:DC5CF3D203CB81B69B331D7F2E4A6CD0B2B82426&xt=urn:btmh:1220" HYBRID_V2
              "&dn=hybrid&tr=http%3A%2F%2Ft1.example%2Fannounce&tr=http%3A%2F%2Ft2.example%2Fannounce"
              "&tr=udp%3A%2F%2Ft3.example%3A80%2Fannounce\n",
       .ErrParts = {}},
      // A link without a hash finds nothing: each of these is a load error, never an empty link.
      {.Name = "torrent without info",
       .Args = {"magnet", Data("no-info.torrent")},
       .Code = 1,
       .Out = "",
       .ErrParts = {"加载种子文件错误. " + Data("no-info.torrent") + ": no info dictionary\n"}},
      {.Name = "the one-byte file d",
       .Args = {"magnet", Data("unclosed-dict.torrent")},
       .Code = 1,
       .Out = "",
       .ErrParts = {"加载种子文件错误. " + Data("unclosed-dict.torrent") + ": no info dictionary\n"}},
      {.Name = "an empty dictionary",
       .Args = {"magnet", Data("empty-dict.torrent")},
       .Code = 1,
       .Out = "",
       .ErrParts = {"加载种子文件错误. " + Data("empty-dict.torrent") + ": no info dictionary\n"}},
      {.Name = "v2-only torrent",
       .Args = {"magnet", Data("lt-v2-only.torrent")},
       .Code = 1,
       .Out = "",
       .ErrParts = {"加载种子文件错误. " + Data("lt-v2-only.torrent") +
                    ": v2-only torrent (no v1 info hash), no btih magnet link\n"}},
      {.Name = "a broken file fails with the reader's reason, the good one still prints",
       .Args = {"magnet", Data("unterminated-info.torrent"), Data("tr-multi.torrent")},
       .Code = 1,
       .Out = "magnet:?xt=urn:btih:4F03210FC31DE56B088C790F6C5F4B053B95B588&dn=multi"
              "&tr=http%3A%2F%2Ft1.example%2Fannounce&tr=udp%3A%2F%2Ft2.example%3A6969%2Fannounce\n",
       .ErrParts = {"加载种子文件错误. " + Data("unterminated-info.torrent") +
                    ": declared length past the end at byte 184\n"}},
      {.Name = "a folder is refused with its reason",
       .Args = {"magnet", std::string(QUILLON_TEST_DATA_DIR)},
       .Code = 1,
       .Out = "",
       .ErrParts = {"Cannot open file \"" + std::string(QUILLON_TEST_DATA_DIR) +
                    "\". Is a folder, not a file\n"}},
      {.Name = "missing file gives its open error",
       .Args = {"magnet", Data("missing.torrent")},
       .Code = 1,
       .Out = "",
       .ErrParts = {"Cannot open file", "missing.torrent"}},
      {.Name = "empty file names the file",
       .Args = {"magnet", Data("empty.torrent")},
       .Code = 1,
       .Out = "",
       .ErrParts = {"empty.torrent"}},
      {.Name = "no file is a usage error",
       .Args = {"magnet"},
       .Code = 2,
       .Out = "",
       .ErrParts = {"magnet [--hash-only] FILE"}},
  };
  // All cases share one test, so SCOPED_TRACE puts the case name on any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = RunCommand(c.Args);
    EXPECT_EQ(run.Code, c.Code);
    EXPECT_EQ(run.Out, c.Out);
    // With no expected parts the error stream must be exactly empty, so a success that also prints
    // a warning fails; otherwise only fragments are checked, which lets the system's open-error
    // wording vary, as in the missing-file case.
    if (c.ErrParts.empty()) {
      EXPECT_EQ(run.Err, "");
    }
    for (const auto& part : c.ErrParts)
      EXPECT_TRUE(Contains(run.Err, part)) << run.Err;
  }
}

// The JSON is compared whole: fixed key order, a trailing newline, and empty strings for an absent
// v2 hash or encoding. total_size 3100 is the sum of the three listed files, 1000 + 2000 + 100.
TEST(CliTorrent, InfoJson) {
  const TRun run = RunCommand({"info", "--json", Data("bitcomet-padding.torrent")});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(
      run.Out,
      R"({"name":"padded","created_by":"hand","creation_date":1234567890,"comment":"备注 comment",)"
      R"("publisher":"发布者","publisher_url":"http://publisher.example/",)"
      R"("announce":"http://tracker.example/announce",)"
      R"("announce_list":["http://t1.example/a","udp://t2.example:80","http://t3.example/a"],)"
      R"("info_hash":"774CB84DAF8E8DAE35DC2A7603F385010B17623E","info_hash_v2":"","encoding":"",)"
      R"("v2_only":false,"total_size":3100,)"
      R"("files":[{"path":"","name":"first.bin","size":1000},{"path":"sub","name":"second.bin","size":2000},)"
      R"({"path":"sub","name":"third.bin","size":100}]})"
      "\n");

  // --json is accepted after the file name too; only a prefix of this output is pinned, from the
  // empty v1 hash to the first file.
  const TRun v2 = RunCommand({"info", Data("lt-v2-only.torrent"), "--json"});
  EXPECT_EQ(v2.Code, 0);
  EXPECT_TRUE(Contains(v2.Out, R"("info_hash":"","info_hash_v2":")"
                               R"(ff9b6ee412099022523c341e21744456c5f0165e541a9b5259134dbb1f959778",)"
                               R"("encoding":"","v2_only":true,"total_size":27100,)"
                               R"("files":[{"path":"","name":"one.bin","size":20000},)"))
      << v2.Out;
}

// Sizes under 1 KiB print as bytes only: 10 B and 20 B give "Files: 2 (30 B)". Nested paths print
// joined with "/".
TEST(CliTorrent, InfoText) {
  const TRun run = RunCommand({"info", Data("tr-deep.torrent")});
  EXPECT_EQ(run.Code, 0);
  for (const char* line : {"Name: deep\n", "Created by: Transmission/3.00 (bb6b5a062e)\n",
                           "Info hash: 62EE70AC68C90A672435382D616C7D96F360DC8D\n", "Files: 2 (30 B)\n",
                           "  a/b/c/f.txt\t10 B\n", "  top.txt\t20 B\n", "Trackers: 0\n"})
    EXPECT_TRUE(Contains(run.Out, line)) << line << "\n" << run.Out;
  // The creation date prints as "YYYY-MM-DD hh:mm:ss".
  const TRun dated = RunCommand({"info", Data("single-name-utf8.torrent")});
  EXPECT_TRUE(Contains(dated.Out, "Creation date: 1970-01-02 00:00:00\n")) << dated.Out;
  // Without "announce-list" the one "announce" is the tracker; sizes past 1 KiB keep their bytes.
  const TRun single = RunCommand({"info", Data("tr-single.torrent")});
  // The tracker list comes right before the "Info hash:" line.
  EXPECT_TRUE(Contains(single.Out, "Trackers: 1\n  http://tracker.example/announce\nInfo hash:"))
      << single.Out;
  // 12345 / 1024 = 12.06, shown as "12.1KB" followed by the exact byte count; the same form is
  // used on the total line and on the file line.
  EXPECT_TRUE(Contains(single.Out, "Files: 1 (12.1KB, 12345 B)\n  hello.txt\t12.1KB, 12345 B\n"))
      << single.Out;
  // With an announce-list each tracker gets its own indented line, in file order.
  const TRun listed = RunCommand({"info", Data("tr-multi.torrent")});
  EXPECT_TRUE(
      Contains(listed.Out, "Trackers: 2\n  http://t1.example/announce\n  udp://t2.example:6969/announce\n"))
      << listed.Out;
}

// Each case must load with code 0 and an empty error stream and print every listed line. For the
// oversized file the largest value, 9223372036854775807 B, shows as 8589934592G (2^63 / 2^30 =
// 2^33), and the total shows that same value instead of a wrapped sum. For the v2-only file 20000
// B shows as 19.5KB, 7000 B as 6.84KB and 27100 B as 26.5KB, and the files are listed in path
// order.
TEST(CliTorrent, InfoTextOfHostileAndUnusualTorrents) {
  const struct {
    const char* File;
    std::vector<std::string> Lines; // each must appear in the output
  } cases[] = {
      // Line breaks, tabs, escape sequences (ESC and the one-character CSI) become spaces.
      {.File = "control-characters.torrent",
       .Lines = {"Name: esc ]0;title name\xC3\x82 \n", "Created by: tab here\n",
                 "Comment: line break [31mred\n", "  dir x/new line.txt\t1 B\n"}},
      {.File = "sizes-past-2-63.torrent",
       .Lines = {"Files: 3 (8589934592G, 9223372036854775807 B)\n",
                 "  huge-1\t8589934592G, 9223372036854775807 B\n"}},
      {.File = "lt-v2-only.torrent",
       .Lines = {"Info hash: none (v2-only torrent, no v1 info hash)\n", "Files: 3 (26.5KB, 27100 B)\n",
                 "  one.bin\t19.5KB, 20000 B\n", "  two/four.bin\t100 B\n",
                 "  two/three.bin\t6.84KB, 7000 B\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const TRun run = RunCommand({"info", Data(c.File)});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Err, "");
    for (const std::string& line : c.Lines)
      EXPECT_TRUE(Contains(run.Out, line)) << line << "\n" << run.Out;
    // Checked for every case, not only the control-character file: no raw ESC, CR or BEL may reach
    // the output.
    for (const char control : {'\x1b', '\r', '\x07'})
      EXPECT_FALSE(Contains(run.Out, std::string(1, control)));
    // The two-byte UTF-8 form of the one-character CSI must not appear either.
    EXPECT_FALSE(Contains(run.Out, "\xC2\x9B"));
    // A "(-" would mean a size sum that wrapped below zero.
    EXPECT_FALSE(Contains(run.Out, "(-")) << "no negative total";
  }
}

// Every failure here leaves standard output empty. Code 2 covers a missing file argument, two
// files, and an unknown option, which is named in the message; code 1 covers reader errors, which
// give the byte offset where reading failed.
TEST(CliTorrent, InfoErrors) {
  const struct {
    std::vector<std::string> Args;
    int Code;
    std::string ErrPart;
  } cases[] = {
      {.Args = {"info"}, .Code = 2, .ErrPart = "info [--json] FILE"},
      {.Args = {"info", "--json"}, .Code = 2, .ErrPart = "info [--json] FILE"},
      {.Args = {"info", Data("tr-single.torrent"), Data("tr-multi.torrent")},
       .Code = 2,
       .ErrPart = "exactly one"},
      {.Args = {"info", "--xml", Data("tr-single.torrent")}, .Code = 2, .ErrPart = "--xml"},
      {.Args = {"info", Data("pieces-past-end.torrent")},
       .Code = 1,
       .ErrPart = "加载种子文件错误. " + Data("pieces-past-end.torrent") +
                  ": declared length past the end at byte 192\n"},
      {.Args = {"info", Data("no-info.torrent")},
       .Code = 1,
       .ErrPart = "加载种子文件错误. " + Data("no-info.torrent") + ": no info dictionary\n"},
      {.Args = {"info", "--json", Data("empty-dict.torrent")}, .Code = 1, .ErrPart = "no info dictionary"},
      {.Args = {"info", "--json", Data("missing.torrent")}, .Code = 1, .ErrPart = "missing.torrent"},
  };
  for (const auto& c : cases) {
    const TRun run = RunCommand(c.Args);
    // The last argument tags the failure, because the cases have no names.
    EXPECT_EQ(run.Code, c.Code) << c.Args.back();
    EXPECT_EQ(run.Out, "") << c.Args.back();
    EXPECT_TRUE(Contains(run.Err, c.ErrPart)) << run.Err;
  }
}

// Help lists both commands: magnet with "FILE..." since it takes several files, info with a single
// FILE.
TEST(CliTorrent, HelpListsTorrentCommands) {
  const TRun run = RunCommand({"--help"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Contains(run.Out, "magnet [--hash-only] FILE..."));
  EXPECT_TRUE(Contains(run.Out, "info [--json] FILE"));
}

} // namespace

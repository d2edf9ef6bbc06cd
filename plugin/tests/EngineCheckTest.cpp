// The words of a module's check: every state a module can report, with the source's own words after ours
// only where ours say less, and the transfer failures in the same words as a download's.

#include "EngineCheck.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TluEngineCheckFacts Facts(std::int32_t state, const char* title = "", const char* detail = "",
                          std::int32_t httpStatus = 0, std::int32_t transferCode = 0) {
  TluEngineCheckFacts facts{};
  facts.State = state;
  facts.HttpStatus = httpStatus;
  facts.TransferCode = transferCode;
  std::strncpy(facts.Title, title, sizeof facts.Title - 1);
  std::strncpy(facts.Detail, detail, sizeof facts.Detail - 1);
  return facts;
}

TEST(EngineCheckText, SaysEveryStateInTheProgramsWords) {
  struct TCase {
    TluEngineCheckFacts Facts;
    const char* Text;
  } const cases[] = {
      {Facts(lcsSearchAvailable, "Jackett"), "服务器 \"Jackett\": 可以搜索."},
      {Facts(lcsSearchAvailable), "服务器可以搜索."},
      {Facts(lcsNoSearch, "Bare"), "服务器 \"Bare\": 不提供搜索."},
      {Facts(lcsNoSearch), "服务器不提供搜索."},
      {Facts(lcsNoSource), "设置中没有这个来源."},
      {Facts(lcsNoUrl), "没有填写地址."},
      {Facts(lcsNotWebAddress), "地址不是 http(s) 地址."},
      {Facts(lcsNoAnswer, "", "connection refused", 0, CURLE_COULDNT_CONNECT), "服务器拒绝了连接."},
      {Facts(lcsNoAnswer, "", "unknown host", 0, CURLE_COULDNT_RESOLVE_HOST), "找不到服务器: 域名无法解析."},
      {Facts(lcsNoAnswer, "", "timed out: no data for 30 s", 0, CURLE_OPERATION_TIMEDOUT),
       "服务器长时间没有发送数据."},
      {Facts(lcsNoAnswer, "", "page over 64 MiB", 0, CURLE_FILESIZE_EXCEEDED), "文件太大."},
      // No words of ours: the library's follow the general ones.
      {Facts(lcsNoAnswer, "", "Weird server reply", 0, CURLE_WEIRD_SERVER_REPLY),
       "站点无法访问 (Weird server reply)."},
      {Facts(lcsNoAnswer), "站点无法访问."},
      {Facts(lcsHttpError, "", "", 503), "服务器回答 HTTP 503."},
      {Facts(lcsErrorAnswer, "", "100 Invalid API Key", 200), "服务器回答错误: 100 Invalid API Key"},
      {Facts(lcsMalformed, "", "XML: no element found at line 1, column 5", 200),
       "页面不完整 (XML: no element found at line 1, column 5)."},
      {Facts(lcsNotCapabilities), "回答不是 Torznab 能力文档."},
      {Facts(0), "引擎的检查结果无法识别."},
      {Facts(99), "引擎的检查结果无法识别."},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EngineCheckText(c.Facts), c.Text) << c.Facts.State << " " << c.Facts.Detail;
}

// A title that fills its field to the last byte, with no end mark, is read up to there and not on into
// the next field.
TEST(EngineCheckText, ReadsAFullFieldOnly) {
  TluEngineCheckFacts facts = Facts(lcsSearchAvailable, "", "next field");
  std::memset(facts.Title, 'a', sizeof facts.Title);
  EXPECT_EQ(EngineCheckText(facts), "服务器 \"" + std::string(sizeof facts.Title, 'a') + "\": 可以搜索.");
}

} // namespace

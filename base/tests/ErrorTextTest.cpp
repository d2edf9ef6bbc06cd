// The reasons a window shows under a failure: our words for the common system errors and transfer
// failures, the detail only where it says more, and the exact English where we have no words.

#include "LuErrorText.h"
#include "LuUtf8.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(ErrorText, SystemErrors) {
  struct {
    int Error;
    const char* Text;
  } const cases[] = {
      {ENOENT, "文件或文件夹不存在."},
      {EACCES, "没有权限."},
      {EPERM, "没有权限."},
      {ENOSPC, "磁盘空间不足."},
      {EFBIG, "文件超过了允许的大小."},
      {EROFS, "磁盘是只读的."},
      {EISDIR, "这是一个文件夹, 不是文件."},
      {EMFILE, "打开的文件太多."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lu::ToUtf8(SystemErrorText(c.Error)), c.Text) << c.Error;
  // No words of ours: the system's own, never nothing.
  EXPECT_EQ(lu::ToUtf8(SystemErrorText(EXDEV)), std::strerror(EXDEV));
}

TEST(ErrorText, TransferFailures) {
  struct {
    int Code;
    const char* Detail;
    const char* Text; // empty: no words of ours
  } const cases[] = {
      {-6, "Could not resolve host: nowhere.invalid", "找不到服务器: 域名无法解析."},
      {-7, "Failed to connect to 127.0.0.1 port 1 after 0 ms: Connection refused", "服务器拒绝了连接."},
      {-7, "Failed to connect to 10.0.0.1 port 80 after 15000 ms: No route to host", "无法连接到服务器."},
      {-28, "Connection timed out after 15001 milliseconds", "连接服务器超时."},
      {-28, "timed out: no data for 30 s", "服务器长时间没有发送数据."},
      {-28, "timed out: not finished after 2 min", "服务器发送得太慢, 下载超时."},
      {-28, "Operation too slow. Less than 256 bytes/sec transferred the last 30 seconds",
       "服务器发送得太慢, 下载超时."},
      {-63, "the file is larger than 64.0 MB", "文件太大."},
      {-52, "Empty reply from server", "服务器没有回答."},
      {-56, "Recv failure: Connection reset by peer", "连接中断了."},
      {-60, "SSL certificate problem: certificate has expired",
       "无法建立安全连接 (TLS): SSL certificate problem: certificate has expired"},
      {-35, "OpenSSL SSL_connect: Connection reset by peer",
       "无法建立安全连接 (TLS): OpenSSL SSL_connect: Connection reset by peer"},
      {-3, "URL using bad/illegal format", ""},
      {404, "the server answered \"HTTP/1.1 404 Not Found\"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lu::ToUtf8(TransferErrorText(c.Code, c.Detail)), c.Text) << c.Code << " " << c.Detail;
}

} // namespace

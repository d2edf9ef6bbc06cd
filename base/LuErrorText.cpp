/*
 * Turns failures of the system and of curl transfers into reasons for the user, each passed
 * through LU_TR under the "LuErrorText" context. SystemErrorText maps a fixed set of errno values
 * to its own words and falls back to strerror for the rest. TransferErrorText turns the caller's
 * negative code back into a CURLcode, and for the connect and timeout codes it picks between texts
 * by searching curl's English detail for phrases.
 */
#include "LuErrorText.h"

#include "LuText.h"
#include "LuUtf8.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>

namespace {

// A plain, case-sensitive substring test that matches phrases in curl's English detail.
bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

} // namespace

std::u16string SystemErrorText(int error) {
  switch (error) {
  case ENOENT:
    return LU_TR("LuErrorText", "文件或文件夹不存在.");
  case EACCES:
  case EPERM:
    return LU_TR("LuErrorText", "没有权限.");
  case ENOSPC:
  case EDQUOT:
    return LU_TR("LuErrorText", "磁盘空间不足.");
  case EFBIG:
    return LU_TR("LuErrorText", "文件超过了允许的大小.");
  case EROFS:
    return LU_TR("LuErrorText", "磁盘是只读的.");
  case EISDIR:
    return LU_TR("LuErrorText", "这是一个文件夹, 不是文件.");
  case ENOTDIR:
    return LU_TR("LuErrorText", "路径中有一项不是文件夹.");
  case EEXIST:
    return LU_TR("LuErrorText", "文件已经存在.");
  case ENAMETOOLONG:
    return LU_TR("LuErrorText", "文件名太长.");
  case ELOOP:
    return LU_TR("LuErrorText", "路径中的符号链接太多.");
  case EMFILE:
  case ENFILE:
    return LU_TR("LuErrorText", "打开的文件太多.");
  case EIO:
    return LU_TR("LuErrorText", "磁盘读写错误.");
  case ENOMEM:
    return LU_TR("LuErrorText", "内存不足.");
  default:
    // Any errno not listed, unknown numbers included, still gets a reason: strerror's text, read
    // as UTF-8.
    return lu::FromUtf8(std::strerror(error));
  }
}

std::u16string TransferErrorText(int code, std::string_view detail) {
  // Zero and positive codes are not curl failures and get no text. A failure comes in negated: -7
  // is read back as curl code 7, CURLE_COULDNT_CONNECT.
  if (code >= 0)
    return {};
  switch (static_cast<CURLcode>(-code)) {
  case CURLE_COULDNT_RESOLVE_HOST:
    return LU_TR("LuErrorText", "找不到服务器: 域名无法解析.");
  case CURLE_COULDNT_RESOLVE_PROXY:
    return LU_TR("LuErrorText", "找不到代理服务器.");
  case CURLE_COULDNT_CONNECT:
    // The match is case-sensitive, so "Connection refused" finds it and "REFUSED" does not.
    if (Holds(detail, "refused"))
      return LU_TR("LuErrorText", "服务器拒绝了连接.");
    return LU_TR("LuErrorText", "无法连接到服务器.");
  case CURLE_OPERATION_TIMEDOUT:
    // The phrase checks run in this order, so a detail that holds both "too slow" and "no data"
    // gets the slow-download text.
    if (Holds(detail, "too slow") || Holds(detail, "not finished"))
      return LU_TR("LuErrorText", "服务器发送得太慢, 下载超时.");
    if (Holds(detail, "no data"))
      return LU_TR("LuErrorText", "服务器长时间没有发送数据.");
    return LU_TR("LuErrorText", "连接服务器超时.");
  case CURLE_FILESIZE_EXCEEDED:
    return LU_TR("LuErrorText", "文件太大.");
  case CURLE_GOT_NOTHING:
    return LU_TR("LuErrorText", "服务器没有回答.");
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_PARTIAL_FILE:
    return LU_TR("LuErrorText", "连接中断了.");
  case CURLE_TOO_MANY_REDIRECTS:
    return LU_TR("LuErrorText", "服务器转向的次数太多.");
  case CURLE_UNSUPPORTED_PROTOCOL:
    return LU_TR("LuErrorText", "服务器转向了不支持的地址.");
  case CURLE_RANGE_ERROR:
    return LU_TR("LuErrorText", "服务器不支持分段下载.");
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_SSL_ENGINE_NOTFOUND:
  case CURLE_SSL_ENGINE_SETFAILED:
  case CURLE_SSL_CRL_BADFILE:
  case CURLE_USE_SSL_FAILED:
    // Which check failed (an expired or unknown certificate, a name that does not match) is worth
    // knowing, and only curl's words say it.
    return lu::FormatText(LU_TR("LuErrorText", "无法建立安全连接 (TLS): %1"), {lu::FromUtf8(detail)});
  // Every other curl code yields an empty text, just as a non-negative code does.
  default:
    return {};
  }
}

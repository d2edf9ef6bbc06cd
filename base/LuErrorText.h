#pragma once
// The reasons a window gives for a failure of the system or of a transfer, in the user's language. The
// libraries keep their exact English reasons for logs and the command line; these are the words a user
// reads under a failure message.

#include <string>
#include <string_view>

/// The reason of the system error `error` (an errno value): our words for the common ones, else the
/// system's own (strerror), which are at least exact.
[[nodiscard]] std::u16string SystemErrorText(int error);

/// The reason of a transfer that failed with the negative curl code `code` (as TDownloadResult gives it;
/// a positive code is not curl's and has none), whose detail in curl's or the downloader's words is
/// `detail`. Empty when there are no words of ours for it; the detail follows ours only where it says
/// more (which TLS check failed).
[[nodiscard]] std::u16string TransferErrorText(int code, std::string_view detail);

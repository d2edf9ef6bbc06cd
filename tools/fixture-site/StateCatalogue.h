#pragma once
// The maker's status document ("/tovik/State.txt") in its good and broken forms. Each form lives under a
// root of its own, so a test points the program's status server at one root:
//
//   /tovik/State.txt                  the good document (for the demo)
//   /state/good/tovik/State.txt       caption and address
//   /state/no-url/tovik/State.txt     "url" missing
//   /state/empty-name/tovik/State.txt "name" empty
//   /state/not-json/tovik/State.txt   an HTML page
//   /state/html-caption/tovik/State.txt  a caption that looks like markup
//   /state/file-url/tovik/State.txt   a file: address
//   /state/hang/tovik/State.txt       never answers

class TFixtureSite;

/// The caption and address of the good document.
inline constexpr const char* kStateGoodName = "新版本 2.0 已发布";
inline constexpr const char* kStateGoodUrl = "https://quillon.app/news/2.0";
inline constexpr const char* kStateHtmlCaption = "<b>粗体</b><a href=\"file:///etc/passwd\">点我</a>";

void InstallStateDocuments(TFixtureSite& site);

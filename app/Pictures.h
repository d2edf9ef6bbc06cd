#pragma once
// The program's own pictures, painted as vectors at whatever size and pixel ratio they are asked for, so
// they stay crisp at 1x and 2x without shipping bitmaps.

#include <QIcon>

enum class TToolPicture {
  Search,
  Save,
  Clear,
  Options,
  DeleteTorrents,
  About,
  TorrentToMagnet,
  OpenResults,
  Count
};
enum class TSmallPicture { NotDownloaded, Downloaded, DownloadFailed, Home, Web, Count };

/// Picture `index` of the tool bar's 32-pixel list (Icon_32), in the designed order: 0 search, 1 save,
/// 2 clear, 3 options, 4 delete torrents, 5 about, 6 torrent to magnet; then 7 open saved results.
[[nodiscard]] QIcon ToolBarPicture(TToolPicture picture);
/// One of the five built-in pictures of Icon_16: row states 0-2, title-bar pictures 3 and 4.
[[nodiscard]] QIcon SmallPicture(TSmallPicture picture);
/// The 16-pixel picture of the search dialog's "全部引擎" entry: every engine at once.
[[nodiscard]] QIcon AllEnginesPicture();
/// The program's own icon (window, about box, desktop entry).
[[nodiscard]] QIcon ProgramPicture();

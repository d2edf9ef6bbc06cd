#pragma once
// The tool bar's torrent-to-magnet command ("种子转磁力链接.", Ctrl+O).

#include "LuMagnet.h"
#include "SoundEffect.h"

#include <functional>

class QWidget;
class TluMessageBox;

/// Plays effect 2 through `playSound` (when set), lets the user pick a .torrent file (GetOpenFileName,
/// modal to `parent`) and puts the torrent's magnet link on the clipboard (TorrentMagnetLink: the whole
/// link, or "magnet:?xt=urn:btih:" and the info hash alone for TMagnetParts::HashOnly), then
/// tells the user through `messageBox`: "磁力链接已复制到剪切板." on success, the error box
/// "加载种子文件错误." for a file that is no torrent or has no info dictionary, which leaves the clipboard
/// alone. Cancelling the file dialog ends the command quietly. Returns true when the clipboard got a link.
/// Throws EFOpenError for a file that cannot be opened and EReadError for an empty one.
bool Torrent2Magnet(QWidget* parent, TluMessageBox& messageBox,
                    const std::function<void(TSoundEffect)>& playSound,
                    TMagnetParts parts = TMagnetParts::Full);

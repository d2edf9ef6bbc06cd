#pragma once
// What the main window hands to the windows and components it owns: the three program-wide objects and
// the shared services. Nothing here is global; the main window owns everything referenced and outlives
// every holder of a context.

#include "Hosts.h"
#include "SoundEffect.h"

#include <QIcon>
#include <QString>

#include <functional>

class TPluginItems;
class TluSettings;
class TluMessageBox;

/// The option values of the running program: read from Config.ini at start, changed by the options
/// dialog, never written back; MergeDuplicates alone is written when the dialog changes it.
struct TRunningOptions {
  bool DownloadOpen = false;      ///< "种子下载完成查看种子信息"
  QString TorrentDownloadTool;    ///< the program that opens downloaded torrents; empty: the desktop's own
  bool DeleteTorrentFile = false; ///< "退出程序删除所有种子文件"
  bool MergeDuplicates = false;   ///< "合并重复结果": `[Options]` `MergeDuplicates`
  bool MagnetHashOnly = false; ///< "磁力链接只含哈希值": `[Options]` `MagnetHashOnly`, the bare link
  bool DhtIndex = false;       ///< "在后台建立 DHT 索引": `[Options]` `DhtIndex`
};

struct TAppContext {
  TPluginItems& PluginItems;
  TluSettings& Settings; ///< Config.ini, through the table of its keys
  TluMessageBox& MessageBox;
  TRunningOptions& Options;
  THosts Hosts;
  QString ProgramFolder; ///< the program's folder, ending in '/'
  QString TorrentFolder; ///< the program's own download folder, ending in '/'
  /// Plays an effect. Never throws: a sound error only silences the effect, it never breaks a command
  /// or a search.
  std::function<void(TSoundEffect effect)> PlaySound;
  /// Picture `index` of Icon_16 (0-2 row states, 3-4 title-bar pictures, engines' icons from 5 on); a
  /// null icon outside the list.
  std::function<QIcon(int index)> Icon16;
};

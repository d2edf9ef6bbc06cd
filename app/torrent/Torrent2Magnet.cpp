#include "Torrent2Magnet.h"

#include "FileDialogs.h"
#include "LuMagnet.h"
#include "LuMessageBox.h"
#include "LuTorrentFile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

namespace {

const QString kTorrentFilter = QStringLiteral("( Torrent File ) (*.torrent *.TORRENT)");
const QString kTorrentSuffix = QStringLiteral("torrent");

} // namespace

bool Torrent2Magnet(QWidget* parent, TluMessageBox& messageBox,
                    const std::function<void(TSoundEffect)>& playSound, TMagnetParts parts) {
  if (playSound)
    playSound(TSoundEffect::Command);
  const QString fileName = GetOpenFileName(parent, QCoreApplication::translate("Torrent2Magnet", "打开"),
                                           kTorrentFilter, kTorrentSuffix);
  if (fileName.isEmpty())
    return false;
  TluTorrentFile torrent;
  torrent.SetListFiles(false); // a link names no file
  // A torrent without an info dictionary has no hash: its "link" would be the bare prefix, which no client
  // can use, so it is refused like a file that does not load.
  if (!torrent.LoadFromFile(QFile::encodeName(fileName).toStdString()) || torrent.InfoHask().empty()) {
    messageBox.ErrorDlg(QCoreApplication::translate("Torrent2Magnet", "加载种子文件错误."));
    return false;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(TorrentMagnetLink(torrent, parts)));
  messageBox.InformationDlg(QCoreApplication::translate("Torrent2Magnet", "磁力链接已复制到剪切板."));
  return true;
}

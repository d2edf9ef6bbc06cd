#pragma once
// The main window's tool bar: the command buttons with their shortcuts, then the link label that shows the
// status notice and the two small buttons to the maker's pages.

#include "Hosts.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QToolBar>

#include <functional>

class QLabel;

/// What the tool bar's buttons do; each is called on the GUI thread when its button or shortcut fires.
struct TToolBarCommands {
  std::function<void()> Search;
  std::function<void()> SaveResult;
  std::function<void()> OpenResult;
  std::function<void()> Clear;
  std::function<void()> DeleteTorrentFiles;
  std::function<void()> TorrentToMagnet;
  std::function<void()> Options;
  std::function<void()> About;
  /// Opens an address of the link label or a title-bar button; it may come from the network.
  std::function<void(const QString& address)> OpenAddress;
};

class TMainToolBar : public QToolBar {
  Q_OBJECT
public:
  /// `icon32` holds the tool pictures and `icon16` the small ones (TToolPicture, TSmallPicture order).
  TMainToolBar(const QList<QIcon>& icon32, const QList<QIcon>& icon16, THosts hosts,
               TToolBarCommands commands, QWidget* parent);

  /// Puts the status notice on the link label; the label then opens `url`.
  void ShowNotice(const QString& name, const QString& url);
  /// The address the link label opens.
  [[nodiscard]] const QString& LinkAddress() const { return FLinkAddress; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void AddCommands(const QList<QIcon>& icon32);
  void AddLinkPanel(const QList<QIcon>& icon16);

  THosts FHosts;
  TToolBarCommands FCommands;
  QLabel* FLinkLabel = nullptr;
  QString FLinkAddress; ///< the link label's address (its hint shows it escaped)
};

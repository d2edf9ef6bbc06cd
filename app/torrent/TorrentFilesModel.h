#pragma once
// The torrent viewer's file tree: top-level folder nodes holding their file nodes, and top-level files,
// in the order the torrent lists them; never sorted.

#include "LuTorrentFile.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

#include <cstdint>
#include <string>
#include <vector>

/// What one node of the tree shows. The texts are UTF-8, cut at a character boundary to their capacity.
struct TTorrentNode {
  static constexpr std::size_t kNameBytes = 64;
  static constexpr std::size_t kFolderBytes = 64;
  static constexpr std::size_t kSizeTextBytes = 24;
  static constexpr std::uint8_t kFolder = 0;
  static constexpr std::uint8_t kFile = 1;

  std::string Name;     ///< the entry's FileName
  std::string Folder;   ///< the entry's Path
  std::string SizeText; ///< FormatFileSize of the entry's Size
  std::uint8_t Kind = kFolder;
};

/// Column 0 shows a folder node's Folder or a file node's Name with an icon of the desktop's theme;
/// column 1 shows a file node's SizeText.
class TTorrentFilesModel : public QAbstractItemModel {
  Q_OBJECT
public:
  explicit TTorrentFilesModel(QObject* parent = nullptr);

  /// Replaces the tree with the nodes of `files`: a file whose Path is empty at the top level, any other
  /// under the folder node of its Path (compared whole and case-sensitively), made where the Path first
  /// appears. Returns the sum of the sizes, held at the limits of 64 bits rather than wrapping.
  std::int64_t Build(const TBencodFiles& files);
  void Clear();

  /// The node record behind `index`; nullptr for an invalid index.
  [[nodiscard]] const TTorrentNode* Node(const QModelIndex& index) const;

  [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role = Qt::DisplayRole) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  struct TItem {
    TTorrentNode Node;
    int Parent = -1; // item number of the folder node; -1 at the top level
    int Row = 0;     // position among its parent's children
    std::vector<int> Children;
    mutable int Icon = -1; // position in FIcons, found when first shown
  };

  [[nodiscard]] const QIcon& ItemIcon(const TItem& item) const;
  int AddItem(TTorrentNode node, int parent);

  std::vector<TItem> FItems;
  std::vector<int> FTopLevel;
  // Icons by MIME type name (and one for folders), so a long list asks the theme once per type.
  mutable std::vector<QIcon> FIcons;
  mutable QHash<QString, int> FIconByType;
  QMimeDatabase FMimeDatabase;
};

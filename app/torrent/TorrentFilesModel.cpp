/*
 * Turns a torrent's file list into a two-level Qt item model. Build resets the model and, through
 * AddItem, appends one TItem per file plus one per distinct Path, each linked into FTopLevel or
 * its folder's Children. Every index carries its item's position in FItems as internal id, and
 * parent() rebuilds a folder's index from the Parent and Row kept in the child. Icons are found on
 * first display and cached per MIME type name in the mutable FIcons and FIconByType.
 */
#include "TorrentFilesModel.h"

#include "ShownText.h"

#include "LuBasisUnits.h"
#include "LuUtf8.h"

#include <QApplication>
#include <QStyle>

#include <limits>
#include <unordered_map>

namespace {

std::string Cut(std::string_view text, std::size_t bytes) {
  return std::string(lu::Utf8Cut(text, bytes));
}

QIcon StyleIcon(QStyle::StandardPixmap pixmap) {
  return QApplication::style()->standardIcon(pixmap);
}

} // namespace

TTorrentFilesModel::TTorrentFilesModel(QObject* parent) : QAbstractItemModel(parent) {}

// Returns the new item's position in FItems; its Row is the number of siblings before it, so a
// folder's first child gets row 0, which index() and parent() rely on.
int TTorrentFilesModel::AddItem(TTorrentNode node, int parent) {
  const auto siblings = [&]() -> std::vector<int>& {
    return parent < 0 ? FTopLevel : FItems[static_cast<std::size_t>(parent)].Children;
  };
  const int item = static_cast<int>(FItems.size());
  const int row = static_cast<int>(siblings().size());
  FItems.push_back(TItem{.Node = std::move(node), .Parent = parent, .Row = row, .Children = {}, .Icon = -1});
  siblings().push_back(item); // looked up again: the push_back above may have moved FItems
  return item;
}

std::int64_t TTorrentFilesModel::Build(const TBencodFiles& files) {
  beginResetModel();
  FItems.clear();
  FTopLevel.clear();
  // This reserves for the file nodes only; each new folder adds one more item, so FItems can still
  // grow and move inside the loop.
  FItems.reserve(files.size());
  // Paths are matched whole and case-sensitively: "x" and "X" make two folders.
  std::unordered_map<std::string_view, int> folders; // Path (alive as long as `files`) -> its folder node
  std::int64_t total = 0;
  for (const TBencodFile& entry : files) {
    // A crafted torrent can list sizes whose sum leaves 64 bits; the total then stays at the limit.
    if (__builtin_add_overflow(total, entry.Size, &total))
      total = entry.Size > 0 ? std::numeric_limits<std::int64_t>::max()
                             : std::numeric_limits<std::int64_t>::min();
    const std::u16string sizeText = FormatFileSize(entry.Size);
    TTorrentNode node{.Name = Cut(entry.FileName, TTorrentNode::kNameBytes),
                      .Folder = Cut(entry.Path, TTorrentNode::kFolderBytes),
                      .SizeText = Cut(lu::ToUtf8(sizeText), TTorrentNode::kSizeTextBytes),
                      .Kind = TTorrentNode::kFile};
    // Example: entries a (empty Path), b and c (both Path "x") give item 0 = a at top-level row 0,
    // item 1 = folder "x" at row 1, and items 2 and 3 = b and c as its rows 0 and 1.
    int parent = -1;
    if (!entry.Path.empty()) {
      const auto found = folders.find(entry.Path);
      if (found != folders.end()) {
        parent = found->second;
      } else {
        // The folder node starts as a copy of the first file under its Path, so its Name and
        // SizeText are that file's; data() shows only its Folder and leaves column 1 empty.
        TTorrentNode folder = node;
        folder.Kind = TTorrentNode::kFolder;
        parent = AddItem(std::move(folder), -1);
        folders.emplace(entry.Path, parent);
      }
    }
    AddItem(std::move(node), parent);
  }
  endResetModel();
  return total;
}

void TTorrentFilesModel::Clear() {
  beginResetModel();
  FItems.clear();
  FTopLevel.clear();
  endResetModel();
}

const TTorrentNode* TTorrentFilesModel::Node(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this)
    return nullptr;
  return &FItems[index.internalId()].Node;
}

QModelIndex TTorrentFilesModel::index(int row, int column, const QModelIndex& parent) const {
  // hasIndex checks row and column against rowCount and columnCount of `parent`, so siblings[row]
  // below is in range.
  if (!hasIndex(row, column, parent))
    return {};
  const std::vector<int>& siblings = parent.isValid() ? FItems[parent.internalId()].Children : FTopLevel;
  return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<std::size_t>(row)]));
}

QModelIndex TTorrentFilesModel::parent(const QModelIndex& child) const {
  if (!child.isValid())
    return {};
  const int parent = FItems[child.internalId()].Parent;
  if (parent < 0)
    return {};
  return createIndex(FItems[static_cast<std::size_t>(parent)].Row, 0, static_cast<quintptr>(parent));
}

int TTorrentFilesModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid())
    return static_cast<int>(FTopLevel.size());
  // Only column 0 holds children, so a view never opens the size column.
  if (parent.column() != 0)
    return 0;
  return static_cast<int>(FItems[parent.internalId()].Children.size());
}

int TTorrentFilesModel::columnCount(const QModelIndex&) const {
  return 2;
}

// Example: after the first .mkv file, every later .mkv file finds its type in FIconByType and
// reuses that FIcons entry without asking the theme again.
const QIcon& TTorrentFilesModel::ItemIcon(const TItem& item) const {
  if (item.Icon >= 0)
    return FIcons[static_cast<std::size_t>(item.Icon)];
  QString type;
  QMimeType mime;
  if (item.Node.Kind == TTorrentNode::kFolder) {
    // All folders share this key, so they share one FIcons entry.
    type = QStringLiteral("inode/directory");
  } else {
    // By the name alone: the files of a torrent are not on this disk.
    mime = FMimeDatabase.mimeTypeForFile(QString::fromUtf8(item.Node.Name), QMimeDatabase::MatchExtension);
    type = mime.name();
  }
  auto found = FIconByType.constFind(type);
  if (found == FIconByType.constEnd()) {
    // The theme may lack a type's icon, or there may be no theme at all; the style's pictures are built
    // into Qt, so a node never shows without one.
    const QIcon icon =
        item.Node.Kind == TTorrentNode::kFolder
            ? QIcon::fromTheme(QStringLiteral("folder"), StyleIcon(QStyle::SP_DirIcon))
            : QIcon::fromTheme(mime.iconName(),
                               QIcon::fromTheme(mime.genericIconName(), StyleIcon(QStyle::SP_FileIcon)));
    FIcons.push_back(icon);
    found = FIconByType.insert(type, static_cast<int>(FIcons.size()) - 1);
  }
  item.Icon = *found;
  return FIcons[static_cast<std::size_t>(item.Icon)];
}

QVariant TTorrentFilesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  const TItem& item = FItems[index.internalId()];
  const bool folder = item.Node.Kind == TTorrentNode::kFolder;
  switch (role) {
  case Qt::DisplayRole:
    if (index.column() == 0)
      return ShownLine(QString::fromUtf8(folder ? item.Node.Folder : item.Node.Name));
    return folder ? QString() : QString::fromUtf8(item.Node.SizeText);
  case Qt::DecorationRole:
    if (index.column() == 0)
      return ItemIcon(item);
    return {};
  default:
    return {};
  }
}

QVariant TTorrentFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  return section == 0 ? QStringLiteral("...") : QString();
}

Qt::ItemFlags TTorrentFilesModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // File nodes get ItemNeverHasChildren so views draw no expander for them; a folder node always
  // has at least one child, since Build adds a file right after making it.
  if (FItems[index.internalId()].Node.Kind == TTorrentNode::kFile)
    flags |= Qt::ItemNeverHasChildren;
  return flags;
}

#pragma once
// The engine registry: a flat list of engine entries, in module order (as the folder walk reports the
// modules), then plug-in order, then registration order. An entry's index is its identity everywhere
// else (the search dialog's engine k is entry k). The list owns its entries.

#include "PluginItem.h"

#include <memory>
#include <vector>

class TPluginItems {
public:
  TPluginItems() = default;
  TPluginItems(const TPluginItems&) = delete;
  TPluginItems& operator=(const TPluginItems&) = delete;
  ~TPluginItems() { Clear(); }

  /// Appends `item` (owned from now on); returns its index.
  int Add(std::unique_ptr<TPluginItem> item);
  /// Creates an entry for `pluginSystem`, appends it and returns it.
  TPluginItem& Add(TluPluginSystem* pluginSystem);
  /// Destroys every entry, then empties the list.
  void Clear();
  /// Destroys entry `index` and removes it. ERangeError outside the list.
  void Delete(int index);
  /// Removes `item` without destroying it and hands it back; null when it is not in the list.
  [[nodiscard]] std::unique_ptr<TPluginItem> Extract(const TPluginItem* item);
  /// As Extract, also giving the index the item had (-1 when absent).
  struct TRemoved {
    int Index = -1;
    std::unique_ptr<TPluginItem> Item;
  };
  [[nodiscard]] TRemoved Remove(const TPluginItem* item);
  /// Index of `item`, -1 when absent.
  [[nodiscard]] int IndexOf(const TPluginItem* item) const;
  /// Inserts `item` at `index` (0 ... Count()); ERangeError otherwise.
  void Insert(int index, std::unique_ptr<TPluginItem> item);
  /// Entry `index`; ERangeError outside the list.
  [[nodiscard]] TPluginItem& GetItem(int index) const;
  TPluginItem& operator[](int index) const { return GetItem(index); }
  /// Puts `item` at `index` and hands back the entry it replaces.
  [[nodiscard]] std::unique_ptr<TPluginItem> SetItem(int index, std::unique_ptr<TPluginItem> item);
  [[nodiscard]] int Count() const { return static_cast<int>(FItems.size()); }

  /// Runs Execute() of every peLoad entry once, in list order; statuses are not used. An error of a
  /// call passes on and ends the run.
  void CallOnload();

private:
  std::vector<std::unique_ptr<TPluginItem>> FItems;
};

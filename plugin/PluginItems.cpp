/*
 * Keeps the engine registry as a vector of owned heap entries. Range checks go through GetItem,
 * which throws ERangeError, so Delete and SetItem check the index before touching the vector.
 * Remove and Extract return ownership to the caller, and CallOnload runs load entries in list
 * order.
 */
#include "PluginItems.h"

#include "PluginErrors.h"

int TPluginItems::Add(std::unique_ptr<TPluginItem> item) {
  FItems.push_back(std::move(item));
  // The count after the push, minus one, is the new entry's index: a list of 3 entries gives 3.
  return Count() - 1;
}

TPluginItem& TPluginItems::Add(TluPluginSystem* pluginSystem) {
  FItems.push_back(std::make_unique<TPluginItem>(pluginSystem));
  // The reference stays valid while the entry stays in the list, because the entry lives on the
  // heap and not in the vector's storage.
  return *FItems.back();
}

void TPluginItems::Clear() {
  for (auto& item : FItems)
    item.reset();
  FItems.clear();
}

void TPluginItems::Delete(int index) {
  (void)GetItem(index);
  // Only reached after GetItem accepted the index, so the erase position is in range.
  FItems.erase(FItems.begin() + index);
}

std::unique_ptr<TPluginItem> TPluginItems::Extract(const TPluginItem* item) {
  return Remove(item).Item;
}

TPluginItems::TRemoved TPluginItems::Remove(const TPluginItem* item) {
  TRemoved removed;
  // IndexOf gives -1 for an absent or null item, which leaves Item empty and the list unchanged.
  removed.Index = IndexOf(item);
  if (removed.Index >= 0) {
    removed.Item = std::move(FItems[static_cast<std::size_t>(removed.Index)]);
    FItems.erase(FItems.begin() + removed.Index);
  }
  return removed;
}

int TPluginItems::IndexOf(const TPluginItem* item) const {
  for (int i = 0; i < Count(); ++i) {
    if (FItems[static_cast<std::size_t>(i)].get() == item)
      return i;
  }
  return -1;
}

// An index equal to Count() appends.
void TPluginItems::Insert(int index, std::unique_ptr<TPluginItem> item) {
  if (index < 0 || index > Count())
    throw ERangeError();
  FItems.insert(FItems.begin() + index, std::move(item));
}

TPluginItem& TPluginItems::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw ERangeError();
  return *FItems[static_cast<std::size_t>(index)];
}

std::unique_ptr<TPluginItem> TPluginItems::SetItem(int index, std::unique_ptr<TPluginItem> item) {
  (void)GetItem(index);
  // After the swap, `item` holds the replaced entry, which is returned to the caller.
  std::swap(FItems[static_cast<std::size_t>(index)], item);
  return item;
}

void TPluginItems::CallOnload() {
  // Every entry is visited, however many there are; the index is an ordinary int.
  for (int i = 0; i < Count(); ++i) {
    TPluginItem& item = GetItem(i);
    if (item.Effect() == TPluginEffect::peLoad)
      item.Execute();
  }
}

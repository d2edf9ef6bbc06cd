#pragma once
// The list of group rows whose search completed (what "save" writes), as row handles in completion order.

#include "PublicConstTypeUnits.h"

#include <span>

/// IndexOfNode's answer for a row that is not in the list.
inline constexpr int kNodeNotFound = -1;

/// Appends `node`.
void AddNode(TPVirtualNodes& nodes, TNodeHandle node);
/// Appends `added` in order, growing the list once: AddNode in a loop copies the whole list each time.
void AddNodes(TPVirtualNodes& nodes, std::span<const TNodeHandle> added);
/// Position of the first entry for `node`; kNodeNotFound when it is absent, null (0) or the list is
/// empty. Any list length works: positions are ordinary ints.
[[nodiscard]] int IndexOfNode(const TPVirtualNodes& nodes, TNodeHandle node);
/// Removes the entry at `position`, the later entries moving down by one; a position outside the list
/// changes nothing.
void DeleteNodeAt(TPVirtualNodes& nodes, int position);

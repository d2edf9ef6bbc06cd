/*
 * Helpers over a counted array of row handles: append one or many, find a handle's position, and
 * delete by position.
 */
#include "VirtualNodes.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

void AddNode(TPVirtualNodes& nodes, TNodeHandle node) {
  nodes.Append(node);
}

void AddNodes(TPVirtualNodes& nodes, std::span<const TNodeHandle> added) {
  if (added.empty())
    return;
  const int length = nodes.Length();
  // The check keeps the new length within int: if the length is INT_MAX-2, at most 2 handles are
  // accepted.
  if (added.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - length))
    throw std::length_error("too many rows");
  nodes.SetLength(length + static_cast<int>(added.size()));
  std::copy(added.begin(), added.end(), nodes.begin() + length);
}

int IndexOfNode(const TPVirtualNodes& nodes, TNodeHandle node) {
  // Handle 0 means no row, so it is never found, even if stored.
  if (node == 0)
    return kNodeNotFound;
  for (int i = 0; i < nodes.Length(); ++i) {
    if (nodes[i] == node)
      return i;
  }
  return kNodeNotFound;
}

void DeleteNodeAt(TPVirtualNodes& nodes, int position) {
  // A position outside the array is ignored.
  if (position >= 0 && position < nodes.Length())
    nodes.Delete(position);
}

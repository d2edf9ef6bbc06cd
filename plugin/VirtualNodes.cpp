#include "VirtualNodes.h"

void AddNode(TPVirtualNodes& nodes, TNodeHandle node) {
  nodes.Append(node);
}

int IndexOfNode(const TPVirtualNodes& nodes, TNodeHandle node) {
  if (node == 0)
    return kNodeNotFound;
  for (int i = 0; i < nodes.Length(); ++i) {
    if (nodes[i] == node)
      return i;
  }
  return kNodeNotFound;
}

void DeleteNodeAt(TPVirtualNodes& nodes, int position) {
  if (position >= 0 && position < nodes.Length())
    nodes.Delete(position);
}

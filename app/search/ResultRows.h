#pragma once
// The result model's storage of one group's hit rows, shared with the rules that decide which of them are
// shown (ResultRules.h). Each hit is the designed 443-byte record with its handle beside it:
//
//   THit = { TSearchResultNode (443 bytes), Flags (1 byte, in what would be padding), handle (4 bytes) }
//
// A group's hits are held in chunks of kChunkRows, every chunk but the last one full, so row i is at
// chunk i / kChunkRows and appending never moves more than one chunk's rows.

#include "PublicConstTypeUnits.h"

#include <cstdint>
#include <type_traits>
#include <vector>

/// The result list's columns, shared by the model and the sort rule.
struct TResultColumns {
  enum TColumn : int { kColumnName, kColumnMagnet, kColumnDate, kColumnSize, kColumnNumber, kColumnCount };
};

/// THit::Flags: a later row of an info hash seen before; hidden while duplicates are merged.
inline constexpr std::uint8_t kHitFlagDuplicate = 1;

struct THit {
  TSearchResultNode Record;
  std::uint8_t Flags;
  TNodeHandle Handle;
};
static_assert(std::is_trivially_copyable_v<THit> && sizeof(THit) == 448);

class THitRows {
public:
  static constexpr int kChunkRows = 32;

  [[nodiscard]] int Size() const { return FSize; }
  THit& operator[](int i) { return FChunks[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows]; }
  const THit& operator[](int i) const {
    return FChunks[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows];
  }

  void Append(const THit& hit) {
    // A new chunk grows by doubling up to kChunkRows, so the last, partial one wastes at most half.
    if (FChunks.empty() || static_cast<int>(FChunks.back().size()) == kChunkRows)
      FChunks.emplace_back();
    FChunks.back().push_back(hit);
    ++FSize;
  }

  void Erase(int i) {
    auto chunk = static_cast<std::size_t>(i / kChunkRows);
    FChunks[chunk].erase(FChunks[chunk].begin() + i % kChunkRows);
    // Refill from the next chunk so that only the last one is partial.
    for (; chunk + 1 < FChunks.size(); ++chunk) {
      FChunks[chunk].push_back(FChunks[chunk + 1].front());
      FChunks[chunk + 1].erase(FChunks[chunk + 1].begin());
    }
    if (FChunks.back().empty())
      FChunks.pop_back();
    --FSize;
  }

  /// Position of the first row whose handle is not below `handle` (rows are in handle order).
  [[nodiscard]] int LowerBound(TNodeHandle handle) const {
    int low = 0;
    int high = FSize;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if ((*this)[mid].Handle < handle)
        low = mid + 1;
      else
        high = mid;
    }
    return low;
  }

private:
  std::vector<std::vector<THit>> FChunks;
  int FSize = 0;
};

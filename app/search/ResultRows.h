#pragma once
// The result model's storage of one group's hit rows, shared with the rules that decide which of them are
// shown (ResultRules.h). Each hit is the designed 443-byte record with its handle beside it:
//
//   THit = { TSearchResultNode (443 bytes), Flags (1 byte, in what would be padding), handle (4 bytes) }
//
// A group's hits are held in chunks of kChunkRows, every chunk but the last one full, so row i is at
// chunk i / kChunkRows and appending never moves a row. The last chunk is made at full size and cut to
// its rows (Trim) when its group takes no more for a while, as when its search has finished.

#include "PublicConstTypeUnits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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

  /// A new row at the end, zero-filled, to be filled in place: a row is built where it stays, and a
  /// chunk is made once at its full size, so no row is ever copied on the way in.
  THit& Append() {
    const int slot = FSize % kChunkRows;
    if (slot == 0) {
      FChunks.push_back(std::make_unique<THit[]>(kChunkRows));
      FLastCapacity = kChunkRows;
    } else if (slot == FLastCapacity) {
      ResizeLast(kChunkRows);
    }
    THit& hit = FChunks.back()[slot];
    std::memset(static_cast<void*>(&hit), 0, sizeof hit);
    ++FSize;
    return hit;
  }

  /// Gives back the room the last chunk keeps for rows to come (up to kChunkRows - 1 rows); a later
  /// Append makes it whole again.
  void Trim() {
    const int used = FSize % kChunkRows;
    if (used != 0 && used < FLastCapacity)
      ResizeLast(used);
  }

  void Erase(int i) {
    // Every row after `i` moves down one place, across the chunk ends, so that only the last is partial.
    const std::size_t chunks = FChunks.size();
    int at = i % kChunkRows;
    for (auto chunk = static_cast<std::size_t>(i / kChunkRows); chunk < chunks; ++chunk) {
      const bool last = chunk + 1 == chunks;
      const int rows = last ? FSize - static_cast<int>(chunk) * kChunkRows : kChunkRows;
      THit* const base = FChunks[chunk].get();
      std::memmove(static_cast<void*>(base + at), base + at + 1,
                   static_cast<std::size_t>(rows - at - 1) * sizeof(THit));
      if (!last)
        base[kChunkRows - 1] = FChunks[chunk + 1][0];
      at = 0;
    }
    --FSize;
    if (FSize % kChunkRows == 0) {
      FChunks.pop_back();
      FLastCapacity = FChunks.empty() ? 0 : kChunkRows;
    }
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
  void ResizeLast(int capacity) {
    auto chunk = std::make_unique<THit[]>(static_cast<std::size_t>(capacity));
    std::memcpy(static_cast<void*>(chunk.get()), FChunks.back().get(),
                static_cast<std::size_t>(std::min(FLastCapacity, capacity)) * sizeof(THit));
    FChunks.back() = std::move(chunk);
    FLastCapacity = capacity;
  }

  std::vector<std::unique_ptr<THit[]>> FChunks;
  int FSize = 0;
  int FLastCapacity = 0; // rows the last chunk has room for
};

#pragma once
// Reference-counted array of plain elements, laid out as the engine boundary carries counted arrays:
//
//   one heap block:  +----------------+----------------+-----------+-----------+---
//                    | int32 refCount | int32 count    | element 0 | element 1 | ...
//                    +----------------+----------------+-----------+-----------+---
//                                                      ^ the array is a pointer to here; null is empty
//
// Copies share the block. Resizing gives this holder a block of its own first when the block is shared,
// so growing one holder's array never changes another's; element writes through a shared block are
// seen by every holder, as the boundary's arrays behave. The block comes from malloc, so whichever side
// of the boundary releases the last reference frees it with the same allocator.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

template <typename T> class TCountedArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied as raw memory");
  static_assert(alignof(T) <= 8, "the 8-byte header keeps elements aligned up to 8");

public:
  TCountedArray() = default;
  TCountedArray(std::initializer_list<T> items) {
    SetLength(static_cast<int>(items.size()));
    int i = 0;
    for (const T& item : items)
      FData[i++] = item;
  }
  TCountedArray(const TCountedArray& other) : FData(other.FData) {
    if (FData != nullptr)
      RefCount().fetch_add(1, std::memory_order_relaxed);
  }
  TCountedArray(TCountedArray&& other) noexcept : FData(other.FData) { other.FData = nullptr; }
  TCountedArray& operator=(const TCountedArray& other) {
    TCountedArray copy(other);
    Swap(copy);
    return *this;
  }
  TCountedArray& operator=(TCountedArray&& other) noexcept {
    TCountedArray moved(static_cast<TCountedArray&&>(other));
    Swap(moved);
    return *this;
  }
  ~TCountedArray() { Release(); }

  [[nodiscard]] int Length() const { return FData == nullptr ? 0 : Header()[1]; }
  [[nodiscard]] bool Empty() const { return FData == nullptr; }
  /// Number of holders of the block (0 for the empty array).
  [[nodiscard]] int Holders() const {
    return FData == nullptr ? 0 : RefCount().load(std::memory_order_relaxed);
  }

  /// Unchecked, as the boundary's arrays are; At() checks.
  T& operator[](int index) { return FData[index]; }
  const T& operator[](int index) const { return FData[index]; }
  T& At(int index) {
    Check(index);
    return FData[index];
  }
  const T& At(int index) const {
    Check(index);
    return FData[index];
  }

  T* begin() { return FData; }
  T* end() { return FData + Length(); }
  const T* begin() const { return FData; }
  const T* end() const { return FData + Length(); }

  /// New elements are zero bytes. A length of 0 releases the block.
  void SetLength(int length) {
    if (length < 0)
      throw std::length_error("negative array length");
    if (length == Length() && (FData == nullptr || Holders() == 1))
      return;
    if (length == 0) {
      Release();
      return;
    }
    if (static_cast<std::size_t>(length) >
        (std::numeric_limits<std::size_t>::max() - kHeaderSize) / sizeof(T))
      throw std::bad_alloc();
    const std::size_t bytes = kHeaderSize + static_cast<std::size_t>(length) * sizeof(T);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (block == nullptr)
      throw std::bad_alloc();
    const int keep = Length() < length ? Length() : length;
    T* data = reinterpret_cast<T*>(block + kHeaderSize);
    if (keep > 0)
      std::memcpy(static_cast<void*>(data), FData, static_cast<std::size_t>(keep) * sizeof(T));
    std::memset(static_cast<void*>(data + keep), 0, static_cast<std::size_t>(length - keep) * sizeof(T));
    auto* header = reinterpret_cast<std::int32_t*>(block);
    header[0] = 1;
    header[1] = length;
    Release();
    FData = data;
  }

  void Append(const T& item) {
    const T copy = item; // `item` may live in this very block, which SetLength replaces
    const int length = Length();
    SetLength(length + 1);
    FData[length] = copy;
  }

  /// Removes element `index`; the later elements move down by one.
  void Delete(int index) {
    Check(index);
    MakeUnique();
    const int length = Length();
    std::memmove(static_cast<void*>(FData + index), FData + index + 1,
                 static_cast<std::size_t>(length - index - 1) * sizeof(T));
    SetLength(length - 1);
  }

  /// Gives this holder a block of its own when the block is shared.
  void MakeUnique() {
    if (FData != nullptr && Holders() > 1) {
      TCountedArray copy;
      copy.SetLength(Length());
      std::memcpy(static_cast<void*>(copy.FData), FData, static_cast<std::size_t>(Length()) * sizeof(T));
      Swap(copy);
    }
  }

  void Swap(TCountedArray& other) noexcept {
    T* data = FData;
    FData = other.FData;
    other.FData = data;
  }

private:
  static constexpr std::size_t kHeaderSize = 8;

  std::int32_t* Header() const {
    return reinterpret_cast<std::int32_t*>(reinterpret_cast<unsigned char*>(FData) - kHeaderSize);
  }
  std::atomic_ref<std::int32_t> RefCount() const { return std::atomic_ref<std::int32_t>(Header()[0]); }
  void Check(int index) const {
    if (index < 0 || index >= Length())
      throw std::out_of_range("array index out of range");
  }
  void Release() {
    if (FData == nullptr)
      return;
    if (RefCount().fetch_sub(1, std::memory_order_acq_rel) == 1)
      std::free(Header());
    FData = nullptr;
  }

  T* FData = nullptr;
};

static_assert(sizeof(TCountedArray<int>) == sizeof(void*));

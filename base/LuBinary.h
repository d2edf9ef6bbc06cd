#pragma once
// Named runs of bytes and the small container file that holds a list of them (the program keeps its sound
// effects in data/Sound.dat this way).
//
// Container layout, all integers little-endian, texts UTF-8:
//
//   header (76 bytes)
//     0   u8       description length L (0..64)
//     1   64 bytes description: L bytes of text, the rest zero
//     65  3 bytes  zero
//     68  i32      number of entries (written, never consulted when reading)
//     72  u32      total container length: 76 + 72 * entries + all data lengths (likewise)
//   entry, repeated until the stream ends (no alignment between entries)
//     0   u8       name length L (0..60)
//     1   60 bytes name: L bytes of text, the rest zero
//     61  3 bytes  zero
//     64  i32      tag
//     68  i32      data length N
//     72  N bytes  data
//
// There is no signature and no checksum. Texts longer than their field are cut at the last whole UTF-8
// character that fits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/// A growable byte array.
using TBytes = std::vector<std::uint8_t>;

/// A file that cannot be opened, read or written. The message names the file.
class EluFileOpen : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A stream that ends before the bytes its headers promise. The message gives the byte position.
class EluStreamRead : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A named run of bytes with a free numeric tag and a changed flag.
class TluBinary {
public:
  TluBinary() = default;
  /// A new entry holding a copy of `bytes`.
  explicit TluBinary(const TBytes& bytes);
  virtual ~TluBinary() = default;

  TluBinary(const TluBinary&) = default;
  TluBinary& operator=(const TluBinary&) = default;

  [[nodiscard]] const std::u16string& Name() const { return FName; }
  void SetName(std::u16string name) { FName = std::move(name); }
  [[nodiscard]] std::int32_t Tag() const { return FTag; }
  void SetTag(std::int32_t tag) { FTag = tag; }
  /// Set by Change and by every Add or load that appends bytes; cleared when the entry is read from a
  /// container. Never stored in a file.
  [[nodiscard]] bool Changed() const { return FChanged; }
  void SetChanged(bool changed) { FChanged = changed; }
  [[nodiscard]] const TBytes& Bytes() const { return FBytes; }
  /// Address of the first byte, nullptr when the entry is empty. Valid until the bytes next change.
  [[nodiscard]] const std::uint8_t* Binary() const { return FBytes.empty() ? nullptr : FBytes.data(); }
  [[nodiscard]] std::size_t Size() const { return FBytes.size(); }

  /// A new array holding a copy of `length` bytes from `address` (length at least 1).
  [[nodiscard]] virtual TBytes BytesFromBuffer(const void* address, std::size_t length) const;

  /// Drops all bytes; Changed is not touched.
  void Clear();
  /// Replaces the bytes by `bytes`; Changed := true, also when `bytes` is empty.
  void Change(const TBytes& bytes);
  /// Replaces the bytes by `length` bytes from `binary` (none when length <= 0); Changed := true.
  void Change(const void* binary, std::int64_t length);
  /// Appends `bytes`; an empty array changes nothing, else Changed := true.
  void Add(const TBytes& bytes);
  /// Appends `length` bytes read from `binary`; a length of 0 or less changes nothing.
  void Add(const void* binary, std::int64_t length);

  /// Appends the whole file's bytes (an empty file appends nothing). Throws EluFileOpen naming the file
  /// when it cannot be read, is not a regular file (a folder, FIFO or device), or is larger than an entry
  /// can be (2^31 - 1 bytes); the entry is then unchanged.
  void LoadFromFile(const std::filesystem::path& fileName);
  /// Writes the bytes as a raw file, created or replaced. An empty entry writes no file. Throws EluFileOpen.
  void SaveToFile(const std::filesystem::path& fileName) const;
  /// Appends the bytes from the stream's current position to its end; Changed := true when anything was
  /// appended.
  void LoadFromStream(std::istream& stream);
  /// Writes the raw bytes at the stream's position; an empty entry writes nothing.
  void SaveToStream(std::ostream& stream) const;

  /// A copy of up to `count` bytes from `position` (0-based): only the bytes that exist when the range
  /// runs past the end. Empty when `count` <= 0 or `position` is beyond the size. Throws std::range_error
  /// when `position` equals the size (with count > 0) or is negative.
  [[nodiscard]] TBytes ReadBytes(std::int64_t position, std::int64_t count) const;
  /// The address of a copy of the same bytes as ReadBytes, nullptr when that is empty. The entry owns the
  /// copy; it stays valid until the next ReadPointer call on this entry or the entry's destruction.
  [[nodiscard]] const std::uint8_t* ReadPointer(std::int64_t position, std::int64_t count);

private:
  std::u16string FName;
  TBytes FBytes;
  std::int32_t FTag = 0;
  bool FChanged = false;
  TBytes FReadCopy;
};

/// An ordered list of TluBinary entries (positions from 0) that owns them, with a description; reads and
/// writes the whole list as one container (layout at the top of this file).
class TluBinarys {
public:
  static constexpr std::size_t kHeaderSize = 76;
  static constexpr std::size_t kEntryHeaderSize = 72;
  static constexpr std::size_t kDescriptionCapacity = 64;
  static constexpr std::size_t kNameCapacity = 60;

  TluBinarys() = default;
  virtual ~TluBinarys() = default;
  TluBinarys(const TluBinarys&) = delete;
  TluBinarys& operator=(const TluBinarys&) = delete;

  [[nodiscard]] const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string description) { FDescription = std::move(description); }
  [[nodiscard]] int Count() const { return static_cast<int>(FItems.size()); }
  /// The entry at `index`. Throws std::out_of_range for a position outside the list.
  [[nodiscard]] TluBinary& Items(int index) const;
  TluBinary& operator[](int index) const { return Items(index); }
  /// Puts `item` at `index` and hands back the entry that was there, which the list no longer owns.
  /// Throws std::out_of_range for a position outside the list.
  [[nodiscard]] std::unique_ptr<TluBinary> SetItem(int index, std::unique_ptr<TluBinary> item);
  /// Bytes the container occupies when saved: 76 + 72 * Count + the entries' sizes.
  [[nodiscard]] std::int64_t Size() const;
  /// True when any entry's Changed is true.
  [[nodiscard]] bool Changed() const;

  /// Appends `item` (the list owns it from now on) and returns its position.
  int Add(std::unique_ptr<TluBinary> item);
  /// Appends a new empty entry and returns it.
  TluBinary& Add();
  /// Inserts `item` at `index` (0..Count). Throws std::out_of_range otherwise.
  void Insert(int index, std::unique_ptr<TluBinary> item);
  /// Position of `item`, -1 when it is not in the list.
  [[nodiscard]] int IndexOf(const TluBinary* item) const;
  /// Takes `item` out of the list without destroying it and returns its former position (-1 when absent).
  /// The caller owns the entry through `taken`.
  int Remove(const TluBinary* item, std::unique_ptr<TluBinary>& taken);
  /// Takes `item` out of the list without destroying it and returns it (empty when absent).
  [[nodiscard]] std::unique_ptr<TluBinary> Extract(const TluBinary* item);
  /// Destroys the entry at `index` and closes the gap. Throws std::out_of_range.
  void Delete(int index);
  /// Destroys all entries.
  void Clear();

  /// Reads the whole file; when it is not empty, LoadFromStream on it. Throws EluFileOpen naming the file
  /// (nothing changed) when it cannot be read, is not a regular file (a folder, FIFO or device), or is
  /// larger than a container can be (2^32 - 1 bytes); else what LoadFromStream throws.
  void LoadFromFile(const std::filesystem::path& fileName);
  /// When the list has at least one entry, writes the container to the file (created or replaced); an
  /// empty list writes no file. Throws EluFileOpen or what SaveToStream throws.
  void SaveToFile(const std::filesystem::path& fileName);
  /// Appends the container's entries read from the stream's current position to those already held and
  /// sets Description. Throws EluStreamRead when the stream ends inside a header or the data, and
  /// std::range_error for a negative data length; the description and every entry read completely before
  /// the failure stay. No data length larger than what is left in the stream is ever allocated.
  void LoadFromStream(std::istream& stream);
  /// Writes the container at the stream's position. Throws std::range_error, before writing anything, when
  /// the total length does not fit in 32 bits or an entry is too large to be read back; throws
  /// std::ios_base::failure when the stream refuses the bytes.
  void SaveToStream(std::ostream& stream);

protected:
  /// Called for each entry right after it was read, before it is appended.
  virtual void AfterLoadItem(TluBinary& item);
  /// Called for each entry right before its header is written.
  virtual void BeforeSaveItem(TluBinary& item);
  /// Called right after the container header was read; false stops the load before any entry is read.
  [[nodiscard]] virtual bool CheckDescription(const std::u16string& description);

private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::unique_ptr<TluBinary>> FItems;
  std::u16string FDescription;
};

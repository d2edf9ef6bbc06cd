/*
 * Implements the named byte runs and the container file declared in LuBinary.h. TluBinary keeps
 * its bytes in memory and copies them in and out of raw files, streams and caller buffers.
 * TluBinarys owns a list of those entries and converts it to and from the container layout: header
 * fields are read and written through the little-endian and length-prefixed text helpers at the
 * top. Every length is checked against the format's 32-bit limits and against what the stream
 * still holds before a buffer is sized. Loading from a file reads the whole file first, and saving
 * builds the whole container in memory first, so a size failure leaves the target file untouched.
 */
#include "LuBinary.h"

#include "LuFileReader.h"
#include "LuUtf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace {

// Data is read in pieces of this size, so a length field that lies about what follows in a stream whose
// size cannot be asked for never makes us allocate more than has actually arrived plus one piece.
constexpr std::size_t kReadPiece = 64 * 1024;

// u8string gives the path's UTF-8 form; the cast only reinterprets char8_t as char, so the copied
// bytes are unchanged.
std::string PathText(const std::filesystem::path& fileName) {
  return reinterpret_cast<const char*>(fileName.u8string().c_str());
}

// Produces messages such as: Cannot create file "a/b.dat".
[[noreturn]] void ThrowFileOpen(const char* what, const std::filesystem::path& fileName) {
  throw EluFileOpen(std::string("Cannot ") + what + " file \"" + PathText(fileName) + "\"");
}

// The largest file either class can have written: a container's total length is a 32-bit field, and an
// entry's data length a signed 32-bit one. Anything larger is not ours and is refused unread.
constexpr std::uint64_t kMaxContainerBytes = std::numeric_limits<std::uint32_t>::max();
// Only TluBinary::LoadFromFile uses this cap; TluBinarys::LoadFromFile uses the container cap.
constexpr std::uint64_t kMaxEntryBytes = std::numeric_limits<std::int32_t>::max();

// A folder, FIFO or device named as the file is an error naming it, as a missing file is.
std::string ReadWholeFile(const std::filesystem::path& fileName, std::uint64_t maxBytes) {
  // ReadFileCapped's read error is rethrown as EluFileOpen with the same message, so callers catch
  // one type for every failure to get the file's bytes.
  try {
    return ReadFileCapped(fileName, maxBytes);
  } catch (const EluFileRead& error) {
    throw EluFileOpen(error.what());
  }
}

void WriteWholeFile(const std::filesystem::path& fileName, const std::uint8_t* data, std::size_t size) {
  // trunc replaces an existing file's contents; binary keeps bytes unchanged.
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file)
    ThrowFileOpen("create", fileName);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Flushing before the check makes a write that failed while still buffered show up here instead
  // of passing silently.
  file.flush();
  if (!file)
    ThrowFileOpen("write", fileName);
}

// Bytes left between the stream's position and its end, or -1 when the stream cannot tell (not seekable).
std::int64_t Remaining(std::istream& stream) {
  const auto here = stream.tellg();
  if (here == std::streampos(-1))
    return -1;
  // Seeks to the end to measure, then back to `here`, so the read position is the same on return.
  stream.seekg(0, std::ios::end);
  const auto end = stream.tellg();
  stream.seekg(here);
  if (end == std::streampos(-1) || !stream)
    return -1;
  // Clamped at 0 in case the position already lies past the end.
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(end - here));
}

// Reads up to `wanted` bytes into `out` (appending), growing it piece by piece. Returns the count read.
std::size_t ReadInPieces(std::istream& stream, TBytes& out, std::size_t wanted) {
  std::size_t done = 0;
  while (done < wanted) {
    // Example: wanted 100000 reads a piece of 65536, then one of 34464.
    const std::size_t piece = std::min(kReadPiece, wanted - done);
    const std::size_t before = out.size();
    out.resize(before + piece);
    stream.read(reinterpret_cast<char*>(out.data() + before), static_cast<std::streamsize>(piece));
    const auto got = static_cast<std::size_t>(stream.gcount());
    // The buffer is shrunk to what gcount reports, so `out` never keeps bytes that were not
    // actually read.
    out.resize(before + got);
    done += got;
    // A short piece means the stream ended or failed, and no later read can add more.
    if (got < piece)
      break;
  }
  return done;
}

std::int32_t GetI32(const std::uint8_t* p) {
  // Little-endian: bytes 01 00 00 80 give 0x80000001, which is -2147483647 once cast to signed.
  const std::uint32_t v =
      std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  return static_cast<std::int32_t>(v);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A length byte followed by the text cut at a character boundary to `capacity` bytes; the rest of the field
// stays zero.
void PutText(std::uint8_t* field, const std::u16string& text, std::size_t capacity) {
  const std::string utf8 = lu::ToUtf8(text);
  const std::string_view cut = lu::Utf8Cut(utf8, capacity);
  // The field was zero-filled by the caller, so the bytes after the text stay zero; the cut length
  // cannot exceed `capacity`, which is at most 64 here and fits the length byte.
  field[0] = static_cast<std::uint8_t>(cut.size());
  std::memcpy(field + 1, cut.data(), cut.size());
}

// A stored length byte larger than the field's capacity is taken as the capacity: the bytes beyond it
// belong to the next field.
std::u16string GetText(const std::uint8_t* field, std::size_t capacity) {
  // Example: a length byte of 200 in a 60-byte name field reads only the 60 bytes of the field.
  const std::size_t length = std::min<std::size_t>(field[0], capacity);
  return lu::FromUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), length));
}

[[noreturn]] void ThrowShortRead(std::int64_t position, const char* what, std::int64_t needed,
                                 std::int64_t got) {
  throw EluStreamRead("Stream read error at byte " + std::to_string(position) + ": " + what + " needs " +
                      std::to_string(needed) + " bytes, only " + std::to_string(got) + " follow");
}

} // namespace

// ---- TluBinary ----

TluBinary::TluBinary(const TBytes& bytes) : FBytes(bytes) {}

TBytes TluBinary::BytesFromBuffer(const void* address, std::size_t length) const {
  const auto* p = static_cast<const std::uint8_t*>(address);
  // Virtual, so a derived entry can change how every Add from a raw buffer copies the bytes.
  return TBytes(p, p + length);
}

void TluBinary::Clear() {
  FBytes.clear();
}

void TluBinary::Change(const TBytes& bytes) {
  Clear();
  FBytes = bytes;
  FChanged = true;
}

void TluBinary::Change(const void* binary, std::int64_t length) {
  Clear();
  // Add leaves Changed alone when nothing is appended, so it is set afterwards to hold even for an
  // empty replacement.
  Add(binary, length);
  FChanged = true;
}

void TluBinary::Add(const TBytes& bytes) {
  if (bytes.empty())
    return;
  FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  FChanged = true;
}

void TluBinary::Add(const void* binary, std::int64_t length) {
  if (length <= 0 || binary == nullptr)
    return;
  // The bytes go through BytesFromBuffer and not a direct insert, so an override applies to this
  // path too.
  const TBytes copy = BytesFromBuffer(binary, static_cast<std::size_t>(length));
  FBytes.insert(FBytes.end(), copy.begin(), copy.end());
  FChanged = true;
}

void TluBinary::LoadFromFile(const std::filesystem::path& fileName) {
  // The whole file is read before Add, so a read failure throws while the entry is still
  // unchanged.
  const std::string content = ReadWholeFile(fileName, kMaxEntryBytes);
  Add(content.data(), static_cast<std::int64_t>(content.size()));
}

void TluBinary::SaveToFile(const std::filesystem::path& fileName) const {
  // An empty entry leaves any existing file with that name as it is.
  if (FBytes.empty())
    return;
  WriteWholeFile(fileName, FBytes.data(), FBytes.size());
}

void TluBinary::LoadFromStream(std::istream& stream) {
  TBytes bytes;
  // The maximum size as the limit means reading until the stream ends, one piece at a time.
  ReadInPieces(stream, bytes, std::numeric_limits<std::size_t>::max());
  Add(bytes);
}

void TluBinary::SaveToStream(std::ostream& stream) const {
  if (!FBytes.empty())
    stream.write(reinterpret_cast<const char*>(FBytes.data()), static_cast<std::streamsize>(FBytes.size()));
}

TBytes TluBinary::ReadBytes(std::int64_t position, std::int64_t count) const {
  const auto size = static_cast<std::int64_t>(FBytes.size());
  // count is tested first, so count 0 never throws, even at a negative position.
  if (count <= 0 || position > size)
    return {};
  if (position < 0 || position == size)
    throw std::range_error("Range check error: position " + std::to_string(position) + " of " +
                           std::to_string(size) + " bytes");
  // Example: size 10, position 8, count 5 gives the two bytes at 8 and 9.
  const std::int64_t available = std::min(count, size - position);
  return TBytes(FBytes.begin() + position, FBytes.begin() + position + available);
}

const std::uint8_t* TluBinary::ReadPointer(std::int64_t position, std::int64_t count) {
  // The previous copy is replaced, which is why an earlier pointer is valid only until the next
  // call.
  FReadCopy = ReadBytes(position, count);
  return FReadCopy.empty() ? nullptr : FReadCopy.data();
}

// ---- TluBinarys ----

void TluBinarys::CheckIndex(int index, int limit) const {
  // `limit` is the first invalid index; Insert passes Count() + 1 so that appending at Count is
  // allowed.
  if (index < 0 || index >= limit)
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

TluBinary& TluBinarys::Items(int index) const {
  CheckIndex(index, Count());
  return *FItems[static_cast<std::size_t>(index)];
}

std::unique_ptr<TluBinary> TluBinarys::SetItem(int index, std::unique_ptr<TluBinary> item) {
  CheckIndex(index, Count());
  if (!item)
    throw std::invalid_argument("TluBinarys::SetItem needs an entry");
  // After the swap `item` holds the former entry, which is returned to the caller.
  std::swap(FItems[static_cast<std::size_t>(index)], item);
  return item;
}

std::int64_t TluBinarys::Size() const {
  // Example: two entries of 10 and 0 bytes give 76 + 2 * 72 + 10 = 230.
  std::int64_t size = static_cast<std::int64_t>(kHeaderSize + kEntryHeaderSize * FItems.size());
  for (const auto& item : FItems)
    size += static_cast<std::int64_t>(item->Size());
  return size;
}

bool TluBinarys::Changed() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const auto& item) { return item->Changed(); });
}

int TluBinarys::Add(std::unique_ptr<TluBinary> item) {
  if (!item)
    throw std::invalid_argument("TluBinarys::Add needs an entry");
  FItems.push_back(std::move(item));
  // The new entry is the last one, so its position is Count() - 1.
  return Count() - 1;
}

TluBinary& TluBinarys::Add() {
  FItems.push_back(std::make_unique<TluBinary>());
  return *FItems.back();
}

void TluBinarys::Insert(int index, std::unique_ptr<TluBinary> item) {
  CheckIndex(index, Count() + 1);
  if (!item)
    throw std::invalid_argument("TluBinarys::Insert needs an entry");
  FItems.insert(FItems.begin() + index, std::move(item));
}

int TluBinarys::IndexOf(const TluBinary* item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item)
      return static_cast<int>(i);
  return -1;
}

int TluBinarys::Remove(const TluBinary* item, std::unique_ptr<TluBinary>& taken) {
  // Entries are found by address, not by content; when absent, `taken` is left as it was.
  const int index = IndexOf(item);
  if (index >= 0) {
    taken = std::move(FItems[static_cast<std::size_t>(index)]);
    FItems.erase(FItems.begin() + index);
  }
  return index;
}

std::unique_ptr<TluBinary> TluBinarys::Extract(const TluBinary* item) {
  std::unique_ptr<TluBinary> taken;
  Remove(item, taken);
  return taken;
}

void TluBinarys::Delete(int index) {
  CheckIndex(index, Count());
  FItems.erase(FItems.begin() + index);
}

void TluBinarys::Clear() {
  FItems.clear();
}

// The base hooks do nothing and CheckDescription accepts every description, so a plain list loads
// and saves every entry.
void TluBinarys::AfterLoadItem(TluBinary&) {}

void TluBinarys::BeforeSaveItem(TluBinary&) {}

bool TluBinarys::CheckDescription(const std::u16string&) {
  return true;
}

void TluBinarys::LoadFromFile(const std::filesystem::path& fileName) {
  std::string content = ReadWholeFile(fileName, kMaxContainerBytes);
  // An empty file leaves both the description and the entries as they were.
  if (content.empty())
    return;
  std::istringstream stream(std::move(content), std::ios::binary);
  LoadFromStream(stream);
}

void TluBinarys::SaveToFile(const std::filesystem::path& fileName) {
  if (FItems.empty())
    return;
  std::ostringstream stream(std::ios::binary);
  // SaveToStream throws its range errors before WriteWholeFile runs, so the file is not created or
  // truncated then.
  SaveToStream(stream);
  const std::string content = std::move(stream).str();
  WriteWholeFile(fileName, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

void TluBinarys::LoadFromStream(std::istream& stream) {
  // Positions in messages count from where the container starts in the stream.
  std::int64_t position = 0;
  std::array<std::uint8_t, kHeaderSize> header{};
  stream.read(reinterpret_cast<char*>(header.data()), header.size());
  if (static_cast<std::size_t>(stream.gcount()) != header.size())
    ThrowShortRead(position, "container header", kHeaderSize, stream.gcount());
  position += kHeaderSize;
  // Only the length byte and description are used; the count at 68 and total at 72 are not
  // checked.
  FDescription = GetText(header.data(), kDescriptionCapacity);
  // When the hook refuses, Description is already set, but no entry is read and the stream stays
  // just after the header.
  if (!CheckDescription(FDescription))
    return;

  // The loop ends only when the stream ends exactly between entries; a partial header throws
  // below.
  while (stream.peek() != std::char_traits<char>::eof()) {
    std::array<std::uint8_t, kEntryHeaderSize> entry{};
    stream.read(reinterpret_cast<char*>(entry.data()), entry.size());
    if (static_cast<std::size_t>(stream.gcount()) != entry.size())
      ThrowShortRead(position, "entry header", kEntryHeaderSize, stream.gcount());
    position += kEntryHeaderSize;

    // `position` now lies past the 72-byte entry header, so position - 4 in the message points at
    // this length field.
    const std::int32_t length = GetI32(entry.data() + 68);
    // A negative length read as signed cannot be allocated; a length beyond the stream's end is refused
    // before its buffer exists, so a forged header cannot make us reserve gigabytes.
    if (length < 0)
      throw std::range_error("Range check error at byte " + std::to_string(position - 4) +
                             ": negative data length " + std::to_string(length));
    const std::int64_t remaining = Remaining(stream);
    // Remaining is -1 for a stream that cannot seek; then only the piece-by-piece read limits the
    // allocation.
    if (remaining >= 0 && length > remaining)
      ThrowShortRead(position, "entry data", length, remaining);

    TBytes data;
    // At most one piece is reserved ahead; ReadInPieces grows the buffer only as bytes actually
    // arrive.
    data.reserve(static_cast<std::size_t>(std::min<std::int64_t>(length, kReadPiece)));
    const std::size_t got = ReadInPieces(stream, data, static_cast<std::size_t>(length));
    if (got != static_cast<std::size_t>(length))
      ThrowShortRead(position, "entry data", length, static_cast<std::int64_t>(got));
    position += length;

    auto item = std::make_unique<TluBinary>();
    item->Change(data);
    item->SetName(GetText(entry.data(), kNameCapacity));
    item->SetTag(GetI32(entry.data() + 64));
    // Change marks the entry as changed, so the flag is reset after it for an entry fresh from a
    // container.
    item->SetChanged(false);
    // The hook runs before the push, so an exception it throws keeps this entry out of the list.
    AfterLoadItem(*item);
    FItems.push_back(std::move(item));
  }
}

void TluBinarys::SaveToStream(std::ostream& stream) {
  const std::int64_t total = Size();
  // Both limits are checked before the first byte is written, so a refused container leaves the
  // stream untouched.
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw std::range_error("Range check error: a container of " + std::to_string(total) +
                           " bytes does not fit in 32 bits");
  // The reader takes data lengths as signed, so a larger entry could be written but never read back.
  for (const auto& item : FItems)
    if (item->Size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw std::range_error("Range check error: entry of " + std::to_string(item->Size()) +
                             " bytes is too large for the container");

  std::array<std::uint8_t, kHeaderSize> header{};
  PutText(header.data(), FDescription, kDescriptionCapacity);
  // Bytes 65 to 67 stay zero from the zero-initialised array.
  PutU32(header.data() + 68, static_cast<std::uint32_t>(FItems.size()));
  PutU32(header.data() + 72, static_cast<std::uint32_t>(total));
  stream.write(reinterpret_cast<const char*>(header.data()), header.size());

  for (const auto& item : FItems) {
    // The hook runs before the header fields are read from the entry, so the name, tag and data
    // length written are its values after the hook.
    BeforeSaveItem(*item);
    std::array<std::uint8_t, kEntryHeaderSize> entry{};
    PutText(entry.data(), item->Name(), kNameCapacity);
    // The tag is stored as its bit pattern; GetI32 turns it back into the same signed value on
    // load.
    PutU32(entry.data() + 64, static_cast<std::uint32_t>(item->Tag()));
    PutU32(entry.data() + 68, static_cast<std::uint32_t>(item->Size()));
    stream.write(reinterpret_cast<const char*>(entry.data()), entry.size());
    item->SaveToStream(stream);
  }
  // A stream's failure state persists, so one check after all writes catches any write that failed
  // along the way.
  if (!stream)
    throw std::ios_base::failure("Stream write error: the container could not be written completely");
}

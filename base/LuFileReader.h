#pragma once
// Reading files whose size and kind come from outside: settings, torrents, blobs, library images.
//
// Every such file is read through TluFileReader, which
// - opens without blocking, so a FIFO or a device named as the file never waits for a writer;
// - refuses anything that is not a regular file (folder, FIFO, device, socket) before reading a byte;
// - reads no more than the caller's cap: the size is checked before anything is kept, and again while
//   reading, since a file can grow while it is read.
// Callers that want only the first bytes (a signature) read those first and decide before paying for the
// rest.
//
//   TluFileReader file(path);                       // throws EluFileRead (Open, NotRegular)
//   char first;
//   if (file.Read(&first, 1) == 1 && first == 'd')
//     file.ReadRest(bytes, kMaxBytes);              // throws EluFileRead (TooLarge, Read)
//
// or, for the whole file at once, ReadFileCapped(path, kMaxBytes).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

/// Owns one file descriptor and closes it exactly once. Move-only.
class TluFileDescriptor {
public:
  TluFileDescriptor() = default;
  /// Takes ownership of `fd` (-1 for none).
  explicit TluFileDescriptor(int fd) noexcept : FFd(fd) {}
  ~TluFileDescriptor() { Reset(); }
  TluFileDescriptor(const TluFileDescriptor&) = delete;
  TluFileDescriptor& operator=(const TluFileDescriptor&) = delete;
  TluFileDescriptor(TluFileDescriptor&& other) noexcept : FFd(other.Release()) {}
  TluFileDescriptor& operator=(TluFileDescriptor&& other) noexcept;

  /// The descriptor, -1 when none is held.
  [[nodiscard]] int Get() const noexcept { return FFd; }
  [[nodiscard]] bool Valid() const noexcept { return FFd >= 0; }
  /// Gives the descriptor up without closing it; the caller owns it from now on.
  [[nodiscard]] int Release() noexcept;
  /// Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1) noexcept;

private:
  int FFd = -1;
};

/// A file that could not be read as asked. what() names the file and the reason:
/// `Cannot open file "/x/a.torrent". No such file or directory`. Detail() is the reason alone.
class EluFileRead : public std::runtime_error {
public:
  enum class TReason {
    Open,       // the file cannot be opened; Error() holds errno
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // more bytes than the caller's cap
    Read        // the system refused a read; Error() holds errno
  };
  EluFileRead(TReason reason, const std::filesystem::path& fileName, std::string detail, int error = 0);

  [[nodiscard]] TReason Reason() const noexcept { return FReason; }
  [[nodiscard]] int Error() const noexcept { return FError; }
  [[nodiscard]] const std::string& Detail() const noexcept { return FDetail; }

private:
  TReason FReason;
  int FError;
  std::string FDetail;
};

/// One regular file opened for reading, read from its start onwards.
class TluFileReader {
public:
  /// Opens `fileName` read-only. Throws EluFileRead: Open when it cannot be opened or does not exist,
  /// NotRegular for anything but a regular file (a symbolic link counts as what it points to).
  explicit TluFileReader(const std::filesystem::path& fileName);

  [[nodiscard]] const std::filesystem::path& FileName() const noexcept { return FFileName; }
  /// The file's size when it was opened.
  [[nodiscard]] std::uint64_t Size() const noexcept { return FSize; }
  /// Bytes read so far.
  [[nodiscard]] std::uint64_t Position() const noexcept { return FPosition; }
  /// The descriptor, for calls this class does not offer; it stays owned here.
  [[nodiscard]] int Descriptor() const noexcept { return FFd.Get(); }

  /// Reads up to `count` bytes into `buffer`; fewer only at the end of the file, 0 there. Throws
  /// EluFileRead (Read).
  [[nodiscard]] std::size_t Read(void* buffer, std::size_t count);
  /// Appends the rest of the file to `out`. Throws EluFileRead (TooLarge) when the file holds more than
  /// `maxBytes` counted from its start (the bytes read before included): before reading when its size says
  /// so, while reading when it grew; `out` then holds an unspecified part of the rest. Read on a read error.
  void ReadRest(std::string& out, std::uint64_t maxBytes);

  /// "64 MiB" for whole mebibytes, else the byte count ("1000 bytes"): how size caps are named in reasons.
  [[nodiscard]] static std::string SizeText(std::uint64_t bytes);

private:
  [[noreturn]] void ThrowTooLarge(std::uint64_t maxBytes) const;

  std::filesystem::path FFileName;
  TluFileDescriptor FFd;
  std::uint64_t FSize = 0;
  std::uint64_t FPosition = 0;
};

/// The whole of the regular file `fileName`, at most `maxBytes` long. Throws EluFileRead.
[[nodiscard]] std::string ReadFileCapped(const std::filesystem::path& fileName, std::uint64_t maxBytes);

/// The whole of the regular file `fileName`, at most `maxBytes` long, for callers that look at parts of a
/// large file: mapped read-only, so only the pages looked at are touched and nothing is copied (read into
/// memory where the system cannot map it). Throws EluFileRead as ReadFileCapped does.
class TluFileImage {
public:
  TluFileImage(const std::filesystem::path& fileName, std::uint64_t maxBytes);
  ~TluFileImage();
  TluFileImage(const TluFileImage&) = delete;
  TluFileImage& operator=(const TluFileImage&) = delete;

  [[nodiscard]] const void* Data() const noexcept { return FMapped != nullptr ? FMapped : FRead.data(); }
  [[nodiscard]] std::size_t Size() const noexcept { return FMapped != nullptr ? FMappedSize : FRead.size(); }

private:
  void* FMapped = nullptr;
  std::size_t FMappedSize = 0;
  std::string FRead;
};

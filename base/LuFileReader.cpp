#include "LuFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads go through pieces of this size, so a file that grows while it is read is caught within one piece
// of its cap.
constexpr std::size_t kReadPiece = 64 * 1024;

std::string KindText(mode_t mode) {
  if (S_ISDIR(mode))
    return "Is a folder, not a file";
  if (S_ISFIFO(mode))
    return "Not a regular file (a FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "Not a regular file (a device)";
  if (S_ISSOCK(mode))
    return "Not a regular file (a socket)";
  return "Not a regular file";
}

} // namespace

TluFileDescriptor& TluFileDescriptor::operator=(TluFileDescriptor&& other) noexcept {
  if (this != &other)
    Reset(other.Release());
  return *this;
}

int TluFileDescriptor::Release() noexcept {
  const int fd = FFd;
  FFd = -1;
  return fd;
}

void TluFileDescriptor::Reset(int fd) noexcept {
  if (FFd >= 0)
    ::close(FFd); // a close error cannot be acted on for a file only read
  FFd = fd;
}

EluFileRead::EluFileRead(TReason reason, const std::filesystem::path& fileName, std::string detail, int error)
    : std::runtime_error(std::string(reason == TReason::Open || reason == TReason::NotRegular
                                         ? "Cannot open"
                                         : "Cannot read") +
                         " file \"" + fileName.string() + "\". " + detail),
      FReason(reason), FError(error), FDetail(std::move(detail)) {}

TluFileReader::TluFileReader(const std::filesystem::path& fileName) : FFileName(fileName) {
  using TReason = EluFileRead::TReason;
  // Looked at before it is opened, so a device is never opened at all.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    const int error = errno;
    throw EluFileRead(TReason::Open, fileName, std::strerror(error), error);
  }
  if (!S_ISREG(info.st_mode))
    throw EluFileRead(TReason::NotRegular, fileName, KindText(info.st_mode));
  // O_NONBLOCK: should the name have become a FIFO since, opening it must not wait for a writer.
  FFd.Reset(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!FFd.Valid()) {
    const int error = errno;
    throw EluFileRead(TReason::Open, fileName, std::strerror(error), error);
  }
  if (::fstat(FFd.Get(), &info) != 0) {
    const int error = errno;
    throw EluFileRead(TReason::Open, fileName, std::strerror(error), error);
  }
  if (!S_ISREG(info.st_mode))
    throw EluFileRead(TReason::NotRegular, fileName, KindText(info.st_mode));
  FSize = static_cast<std::uint64_t>(info.st_size);
}

std::size_t TluFileReader::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(FFd.Get(), out + done, count - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      const int error = errno;
      throw EluFileRead(EluFileRead::TReason::Read, FFileName, std::strerror(error), error);
    }
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  FPosition += done;
  return done;
}

void TluFileReader::ReadRest(std::string& out, std::uint64_t maxBytes) {
  if (FSize > maxBytes)
    ThrowTooLarge(maxBytes);
  // One byte past the size for the read that finds the end: a whole piece asked for there would outgrow
  // the reservation and copy everything read so far.
  if (FSize > FPosition)
    out.reserve(out.size() + static_cast<std::size_t>(FSize - FPosition) + 1);
  for (;;) {
    // One byte more than the cap allows is asked for, so a file that grew past it is noticed.
    const std::uint64_t allowed = maxBytes - std::min(maxBytes, FPosition);
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, allowed + 1));
    if (const std::size_t room = out.capacity() - out.size(); room > 0)
      piece = std::min(piece, room);
    const std::size_t before = out.size();
    out.resize(before + piece);
    const std::size_t got = Read(out.data() + before, piece);
    out.resize(before + got);
    if (FPosition > maxBytes)
      ThrowTooLarge(maxBytes);
    if (got < piece)
      return;
  }
}

std::string TluFileReader::SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0)
    return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

void TluFileReader::ThrowTooLarge(std::uint64_t maxBytes) const {
  throw EluFileRead(EluFileRead::TReason::TooLarge, FFileName, "File is larger than " + SizeText(maxBytes));
}

std::string ReadFileCapped(const std::filesystem::path& fileName, std::uint64_t maxBytes) {
  TluFileReader file(fileName);
  std::string bytes;
  file.ReadRest(bytes, maxBytes);
  return bytes;
}

TluFileImage::TluFileImage(const std::filesystem::path& fileName, std::uint64_t maxBytes) {
  TluFileReader file(fileName);
  if (file.Size() > 0 && file.Size() <= maxBytes) {
    void* mapped =
        ::mmap(nullptr, static_cast<std::size_t>(file.Size()), PROT_READ, MAP_PRIVATE, file.Descriptor(), 0);
    if (mapped != MAP_FAILED) {
      FMapped = mapped;
      FMappedSize = static_cast<std::size_t>(file.Size());
      return;
    }
  }
  // An empty file, one over the cap (refused unread) or one the system would not map.
  file.ReadRest(FRead, maxBytes);
}

TluFileImage::~TluFileImage() {
  if (FMapped != nullptr)
    ::munmap(FMapped, FMappedSize);
}

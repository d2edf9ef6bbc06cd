/*
 * Checks reading a whole file under a size cap, both through ReadFileCapped and through the mapped
 * TluFileImage, which must refuse the same files with the same reason, detail and message. Other
 * tests cover TluFileReader reading some bytes and then the rest under a cap, the descriptor owner
 * TluFileDescriptor closing its descriptor once across moves and release, and the size text used
 * in messages. Test files live in a sandbox folder.
 */
#include "LuFileReader.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using TReason = EluFileRead::TReason;

// fcntl with F_GETFD returns -1 on a descriptor that is not open, so this tells closed from open
// without touching the file.
bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

class BaseFileReader : public testkit::TSandboxedTest {};

TEST_F(BaseFileReader, ReadFileCappedRefusesWhatItMustNotRead) {
  Sandbox.Write("ten.bin", "0123456789");
  Sandbox.Write("empty.bin", "");
  Sandbox.MakeFolder("folder");
  ASSERT_EQ(::mkfifo((Sandbox / "fifo").c_str(), 0600), 0);
  const struct {
    const char* Name;
    std::filesystem::path File;
    std::uint64_t Cap;
    std::optional<std::string> Bytes = {}; // what comes back, or none when it must raise
    TReason Reason = TReason::Open;
    const char* Detail = "";
  } cases[] = {
      {.Name = "whole file within the cap", .File = Sandbox / "ten.bin", .Cap = 100, .Bytes = "0123456789"},
      {.Name = "file exactly at the cap", .File = Sandbox / "ten.bin", .Cap = 10, .Bytes = "0123456789"},
      {.Name = "empty file", .File = Sandbox / "empty.bin", .Cap = 0, .Bytes = ""},
      {.Name = "one byte over the cap",
       .File = Sandbox / "ten.bin",
       .Cap = 9,
       .Reason = TReason::TooLarge,
       .Detail = "File is larger than 9 bytes"},
      {.Name = "missing file",
       .File = Sandbox / "missing.bin",
       .Cap = 100,
       .Reason = TReason::Open,
       .Detail = "No such file or directory"},
      {.Name = "folder",
       .File = Sandbox / "folder",
       .Cap = 100,
       .Reason = TReason::NotRegular,
       .Detail = "Is a folder, not a file"},
      // Opening a FIFO for reading would wait for a writer; it must be refused at once instead.
      {.Name = "FIFO",
       .File = Sandbox / "fifo",
       .Cap = 100,
       .Reason = TReason::NotRegular,
       .Detail = "Not a regular file (a FIFO)"},
      // Endless: read whole it would fill the memory.
      {.Name = "device",
       .File = "/dev/zero",
       .Cap = 100,
       .Reason = TReason::NotRegular,
       .Detail = "Not a regular file (a device)"},
      // A regular file whose size says 0 but which holds more: the cap must hold while reading too.
      {.Name = "file longer than its size says",
       .File = "/proc/self/status",
       .Cap = 10,
       .Reason = TReason::TooLarge,
       .Detail = "File is larger than 10 bytes"},
  };
  // The mapped image refuses and answers exactly as the reader does.
  using TWhole = std::string (*)(const std::filesystem::path&, std::uint64_t);
  // Both ways run over every case, and the image's bytes are copied into a string so both compare
  // the same way.
  const std::pair<const char*, TWhole> ways[] = {
      {"ReadFileCapped", &ReadFileCapped},
      {"TluFileImage",
       [](const std::filesystem::path& file, std::uint64_t cap) {
         const TluFileImage image(file, cap);
         return std::string(static_cast<const char*>(image.Data()), image.Size());
       }},
  };
  for (const auto& [way, whole] : ways) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way) + ": " + c.Name);
      if (c.Bytes) {
        EXPECT_EQ(whole(c.File, c.Cap), *c.Bytes);
        continue;
      }
      try {
        (void)whole(c.File, c.Cap);
        ADD_FAILURE() << "no error";
      } catch (const EluFileRead& error) {
        EXPECT_EQ(error.Reason(), c.Reason);
        EXPECT_EQ(error.Detail(), c.Detail);
        // Size refusals begin with "Cannot read" and all others with "Cannot open", followed by
        // the quoted path and the detail.
        const std::string verb = c.Reason == TReason::TooLarge ? "Cannot read" : "Cannot open";
        EXPECT_EQ(std::string(error.what()), verb + " file \"" + c.File.string() + "\". " + c.Detail);
      }
    }
  }
}

TEST_F(BaseFileReader, FirstBytesThenTheRest) {
  const auto file = Sandbox.Write("a.bin", "d1234567");
  TluFileReader reader(file);
  EXPECT_EQ(reader.Size(), 8u);
  char first = 0;
  ASSERT_EQ(reader.Read(&first, 1), 1u);
  EXPECT_EQ(first, 'd');
  // ReadRest appends, so "kept:" stays in front. With one byte already read, the 7 left make 8,
  // which is over the cap of 7.
  std::string rest = "kept:";
  // The cap counts from the file's start, the byte already read included.
  EXPECT_THROW(reader.ReadRest(rest, 7), EluFileRead);
  TluFileReader again(file);
  ASSERT_EQ(again.Read(&first, 1), 1u);
  // A cap of 8 equals the file size, so the rest fits and is appended after "kept:".
  again.ReadRest(rest, 8);
  EXPECT_EQ(rest, "kept:1234567");
  EXPECT_EQ(again.Position(), 8u);
  EXPECT_EQ(again.Read(&first, 1), 0u) << "nothing left";
}

TEST_F(BaseFileReader, ReadAfterTheFileShrankEndsEarly) {
  const auto file = Sandbox.Write("shrinks.bin", std::string(1000, 'x'));
  TluFileReader reader(file);
  // The file is truncated after the reader opened it, and ReadRest stops at the 10 bytes still
  // there instead of failing on the 1000 the old size promised.
  ASSERT_EQ(::truncate(file.c_str(), 10), 0);
  std::string bytes;
  reader.ReadRest(bytes, 1000);
  EXPECT_EQ(bytes, std::string(10, 'x'));
}

TEST(BaseFileDescriptor, ClosesExactlyOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    TluFileDescriptor guard(ends[0]);
    // Moving hands the descriptor over and leaves the source empty, so only moved closes it at the
    // end of the scope.
    TluFileDescriptor moved(std::move(guard));
    EXPECT_FALSE(guard.Valid());
    EXPECT_EQ(moved.Get(), ends[0]);
    EXPECT_TRUE(IsOpen(ends[0]));
  }
  EXPECT_FALSE(IsOpen(ends[0])) << "closed when its owner went";

  TluFileDescriptor kept(ends[1]);
  // Release gives up ownership without closing, so the following Reset on the empty guard leaves
  // the descriptor open.
  const int released = kept.Release();
  EXPECT_FALSE(kept.Valid());
  kept.Reset();
  EXPECT_TRUE(IsOpen(released)) << "a released descriptor is the caller's";
  // Reset with a value takes ownership again; the descriptor then moves to other, whose Reset
  // closes it.
  kept.Reset(released);
  TluFileDescriptor other;
  other = std::move(kept);
  other.Reset();
  EXPECT_FALSE(IsOpen(released));
}

TEST(BaseFileReaderText, SizeText) {
  // 64 << 20 is 67108864, a whole number of MiB, so it prints in MiB. One byte more prints as
  // plain bytes, and 1 takes the singular.
  EXPECT_EQ(TluFileReader::SizeText(64u << 20), "64 MiB");
  EXPECT_EQ(TluFileReader::SizeText((64u << 20) + 1), "67108865 bytes");
  EXPECT_EQ(TluFileReader::SizeText(1), "1 byte");
  EXPECT_EQ(TluFileReader::SizeText(0), "0 bytes");
}

} // namespace

// The audio library as the program sees it: the exported C functions of libbass.so, playing through the
// silent output on machines without sound hardware.

#include "FixtureSite.h"
#include "LuMemoryModule.h"
#include "LuUtf8.h"
#include "TempFolder.h"
#include "TestWave.h"
#include "bass.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using bass_test::MakeWave;

// Passed wherever a stream handle is expected; each call given it must fail with
// BASS_ERROR_HANDLE.
constexpr DWORD kBadHandle = 0xDEAD;

// Waits until `done` holds, for at most a generous while: playback runs in real time on a shared machine.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // done is checked before the deadline, so a condition that already holds returns true at once. A
  // condition that never holds costs about the limit plus one 5 ms sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The whole suite shares one library state: BASS_Init runs once before its tests, on the default
// device (-1) at 44100 Hz, and BASS_Free runs once after them. Streams made through FromMemory are
// listed in FStreams and freed after each test, so none outlives its test. AudioLibraryFiles
// inherits both hooks.
class AudioLibrary : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  }
  static void TearDownTestSuite() { BASS_Free(); }
  void TearDown() override {
    for (HSTREAM h : FStreams)
      BASS_StreamFree(h);
  }
  HSTREAM FromMemory(const std::vector<std::uint8_t>& data, DWORD flags = BASS_UNICODE) {
    // TRUE selects memory mode: the second argument is the data, followed by offset 0 and the byte
    // length. Only nonzero handles are recorded, because 0 signals failure.
    const HSTREAM h = BASS_StreamCreateFile(TRUE, data.data(), 0, data.size(), flags);
    if (h != 0)
      FStreams.push_back(h);
    return h;
  }
  std::vector<HSTREAM> FStreams;
};

TEST(AudioLibraryVersion, IsTwoPointFour) {
  // The high 16 bits of the version hold the major and minor numbers, 0x0204 for 2.4.
  EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
}

TEST_F(AudioLibrary, SecondInitFailsAsAlreadyDone) {
  // The suite has already called BASS_Init, so a second call must fail as already done.
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
}

TEST_F(AudioLibrary, WaveFromMemoryPlaysStopsAndRewinds) {
  const HSTREAM h = FromMemory(MakeWave(44100, 2, 44100 * 3, 440));
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  // A successful call is expected to reset the last error to BASS_OK.
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  // Three seconds of 44100 Hz stereo 16-bit audio, at 4 bytes per frame.
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 44100u * 3 * 4);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);

  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 0; }))
      << "the position advances as the device consumes data";

  EXPECT_TRUE(BASS_ChannelStop(h));
  const QWORD stoppedAt = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  EXPECT_LT(stoppedAt, 44100u * 3 * 4);
  // A stereo 16-bit frame is 4 bytes, so a stop must land on a multiple of 4.
  EXPECT_EQ(stoppedAt % 4, 0u) << "whole frames";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), stoppedAt) << "a stopped stream stays put";

  EXPECT_TRUE(BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 0; }));
}

TEST_F(AudioLibrary, PauseHoldsAndPlayResumes) {
  const HSTREAM h = FromMemory(MakeWave(44100, 1, 44100 * 3, 440));
  ASSERT_NE(h, 0u);
  // Pausing a stream that has not been played fails with BASS_ERROR_NOPLAY.
  EXPECT_FALSE(BASS_ChannelPause(h));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  ASSERT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 0; }));
  ASSERT_TRUE(BASS_ChannelPause(h));
  const QWORD pausedAt = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), pausedAt);
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > pausedAt; }));
}

TEST_F(AudioLibrary, Mp3FromMemoryPlaysToItsEnd) {
  const HSTREAM h = FromMemory(bass_test::ReadTestData("tone-1khz-mono.mp3"));
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, length), 1.0, 0.03);
  // Starts 0.1 s before the end of the 44100 Hz mono tone: 4410 frames of 2 bytes, or 8820 bytes.
  ASSERT_TRUE(BASS_ChannelSetPosition(h, length - 4410 * 2, BASS_POS_BYTE));
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) == length; }))
      << "a stream without the loop flag ends at its length";
  // Waits a little longer to show that the position stays at the end rather than moving on.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), length);
}

TEST_F(AudioLibrary, LoopFlagKeepsPlayingPastTheEnd) {
  // 0.1 s: the stream passes its end many times within the wait.
  const HSTREAM h = FromMemory(MakeWave(22050, 1, 2205, 440));
  ASSERT_NE(h, 0u);
  const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  // BASS_ChannelFlags takes new flags and a mask and returns the resulting flags. The loop bit is
  // masked out because other flags may also be set.
  EXPECT_EQ(BASS_ChannelFlags(h, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP,
            DWORD(BASS_SAMPLE_LOOP));
  // TRUE restarts from the beginning of the stream.
  ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
  QWORD previous = 0;
  int wraps = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QWORD now = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    // A position lower than the last one read means the stream has wrapped back to its start. Two
    // wraps are required before the wait ends.
    if (now < previous)
      ++wraps;
    previous = now;
    return wraps >= 2;
  })) << "the position returns to the start instead of stopping at "
      << length;

  // Clearing the loop bit while playing lets the stream run to its end, where the position then
  // rests at the length.
  EXPECT_EQ(BASS_ChannelFlags(h, 0, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP, 0u);
  EXPECT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) == length; }))
      << "without the flag it ends";
}

TEST_F(AudioLibrary, LoopFlagGivenAtCreation) {
  const HSTREAM h = FromMemory(MakeWave(22050, 1, 2205, 440), BASS_SAMPLE_LOOP);
  ASSERT_NE(h, 0u);
  // A mask of 0 changes nothing, so this call only reads the current flags.
  EXPECT_EQ(BASS_ChannelFlags(h, 0, 0) & BASS_SAMPLE_LOOP, DWORD(BASS_SAMPLE_LOOP));
}

TEST_F(AudioLibrary, VolumeIsClampedToUnitRange) {
  const HSTREAM h = FromMemory(MakeWave(8000, 1, 800, 440));
  ASSERT_NE(h, 0u);
  float volume = -1;
  ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &volume));
  EXPECT_EQ(volume, 1.0f) << "full volume at creation";
  const std::pair<float, float> cases[] = {
      {0.25f, 0.25f}, {1.5f, 1.0f}, {100.0f, 1.0f}, {-5.0f, 0.0f}, {0.0f, 0.0f}};
  for (const auto& [set, expected] : cases) {
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, set));
    ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &volume));
    EXPECT_FLOAT_EQ(volume, expected) << set;
  }
  // NaN is refused with BASS_ERROR_ILLPARAM rather than clamped.
  EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, std::nanf("")));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  // Attribute 99 is not one the library knows, so it fails with BASS_ERROR_ILLTYPE.
  EXPECT_FALSE(BASS_ChannelSetAttribute(h, 99, 0.5f));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
  EXPECT_FALSE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(AudioLibrary, BytesAndSecondsFollowTheStreamFormat) {
  struct Case {
    int rate;
    int channels;
    QWORD bytes;
    double seconds;
  };
  // Bytes equal seconds × rate × channels × 2. For example, 48000 Hz stereo is 192000 bytes per
  // second, and 192000 × 187.9 = 36076800. The 100-frame waves only supply the format; the
  // conversion does not depend on the stream length.
  const Case cases[] = {
      {.rate = 44100, .channels = 2, .bytes = 176400, .seconds = 1.0},
      {.rate = 44100, .channels = 2, .bytes = 88200, .seconds = 0.5},
      {.rate = 22050, .channels = 1, .bytes = 44100, .seconds = 1.0},
      {.rate = 8000, .channels = 1, .bytes = 0, .seconds = 0.0},
      {.rate = 48000, .channels = 2, .bytes = 36076800, .seconds = 187.9},
  };
  for (const auto& c : cases) {
    const HSTREAM h = FromMemory(MakeWave(c.rate, c.channels, 100, 440));
    ASSERT_NE(h, 0u);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, c.bytes), c.seconds, 1e-9) << c.rate;
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, c.seconds), c.bytes) << c.rate;
  }
  const HSTREAM h = FromMemory(MakeWave(44100, 2, 100, 440));
  // 0.00001 s at 44100 Hz is 0.441 of a frame, which rounds down to 0 bytes.
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.00001), 0u) << "whole frames only";
  // 3.5 frames round down to 3 frames of 4 bytes.
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 1.0 / 44100 * 3.5), 12u);
  // A negative time yields QWORD(-1) and sets BASS_ERROR_ILLPARAM.
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, -1.0), QWORD(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(AudioLibrary, PositionErrors) {
  const HSTREAM h = FromMemory(MakeWave(8000, 2, 100, 440));
  ASSERT_NE(h, 0u);
  // 100 stereo frames of 4 bytes make the length 400, so 401 lies past the end.
  EXPECT_FALSE(BASS_ChannelSetPosition(h, 401, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
  // 203 is accepted and rounded down to the frame boundary at 200.
  EXPECT_TRUE(BASS_ChannelSetPosition(h, 203, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 200u);
  // Any mode other than BASS_POS_BYTE fails with BASS_ERROR_NOTAVAIL.
  EXPECT_EQ(BASS_ChannelGetPosition(h, 1), QWORD(-1)) << "only byte positions";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

TEST_F(AudioLibrary, EveryChannelFunctionRejectsABadHandle) {
  float value = 0;
  char buffer[64];
  struct Case {
    const char* name;
    std::function<bool()> failed;
  };
  // Each case reports whether the call returned its failure value: FALSE, QWORD(-1), DWORD(-1), or
  // a negative number of seconds.
  const Case cases[] = {
      {.name = "StreamFree", .failed = [] { return !BASS_StreamFree(kBadHandle); }},
      {.name = "Play", .failed = [] { return !BASS_ChannelPlay(kBadHandle, FALSE); }},
      {.name = "Stop", .failed = [] { return !BASS_ChannelStop(kBadHandle); }},
      {.name = "Pause", .failed = [] { return !BASS_ChannelPause(kBadHandle); }},
      {.name = "GetPosition", .failed = [] { return BASS_ChannelGetPosition(kBadHandle, 0) == QWORD(-1); }},
      {.name = "GetLength", .failed = [] { return BASS_ChannelGetLength(kBadHandle, 0) == QWORD(-1); }},
      {.name = "SetPosition", .failed = [] { return !BASS_ChannelSetPosition(kBadHandle, 0, 0); }},
      {.name = "Bytes2Seconds", .failed = [] { return BASS_ChannelBytes2Seconds(kBadHandle, 4) < 0; }},
      {.name = "Seconds2Bytes",
       .failed = [] { return BASS_ChannelSeconds2Bytes(kBadHandle, 1) == QWORD(-1); }},
      {.name = "SetAttribute", .failed = [] { return !BASS_ChannelSetAttribute(kBadHandle, 2, 1); }},
      {.name = "GetAttribute", .failed = [&] { return !BASS_ChannelGetAttribute(kBadHandle, 2, &value); }},
      {.name = "Flags", .failed = [] { return BASS_ChannelFlags(kBadHandle, 4, 4) == DWORD(-1); }},
      {.name = "GetData", .failed = [&] { return BASS_ChannelGetData(kBadHandle, buffer, 8) == DWORD(-1); }},
  };
  for (const auto& c : cases) {
    ASSERT_NE(FromMemory(MakeWave(8000, 1, 10, 440)), 0u); // leaves the last error at BASS_OK
    EXPECT_TRUE(c.failed()) << c.name;
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << c.name;
  }

  // A handle that was valid and then freed must be rejected just like one that never existed.
  const HSTREAM freed = FromMemory(MakeWave(8000, 1, 10, 440));
  EXPECT_TRUE(BASS_StreamFree(freed));
  EXPECT_FALSE(BASS_ChannelPlay(freed, FALSE)) << "a freed handle is gone";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(AudioLibrary, UnreadableDataFailsWithItsCode) {
  const std::string text = "this is not a sound file at all";
  struct Case {
    const char* name;
    std::function<HSTREAM()> create;
    int expected;
  };
  // Reading the text shows it is not a sound (FILEFORM). A zero memory length or a null path is a
  // bad argument (ILLPARAM). A path that is missing or names a folder cannot be opened (FILEOPEN).
  const Case cases[] = {
      {.name = "text in memory",
       .create = [&] { return BASS_StreamCreateFile(TRUE, text.data(), 0, text.size(), 0); },
       .expected = BASS_ERROR_FILEFORM},
      {.name = "memory of length 0",
       .create = [&] { return BASS_StreamCreateFile(TRUE, text.data(), 0, 0, 0); },
       .expected = BASS_ERROR_ILLPARAM},
      {.name = "null file",
       .create = [] { return BASS_StreamCreateFile(FALSE, nullptr, 0, 0, 0); },
       .expected = BASS_ERROR_ILLPARAM},
      {.name = "missing file",
       .create = [] { return BASS_StreamCreateFile(FALSE, u"/nonexistent/quillon.wav", 0, 0, BASS_UNICODE); },
       .expected = BASS_ERROR_FILEOPEN},
      {.name = "folder",
       .create = [] { return BASS_StreamCreateFile(FALSE, "/tmp", 0, 0, 0); },
       .expected = BASS_ERROR_FILEOPEN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.create(), 0u) << c.name;
    EXPECT_EQ(BASS_ErrorGetCode(), c.expected) << c.name;
  }
}

TEST_F(AudioLibrary, MemoryIsNotKeptAfterCreation) {
  // A mono wave whose samples WaveSample can recompute.
  auto wave = MakeWave(44100, 1, 2048, 1000);
  const HSTREAM h = FromMemory(wave);
  ASSERT_NE(h, 0u);
  // Overwrites and releases the caller's buffer after creation. The stream must therefore hold its
  // own copy, or the samples read below would not match the generator.
  std::fill(wave.begin(), wave.end(), 0xEE);
  wave.clear();
  wave.shrink_to_fit();
  std::int16_t samples[16];
  // 16 mono 16-bit samples from the start of the stream.
  ASSERT_EQ(BASS_ChannelGetData(h, samples, sizeof samples), sizeof samples);
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_EQ(samples[i], bass_test::WaveSample(44100, i, 1000)) << i;
}

TEST_F(AudioLibrary, RawDataAndSpectrumOfAPureTone) {
  // Bin 40 of a 1024-point FFT at 44.1 kHz: a tone exactly on it.
  const double frequency = 40.0 * 44100 / 1024;
  const HSTREAM h = FromMemory(MakeWave(44100, 2, 44100, frequency, 0.8));
  ASSERT_NE(h, 0u);
  // Frame 1000 of a stereo stream is byte 4000.
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 1000 * 4, BASS_POS_BYTE));

  std::vector<std::int16_t> raw(1024);
  // 2048 bytes are 1024 int16 values, or 512 stereo frames starting at frame 1000.
  ASSERT_EQ(BASS_ChannelGetData(h, raw.data(), 2048), 2048u) << "2048 bytes of the current output";
  for (std::size_t i = 0; i < 512; i += 51) {
    EXPECT_EQ(raw[2 * i], bass_test::WaveSample(44100, 1000 + i, frequency, 0.8)) << i;
    // MakeWave writes the same value to both sides, so right equals left.
    EXPECT_EQ(raw[2 * i + 1], raw[2 * i]) << i;
  }

  std::vector<float> fft(512, -1.0f);
  // BASS_DATA_FFT1024 returns 512 float magnitudes, or 2048 bytes. The peak sits at bin 40 with
  // about the 0.8 amplitude the wave was written at.
  ASSERT_EQ(BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT1024), 512u * sizeof(float));
  const auto peak = std::max_element(fft.begin(), fft.end()) - fft.begin();
  EXPECT_EQ(peak, 40);
  EXPECT_NEAR(fft[peak], 0.8, 0.02);
  EXPECT_LT(fft[100], 0.001);

  std::vector<float> fft2048(1024);
  ASSERT_EQ(BASS_ChannelGetData(h, fft2048.data(), BASS_DATA_FFT2048), 1024u * sizeof(float));
  // Doubling the FFT size halves the bin width, so the same tone moves to bin 80.
  EXPECT_EQ(std::max_element(fft2048.begin(), fft2048.end()) - fft2048.begin(), 80);

  std::vector<float> floats(8);
  // A length of 32 with BASS_DATA_FLOAT asks for 32 bytes of float samples, which is 8 floats or 4
  // stereo frames.
  ASSERT_EQ(BASS_ChannelGetData(h, floats.data(), 32 | BASS_DATA_FLOAT), 32u);
  EXPECT_NEAR(floats[0], raw[0] / 32768.0, 1e-6);
  // None of the three reads moved the position from byte 4000.
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 4000u) << "reading data does not move";

  ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelGetLength(h, BASS_POS_BYTE), BASS_POS_BYTE));
  // With the position at the end, there is no data left, so the read fails with BASS_ERROR_ENDED.
  EXPECT_EQ(BASS_ChannelGetData(h, raw.data(), 2048), DWORD(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
}

// Adds a temporary folder for file tests. Write stores prefix and data back to back, so a test can
// put unrelated bytes before a sound.
class AudioLibraryFiles : public AudioLibrary {
protected:
  std::filesystem::path Write(const std::u8string& name, const std::vector<std::uint8_t>& prefix,
                              const std::vector<std::uint8_t>& data) {
    std::string bytes(prefix.begin(), prefix.end());
    bytes.append(data.begin(), data.end());
    return FFolder.Write(name, bytes);
  }
  testkit::TTempFolder FFolder{"quillon-audio"};
  // Declared after FFolder, so the folder already exists when its path is read here.
  const std::filesystem::path FDir = FFolder.Path();
};

TEST_F(AudioLibraryFiles, OpensFilesByUtf16AndUtf8Names) {
  const auto path = Write(u8"效果 1.wav", {}, MakeWave(22050, 1, 2205, 440));
  const std::u16string utf16 = path.u16string();
  // BASS_UNICODE makes the library read the path as UTF-16.
  const HSTREAM a = BASS_StreamCreateFile(FALSE, utf16.c_str(), 0, 0, BASS_UNICODE);
  ASSERT_NE(a, 0u) << BASS_ErrorGetCode();
  FStreams.push_back(a);
  // 2205 mono frames of 2 bytes each.
  EXPECT_EQ(BASS_ChannelGetLength(a, BASS_POS_BYTE), 4410u);

  const std::string utf8 = reinterpret_cast<const char*>(path.u8string().c_str());
  // Without BASS_UNICODE, the char path is taken as UTF-8, including the non-ASCII part of the
  // name.
  const HSTREAM b = BASS_StreamCreateFile(FALSE, utf8.c_str(), 0, 0, 0);
  ASSERT_NE(b, 0u) << BASS_ErrorGetCode();
  FStreams.push_back(b);
}

TEST_F(AudioLibraryFiles, OffsetAndLengthSelectPartOfAFile) {
  // The file holds 100 junk bytes, then the wave, then 50 trailing bytes.
  const std::vector<std::uint8_t> junk(100, 'j');
  const auto wave = MakeWave(8000, 1, 400, 440);
  auto withTail = wave;
  withTail.insert(withTail.end(), 50, 'x');
  const std::u16string path = Write(u8"packed.bin", junk, withTail).u16string();

  // The offset skips the junk, and the length stops at the wave's end, so neither the junk nor the
  // tail reaches the decoder.
  const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), junk.size(), wave.size(), BASS_UNICODE);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  FStreams.push_back(h);
  // 400 mono frames of 2 bytes each.
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 800u);

  EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE), 0u) << "junk before the header";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  // An offset beyond the file's size is a bad argument, not an unreadable format.
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 100000, 0, BASS_UNICODE), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

// The URL stream fetches the whole body before creation returns. That is why the length and the
// callback totals can be checked right after the call.
TEST_F(AudioLibrary, UrlStreamsFetchTheWholeBody) {
  TFixtureSite site;
  const auto wave = MakeWave(22050, 2, 2205, 440);
  site.AddPage("/click.wav", std::string(wave.begin(), wave.end()), 200, "audio/wav");
  site.AddPage("/page.html", "<html>no sound here</html>");
  site.AddPage("/gone.wav", "missing", 404);

  struct TCounter {
    std::size_t Bytes = 0;
    int Ends = 0;
  } counter;
  // The callback receives each downloaded chunk with its length, and then a null buffer once at
  // the end. TCounter tallies both.
  const auto proc = [](const void* buffer, DWORD length, void* user) {
    auto* c = static_cast<TCounter*>(user);
    if (buffer == nullptr)
      ++c->Ends;
    else
      c->Bytes += length;
  };
  const std::string address = site.Url("/click.wav");
  // Widens the ASCII address char by char into UTF-16 to match the BASS_UNICODE flag below.
  const std::u16string url(address.begin(), address.end());
  const HSTREAM h = BASS_StreamCreateURL(url.c_str(), 0, BASS_UNICODE, proc, &counter);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  FStreams.push_back(h);
  // 2205 stereo frames of 4 bytes each.
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 2205u * 4);
  EXPECT_EQ(counter.Bytes, wave.size());
  EXPECT_EQ(counter.Ends, 1);

  struct Case {
    std::string url;
    int expected;
  };
  // An HTML page is fetched but is not a sound (FILEFORM). A 404 response, a file: address and a
  // closed local port all fail to open (FILEOPEN). These calls pass flags 0, so the addresses are
  // plain char strings.
  const Case cases[] = {
      {.url = site.Url("/page.html"), .expected = BASS_ERROR_FILEFORM},
      {.url = site.Url("/gone.wav"), .expected = BASS_ERROR_FILEOPEN},
      {.url = "file:///etc/passwd", .expected = BASS_ERROR_FILEOPEN},
      {.url = "http://127.0.0.1:1/closed.wav", .expected = BASS_ERROR_FILEOPEN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BASS_StreamCreateURL(c.url.c_str(), 0, 0, nullptr, nullptr), 0u) << c.url;
    EXPECT_EQ(BASS_ErrorGetCode(), c.expected) << c.url;
  }
}

TEST(AudioLibraryLifecycle, NothingWorksBeforeInitAndFreeReleasesStreams) {
  // Not a fixture test. It needs no other BASS_Init to be active, which holds because the fixture
  // suites free the library in TearDownTestSuite. Device 0 is the silent output.
  ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr, nullptr)) << "the silent device";
  const auto wave = MakeWave(8000, 1, 100, 440);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wave.data(), 0, wave.size(), 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(BASS_Free());

  // BASS_Free ends every stream, so even a stream that was playing loses its handle.
  EXPECT_FALSE(BASS_ChannelPlay(h, FALSE)) << "streams end with the library state";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  // A second BASS_Free with nothing initialized fails with BASS_ERROR_INIT, as do the
  // stream-creation calls that follow.
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, wave.data(), 0, wave.size(), 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_EQ(BASS_StreamCreateURL("http://127.0.0.1:1/x.wav", 0, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

  // Device 5 is expected not to exist here, so initialization fails with BASS_ERROR_DEVICE.
  EXPECT_FALSE(BASS_Init(5, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

  ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr, nullptr));
  const HSTREAM fresh = BASS_StreamCreateFile(TRUE, wave.data(), 0, wave.size(), 0);
  EXPECT_NE(fresh, 0u);
  EXPECT_NE(fresh, h) << "a handle from before BASS_Free never names a new stream";
  // The old handle stays invalid after re-initialization, even with a new stream alive.
  EXPECT_FALSE(BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(BASS_Free());
}

// What the program's own in-memory loader cannot cope with, read from an ELF image's headers.
struct TImageFacts {
  bool TlsSegment = false;
  int TlsRelocations = 0; // reaching thread-local variables of this or another library
  std::vector<std::string> Exports;
};

// Reads the whole file and parses it as a 64-bit ELF image. A file that cannot be read, is too
// short or lacks the ELF magic yields default facts; the library test still fails on those through
// its export count.
TImageFacts ReadImageFacts(const char* path) {
  TImageFacts facts;
  std::ifstream file(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header{};
  if (image.size() < sizeof header)
    return facts;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return facts;

  // Any PT_TLS program header means the image carries thread-local storage.
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, image.data() + header.e_phoff + i * header.e_phentsize, sizeof segment);
    facts.TlsSegment |= segment.p_type == PT_TLS;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (int i = 0; i < header.e_shnum; ++i)
    std::memcpy(&sections[i], image.data() + header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr));
  for (const auto& section : sections) {
    // Each RELA entry whose type is one of the x86-64 TLS relocations adds one to the count.
    if (section.sh_type == SHT_RELA) {
      for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Rela) <= section.sh_offset + section.sh_size;
           at += sizeof(Elf64_Rela)) {
        Elf64_Rela relocation;
        std::memcpy(&relocation, image.data() + at, sizeof relocation);
        const auto type = ELF64_R_TYPE(relocation.r_info);
        facts.TlsRelocations += type == R_X86_64_DTPMOD64 || type == R_X86_64_DTPOFF64 ||
                                type == R_X86_64_TPOFF64 || type == R_X86_64_TLSDESC;
      }
    }
    if (section.sh_type == SHT_DYNSYM) {
      // sh_link of the dynamic symbol table names its string table, where st_name is an offset.
      const char* names = image.data() + sections[section.sh_link].sh_offset;
      for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
           at += sizeof(Elf64_Sym)) {
        Elf64_Sym symbol;
        std::memcpy(&symbol, image.data() + at, sizeof symbol);
        // Only symbols that are defined here, not local, and named count as exports.
        if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_BIND(symbol.st_info) != STB_LOCAL && symbol.st_name != 0)
          facts.Exports.emplace_back(names + symbol.st_name);
      }
    }
  }
  return facts;
}

// The library may be mapped by the program's own loader, which supports neither thread-local storage nor
// stray exports. The probe library has both, so the check is seen to find them.
TEST(AudioLibraryImage, HasNoThreadLocalStorageAndExportsOnlyItsFunctions) {
  const TImageFacts library = ReadImageFacts(QUILLON_BASS_LIBRARY);
  EXPECT_FALSE(library.TlsSegment);
  EXPECT_EQ(library.TlsRelocations, 0);
  // Every export must carry the BASS_ prefix, and there must be at least 18 of them.
  EXPECT_GE(library.Exports.size(), 18u);
  for (const auto& name : library.Exports)
    EXPECT_TRUE(name.starts_with("BASS_")) << name;

  // The probe library serves as a control: it must show a TLS segment, TLS relocations and its
  // stray export, so a reader that found nothing would fail here.
  const TImageFacts probe = ReadImageFacts(QUILLON_TLS_PROBE_LIBRARY);
  EXPECT_TRUE(probe.TlsSegment);
  EXPECT_GT(probe.TlsRelocations, 0);
  EXPECT_NE(std::find(probe.Exports.begin(), probe.Exports.end(), "StrayExport"), probe.Exports.end());
}

// The program may carry the library inside its own data and map it with its in-memory loader.
TEST(AudioLibraryImage, PlaysWhenMappedFromMemory) {
  std::ifstream file(QUILLON_BASS_LIBRARY, std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(image.empty());
  // The image bytes are mapped by the program's in-memory loader rather than by the system loader.
  const TMemoryModulePtr module{LoadMemoryModule(image.data(), image.size())};
  ASSERT_NE(module, nullptr) << lu::ToUtf8(MemoryModuleLastError());

  // Looks each function up by UTF-16 name in the mapped image and records a failure for any name
  // that is not found.
  const auto find = [&](std::u16string_view name) {
    void* address = GetMemoryModuleProc(module.get(), name);
    EXPECT_NE(address, nullptr) << lu::ToUtf8(name);
    return address;
  };
  // Each address is cast to the exact type of the matching linked function, taken with decltype.
  const auto getVersion = reinterpret_cast<decltype(&BASS_GetVersion)>(find(u"BASS_GetVersion"));
  const auto init = reinterpret_cast<decltype(&BASS_Init)>(find(u"BASS_Init"));
  const auto create = reinterpret_cast<decltype(&BASS_StreamCreateFile)>(find(u"BASS_StreamCreateFile"));
  const auto play = reinterpret_cast<decltype(&BASS_ChannelPlay)>(find(u"BASS_ChannelPlay"));
  const auto position =
      reinterpret_cast<decltype(&BASS_ChannelGetPosition)>(find(u"BASS_ChannelGetPosition"));
  const auto errorCode = reinterpret_cast<decltype(&BASS_ErrorGetCode)>(find(u"BASS_ErrorGetCode"));
  const auto freeLibrary = reinterpret_cast<decltype(&BASS_Free)>(find(u"BASS_Free"));
  // Stops here if any lookup failed, so no null pointer is called below.
  ASSERT_FALSE(HasFailure());

  EXPECT_EQ(getVersion() >> 16, 0x0204u);
  ASSERT_TRUE(init(-1, 44100, 0, nullptr, nullptr)) << errorCode();
  const auto mp3 = bass_test::ReadTestData("tone-1khz-mono.mp3");
  // TRUE selects memory mode, and the MP3 bytes are passed with offset 0 and their full length.
  const HSTREAM h = create(TRUE, mp3.data(), 0, mp3.size(), BASS_UNICODE);
  ASSERT_NE(h, 0u) << errorCode();
  ASSERT_TRUE(play(h, FALSE));
  EXPECT_TRUE(WaitFor([&] { return position(h, BASS_POS_BYTE) > 0; }));
  // BASS_Free also ends stream h, as the lifecycle test shows for streams of the linked library.
  EXPECT_TRUE(freeLibrary());
}

} // namespace

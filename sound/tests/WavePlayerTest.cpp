/*
 * Drives TluWavePlayer and TluWave with generated wave and MPEG data under a Qt event loop.
 * Playback-end notices arrive through that loop, so tests spin it with RunUntil or Spin before
 * checking counts. The fixture swaps the player's beep procedure for a counter, restores the old
 * one afterward, and counts end notices in finished. The later tests use TluWave alone to check
 * header figures, copying and loading.
 */
#include "LuWave.h"
#include "LuWavePlayer.h"
#include "TempFolder.h"
#include "WaveTestData.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

/// Runs the test thread's event loop until `done` holds or a generous limit passes (then false).
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  // Each pass handles pending events for at most 5 ms and then sleeps 2 ms. The condition is
  // checked before the deadline, so one that already holds returns true at once.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

/// Lets queued notices arrive for a while.
void Spin(int ms) {
  // The condition never holds, so this always runs the full time, and its false result is ignored.
  RunUntil([] { return false; }, std::chrono::milliseconds(ms));
}

// Counts beeps that arrive through the replaced beep procedure; both the fixture and per-case
// loops reset it.
int beeps = 0;
void CountBeep(unsigned type) {
  EXPECT_EQ(type, 0x20u);
  ++beeps;
}

class WavePlayerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    beeps = 0;
    // SetBeepProc returns the procedure it replaced, which TearDown puts back.
    previousBeep = TluWavePlayer::SetBeepProc(&CountBeep);
    player.OnFinishedPlayback = [this] { ++finished; };
  }
  void TearDown() override { TluWavePlayer::SetBeepProc(previousBeep); }

  TluWavePlayer::TBeepProc previousBeep = nullptr;
  TluWavePlayer player;
  int finished = 0;
};

TEST_F(WavePlayerFixture, BufferHoldsASixtyFourthOfASecondInWholeFrames) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    int expected;
  };
  const Case cases[] = {
      {.channels = 2, .rate = 44100, .bits = 16, .expected = 2756},
      {.channels = 1, .rate = 44100, .bits = 16, .expected = 1378},
      {.channels = 1, .rate = 8000, .bits = 8, .expected = 125},
      {.channels = 2, .rate = 48000, .bits = 24, .expected = 4500},
      // 32 * 44100 / 64 = 22050 is not a whole number of 32-byte frames.
      {.channels = 8, .rate = 44100, .bits = 32, .expected = 22048},
  };
  // The buffer is bytes per second divided by 64, rounded down to whole frames. For example,
  // 176400 / 64 = 2756.25 gives 2756, which is 689 four-byte frames. For eight 32-bit channels at
  // 44100, 22050 is cut to 22048 = 689 × 32. Play queues eight such buffers.
  for (const auto& c : cases) {
    player.LoadFromBytes(
        MakeTestWav({.channels = c.channels, .rate = c.rate, .bits = c.bits, .frames = 44100}));
    ASSERT_TRUE(player.Play()) << player.LastError();
    EXPECT_EQ(player.BufferSize(), c.expected) << c.channels << "x" << c.bits << "@" << c.rate;
    EXPECT_EQ(player.PlayingBufferCount(), 8);
    EXPECT_TRUE(player.Stop());
  }
  EXPECT_EQ(finished, 0) << "Stop raises no end notice";
}

TEST_F(WavePlayerFixture, PlaysEachRepetitionAndEndsWithOneNotice) {
  struct Case {
    int loops;
    std::uint64_t passes;
  };
  const Case cases[] = {{.loops = 0, .passes = 1}, {.loops = 1, .passes = 1}, {.loops = 3, .passes = 3}};
  // 0.1 s of 16-bit mono at 8 kHz: 800 frames, not a multiple of the 250-byte buffers.
  player.LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .bits = 16, .frames = 800}));
  // Loops 0 and 1 both play one pass, and 3 plays three. The 1600 data bytes fill six 250-byte
  // buffers and part of a seventh.
  for (const auto& c : cases) {
    finished = 0;
    player.SetLoops(c.loops);
    ASSERT_TRUE(player.Play()) << player.LastError();
    EXPECT_EQ(player.State(), wpPlaying);
    ASSERT_TRUE(RunUntil([&] { return finished > 0; })) << "loops " << c.loops;
    // Waiting after the first notice shows that no second notice follows.
    Spin(100);
    EXPECT_EQ(finished, 1) << "loops " << c.loops;
    EXPECT_EQ(player.State(), wpStopped);
    EXPECT_EQ(player.PlayingBufferCount(), 0);
    // PlayedFrames counts every pass: 800 frames times the number of passes.
    EXPECT_EQ(player.PlayedFrames(), 800 * c.passes) << "loops " << c.loops;
    EXPECT_FALSE(player.Stop()) << "already stopped";
  }
}

TEST_F(WavePlayerFixture, ExtraChunkBeforeDataPlaysOnlyTheData) {
  player.LoadFromBytes(MakeTestWav({.channels = 2,
                                    .rate = 8000,
                                    .frames = 400,
                                    .before = {{"LIST", std::vector<std::uint8_t>(1000, 'L')}}}));
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(RunUntil([&] { return finished > 0; }));
  // Were the list chunk played as sound, 250 more frames would have come out.
  EXPECT_EQ(player.PlayedFrames(), 400u);
}

TEST_F(WavePlayerFixture, PauseTwiceReturnsToPlayingAndPlayResumes) {
  player.LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .bits = 16, .frames = 8000 * 5}));
  // Pause acts as a toggle. Pausing with nothing playing and Play while already playing both
  // return false, while Play while paused resumes.
  EXPECT_FALSE(player.Pause()) << "nothing to pause";
  ASSERT_TRUE(player.Play());
  EXPECT_FALSE(player.Play()) << "already playing";
  ASSERT_TRUE(player.Pause());
  EXPECT_EQ(player.State(), wpPaused);
  const auto frozen = player.PlayedFrames();
  Spin(60);
  EXPECT_EQ(player.PlayedFrames(), frozen) << "a paused device plays nothing";
  ASSERT_TRUE(player.Pause());
  EXPECT_EQ(player.State(), wpPlaying);
  ASSERT_TRUE(RunUntil([&] { return player.PlayedFrames() > frozen; }));
  ASSERT_TRUE(player.Pause());
  EXPECT_TRUE(player.Play()) << "Play while paused resumes";
  EXPECT_EQ(player.State(), wpPlaying);
  EXPECT_TRUE(player.Stop());
  EXPECT_EQ(player.State(), wpStopped);
  EXPECT_EQ(player.PlayingBufferCount(), 0);
  Spin(50);
  EXPECT_EQ(finished, 0);
}

TEST_F(WavePlayerFixture, StopWhilePausedGivesTheDeviceBack) {
  player.LoadFromBytes(MakeTestWav({.channels = 2, .rate = 44100, .frames = 44100 * 5}));
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.Pause());
  EXPECT_TRUE(player.Stop()) << "queued buffers are taken back, not waited for";
  EXPECT_EQ(player.State(), wpStopped);
  EXPECT_EQ(player.PlayingBufferCount(), 0);
  EXPECT_FALSE(player.Pause());
  ASSERT_TRUE(player.Play()) << player.LastError();
  EXPECT_EQ(player.State(), wpPlaying);
  EXPECT_TRUE(player.Stop());
}

TEST_F(WavePlayerFixture, EndNoticeMayStartTheNextPlayback) {
  player.LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .bits = 16, .frames = 600}));
  // The handler restarts playback from inside the first end notice. The second notice is counted
  // too, and the frame count starts again from zero for the new playback.
  player.OnFinishedPlayback = [this] {
    if (++finished == 1) {
      EXPECT_TRUE(player.Play());
    }
  };
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(RunUntil([&] { return finished >= 2; }));
  Spin(100);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(player.State(), wpStopped);
  EXPECT_EQ(player.PlayedFrames(), 600u) << "the second playback counts on its own";
}

TEST_F(WavePlayerFixture, ResetStopsAtOnceAndPlayStartsAfresh) {
  player.LoadFromBytes(MakeTestWav({.channels = 2, .rate = 44100, .frames = 44100 * 5}));
  ASSERT_TRUE(player.Play());
  // Reset stops at once without an end notice and gives the device back. A second Reset therefore
  // returns false, while a later Play queues eight buffers again.
  ASSERT_TRUE(player.Reset());
  EXPECT_EQ(player.State(), wpStopped);
  EXPECT_EQ(player.PlayingBufferCount(), 0);
  EXPECT_FALSE(player.Reset()) << "the device was given back";
  Spin(50);
  EXPECT_EQ(finished, 0);
  ASSERT_TRUE(player.Play()) << player.LastError();
  EXPECT_EQ(player.PlayingBufferCount(), 8);
  EXPECT_TRUE(player.Stop());
}

TEST_F(WavePlayerFixture, EndlessLoopRunsUntilStopped) {
  player.LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .bits = 8, .frames = 200}));
  player.SetLoop(true);
  ASSERT_TRUE(player.Play());
  // With SetLoop(true) the 200-frame data repeats. Reaching four passes with no notice shows that
  // playback does not end on its own.
  ASSERT_TRUE(RunUntil([&] { return player.PlayedFrames() >= 200 * 4; }));
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(player.State(), wpPlaying);
  EXPECT_TRUE(player.Stop());
}

TEST_F(WavePlayerFixture, UnplayableDataFailsAndBeepsOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool beepAtLeast;
  };
  std::vector<std::uint8_t> text(200, 'a');
  auto badBits = MakeTestWav({.bits = 12, .frames = 100});
  auto noRate = MakeTestWav({.rate = 0, .frames = 100});
  // Text is neither WAVE nor MPEG, and 12-bit samples and a zero rate are refused. Each Play
  // returns false, leaves the player stopped and sets LastError. It beeps exactly once only when
  // beep-at-least is on.
  const Case cases[] = {
      {.name = "neither WAVE nor MPEG", .bytes = text, .beepAtLeast = true},
      {.name = "neither WAVE nor MPEG, quiet", .bytes = text, .beepAtLeast = false},
      {.name = "12-bit samples", .bytes = badBits, .beepAtLeast = true},
      {.name = "rate 0", .bytes = noRate, .beepAtLeast = true},
  };
  for (const auto& c : cases) {
    beeps = 0;
    player.SetBeepAtLeast(c.beepAtLeast);
    player.LoadFromBytes(c.bytes);
    EXPECT_FALSE(player.Play()) << c.name;
    EXPECT_EQ(player.State(), wpStopped) << c.name;
    EXPECT_EQ(beeps, c.beepAtLeast ? 1 : 0) << c.name;
    EXPECT_FALSE(player.LastError().empty()) << c.name;
  }
  // After the loop, LastError holds the text from the last case, rate 0.
  EXPECT_EQ(player.LastError(), "MM System Error: 32");
}

TEST_F(WavePlayerFixture, EmptyDataChunkEndsWithTheNotice) {
  // A data chunk with zero frames still plays and ends with the notice.
  player.LoadFromBytes(MakeTestWav({.frames = 0}));
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(RunUntil([&] { return finished > 0; }));
  EXPECT_EQ(player.State(), wpStopped);
}

TEST_F(WavePlayerFixture, MpegDataIsDecodedAndPlayed) {
  player.LoadFromBytes(MakeSilentMp3(20, 7));
  ASSERT_TRUE(player.Play()) << player.LastError();
  // For MPEG the buffer counts MPEG bytes: 44100 / 64 = 689.06, rounded down to 689.
  EXPECT_EQ(player.BufferSize(), 689) << "44100 / 64 bytes of MPEG data per buffer";
  ASSERT_TRUE(RunUntil([&] { return finished > 0; }));
  EXPECT_GT(player.PlayedFrames(), 1152u * 10);
  EXPECT_LE(player.PlayedFrames(), 1152u * 20);
}

TEST_F(WavePlayerFixture, FewerThanFortyBytesIsAReadError) {
  const std::vector<std::uint8_t> bytes(39, 'R');
  // With fewer than 40 bytes, LoadFromBytes throws EluWaveRead and leaves nothing that Play could
  // use.
  EXPECT_THROW(player.LoadFromBytes(bytes), EluWaveRead);
  EXPECT_FALSE(player.Play());
}

TEST_F(WavePlayerFixture, DestroyingAPlayingPlayerIsSafe) {
  auto local = std::make_unique<TluWavePlayer>();
  int localFinished = 0;
  local->OnFinishedPlayback = [&] { ++localFinished; };
  local->LoadFromBytes(MakeTestWav({.channels = 1, .rate = 8000, .frames = 8000}));
  ASSERT_TRUE(local->Play());
  Spin(20);
  // The player is destroyed mid-playback and the loop then spins, so any notice queued before
  // destruction would reach the handler if it were not dropped.
  local.reset();
  Spin(100); // notices posted before the destruction must not reach the freed player
  EXPECT_EQ(localFinished, 0);
}

TEST(Wave, FiguresComeFromTheWaveHeader) {
  TluWave wave;
  const auto bytes = MakeTestWav({.channels = 2, .rate = 44100, .frames = 44100});
  wave.LoadFromBytes(bytes);
  EXPECT_EQ(wave.FileSize(), bytes.size());
  // WaveLength divides the file size by bytes per second over 1000, rounded down; here that is
  // 176400 / 1000 = 176. At 400 bytes per second the divisor would be 0, and the length is 0
  // instead.
  EXPECT_EQ(wave.WaveLength(), bytes.size() / 176);
  EXPECT_EQ(std::memcmp(wave.WAVHeader().WAVEHeader, "WAVE", 4), 0);
  EXPECT_EQ(wave.Stream(), bytes);

  // Other data leaves no stale header behind and has no length.
  wave.LoadFromBytes(MakeSilentMp3(3));
  // Loading MPEG data clears the wave header, so its average rate reads 0 and the length is 0.
  EXPECT_EQ(wave.WaveLength(), 0u);
  EXPECT_EQ(wave.WAVHeader().FormatEx.nAvgBytesPerSec, 0u);

  // Under 1000 bytes per second: no length rather than a division by zero.
  wave.LoadFromBytes(MakeTestWav({.channels = 1, .rate = 400, .bits = 8, .frames = 400}));
  EXPECT_EQ(wave.WaveLength(), 0u);

  wave.Clear();
  EXPECT_EQ(wave.FileSize(), 0u);
  EXPECT_TRUE(wave.Stream().empty());
}

TEST(Wave, MissingFileChangesNothingAndAssignCopies) {
  TluWave wave;
  const auto bytes = MakeTestWav({.channels = 1, .rate = 8000, .frames = 80});
  wave.LoadFromBytes(bytes);
  // A missing file leaves the bytes already loaded in place, while a file shorter than a wave
  // header throws EluWaveRead.
  wave.LoadFromFile("/nonexistent/folder/sound.wav");
  EXPECT_EQ(wave.Stream(), bytes);

  const testkit::TTempFolder sandbox("quillon-wave");
  const auto path = sandbox.Write("short.wav", std::string(bytes.begin(), bytes.begin() + 10));
  TluWave shortOne;
  EXPECT_THROW(shortOne.LoadFromFile(path), EluWaveRead);

  wave.SetLoop(true);
  TluWave copy;
  // Assign copies the bytes, the derived figures and the loop flag.
  copy.Assign(wave);
  EXPECT_EQ(copy.Stream(), bytes);
  EXPECT_EQ(copy.FileSize(), wave.FileSize());
  EXPECT_EQ(copy.WaveLength(), wave.WaveLength());
  EXPECT_TRUE(copy.Loop());

  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  in.seekg(20);
  TluWave fromStream;
  // LoadFromStream reads the whole stream from its beginning, regardless of the position seekg
  // left it at.
  fromStream.LoadFromStream(in);
  EXPECT_EQ(fromStream.Stream(), bytes) << "the whole stream, from its start";
}

} // namespace

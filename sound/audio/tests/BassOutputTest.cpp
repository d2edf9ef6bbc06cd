/*
 * Exercises bass::TBassOutput, which opens at a sample rate and pulls frames through a mix
 * callback. CountMix feeds TCalls: it adds up frames, keeps the last rate and answers with
 * Playing, which the idle test flips so the device stops and Wake can restart it. CountSdl drives
 * a separate plain SDL device, and WaitFor bounds every wait on the audio thread.
 */
#include "BassOutput.h"
#include "bass.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Atomic because the mix callback writes these while the test thread polls and reads them.
struct TCalls {
  std::atomic<long> Frames{0};
  std::atomic<int> Rate{0};
  std::atomic<bool> Playing{true};
};

// The buffer is left untouched; the return value is the only answer the output gets on whether
// anything still plays.
bool CountMix(void* user, float*, std::size_t frames, int rate) {
  auto* calls = static_cast<TCalls*>(user);
  calls->Frames += static_cast<long>(frames);
  calls->Rate = rate;
  return calls->Playing;
}

// Fills the device's buffer with silence, then counts the call in the atomic<long> passed as
// userdata.
void CountSdl(void* user, Uint8* stream, int length) {
  SDL_memset(stream, 0, length);
  ++*static_cast<std::atomic<long>*>(user);
}

// Polls every 5 ms for up to 10 s and answers false on timeout, so a stuck device fails an
// expectation instead of hanging the run.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(AudioOutput, ConsumesDataAtTheRequestedRateAndCleansUp) {
  for (const bool silentOnly : {true, false}) {
    SCOPED_TRACE(silentOnly ? "silent only" : "default device");
    TCalls calls;
    bass::TBassOutput output;
    ASSERT_EQ(output.Open(22050, silentOnly, &CountMix, &calls), BASS_OK);
    if (silentOnly) {
      EXPECT_TRUE(output.IsSilent());
    }
    EXPECT_TRUE(WaitFor([&] { return calls.Frames > 0; }));
    EXPECT_EQ(calls.Rate, 22050);
    output.Close();
    // Snapshot right after Close; 100 ms later the count must not have moved.
    const long after = calls.Frames;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(calls.Frames, after) << "no calls once closed";
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr) << "SDL audio is stopped again";
    EXPECT_EQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), nullptr) << "the driver choice is not left behind";
  }
}

// The wave player shares the process's SDL audio; our library must neither restart nor stop a silent
// driver that it did not start (that driver takes one device only, so ours runs on its own clock), whether
// it was started by name or through the reference-counted subsystem.
TEST(AudioOutput, LeavesASilentDriverInUseAlone) {
  struct Case {
    const char* name;
    std::function<bool()> start;
    std::function<void()> stop;
  };
  const Case cases[] = {
      {.name = "started by name",
       .start = [] { return SDL_AudioInit("dummy") == 0; },
       .stop = [] { SDL_AudioQuit(); }},
      {.name = "counted subsystem",
       .start =
           [] {
             // The hint must be set before the subsystem starts for the dummy driver to be picked;
             // stop resets it so the next case starts without it.
             SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
             return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
           },
       .stop =
           [] {
             SDL_QuitSubSystem(SDL_INIT_AUDIO);
             SDL_ResetHint(SDL_HINT_AUDIODRIVER);
           }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.start()) << SDL_GetError();
    std::atomic<long> otherCalls{0};
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &CountSdl;
    want.userdata = &otherCalls;
    // This device takes the dummy driver's only device, so the output opened below has to report
    // itself silent.
    const SDL_AudioDeviceID other = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    ASSERT_NE(other, 0u) << SDL_GetError();
    SDL_PauseAudioDevice(other, 0);
    ASSERT_TRUE(WaitFor([&] { return otherCalls > 0; }));

    TCalls calls;
    {
      bass::TBassOutput output;
      ASSERT_EQ(output.Open(44100, false, &CountMix, &calls), BASS_OK);
      EXPECT_TRUE(output.IsSilent());
      EXPECT_TRUE(WaitFor([&] { return calls.Frames > 0; }));
    }
    EXPECT_EQ(SDL_GetAudioDeviceStatus(other), SDL_AUDIO_PLAYING);
    const long before = otherCalls;
    EXPECT_TRUE(WaitFor([&] { return otherCalls > before; })) << "the other device still runs";
    SDL_CloseAudioDevice(other);
    c.stop();
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr) << "nothing of ours keeps SDL audio running";
  }
}

// With nothing to play the device stops (its thread no longer wakes), and a sound starts it again; on
// both kinds of device.
TEST(AudioOutput, StopsWhileNothingPlays) {
  for (const bool silentOnly : {true, false}) {
    SCOPED_TRACE(silentOnly ? "silent only" : "default device");
    TCalls calls;
    // Playing starts false, so the very first callback already tells the output there is nothing
    // to mix.
    calls.Playing = false;
    bass::TBassOutput output;
    ASSERT_EQ(output.Open(22050, silentOnly, &CountMix, &calls), BASS_OK);
    EXPECT_TRUE(WaitFor([&] { return !output.IsRunning(); })) << "an idle device stops";
    const long stopped = calls.Frames;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(calls.Frames, stopped) << "nothing is mixed while stopped";
    EXPECT_TRUE(output.IsOpen());

    calls.Playing = true;
    output.Wake();
    // More than 22050 new frames is over a second of mixing at this rate, so a single leftover
    // buffer cannot pass.
    EXPECT_TRUE(WaitFor([&] { return calls.Frames > stopped + 22050; })) << "a sound starts it again";
    EXPECT_TRUE(output.IsRunning()) << "it runs while something plays";
    calls.Playing = false;
    EXPECT_TRUE(WaitFor([&] { return !output.IsRunning(); }));
    output.Close();
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr) << "SDL audio is stopped again";
  }
}

} // namespace

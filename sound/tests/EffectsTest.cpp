// The generated data/Sound.dat played through our own libbass.so from the build's bin/ folder. On a
// machine without sound output the library plays to SDL's silent driver, which still runs in real time.
#include "LuBass.h"
#include "PlaySound.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::vector<std::uint8_t> MonoWav(std::uint32_t frames, std::uint32_t rate) {
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto id = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  id("RIFF");
  put(36 + frames * 2, 4);
  id("WAVE");
  id("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  id("data");
  put(frames * 2, 4);
  out.resize(out.size() + frames * 2, 0);
  return out;
}

TEST(Effects, GeneratedEffectsPlayThroughOurLibrary) {
  TluBass bass;
  TPlaySound sounds(bass, u"" QUILLON_BIN_DIR "/");
  ASSERT_NO_THROW(sounds.Load());
  ASSERT_TRUE(sounds.SoundLoaded());
  ASSERT_EQ(sounds.SoundDat().Count(), 4);
  struct Case {
    std::uint8_t index;
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {{.index = 0, .minSeconds = 2.5, .maxSeconds = 6},
                        {.index = 1, .minSeconds = 0.3, .maxSeconds = 1.5},
                        {.index = 2, .minSeconds = 0.005, .maxSeconds = 0.05},
                        {.index = 3, .minSeconds = 0.3, .maxSeconds = 1.5}};
  for (const auto& c : cases) {
    const auto& bytes = sounds.SoundDat().Items(c.index).Bytes();
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVE", 4), 0);
    sounds.Play(c.index, false);
    EXPECT_NE(bass.Handle(), 0u) << int(c.index);
    EXPECT_GE(bass.MLength(), c.minSeconds) << int(c.index);
    EXPECT_LE(bass.MLength(), c.maxSeconds) << int(c.index);
  }

  // The tune runs in real time and Stop rewinds it.
  sounds.Play(0, false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bass.Position() <= 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(bass.Position(), 0.0) << "the output consumed nothing";
  sounds.Stop();
  EXPECT_EQ(bass.Position(), 0.0);
}

TEST(Effects, LengthTextOfALongStream) {
  TluBass bass;
  bass.BassDll().Filename = u"" QUILLON_BIN_DIR "/libbass.so";
  ASSERT_TRUE(bass.LoadBass());
  // 187.9 seconds at 8 kHz.
  bass.LoadFromStream(MonoWav(187900 * 8, 8000));
  EXPECT_EQ(bass.GetLengthStr(false), u"03:07");
  EXPECT_EQ(bass.GetLengthStr(true), u"00:00");
}

// SDL holds memory and state of its own past the library's close (the wave player shares it), so the
// program keeps it mapped once the library has brought it in.
TEST(Effects, ClosingOurLibraryLeavesSdlMapped) {
  {
    TluBass bass;
    bass.BassDll().Filename = u"" QUILLON_BIN_DIR "/libbass.so";
    ASSERT_TRUE(bass.LoadBass());
    bass.FreeBass();
  }
  void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(sdl, nullptr) << "SDL was unmapped with the library";
  if (sdl)
    ::dlclose(sdl);
}

TEST(Effects, OurLibraryRunsFromAMappedImage) {
  std::ifstream in(QUILLON_BIN_DIR "/libbass.so", std::ios::binary);
  TluBass bass;
  bass.BassDll().Stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bass.BassDll().Stream.empty());
  bass.BassDll().EnabledStream = true;
  ASSERT_TRUE(bass.LoadBass());
  EXPECT_TRUE(bass.FromMemory());
  bass.LoadFromStream(MonoWav(8000 * 65, 8000));
  EXPECT_EQ(bass.GetLengthStr(false), u"01:05");
  bass.Play(false);
  bass.Stop();
  bass.FreeBass();
  EXPECT_FALSE(bass.FromMemory());
}

} // namespace

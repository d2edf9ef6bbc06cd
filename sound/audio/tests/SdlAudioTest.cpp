#include "SdlAudio.h"

#include <SDL.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Every user of SDL audio in the process starts it through TSdlAudioUse; these are its sharing rules.
TEST(SdlAudio, UsersShareOneStartAndLetGoOfWhatDoesNotServeThem) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  {
    const TSdlAudioUse refused([] { return false; });
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a driver that serves nobody is let go";
    EXPECT_EQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), nullptr) << "the dummy choice is not left behind";
  }
  {
    const TSdlAudioUse first; // a real driver with a device, else the silent one
    ASSERT_TRUE(first.Ok());
    const char* driver = SDL_GetCurrentAudioDriver();
    ASSERT_NE(driver, nullptr);
    const std::string running = driver;
    {
      const TSdlAudioUse second;
      EXPECT_TRUE(second.Ok());
      EXPECT_EQ(second.Silent(), first.Silent());
      const TSdlAudioUse picky([] { return false; });
      EXPECT_FALSE(picky.Ok());
      EXPECT_EQ(std::string(SDL_GetCurrentAudioDriver()), running) << "a running driver is never replaced";
    }
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the first user still holds its share";
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the last user's going stops SDL audio";
}

} // namespace

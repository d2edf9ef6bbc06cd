#include "PlaySound.h"
#include "FakeBass.h"
#include "LuBinary.h"
#include "LuText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

/// A program folder in a temporary place: data/Sound.dat with three entries (the second empty) and,
/// when asked, libbass.so as a link to one of the stand-in libraries. A link, not a copy: the system
/// loader then finds the very library the test already holds, so both share its recorded state.
class PlaySoundFixture : public ::testing::Test {
protected:
  void SetUp() override {
    FakeBass_Reset();
    fake = FakeBass_State();
    fs::create_directories(folder / "data");
    TluBinarys dat;
    for (const char* bytes : {"AAAA", "", "CC"}) {
      auto& entry = dat.Add();
      entry.Add(bytes, static_cast<std::int64_t>(std::strlen(bytes)));
    }
    dat.SaveToFile(folder / "data" / "Sound.dat");
  }

  void LinkLibrary(const char* target) { fs::create_symlink(target, folder / "libbass.so"); }
  std::u16string Folder() const { return folder.u16string() + u"/"; }

  TFakeBassState* fake = nullptr;
  testkit::TTempFolder sandbox{"quillon-playsound"};
  const fs::path folder = sandbox.Path();
  TluBass bass;
};

TEST_F(PlaySoundFixture, PlaysEntriesByPositionEachReplacingTheLast) {
  LinkLibrary(FAKE_BASS_PATH);
  TPlaySound sounds(bass, Folder());
  sounds.Load();
  ASSERT_TRUE(sounds.SoundLoaded());
  EXPECT_EQ(bass.BassDll().Filename, Folder() + u"libbass.so");
  EXPECT_EQ(sounds.SoundDat().Count(), 3);

  sounds.Play(2, false);
  EXPECT_EQ(fake->createBytes, "CC");
  EXPECT_EQ(fake->playRestart, 0);
  sounds.Play(0, true);
  EXPECT_EQ(fake->createBytes, "AAAA");
  EXPECT_EQ(fake->playRestart, 1);
  EXPECT_EQ(fake->streamFreeCalls, 1) << "the new effect replaced the old one";

  sounds.Play(1, false); // empty entry: nothing happens
  EXPECT_EQ(fake->createFileCalls, 2);
  EXPECT_EQ(fake->playCalls, 2);
  EXPECT_THROW(sounds.Play(3, false), std::out_of_range);

  sounds.Stop();
  EXPECT_EQ(fake->stopCalls, 1);
}

TEST_F(PlaySoundFixture, StopBeforeAnyEffectIsQuiet) {
  LinkLibrary(FAKE_BASS_PATH);
  fake->errorCode = 5; // what the library would report for handle 0
  TPlaySound sounds(bass, Folder());
  sounds.Load();
  EXPECT_NO_THROW(sounds.Stop());
  EXPECT_EQ(fake->stopCalls, 0);
}

TEST_F(PlaySoundFixture, MissingLibraryLeavesTheEffectsSilent) {
  TPlaySound sounds(bass, Folder());
  EXPECT_NO_THROW(sounds.Load());
  EXPECT_FALSE(sounds.SoundLoaded());
  EXPECT_FALSE(bass.Loaded());
  EXPECT_NO_THROW(sounds.Play(0, false));
  EXPECT_NO_THROW(sounds.Play(200, false)) << "not even the index is looked at";
  EXPECT_NO_THROW(sounds.Stop());
}

// Whatever language the messages are in: the failure is told apart by its kind, not its text.
std::u16string OtherLanguage(const char*, const char*) {
  return u"No sound output.";
}

TEST_F(PlaySoundFixture, NoSoundOutputLeavesTheEffectsSilentInsteadOfFailing) {
  LinkLibrary(FAKE_BASS_PATH);
  fake->initResult = 0;
  for (const lu::TTextTranslator translator : {lu::TTextTranslator{nullptr}, &OtherLanguage}) {
    lu::SetTextTranslator(translator);
    TPlaySound sounds(bass, Folder());
    EXPECT_NO_THROW(sounds.Load());
    EXPECT_FALSE(sounds.SoundLoaded());
    sounds.Play(0, false);
  }
  lu::SetTextTranslator(nullptr);
  EXPECT_EQ(fake->initCalls, 2);
  EXPECT_EQ(fake->createFileCalls, 0);
}

TEST_F(PlaySoundFixture, BrokenInstallationsReachTheCaller) {
  LinkLibrary(BARE_BASS_V23_PATH);
  TPlaySound wrongVersion(bass, Folder());
  EXPECT_THROW(wrongVersion.Load(), EBassError);
  EXPECT_FALSE(wrongVersion.SoundLoaded());

  fs::remove(folder / "data" / "Sound.dat");
  TPlaySound noData(bass, Folder());
  EXPECT_THROW(noData.Load(), EluFileOpen);
  EXPECT_FALSE(noData.SoundLoaded());
}

} // namespace

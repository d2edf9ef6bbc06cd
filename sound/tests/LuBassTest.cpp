/*
 * Tests TluBass against a fake BASS library that records each call it receives and returns results
 * the test can set, all held in one shared TFakeBassState. Fixture tests reset that state, point
 * the component at the fake library file, act on the component, and then check what reached the
 * library and what the component raised. Free tests check the error-code mapping, the message
 * translator, the extension lookup and the stored library image without loading anything.
 */
#include "LuBass.h"
#include "FakeBass.h"
#include "LuText.h"
#include "LuUtf8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Each test starts from a freshly reset fake state and a component aimed at the fake library file.
// The pointer fake refers to the state the library shares with the test, so setting a field there
// changes what the next library call returns.
class BassFixture : public ::testing::Test {
protected:
  void SetUp() override {
    FakeBass_Reset();
    fake = FakeBass_State();
    // Prefixing u"" to the path macro joins the narrow literal into a char16_t literal, which
    // matches the u16string filename.
    bass.BassDll().Filename = u"" FAKE_BASS_PATH;
  }

  /// A loaded component playing a memory stream.
  void LoadStream() {
    // An ASSERT_TRUE inside a helper returns only from the helper, so the calling test carries on
    // after a failed load. The seven bytes start with RIFF and are what
    // MemoryStreamPlaysFromItsOwnCopy later finds recorded by the fake.
    ASSERT_TRUE(bass.LoadBass());
    const std::uint8_t bytes[] = {'R', 'I', 'F', 'F', 0, 1, 2};
    bass.LoadFromStream(bytes);
  }

  TFakeBassState* fake = nullptr;
  TluBass bass;
};

enum class Kind { None, Bass, General };

// Codes 0, 10, 18, 45 and 51 raise nothing. Codes 8, 38 and 50 raise a plain runtime_error, and
// every other listed code raises EBassError with the text shown.
TEST(Bass, RaiseBassErrorMapsEveryCode) {
  struct Case {
    int code;
    Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {.code = 0, .kind = Kind::None, .message = ""},
      {.code = -1, .kind = Kind::Bass, .message = "未知的错误!"},
      {.code = 1, .kind = Kind::Bass, .message = "内存错误!"},
      {.code = 2, .kind = Kind::Bass, .message = "无法打开文件!"},
      {.code = 3, .kind = Kind::Bass, .message = "无法找到一个免费的声音驱动程序!"},
      {.code = 4, .kind = Kind::Bass, .message = "样品缓冲丢失!"},
      {.code = 5, .kind = Kind::Bass, .message = "句柄无效!"},
      {.code = 6, .kind = Kind::Bass, .message = "不支持的样本格式!"},
      {.code = 7, .kind = Kind::Bass, .message = "无效的位置!"},
      {.code = 8, .kind = Kind::General, .message = "BASS初始化错误."},
      {.code = 9, .kind = Kind::Bass, .message = "未被成功调用!"},
      {.code = 10, .kind = Kind::None, .message = ""},
      {.code = 14, .kind = Kind::Bass, .message = "暂停任何已初始化!"},
      {.code = 18, .kind = Kind::None, .message = ""},
      {.code = 27, .kind = Kind::Bass, .message = "这不是一个文件流"},
      {.code = 29, .kind = Kind::Bass, .message = "没有可用硬件的声音"},
      {.code = 31, .kind = Kind::Bass, .message = "该MOD音乐没有序列数据"},
      {.code = 33, .kind = Kind::Bass, .message = "无法创建文件!"},
      {.code = 38, .kind = Kind::General, .message = "该频道是一个解码."},
      {.code = 40, .kind = Kind::Bass, .message = "连接超时!"},
      {.code = 41, .kind = Kind::Bass, .message = "不支持的文件格式!"},
      {.code = 42, .kind = Kind::Bass, .message = "不可用扬声器!"},
      {.code = 45, .kind = Kind::None, .message = ""},
      {.code = 46, .kind = Kind::Bass, .message = "该设备正忙!"},
      {.code = 50, .kind = Kind::General, .message = "BASS未被加载."},
      {.code = 51, .kind = Kind::None, .message = ""},
  };
  for (const auto& c : cases) {
    std::optional<Kind> raised;
    std::string message;
    // EBassError is caught before runtime_error, so a code counts as General only when its
    // exception is not an EBassError.
    try {
      RaiseBassError(c.code);
      // Reaching this line means nothing was thrown, which is what the None rows expect; their
      // message stays empty.
      raised = Kind::None;
    } catch (const EBassError& e) {
      raised = Kind::Bass;
      message = e.what();
    } catch (const std::runtime_error& e) {
      raised = Kind::General;
      message = e.what();
    }
    EXPECT_EQ(raised, c.kind) << "code " << c.code;
    EXPECT_EQ(message, c.message) << "code " << c.code;
  }
}

// The messages are asked for when raised, so a language installed after start-up reaches them.
std::u16string TaggedText(const char* context, const char* source) {
  // For context LuBass and the code-2 text, this gives the brackets around LuBass, a space, then
  // the untranslated message, which is the string the next test expects.
  return u"[" + lu::FromUtf8(context) + u"] " + lu::FromUtf8(source);
}

TEST(Bass, RaisedMessagesAreInTheInstalledLanguage) {
  lu::SetTextTranslator(&TaggedText);
  std::string message;
  try {
    RaiseBassError(2);
  } catch (const EBassError& e) {
    message = e.what();
  }
  // Restores the default translator so later tests compare untranslated messages.
  lu::SetTextTranslator(nullptr);
  EXPECT_EQ(message, "[LuBass] 无法打开文件!");
}

// Only a leading dot followed by one of six extensions maps to a type. ASCII letters match in any
// case, but full-width letters are not folded. A missing dot, an unknown extension or an empty
// string gives Ext_None.
TEST(Bass, ExtensionsMapInOrderIgnoringAsciiCase) {
  struct Case {
    std::u16string_view ext;
    TMExt expected;
  };
  const Case cases[] = {
      {.ext = u".mp3", .expected = Ext_Mp3},   {.ext = u".Ape", .expected = Ext_Ape},
      {.ext = u".FLAC", .expected = Ext_FLAC}, {.ext = u".wma", .expected = Ext_Wma},
      {.ext = u".wav", .expected = Ext_Wav},   {.ext = u".oGg", .expected = Ext_Ogg},
      {.ext = u"mp3", .expected = Ext_None},   {.ext = u".mp4", .expected = Ext_None},
      {.ext = u"", .expected = Ext_None},      {.ext = u".ＭＰ3", .expected = Ext_None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetMExt(c.ext), c.expected) << std::string(c.ext.begin(), c.ext.end());
}

TEST_F(BassFixture, LoadsTheLibraryFileAndOpensTheDefaultDevice) {
  EXPECT_EQ(bass.About, u"关于.");
  EXPECT_FALSE(bass.Loaded());
  ASSERT_TRUE(bass.LoadBass());
  EXPECT_TRUE(bass.Loaded());
  EXPECT_NE(bass.DllHandle(), nullptr);
  // The fake counts its init calls and records the device and rate it received. The second
  // LoadBass must leave that count at one.
  EXPECT_EQ(fake->initCalls, 1);
  EXPECT_EQ(fake->initDevice, -1);
  EXPECT_EQ(fake->initFreq, 44100u);
  // A second load is a no-op.
  EXPECT_TRUE(bass.LoadBass());
  EXPECT_EQ(fake->initCalls, 1);
  bass.FreeBass();
  EXPECT_FALSE(bass.Loaded());
  EXPECT_EQ(bass.DllHandle(), nullptr);
  EXPECT_EQ(fake->freeCalls, 0) << "a library file is released without BASS_Free";
}

TEST_F(BassFixture, MissingLibraryLeavesItUnloadedWithoutError) {
  bass.BassDll().Filename = u"/nonexistent/folder/libbass.so";
  EXPECT_FALSE(bass.LoadBass());
  // FreeSound(false) and FreeBass stay quiet without a library. Every operation in the list below,
  // FreeSound(true) included, must throw the general not-loaded error.
  EXPECT_NO_THROW(bass.FreeSound(false));
  EXPECT_NO_THROW(bass.FreeBass());
  const std::uint8_t bytes[] = {1, 2, 3};
  for (auto op : std::initializer_list<std::function<void()>>{
           [&] { bass.Play(false); }, [&] { bass.Stop(); }, [&] { bass.Pause(); },
           [&] { bass.LoadFromStream(bytes); }, [&] { (void)bass.GetLengthStr(false); },
           [&] { bass.FreeSound(true); }, [&] { bass.LoadFromURL(u"http://127.0.0.1/x.mp3", true); }}) {
    // Each operation must throw. An EBassError fails the check before the general runtime_error
    // handler can accept it.
    try {
      op();
      ADD_FAILURE() << "no error for an unloaded library";
    } catch (const EBassError&) {
      ADD_FAILURE() << "not-loaded is the general exception class";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "BASS未被加载.");
    }
  }
}

TEST_F(BassFixture, RejectsAnotherLibraryVersionAndReleasesIt) {
  bass.BassDll().Filename = u"" BARE_BASS_V23_PATH;
  try {
    // The 2.3 build opens as a library, but its version is refused with an English EBassError
    // message, and afterwards no handle remains.
    bass.LoadBass();
    FAIL() << "version 2.3 accepted";
  } catch (const EBassError& e) {
    EXPECT_STREQ(e.what(), "An incorrect version of bass.dll was loaded!");
  }
  EXPECT_FALSE(bass.Loaded());
  EXPECT_EQ(bass.DllHandle(), nullptr);
  // The rejected file did not stay behind: switching to a good library works.
  bass.BassDll().Filename = u"" FAKE_BASS_PATH;
  EXPECT_TRUE(bass.LoadBass());
}

TEST_F(BassFixture, FailedInitialisationRaisesErrorEightAndReleasesTheLibrary) {
  // A zero result from the fake's init makes LoadBass fail after the library file was opened. The
  // catch order accepts only EBassInitFailed, not EBassError or any other runtime_error.
  fake->initResult = 0;
  try {
    bass.LoadBass();
    FAIL() << "failed initialisation accepted";
  } catch (const EBassError&) {
    FAIL() << "initialisation failure is the general exception class";
  } catch (const EBassInitFailed& e) {
    EXPECT_STREQ(e.what(), "BASS初始化错误.");
  } catch (const std::runtime_error&) {
    FAIL() << "initialisation failure has a class of its own, which no translation changes";
  }
  EXPECT_FALSE(bass.Loaded());
  EXPECT_EQ(bass.DllHandle(), nullptr);
  fake->initResult = 1;
  EXPECT_TRUE(bass.LoadBass());
  // One init call comes from the failed attempt and one from the retry.
  EXPECT_EQ(fake->initCalls, 2);
}

TEST_F(BassFixture, LengthTextIsMinutesAndSecondsPaddedToTwoDigits) {
  struct Case {
    double seconds;
    bool position;
    std::u16string expected;
  };
  const Case cases[] = {
      {.seconds = 187.9, .position = false, .expected = u"03:07"},
      {.seconds = 125 * 60, .position = false, .expected = u"125:00"},
      {.seconds = 0, .position = false, .expected = u"00:00"},
      {.seconds = 59.999, .position = false, .expected = u"00:59"},
      {.seconds = 61, .position = true, .expected = u"01:01"},
      {.seconds = 3599.5, .position = true, .expected = u"59:59"},
  };
  LoadStream();
  for (const auto& c : cases) {
    // Seconds become bytes through the fake's rate, and the text truncates instead of rounding.
    // For example, 187.9 s gives 03:07, 59.999 s gives 00:59, and 7500 s gives 125:00 with no
    // hours field.
    const auto bytes = static_cast<std::uint64_t>(c.seconds * fake->bytesPerSecond);
    (c.position ? fake->positionBytes : fake->lengthBytes) = bytes;
    EXPECT_EQ(bass.GetLengthStr(c.position), c.expected) << c.seconds;
  }
}

TEST_F(BassFixture, LengthTextIsEmptyWhenTheLibraryLacksTheFunctions) {
  // The bare 2.4 build passes the version check but lacks the length and playback functions the
  // component looks up.
  bass.BassDll().Filename = u"" BARE_BASS_V24_PATH;
  ASSERT_TRUE(bass.LoadBass());
  EXPECT_EQ(bass.GetLengthStr(false), u"");
  // Operations whose functions are missing do nothing rather than call through null.
  EXPECT_NO_THROW(bass.Play(false));
  EXPECT_NO_THROW(bass.Stop());
  EXPECT_EQ(bass.MLength(), 0.0);
}

TEST_F(BassFixture, VolumeIsClampedAndPassedUnchanged) {
  struct Case {
    float set;
    float reaches;
  };
  const Case cases[] = {
      {.set = 150, .reaches = 100}, {.set = -5, .reaches = 0}, {.set = 42.5f, .reaches = 42.5f}};
  // Values above 100 become 100 and values below 0 become 0; anything in range, fractions
  // included, reaches the library as given. Volume() reads back the fake's attribute value, not
  // the last value set.
  LoadStream();
  for (const auto& c : cases) {
    bass.SetVolume(c.set);
    EXPECT_EQ(fake->setAttributeKind, 2u);
    EXPECT_FLOAT_EQ(fake->setAttributeValue, c.reaches) << c.set;
  }
  fake->attributeValue = 0.25f;
  EXPECT_FLOAT_EQ(bass.Volume(), 0.25f);
}

TEST_F(BassFixture, MemoryStreamPlaysFromItsOwnCopy) {
  LoadStream();
  EXPECT_EQ(fake->createMem, 1);
  // The fake records the create flags and the full 7-byte copy, including its zero bytes. Handle 7
  // is what the fake hands out by default.
  EXPECT_EQ(fake->createFlags, 0x80000000u);
  EXPECT_EQ(fake->createBytes, std::string("RIFF\0\1\2", 7));
  EXPECT_EQ(fake->createLength, 7u);
  EXPECT_EQ(bass.Handle(), 7u);
  EXPECT_EQ(bass.Source(), BSSo_Stream);
  int plays = 0;
  bass.OnPlay = [&] { ++plays; };
  bass.Play(false);
  // Play(false) passes restart 0 and Play(true) passes 1, and OnPlay fires for both calls.
  EXPECT_EQ(fake->playRestart, 0);
  bass.Play(true);
  EXPECT_EQ(fake->playRestart, 1);
  EXPECT_EQ(plays, 2);
  // A new stream replaces the old one.
  const std::uint8_t next[] = {9};
  bass.LoadFromStream(next);
  EXPECT_EQ(fake->streamFreeCalls, 1);
  // An empty stream frees the current one and creates nothing.
  bass.LoadFromStream({});
  // createFileCalls stays at two, from the first and second streams. The empty span freed the
  // second stream and created nothing.
  EXPECT_EQ(bass.Handle(), 0u);
  EXPECT_EQ(fake->createFileCalls, 2);
}

TEST_F(BassFixture, HandlerCreatesTheMemoryStreamInstead) {
  ASSERT_TRUE(bass.LoadBass());
  std::uint32_t seenSize = 0;
  // With OnLoadStream set, the component passes the bytes and their size to the handler and keeps
  // whatever handle it stores. The library's own create is never called.
  bass.OnLoadStream = [&](std::uint32_t& handle, std::span<const std::uint8_t> bytes, std::uint32_t size) {
    seenSize = size;
    EXPECT_EQ(bytes.size(), size);
    handle = 99;
  };
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  bass.LoadFromStream(bytes);
  EXPECT_EQ(seenSize, 4u);
  EXPECT_EQ(bass.Handle(), 99u);
  EXPECT_EQ(fake->createFileCalls, 0);
}

TEST_F(BassFixture, FailuresRaiseTheLibrarysCurrentError) {
  ASSERT_TRUE(bass.LoadBass());
  // A zero handle from create makes the component fetch the library's current error, here 41 with
  // its message. The handler rethrows so that EXPECT_THROW still sees the type.
  fake->nextHandle = 0;
  fake->errorCode = 41;
  const std::uint8_t bytes[] = {1};
  EXPECT_THROW(
      {
        try {
          bass.LoadFromStream(bytes);
        } catch (const EBassError& e) {
          EXPECT_STREQ(e.what(), "不支持的文件格式!");
          throw;
        }
      },
      EBassError);
  fake->nextHandle = 7;
  fake->errorCode = 0;
  bass.LoadFromStream(bytes);
  // A zero result from play likewise raises the current error, here 5.
  fake->playResult = 0;
  fake->errorCode = 5;
  EXPECT_THROW(bass.Play(false), EBassError);
}

TEST_F(BassFixture, FileStreamsAreMadeOnlyForMp3WavAndOgg) {
  struct Case {
    std::u16string name;
    bool creates;
  };
  const Case cases[] = {
      {.name = u"/music/a.mp3", .creates = true},   {.name = u"/music/b.WAV", .creates = true},
      {.name = u"/music/磁.ogg", .creates = true},  {.name = u"/music/c.flac", .creates = false},
      {.name = u"/music/d.ape", .creates = false},  {.name = u"/music/e.wma", .creates = false},
      {.name = u"/mu.sic/noext", .creates = false},
  };
  ASSERT_TRUE(bass.LoadBass());
  // When the second argument is false, an unsupported extension leaves the handle at 0 without
  // raising, even with an error armed. The same FLAC file with true raises.
  fake->errorCode = 2; // would raise, were it asked for
  for (const auto& c : cases) {
    fake->createFileCalls = 0;
    // Source is set to file even when no stream is made. A dot inside a folder name is not taken
    // for an extension.
    bass.LoadFromFile(c.name, false);
    EXPECT_EQ(fake->createFileCalls, c.creates ? 1 : 0);
    EXPECT_EQ(bass.Source(), BSSo_File);
    if (c.creates) {
      EXPECT_EQ(fake->createMem, 0);
      EXPECT_EQ(fake->createName, c.name);
      EXPECT_EQ(fake->createFlags, 0x80000000u);
    } else {
      EXPECT_EQ(bass.Handle(), 0u);
    }
  }
  EXPECT_THROW(bass.LoadFromFile(u"/music/c.flac", true), EBassError);
}

TEST_F(BassFixture, FileHandlerMayCreateTheStream) {
  ASSERT_TRUE(bass.LoadBass());
  TMExt seen = Ext_None;
  // The handler receives the type found by GetMExt, so FLAC reaches it although the component
  // makes no FLAC stream itself.
  bass.OnLoadFile = [&](std::uint32_t& handle, TMExt type, const std::u16string&) {
    seen = type;
    handle = 31;
  };
  bass.LoadFromFile(u"/music/c.flac", true);
  EXPECT_EQ(seen, Ext_FLAC);
  EXPECT_EQ(bass.Handle(), 31u);
}

TEST_F(BassFixture, StopRewindsUnlessTheStreamCameFromAnAddress) {
  LoadStream();
  int stops = 0;
  bass.OnStop = [&] { ++stops; };
  // For a memory stream, Stop sets the position back to 0 bytes. After loading from an address,
  // Stop does not reposition, yet the library stop call and OnStop still happen both times.
  fake->positionBytes = 5000;
  bass.Stop();
  EXPECT_EQ(fake->setPositionCalls, 1);
  EXPECT_EQ(fake->setPositionBytes, 0u);
  bass.LoadFromURL(u"http://127.0.0.1:1/a.mp3", true);
  EXPECT_EQ(fake->createName, u"http://127.0.0.1:1/a.mp3");
  EXPECT_EQ(bass.Source(), BSSo_URL);
  bass.Stop();
  EXPECT_EQ(fake->setPositionCalls, 1);
  EXPECT_EQ(fake->stopCalls, 2);
  EXPECT_EQ(stops, 2);
}

TEST_F(BassFixture, LoopFlagSwitchesOnlyTheLoopBit) {
  LoadStream();
  bass.Flags(true);
  EXPECT_EQ(fake->flagsValue, 4u);
  EXPECT_EQ(fake->flagsMask, 4u);
  bass.Flags(false);
  EXPECT_EQ(fake->flagsValue, 0u);
  EXPECT_EQ(fake->flagsMask, 4u);
}

TEST_F(BassFixture, ProgressIsAClampedFractionOfTheLength) {
  LoadStream();
  // At the fake's 176400 bytes per second these are 10 s and 4 s, so progress is 4 / 10 = 0.4.
  // SetProgress clamps its argument to 0..1 before converting to bytes, and SetPosition(2.5) gives
  // 2.5 × 176400 = 441000.
  fake->lengthBytes = 176400 * 10;
  fake->positionBytes = 176400 * 4;
  EXPECT_DOUBLE_EQ(bass.Progress(), 0.4);
  EXPECT_DOUBLE_EQ(bass.MLength(), 10.0);
  EXPECT_DOUBLE_EQ(bass.Position(), 4.0);
  bass.SetProgress(2.0);
  EXPECT_EQ(fake->setPositionBytes, 176400u * 10);
  bass.SetProgress(-1.0);
  EXPECT_EQ(fake->setPositionBytes, 0u);
  bass.SetPosition(2.5);
  EXPECT_EQ(fake->setPositionBytes, 441000u);
  fake->lengthBytes = 0;
  EXPECT_EQ(bass.Progress(), 0.0) << "no division by a zero length";
}

TEST_F(BassFixture, FreeSoundForgetsTheHandle) {
  LoadStream();
  // Freeing clears the handle and the source, so the second call finds no stream and makes no
  // library call.
  bass.FreeSound(true);
  EXPECT_EQ(bass.Handle(), 0u);
  EXPECT_EQ(bass.Source(), BSSo_None);
  EXPECT_EQ(fake->streamFreeCalls, 1);
  bass.FreeSound(true);
  EXPECT_EQ(fake->streamFreeCalls, 1) << "no stream, nothing to free";
}

TEST(Bass, StoredLibraryImageRoundTrips) {
  TluBassDll dll;
  // Storing writes a four-byte length followed by the image, so a 5-byte image gives 9 bytes: 5 in
  // the first byte and zeros in the next three. Reading data shorter than its length field, or
  // shorter than the length it states, throws runtime_error.
  EXPECT_TRUE(dll.WriteData().empty()) << "an empty image is not stored";
  dll.Stream = {0x7F, 'E', 'L', 'F', 0};
  const auto stored = dll.WriteData();
  ASSERT_EQ(stored.size(), 9u);
  EXPECT_EQ(stored[0], 5);
  EXPECT_EQ(stored[1] | stored[2] | stored[3], 0);
  TluBassDll back;
  back.ReadData(stored);
  EXPECT_EQ(back.Stream, dll.Stream);
  auto truncated = stored;
  truncated.pop_back();
  EXPECT_THROW(back.ReadData(truncated), std::runtime_error);
  EXPECT_THROW(back.ReadData(std::span(stored).first(3)), std::runtime_error);
}

} // namespace

namespace {

// Reads a whole file as bytes; a missing file gives an empty vector, which the next test asserts
// against.
std::vector<std::uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(BassFixture, LoadsAnImageFromMemoryWhenEnabled) {
  // The file name points nowhere, so a successful load can only come from the enabled in-memory
  // image. Such a load has no file handle, and FreeBass clears FromMemory.
  bass.BassDll().Filename = u"/nonexistent/libbass.so";
  bass.BassDll().Stream = ReadAll(BARE_BASS_V24_PATH);
  ASSERT_FALSE(bass.BassDll().Stream.empty());
  bass.BassDll().EnabledStream = true;
  ASSERT_TRUE(bass.LoadBass());
  EXPECT_TRUE(bass.FromMemory());
  EXPECT_EQ(bass.DllHandle(), nullptr);
  EXPECT_EQ(bass.GetLengthStr(false), u"") << "the image offers no length functions";
  bass.FreeBass();
  EXPECT_FALSE(bass.FromMemory());
  EXPECT_FALSE(bass.Loaded());
}

TEST_F(BassFixture, MemoryImageChoiceFallsBackToTheFileOrFails) {
  struct Case {
    const char* name;
    bool enabled;
    std::vector<std::uint8_t> image;
    bool loaded, fromMemory;
  };
  const Case cases[] = {
      {.name = "enabled, no image: the file",
       .enabled = true,
       .image = {},
       .loaded = true,
       .fromMemory = false},
      {.name = "image, not enabled: the file",
       .enabled = false,
       .image = ReadAll(BARE_BASS_V24_PATH),
       .loaded = true,
       .fromMemory = false},
      {.name = "not an image",
       .enabled = true,
       .image = std::vector<std::uint8_t>(4096, 0x5A),
       .loaded = false,
       .fromMemory = false},
  };
  // Each case uses a fresh component. The image is used only when it is enabled and non-empty;
  // otherwise the fake library file loads. Bytes that are not a library make LoadBass return false
  // without falling back to the file.
  for (const auto& c : cases) {
    TluBass local;
    local.BassDll().Filename = u"" FAKE_BASS_PATH;
    local.BassDll().EnabledStream = c.enabled;
    local.BassDll().Stream = c.image;
    EXPECT_EQ(local.LoadBass(), c.loaded) << c.name;
    EXPECT_EQ(local.FromMemory(), c.fromMemory) << c.name;
  }
}

TEST_F(BassFixture, ImageOfAnotherVersionIsRejectedAndUnmapped) {
  // An enabled image of the 2.3 build raises EBassError just as the file form does, and leaves
  // nothing loaded or mapped.
  bass.BassDll().Stream = ReadAll(BARE_BASS_V23_PATH);
  bass.BassDll().EnabledStream = true;
  EXPECT_THROW(bass.LoadBass(), EBassError);
  EXPECT_FALSE(bass.Loaded());
  EXPECT_FALSE(bass.FromMemory());
}

} // namespace

/*
 * Loads the audio library either with dlopen from a file or by mapping an image from memory, and
 * fills a table of function pointers from it. Every call through that table first checks its
 * pointer and skips the call when it is null. SetLoaded is the one path into and out of the loaded
 * state, and Unload clears the table so later calls find nulls. One stream handle, Fhandle, is
 * live at a time, and each load frees the previous one first. Library error codes are read after
 * calls and turned into exceptions by RaiseBassError.
 */
#include "LuBass.h"

#include "LuAsciiCase.h"
#include "LuMemoryModule.h"
#include "LuText.h"
#include "LuUtf8.h"
#include "audio/bass.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

// The library's functions, resolved by name at load; any of them may be missing.
struct TluBass::TApi {
  // Typed after the library's own declarations so that a changed prototype fails to compile here.
  decltype(&::BASS_GetVersion) GetVersion = nullptr;
  decltype(&::BASS_Init) Init = nullptr;
  decltype(&::BASS_Free) Free = nullptr;
  decltype(&::BASS_ChannelBytes2Seconds) ChannelBytes2Seconds = nullptr;
  decltype(&::BASS_ChannelGetPosition) ChannelGetPosition = nullptr;
  decltype(&::BASS_ChannelGetLength) ChannelGetLength = nullptr;
  decltype(&::BASS_ChannelPlay) ChannelPlay = nullptr;
  decltype(&::BASS_ChannelStop) ChannelStop = nullptr;
  decltype(&::BASS_ChannelPause) ChannelPause = nullptr;
  decltype(&::BASS_StreamFree) StreamFree = nullptr;
  decltype(&::BASS_StreamCreateFile) StreamCreateFile = nullptr;
  decltype(&::BASS_ChannelSetAttribute) ChannelSetAttribute = nullptr;
  decltype(&::BASS_ChannelSetPosition) ChannelSetPosition = nullptr;
  decltype(&::BASS_ErrorGetCode) ErrorGetCode = nullptr;
  decltype(&::BASS_ChannelSeconds2Bytes) ChannelSeconds2Bytes = nullptr;
  decltype(&::BASS_ChannelGetAttribute) ChannelGetAttribute = nullptr;
  decltype(&::BASS_ChannelFlags) ChannelFlags = nullptr;
  decltype(&::BASS_ChannelGetData) ChannelGetData = nullptr;
  decltype(&::BASS_StreamCreateURL) StreamCreateURL = nullptr;

  /// Resolves the sixteen stream functions through `lookup` (name -> address or null).
  template <class Lookup> void Resolve(Lookup lookup) {
    // GetVersion, Init and Free are not looked up here. The load paths fetch GetVersion and Init
    // themselves before this, so a rejected library is dropped before the rest is resolved.
    Set(ChannelBytes2Seconds, lookup("BASS_ChannelBytes2Seconds"));
    Set(ChannelGetPosition, lookup("BASS_ChannelGetPosition"));
    Set(ChannelGetLength, lookup("BASS_ChannelGetLength"));
    Set(ChannelPlay, lookup("BASS_ChannelPlay"));
    Set(ChannelStop, lookup("BASS_ChannelStop"));
    Set(ChannelPause, lookup("BASS_ChannelPause"));
    Set(StreamFree, lookup("BASS_StreamFree"));
    Set(StreamCreateFile, lookup("BASS_StreamCreateFile"));
    Set(ChannelSetAttribute, lookup("BASS_ChannelSetAttribute"));
    Set(ChannelSetPosition, lookup("BASS_ChannelSetPosition"));
    Set(ErrorGetCode, lookup("BASS_ErrorGetCode"));
    Set(ChannelSeconds2Bytes, lookup("BASS_ChannelSeconds2Bytes"));
    Set(ChannelGetAttribute, lookup("BASS_ChannelGetAttribute"));
    Set(ChannelFlags, lookup("BASS_ChannelFlags"));
    Set(ChannelGetData, lookup("BASS_ChannelGetData"));
    Set(StreamCreateURL, lookup("BASS_StreamCreateURL"));
  }

  // A null address leaves the pointer null, which the callers test before each use.
  template <class F> static void Set(F& target, void* address) { target = reinterpret_cast<F>(address); }
};

namespace {

// kUnicodeFlag goes with every stream creation alongside the char16_t name. kLoopFlag is both
// value and mask in Flags. kPosByte asks for positions and lengths in bytes.
constexpr std::uint32_t kUnicodeFlag = 0x80000000u;
constexpr std::uint32_t kLoopFlag = 4;
constexpr std::uint32_t kVolumeAttribute = 2;
constexpr std::uint32_t kPosByte = 0;

struct TErrorText {
  int code;
  bool general; // raised as the general exception class, not EBassError
  // The source text; translated when raised (the language is installed after statics are built).
  const char* message;
};

// A code without a row raises nothing. Code 8 raises EBassInitFailed whatever its general flag,
// because RaiseBassError tests it first.
constexpr TErrorText kErrorTexts[] = {
    {-1, false, LU_TR_NOOP("LuBass", "未知的错误!")},
    {1, false, LU_TR_NOOP("LuBass", "内存错误!")},
    {2, false, LU_TR_NOOP("LuBass", "无法打开文件!")},
    {3, false, LU_TR_NOOP("LuBass", "无法找到一个免费的声音驱动程序!")},
    {4, false, LU_TR_NOOP("LuBass", "样品缓冲丢失!")},
    {5, false, LU_TR_NOOP("LuBass", "句柄无效!")},
    {6, false, LU_TR_NOOP("LuBass", "不支持的样本格式!")},
    {7, false, LU_TR_NOOP("LuBass", "无效的位置!")},
    {8, true, LU_TR_NOOP("LuBass", "BASS初始化错误.")},
    {9, false, LU_TR_NOOP("LuBass", "未被成功调用!")},
    {14, false, LU_TR_NOOP("LuBass", "暂停任何已初始化!")},
    {27, false, LU_TR_NOOP("LuBass", "这不是一个文件流")},
    {29, false, LU_TR_NOOP("LuBass", "没有可用硬件的声音")},
    {31, false, LU_TR_NOOP("LuBass", "该MOD音乐没有序列数据")},
    {33, false, LU_TR_NOOP("LuBass", "无法创建文件!")},
    {38, true, LU_TR_NOOP("LuBass", "该频道是一个解码.")},
    {40, false, LU_TR_NOOP("LuBass", "连接超时!")},
    {41, false, LU_TR_NOOP("LuBass", "不支持的文件格式!")},
    {42, false, LU_TR_NOOP("LuBass", "不可用扬声器!")},
    {46, false, LU_TR_NOOP("LuBass", "该设备正忙!")},
    {50, true, LU_TR_NOOP("LuBass", "BASS未被加载.")},
};

constexpr std::uint32_t kRequiredVersion = 0x0204;
constexpr const char* kWrongVersion = "An incorrect version of bass.dll was loaded!";

// The high 16 bits must equal 0x0204: 0x02040F00 >> 16 gives 0x0204 and passes, while 0x02030000
// is rejected.
void CheckVersion(std::uint32_t version) {
  if ((version >> 16) != kRequiredVersion)
    throw EBassError(kWrongVersion);
}

// An empty name is refused before stat. S_ISREG turns away directories and other non-regular
// entries.
bool FileExists(const std::u16string& name) {
  struct stat st {};
  return !name.empty() && ::stat(lu::PathToBytes(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// The first row with the code decides. Its text is translated only now, so the user's current
// language applies.
void RaiseBassError(int code) {
  for (const auto& e : kErrorTexts) {
    if (e.code != code)
      continue;
    const std::string message = lu::ToUtf8(lu::TranslateText("LuBass", e.message));
    if (code == kBassInitFailed)
      throw EBassInitFailed(message);
    if (e.general)
      throw std::runtime_error(message);
    throw EBassError(message);
  }
}

// Works on an upper-cased copy. kNames is ordered like TMExt, so the index casts straight to the
// enum: ".flac" becomes ".FLAC", index 2, Ext_FLAC. An empty or unlisted extension gives Ext_None.
TMExt GetMExt(std::u16string_view ext) {
  std::u16string upper(ext);
  for (auto& c : upper)
    c = lu::AsciiUpper(c);
  constexpr std::u16string_view kNames[] = {u".MP3", u".APE", u".FLAC", u".WMA", u".WAV", u".OGG"};
  for (int i = 0; i < 6; ++i)
    if (upper == kNames[i])
      return static_cast<TMExt>(i);
  return Ext_None;
}

TluBass::TluBass() : FApi(std::make_unique<TApi>()) {
  // 0xFFFFFFFF is the failure value that fpRender tests for. It is returned without a call while
  // no library, stream or data function is there.
  FBassFFT.DataSource = [this](void* buffer, std::uint32_t request) -> std::uint32_t {
    if (!FLoaded || Fhandle == 0 || !FApi->ChannelGetData)
      return 0xFFFFFFFFu;
    return FApi->ChannelGetData(Fhandle, buffer, request);
  };
}

// FreeSound(false) raises nothing while unloaded, and anything the library calls raise is
// swallowed.
TluBass::~TluBass() {
  try {
    FreeSound(false);
    FreeBass();
  } catch (...) {
    // Destruction never throws; the library's state goes with the process.
  }
}

// Returns false without throwing when no image is enabled and the file is absent.
bool TluBass::LoadBass() {
  SetLoaded(true);
  return FLoaded;
}

void TluBass::FreeBass() {
  if (FLoaded)
    SetLoaded(false);
}

void TluBass::SetLoaded(bool value) {
  if (value == FLoaded)
    return;
  // The stream is freed before Unload, while StreamFree is still in the table.
  if (!value) {
    FreeSound(false);
    Unload();
    return;
  }
  // An image is used only when EnabledStream is set and Stream holds bytes; otherwise Filename
  // must name an existing regular file.
  const bool fromImage = FBass.EnabledStream && !FBass.Stream.empty();
  if (!fromImage && !FileExists(FBass.Filename))
    return;
  // The library brings SDL in as its own dependency, and closing it would unmap SDL with the memory
  // SDL still holds (its hints, its drivers) and the state the wave player shares. The program maps SDL
  // itself first, so SDL stays for the process, as it did when the program linked it.
  (void)SDL_WasInit(0);
  if (fromImage)
    LoadFromMemoryImage();
  else
    LoadFromLibraryFile();
}

void TluBass::LoadFromMemoryImage() {
  // A successful load has run the image's init functions; a failed one leaves nothing mapped.
  TMemoryModulePtr module{LoadMemoryModule(FBass.Stream.data(), FBass.Stream.size())};
  if (!module)
    return;
  // Each name is converted with lu::FromUtf8 for GetMemoryModuleProc.
  auto lookup = [m = module.get()](const char* name) { return GetMemoryModuleProc(m, lu::FromUtf8(name)); };
  TApi api;
  TApi::Set(api.GetVersion, lookup("BASS_GetVersion"));
  TApi::Set(api.Init, lookup("BASS_Init"));
  // Both functions must be present. If either is missing, no version check or initialisation runs,
  // yet the image still loads.
  if (api.GetVersion && api.Init) {
    // A rejected image is unmapped on the way out (module's destructor), so a later attempt starts clean.
    CheckVersion(api.GetVersion());
    // Not examined: a mapped image that opened no output still loads, and its calls report their own
    // errors.
    (void)api.Init(-1, 44100, 0, nullptr, nullptr);
  }
  api.Resolve(lookup);
  // Free is resolved only for an image, so Unload calls it only then.
  TApi::Set(api.Free, lookup("BASS_Free"));
  *FApi = api;
  // Ownership of the mapping passes to MemoryModule, which Unload frees. FLoaded is set only after
  // the table is complete.
  MemoryModule = module.release();
  FLoaded = true;
}

void TluBass::LoadFromLibraryFile() {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // library's symbols out of the global scope.
  void* lib = ::dlopen(lu::PathToBytes(FBass.Filename).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib)
    return;
  auto lookup = [lib](const char* name) { return ::dlsym(lib, name); };
  TApi api;
  TApi::Set(api.GetVersion, lookup("BASS_GetVersion"));
  TApi::Set(api.Init, lookup("BASS_Init"));
  try {
    if (api.GetVersion && api.Init) {
      CheckVersion(api.GetVersion());
      // A false result raises EBassInitFailed, and the handler below closes the library before
      // rethrowing.
      if (!api.Init(-1, 44100, 0, nullptr, nullptr))
        RaiseBassError(kBassInitFailed);
    }
  } catch (...) {
    // A rejected library is released at once so that a later attempt starts clean.
    ::dlclose(lib);
    throw;
  }
  api.Resolve(lookup);
  *FApi = api;
  FBassHandle = lib;
  FLoaded = true;
}

// FLoaded drops first, and the table is reset last so that every later call sees null pointers.
void TluBass::Unload() {
  FLoaded = false;
  if (FBassHandle) {
    ::dlclose(FBassHandle);
    FBassHandle = nullptr;
  }
  if (MemoryModule) {
    // A mapped image owns the library's state: give it back before the code goes away.
    if (FApi->Free)
      FApi->Free();
    FreeMemoryModule(MemoryModule);
    MemoryModule = nullptr;
  }
  *FApi = TApi{};
}

void TluBass::CheckLoaded() const {
  if (!FLoaded)
    RaiseBassError(kBassNotLoaded);
}

// Code 0 has no row, so a call that succeeded returns quietly. Without ErrorGetCode nothing is
// ever raised.
void TluBass::RaiseCurrentError() {
  if (FApi->ErrorGetCode)
    RaiseBassError(FApi->ErrorGetCode());
}

void TluBass::LoadFromFile(const std::u16string& filename, bool bError) {
  CheckLoaded();
  FreeSound(true);
  const auto dot = filename.find_last_of(u'.');
  const auto slash = filename.find_last_of(u'/');
  // A dot only counts after the last slash: "/a.b/track" has no extension, so the type is
  // Ext_None.
  const bool hasExt = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  const TMExt type = GetMExt(hasExt ? std::u16string_view(filename).substr(dot) : std::u16string_view());
  // The library creates streams only for MP3, WAV and OGG here; other types keep handle 0 unless
  // OnLoadFile makes one.
  if ((type == Ext_Mp3 || type == Ext_Wav || type == Ext_Ogg) && FApi->StreamCreateFile)
    Fhandle = FApi->StreamCreateFile(0, filename.c_str(), 0, 0, kUnicodeFlag);
  // Called for every type, even after the library made a stream, and it may replace the handle.
  if (OnLoadFile)
    OnLoadFile(Fhandle, type, filename);
  if (Fhandle == 0 && bError)
    RaiseCurrentError();
  // Set even when no stream came and bError suppressed the error.
  FSource = BSSo_File;
}

void TluBass::LoadFromStream(std::span<const std::uint8_t> stream) {
  CheckLoaded();
  FreeSound(true);
  if (stream.empty())
    return;
  // PlayMem must outlive the stream reading it. FreeSound above has already freed the old stream,
  // so the buffer can be overwritten here.
  PlayMem.assign(stream.begin(), stream.end());
  const auto size = static_cast<std::uint32_t>(PlayMem.size());
  // When set, OnLoadStream replaces the library's own creation and receives the component's copy.
  if (OnLoadStream)
    OnLoadStream(Fhandle, PlayMem, size);
  else if (FApi->StreamCreateFile)
    Fhandle = FApi->StreamCreateFile(1, PlayMem.data(), 0, PlayMem.size(), kUnicodeFlag);
  // Unlike the file and URL loads, a missing stream always raises.
  if (Fhandle == 0)
    RaiseCurrentError();
  FSource = BSSo_Stream;
}

void TluBass::LoadFromURL(const std::u16string& url, bool bError) {
  // Unlike the other operations, this loads the library instead of throwing when it is absent.
  if (!LoadBass())
    RaiseBassError(kBassNotLoaded);
  FreeSound(true);
  if (FApi->StreamCreateURL)
    Fhandle = FApi->StreamCreateURL(url.c_str(), 0, kUnicodeFlag, nullptr, nullptr);
  if (Fhandle == 0 && bError)
    RaiseCurrentError();
  FSource = BSSo_URL;
}

void TluBass::Play(bool loop) {
  CheckLoaded();
  if (!FApi->ChannelPlay)
    return;
  // A failed call raises before OnPlay, so the callback runs only after success.
  if (!FApi->ChannelPlay(Fhandle, loop ? 1 : 0))
    RaiseCurrentError();
  if (OnPlay)
    OnPlay();
}

void TluBass::Pause() {
  CheckLoaded();
  if (!FApi->ChannelPause)
    return;
  // The result is not tested; OnPause runs first and any pending error is raised afterwards.
  FApi->ChannelPause(Fhandle);
  if (OnPause)
    OnPause();
  RaiseCurrentError();
}

void TluBass::Stop() {
  CheckLoaded();
  if (!FApi->ChannelStop)
    return;
  FApi->ChannelStop(Fhandle);
  // The rewind goes through SetPosition, which can raise its own error before OnStop runs.
  if (FSource != BSSo_URL)
    SetPosition(0);
  if (OnStop)
    OnStop();
  RaiseCurrentError();
}

void TluBass::FreeSound(bool bError) {
  if (!FLoaded) {
    if (bError)
      RaiseBassError(kBassNotLoaded);
    return;
  }
  if (Fhandle == 0)
    return;
  // FSource returns to BSSo_None only when the library confirms the free; the handle is cleared
  // either way.
  if (FApi->StreamFree && FApi->StreamFree(Fhandle))
    FSource = BSSo_None;
  Fhandle = 0;
}

void TluBass::Flags(bool bpOne) {
  CheckLoaded();
  if (Fhandle != 0 && FApi->ChannelFlags)
    FApi->ChannelFlags(Fhandle, bpOne ? kLoopFlag : 0, kLoopFlag);
}

std::u16string TluBass::GetLengthStr(bool blp) {
  CheckLoaded();
  if (!FApi->ChannelBytes2Seconds || !FApi->ChannelGetPosition || !FApi->ChannelGetLength)
    return {};
  const std::uint64_t bytes =
      blp ? FApi->ChannelGetPosition(Fhandle, kPosByte) : FApi->ChannelGetLength(Fhandle, kPosByte);
  const float seconds = static_cast<float>(FApi->ChannelBytes2Seconds(Fhandle, bytes));
  // The library reports -1 for a failed conversion; show that as no time rather than a negative one.
  const long long total = seconds > 0 ? static_cast<long long>(seconds) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
  return lu::FromUtf8(text);
}

double TluBass::Position() {
  CheckLoaded();
  if (!FApi->ChannelGetPosition || !FApi->ChannelBytes2Seconds)
    return 0;
  // Any error from either call is raised only after both have run.
  const double seconds = FApi->ChannelBytes2Seconds(Fhandle, FApi->ChannelGetPosition(Fhandle, kPosByte));
  RaiseCurrentError();
  return seconds;
}

void TluBass::SetPosition(double seconds) {
  CheckLoaded();
  if (Fhandle != 0 && FApi->ChannelSetPosition && FApi->ChannelSeconds2Bytes)
    FApi->ChannelSetPosition(Fhandle, FApi->ChannelSeconds2Bytes(Fhandle, seconds), kPosByte);
  RaiseCurrentError();
}

float TluBass::Volume() {
  CheckLoaded();
  float value = 0;
  if (FApi->ChannelGetAttribute)
    FApi->ChannelGetAttribute(Fhandle, kVolumeAttribute, &value);
  return value;
}

void TluBass::SetVolume(float value) {
  CheckLoaded();
  if (!FApi->ChannelSetAttribute)
    return;
  // Out-of-range input is pulled to the nearest end: 150 is passed as 100 and -5 as 0.
  FApi->ChannelSetAttribute(Fhandle, kVolumeAttribute, std::clamp(value, 0.0f, 100.0f));
  RaiseCurrentError();
}

double TluBass::Progress() {
  CheckLoaded();
  if (!FApi->ChannelGetPosition || !FApi->ChannelGetLength)
    return 0;
  const std::uint64_t pos = FApi->ChannelGetPosition(Fhandle, kPosByte);
  const std::uint64_t len = FApi->ChannelGetLength(Fhandle, kPosByte);
  RaiseCurrentError();
  // A stream without length (or a failed query, -1) has no meaningful fraction.
  if (len == 0 || len == UINT64_MAX || pos == UINT64_MAX)
    return 0;
  return double(pos) / double(len);
}

void TluBass::SetProgress(double value) {
  CheckLoaded();
  // The fraction is scaled to seconds: 0.25 of a 200-second stream seeks to 50 seconds.
  SetPosition(MLength() * std::clamp(value, 0.0, 1.0));
  RaiseCurrentError();
}

double TluBass::MLength() {
  CheckLoaded();
  if (!FApi->ChannelGetLength || !FApi->ChannelBytes2Seconds)
    return 0;
  const double seconds = FApi->ChannelBytes2Seconds(Fhandle, FApi->ChannelGetLength(Fhandle, kPosByte));
  RaiseCurrentError();
  return seconds;
}

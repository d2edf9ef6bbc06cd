#pragma once
// Wrapper of the audio library (libbass.so beside the program, or an image mapped from memory): loads it,
// holds one playback stream at a time from a file, a memory buffer or an address, and turns the
// library's error codes into exceptions with the texts the user sees.

#include "LuBassDll.h"
#include "LuBassFFT.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

/// The library's errors (message only).
class EBassError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A library that loaded but could not start its output (code 8): a machine without sound output. Told
/// apart by its class, as its message is in the user's language.
class EBassInitFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Raises the exception for a library error code, or does nothing for a code without one (0 included).
/// Codes 38 and the component's own 50 ("not loaded") raise std::runtime_error, 8 EBassInitFailed (also
/// a std::runtime_error), the others EBassError. The messages are in the user's language.
void RaiseBassError(int code);

/// The component's own error code for a library that is not loaded.
inline constexpr int kBassNotLoaded = 50;
/// The library's code for a failed initialisation.
inline constexpr int kBassInitFailed = 8;

enum TBassSoundSource { BSSo_None = 0, BSSo_File = 1, BSSo_Stream = 2, BSSo_URL = 3 };
enum TMExt { Ext_Mp3 = 0, Ext_Ape = 1, Ext_FLAC = 2, Ext_Wma = 3, Ext_Wav = 4, Ext_Ogg = 5, Ext_None = 6 };

/// The kind of sound an extension (".mp3", with its dot) names; only A-Z are folded to upper case.
[[nodiscard]] TMExt GetMExt(std::u16string_view ext);

struct TMemoryModule;

class TluBass {
public:
  /// Create the stream for a file yourself (the handle may be replaced).
  using TOnLoadFile = std::function<void(std::uint32_t& handle, TMExt type, const std::u16string& filename)>;
  /// Create the stream for a memory buffer yourself; `bytes` stays valid while the stream lives.
  using TOnLoadStream =
      std::function<void(std::uint32_t& handle, std::span<const std::uint8_t> bytes, std::uint32_t size)>;
  using TNotify = std::function<void()>;

  TluBass();
  ~TluBass();
  TluBass(const TluBass&) = delete;
  TluBass& operator=(const TluBass&) = delete;

  std::u16string About = u"关于.";
  TOnLoadFile OnLoadFile;
  TOnLoadStream OnLoadStream;
  TNotify OnPlay;
  TNotify OnPause;
  TNotify OnStop;

  [[nodiscard]] TluBassDll& BassDll() { return FBass; }
  [[nodiscard]] TluBassFFT& BassFFT() { return FBassFFT; }
  /// The current stream, 0 for none.
  [[nodiscard]] std::uint32_t Handle() const { return Fhandle; }
  [[nodiscard]] TBassSoundSource Source() const { return FSource; }
  /// The system loader's handle when the library came from its file, else null.
  [[nodiscard]] void* DllHandle() const { return FBassHandle; }
  /// True while the library runs from an image mapped out of BassDll().Stream.
  [[nodiscard]] bool FromMemory() const { return MemoryModule != nullptr; }
  [[nodiscard]] bool Loaded() const { return FLoaded; }

  /// Loads the library when it is not loaded and returns whether it is: mapped from BassDll().Stream when
  /// EnabledStream is set and the stream holds an image, else from the file BassDll().Filename. A missing
  /// file or an image that cannot be mapped leaves it unloaded without error. Throws EBassError for a
  /// library that is not version 2.4 and EBassInitFailed when the library
  /// file's initialisation fails; in both cases the library is released again.
  bool LoadBass();
  /// Frees the current stream and unloads the library when it is loaded.
  void FreeBass();

  /// The operations below throw std::runtime_error ("BASS未被加载.") when the library is not loaded,
  /// and the mapped library error where stated.
  void LoadFromFile(const std::u16string& filename, bool bError);
  /// Plays from the component's own copy of the bytes. Throws the library's error when no stream came.
  void LoadFromStream(std::span<const std::uint8_t> stream);
  /// Loads the library first when needed.
  void LoadFromURL(const std::u16string& url, bool bError);
  void Play(bool loop);
  void Pause();
  /// Stops and, unless the stream came from an address, rewinds to 0.
  void Stop();
  /// Frees the current stream; the handle is 0 afterwards in any case.
  void FreeSound(bool bError);
  /// Looping of the current stream on or off.
  void Flags(bool bpOne);
  /// Position (true) or length (false) as "mm:ss"; empty when the library lacks the functions for it.
  [[nodiscard]] std::u16string GetLengthStr(bool blp);

  [[nodiscard]] double Position();
  void SetPosition(double seconds);
  [[nodiscard]] float Volume();
  /// Clamped to 0..100 and handed to the library unchanged.
  void SetVolume(float value);
  /// Position as a fraction of the length; 0 for a stream without length.
  [[nodiscard]] double Progress();
  void SetProgress(double value);
  [[nodiscard]] double MLength();

  /// Draws the visualisation of the current stream (see TluBassFFT).
  void fpRender(QImage& canvas, int x, int y) { FBassFFT.fpRender(canvas, x, y); }

  struct TApi;

private:
  void SetLoaded(bool value);
  void LoadFromMemoryImage();
  void LoadFromLibraryFile();
  void Unload();
  void CheckLoaded() const;
  void RaiseCurrentError();

  std::uint32_t Fhandle = 0;
  TluBassDll FBass;
  TluBassFFT FBassFFT;
  bool FLoaded = false;
  TBassSoundSource FSource = BSSo_None;
  std::vector<std::uint8_t> PlayMem;
  TMemoryModule* MemoryModule = nullptr; ///< the mapped image when the library came from memory
  void* FBassHandle = nullptr;
  std::unique_ptr<TApi> FApi;
};

// The exported C functions of libbass.so. Every function catches everything at the boundary and reports
// through the library's last error code.
//
// The library may be mapped into memory by the program's own loader, which offers no thread-local storage:
// nothing here is thread_local and the last error is one atomic for the whole library.

#include "bass.h"

#include "BassChannel.h"
#include "BassDecoder.h"
#include "BassFft.h"
#include "BassOutput.h"
#include "BassUrl.h"
#include "LuUtf8.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

using bass::TBassChannel;

// The most bytes of a file that one stream reads; longer files are not sound effects.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(256) << 20;
constexpr DWORD kVersion = 0x02040100;
constexpr DWORD kDataFlags = 0xF0000000u;

struct TEngine {
  bass::TBassOutput Output;
  std::map<DWORD, std::unique_ptr<TBassChannel>> Channels;

  // The device thread reads Channels until the device is closed, so close it before they go (this runs
  // at process exit when the program never called BASS_Free).
  ~TEngine() { Output.Close(); }
};

constinit std::atomic<int> gError{BASS_OK};
// Serialises BASS_Init and BASS_Free, which open and close the device without holding gLock (the device
// thread takes gLock, and closing waits for that thread).
constinit std::mutex gInitLock;
// Guards gEngine and every channel; taken by the device thread while it mixes.
constinit std::mutex gLock;
constinit std::unique_ptr<TEngine> gEngine;
// Handles count on across BASS_Free and BASS_Init, so a handle kept from before never names a new stream.
constinit DWORD gNextHandle = 1;

template <class T> T Fail(int code, T result) {
  gError.store(code);
  return result;
}

template <class T> T Succeed(T result) {
  gError.store(BASS_OK);
  return result;
}

// Runs `body` and turns an escaping exception into an error code: nothing may unwind into a C caller.
template <class T, class F> T Guarded(T failure, F body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Fail(BASS_ERROR_MEM, failure);
  } catch (...) {
    return Fail(BASS_ERROR_UNKNOWN, failure);
  }
}

bool Mix(void*, float* stereo, std::size_t frames, int rate) {
  std::lock_guard lock(gLock);
  if (!gEngine)
    return false;
  bool playing = false;
  for (auto& [handle, channel] : gEngine->Channels) {
    channel->MixInto(stereo, frames, rate);
    playing = playing || channel->State() == bass::TChannelState::Playing;
  }
  return playing;
}

// The channel behind `handle`, or nullptr. Call with gLock held.
TBassChannel* Find(DWORD handle) {
  if (!gEngine)
    return nullptr;
  const auto it = gEngine->Channels.find(handle);
  return it == gEngine->Channels.end() ? nullptr : it->second.get();
}

// Runs `body(channel)` under the lock, or fails with BASS_ERROR_HANDLE.
template <class T, class F> T WithChannel(DWORD handle, T failure, F body) {
  return Guarded(failure, [&]() -> T {
    std::lock_guard lock(gLock);
    TBassChannel* channel = Find(handle);
    if (channel == nullptr)
      return Fail(BASS_ERROR_HANDLE, failure);
    return body(*channel);
  });
}

bool Initialised() {
  std::lock_guard lock(gLock);
  return gEngine != nullptr;
}

// Decodes `data` and registers the stream. Returns its handle, or 0 with the error set.
HSTREAM AddStream(const std::uint8_t* data, std::size_t size, DWORD flags) {
  bass::TDecodedPcm pcm;
  const int code = bass::DecodeAudio(data, size, pcm);
  if (code != BASS_OK)
    return Fail<HSTREAM>(code, 0);
  auto channel = std::make_unique<TBassChannel>(std::move(pcm), flags & ~BASS_UNICODE);
  std::lock_guard lock(gLock);
  if (!gEngine)
    return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
  DWORD handle = gNextHandle;
  // Skip 0 and handles still in use once the counter wraps.
  while (handle == 0 || gEngine->Channels.contains(handle))
    ++handle;
  gNextHandle = handle + 1;
  gEngine->Channels.emplace(handle, std::move(channel));
  return Succeed(handle);
}

std::string NameText(const void* name, DWORD flags) {
  if (flags & BASS_UNICODE)
    return lu::ToUtf8(std::u16string_view(static_cast<const char16_t*>(name)));
  return static_cast<const char*>(name);
}

// Reads `length` bytes (0 = to the end) from `offset` of the file. Returns BASS_OK or an error code.
int ReadFilePart(const std::string& name, QWORD offset, QWORD length, std::vector<std::uint8_t>& out) {
  const std::filesystem::path path(std::u8string(name.begin(), name.end()));
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return BASS_ERROR_FILEOPEN;
  file.seekg(0, std::ios::end);
  const auto end = file.tellg();
  if (end < 0 || std::filesystem::is_directory(path))
    return BASS_ERROR_FILEOPEN;
  const auto size = static_cast<QWORD>(end);
  if (offset >= size)
    return size == 0 ? BASS_ERROR_FILEFORM : BASS_ERROR_ILLPARAM;
  QWORD count = size - offset;
  if (length != 0 && length < count)
    count = length;
  if (count > kMaxFileBytes)
    return BASS_ERROR_MEM;
  out.resize(static_cast<std::size_t>(count));
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
  if (static_cast<QWORD>(file.gcount()) != count)
    return BASS_ERROR_FILEOPEN;
  return BASS_OK;
}

} // namespace

extern "C" {

DWORD BASS_GetVersion(void) {
  return kVersion;
}

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, void*) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard initLock(gInitLock);
    if (Initialised())
      return Fail<BOOL>(BASS_ERROR_ALREADY, FALSE);
    if (device < -1 || device > 1)
      return Fail<BOOL>(BASS_ERROR_DEVICE, FALSE);
    if (freq > 384000)
      return Fail<BOOL>(BASS_ERROR_ILLPARAM, FALSE);
    auto engine = std::make_unique<TEngine>();
    const int rate = freq == 0 ? 44100 : static_cast<int>(freq);
    // The device thread starts mixing at once; it finds no engine until it is published below.
    const int code = engine->Output.Open(rate, device == 0, &Mix, nullptr);
    if (code != BASS_OK)
      return Fail<BOOL>(code, FALSE);
    std::lock_guard lock(gLock);
    gEngine = std::move(engine);
    return Succeed<BOOL>(TRUE);
  });
}

BOOL BASS_Free(void) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard initLock(gInitLock);
    std::unique_ptr<TEngine> engine;
    {
      std::lock_guard lock(gLock);
      engine = std::move(gEngine);
    }
    if (!engine)
      return Fail<BOOL>(BASS_ERROR_INIT, FALSE);
    engine->Output.Close();
    return Succeed<BOOL>(TRUE);
  });
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  return Guarded<HSTREAM>(0, [&]() -> HSTREAM {
    if (!Initialised())
      return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    if (file == nullptr)
      return Fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
    if (mem) {
      // Decoded during this call: the caller's memory is not kept.
      if (length == 0)
        return Fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
      if (length > kMaxFileBytes)
        return Fail<HSTREAM>(BASS_ERROR_MEM, 0);
      return AddStream(static_cast<const std::uint8_t*>(file), static_cast<std::size_t>(length), flags);
    }
    std::vector<std::uint8_t> bytes;
    const int code = ReadFilePart(NameText(file, flags), offset, length, bytes);
    if (code != BASS_OK)
      return Fail<HSTREAM>(code, 0);
    return AddStream(bytes.data(), bytes.size(), flags);
  });
}

HSTREAM BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
  return Guarded<HSTREAM>(0, [&]() -> HSTREAM {
    if (!Initialised())
      return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    if (url == nullptr)
      return Fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
    std::vector<std::uint8_t> body;
    const int code = bass::FetchUrl(NameText(url, flags), offset, body, proc, user);
    if (code != BASS_OK)
      return Fail<HSTREAM>(code, 0);
    return AddStream(body.data(), body.size(), flags);
  });
}

BOOL BASS_StreamFree(HSTREAM handle) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard lock(gLock);
    if (Find(handle) == nullptr)
      return Fail<BOOL>(BASS_ERROR_HANDLE, FALSE);
    gEngine->Channels.erase(handle);
    return Succeed<BOOL>(TRUE);
  });
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  return WithChannel<BOOL>(handle, FALSE, [&](TBassChannel& channel) {
    channel.Play(restart != FALSE);
    gEngine->Output.Wake();
    return Succeed<BOOL>(TRUE);
  });
}

BOOL BASS_ChannelStop(DWORD handle) {
  return WithChannel<BOOL>(handle, FALSE, [&](TBassChannel& channel) {
    channel.Stop();
    return Succeed<BOOL>(TRUE);
  });
}

BOOL BASS_ChannelPause(DWORD handle) {
  return WithChannel<BOOL>(handle, FALSE, [&](TBassChannel& channel) {
    return channel.Pause() ? Succeed<BOOL>(TRUE) : Fail<BOOL>(BASS_ERROR_NOPLAY, FALSE);
  });
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  return WithChannel<QWORD>(handle, QWORD(-1), [&](TBassChannel& channel) {
    if (mode != BASS_POS_BYTE)
      return Fail<QWORD>(BASS_ERROR_NOTAVAIL, QWORD(-1));
    return Succeed<QWORD>(channel.PositionBytes());
  });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  return WithChannel<QWORD>(handle, QWORD(-1), [&](TBassChannel& channel) {
    if (mode != BASS_POS_BYTE)
      return Fail<QWORD>(BASS_ERROR_NOTAVAIL, QWORD(-1));
    return Succeed<QWORD>(channel.LengthBytes());
  });
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
  return WithChannel<BOOL>(handle, FALSE, [&](TBassChannel& channel) {
    if (mode != BASS_POS_BYTE)
      return Fail<BOOL>(BASS_ERROR_NOTAVAIL, FALSE);
    return channel.SetPositionBytes(pos) ? Succeed<BOOL>(TRUE) : Fail<BOOL>(BASS_ERROR_POSITION, FALSE);
  });
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
  return WithChannel<double>(handle, -1.0, [&](TBassChannel& channel) {
    const double bytesPerSecond =
        static_cast<double>(channel.Rate()) * static_cast<double>(channel.FrameBytes());
    return Succeed(static_cast<double>(pos) / bytesPerSecond);
  });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
  return WithChannel<QWORD>(handle, QWORD(-1), [&](TBassChannel& channel) {
    // The small allowance keeps a time that is a whole frame count from losing a frame to rounding
    // (187.9 s * 48000 is 9019199.999... in binary floating point).
    const double frames = std::floor(pos * channel.Rate() + 1e-6);
    // Negative, not-a-number and absurdly large times have no byte position (and would overflow the cast).
    if (!(frames >= 0) || frames > 1e15)
      return Fail<QWORD>(BASS_ERROR_ILLPARAM, QWORD(-1));
    return Succeed<QWORD>(static_cast<QWORD>(frames) * channel.FrameBytes());
  });
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  return WithChannel<BOOL>(handle, FALSE, [&](TBassChannel& channel) {
    if (attrib != BASS_ATTRIB_VOL)
      return Fail<BOOL>(BASS_ERROR_ILLTYPE, FALSE);
    if (std::isnan(value))
      return Fail<BOOL>(BASS_ERROR_ILLPARAM, FALSE);
    channel.SetVolume(value);
    return Succeed<BOOL>(TRUE);
  });
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
  return WithChannel<BOOL>(handle, FALSE, [&](TBassChannel& channel) {
    if (attrib != BASS_ATTRIB_VOL)
      return Fail<BOOL>(BASS_ERROR_ILLTYPE, FALSE);
    if (value == nullptr)
      return Fail<BOOL>(BASS_ERROR_ILLPARAM, FALSE);
    *value = channel.Volume();
    return Succeed<BOOL>(TRUE);
  });
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask) {
  return WithChannel<DWORD>(handle, DWORD(-1),
                            [&](TBassChannel& channel) { return Succeed(channel.ChangeFlags(flags, mask)); });
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  return WithChannel<DWORD>(handle, DWORD(-1), [&](TBassChannel& channel) -> DWORD {
    const QWORD left = channel.LengthBytes() - channel.PositionBytes();
    if (length == BASS_DATA_AVAILABLE)
      return Succeed(static_cast<DWORD>(std::min<QWORD>(left, std::numeric_limits<DWORD>::max() - 1)));
    if (buffer == nullptr)
      return Fail<DWORD>(BASS_ERROR_ILLPARAM, DWORD(-1));
    if (left == 0)
      return Fail<DWORD>(BASS_ERROR_ENDED, DWORD(-1));

    if (length & BASS_DATA_FFT256) {
      // Low three bits pick the size (256 << n); the option bits above them are not offered.
      if (length & ~(BASS_DATA_FFT256 | 7u))
        return Fail<DWORD>(BASS_ERROR_ILLPARAM, DWORD(-1));
      const std::size_t points = std::size_t(256) << (length & 7u);
      const std::vector<float> magnitudes = bass::FftMagnitudes(channel.MonoFrames(points));
      std::memcpy(buffer, magnitudes.data(), magnitudes.size() * sizeof(float));
      return Succeed(static_cast<DWORD>(magnitudes.size() * sizeof(float)));
    }
    if ((length & kDataFlags) & ~BASS_DATA_FLOAT)
      return Fail<DWORD>(BASS_ERROR_ILLPARAM, DWORD(-1));
    const DWORD bytes = length & ~kDataFlags;
    if (length & BASS_DATA_FLOAT) {
      std::vector<std::int16_t> samples(bytes / sizeof(float));
      const std::size_t got = channel.CopySamples(samples.data(), samples.size());
      std::vector<float> converted(got);
      for (std::size_t i = 0; i < got; ++i)
        converted[i] = samples[i] * (1.0f / 32768.0f);
      std::memcpy(buffer, converted.data(), got * sizeof(float));
      return Succeed(static_cast<DWORD>(got * sizeof(float)));
    }
    // Through a copy: the caller's buffer need not be aligned for 16-bit access.
    std::vector<std::int16_t> samples(bytes / sizeof(std::int16_t));
    const std::size_t got = channel.CopySamples(samples.data(), samples.size());
    std::memcpy(buffer, samples.data(), got * sizeof(std::int16_t));
    return Succeed(static_cast<DWORD>(got * sizeof(std::int16_t)));
  });
}

int BASS_ErrorGetCode(void) {
  return gError.load();
}

} // extern "C"

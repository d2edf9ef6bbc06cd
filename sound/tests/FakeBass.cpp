/*
 * Implements the BASS C functions over one TFakeBassState: each call counts itself, stores its
 * arguments and answers from the state's fields. FakeBass_State lets a test read and preset that
 * state, and FakeBass_Reset returns it to the defaults between tests.
 */
#include "FakeBass.h"

#include "audio/bass.h"

#include <cstring>

namespace {

TFakeBassState state;

// Copies char16_t units up to the terminating zero; a null pointer gives an empty string.
std::u16string Utf16(const void* text) {
  std::u16string out;
  for (auto p = static_cast<const char16_t*>(text); p && *p; ++p)
    out.push_back(*p);
  return out;
}

} // namespace

extern "C" {

TFakeBassState* FakeBass_State() {
  return &state;
}
void FakeBass_Reset() {
  state = TFakeBassState{};
}

DWORD BASS_GetVersion(void) {
  return state.version;
}

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, void*) {
  ++state.initCalls;
  state.initDevice = device;
  state.initFreq = freq;
  return state.initResult;
}

BOOL BASS_Free(void) {
  ++state.freeCalls;
  return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD, QWORD length, DWORD flags) {
  ++state.createFileCalls;
  state.createMem = mem;
  state.createFlags = flags;
  state.createLength = length;
  // In memory mode the bytes are copied during the call, so a test can check them after the caller
  // has freed its buffer; otherwise the pointer is read as a UTF-16 name.
  if (mem)
    state.createBytes.assign(static_cast<const char*>(file), length);
  else
    state.createName = Utf16(file);
  return state.nextHandle;
}

HSTREAM BASS_StreamCreateURL(const void* url, DWORD, DWORD flags, DOWNLOADPROC*, void*) {
  ++state.createUrlCalls;
  state.createFlags = flags;
  state.createName = Utf16(url);
  return state.nextHandle;
}

BOOL BASS_StreamFree(HSTREAM) {
  ++state.streamFreeCalls;
  return TRUE;
}

BOOL BASS_ChannelPlay(DWORD, BOOL restart) {
  ++state.playCalls;
  state.playRestart = restart;
  return state.playResult;
}

BOOL BASS_ChannelStop(DWORD) {
  ++state.stopCalls;
  return TRUE;
}

BOOL BASS_ChannelPause(DWORD) {
  ++state.pauseCalls;
  return TRUE;
}

QWORD BASS_ChannelGetPosition(DWORD, DWORD) {
  return state.positionBytes;
}
QWORD BASS_ChannelGetLength(DWORD, DWORD) {
  return state.lengthBytes;
}

BOOL BASS_ChannelSetPosition(DWORD, QWORD pos, DWORD) {
  ++state.setPositionCalls;
  state.setPositionBytes = pos;
  // Also moves the reported position, so a following BASS_ChannelGetPosition returns it.
  state.positionBytes = pos;
  return TRUE;
}

double BASS_ChannelBytes2Seconds(DWORD, QWORD pos) {
  // With the default 176400 bytes per second, 352800 bytes read as 2.0 s.
  return double(pos) / state.bytesPerSecond;
}
QWORD BASS_ChannelSeconds2Bytes(DWORD, double pos) {
  return QWORD(pos * state.bytesPerSecond);
}

BOOL BASS_ChannelSetAttribute(DWORD, DWORD attrib, float value) {
  ++state.setAttributeCalls;
  state.setAttributeKind = attrib;
  state.setAttributeValue = value;
  return TRUE;
}

BOOL BASS_ChannelGetAttribute(DWORD, DWORD, float* value) {
  *value = state.attributeValue;
  return TRUE;
}

DWORD BASS_ChannelFlags(DWORD, DWORD flags, DWORD mask) {
  ++state.flagsCalls;
  state.flagsValue = flags;
  state.flagsMask = mask;
  return flags;
}

DWORD BASS_ChannelGetData(DWORD, void* buffer, DWORD length) {
  // A steady pattern: raw frames ramp, FFT bins fall off with frequency.
  if (length == BASS_DATA_FFT1024) {
    auto* bins = static_cast<float*>(buffer);
    // Bin 0 is 0.25 and bin 3 is 0.0625; the answer is 2048 bytes.
    for (int i = 0; i < 512; ++i)
      bins[i] = 0.25f / float(1 + i);
    return 512 * sizeof(float);
  }
  auto* frames = static_cast<std::uint32_t*>(buffer);
  for (DWORD i = 0; i < length / 4; ++i) {
    // Each 4-byte frame holds the same 16-bit value in both halves, rising 64 per frame: frame 0
    // is -16384, frame 256 is 0. Bytes past the last whole frame are left as they were.
    const auto sample = static_cast<std::uint16_t>(std::int16_t(i * 64 - 16384));
    frames[i] = sample | std::uint32_t(sample) << 16;
  }
  return length;
}

int BASS_ErrorGetCode(void) {
  return state.errorCode;
}

} // extern "C"

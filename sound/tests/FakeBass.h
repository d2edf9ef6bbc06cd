#pragma once
// A stand-in audio library for the wrapper's tests: every function records how it was called and answers
// from this state. The tests link the library and the wrapper opens the same file, so both see one state.

#include <cstdint>
#include <string>

struct TFakeBassState {
  std::uint32_t version = 0x02040000;
  int initResult = 1;
  int initCalls = 0;
  int initDevice = 0;
  std::uint32_t initFreq = 0;
  int freeCalls = 0;
  int errorCode = 0;              // what BASS_ErrorGetCode reports
  std::uint32_t nextHandle = 7;   // handed out by the create functions; 0 makes them fail
  double bytesPerSecond = 176400; // 16-bit stereo 44.1 kHz
  std::uint64_t lengthBytes = 0;
  std::uint64_t positionBytes = 0;
  int createFileCalls = 0;
  int createMem = -1;
  std::uint32_t createFlags = 0;
  std::uint64_t createLength = 0;
  std::string createBytes;   // the memory a stream was created from, copied during the call
  std::u16string createName; // the file name or address, when UTF-16
  int createUrlCalls = 0;
  int streamFreeCalls = 0;
  int playCalls = 0;
  int playRestart = -1;
  int playResult = 1;
  int stopCalls = 0;
  int pauseCalls = 0;
  int setPositionCalls = 0;
  std::uint64_t setPositionBytes = 0;
  int setAttributeCalls = 0;
  std::uint32_t setAttributeKind = 0;
  float setAttributeValue = -1;
  float attributeValue = 0.5f;
  std::uint32_t flagsValue = 0;
  std::uint32_t flagsMask = 0;
  int flagsCalls = 0;
};

extern "C" TFakeBassState* FakeBass_State();
/// Back to the defaults.
extern "C" void FakeBass_Reset();

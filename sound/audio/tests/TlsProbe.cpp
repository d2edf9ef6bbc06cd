// Everything the audio library must not contain: a thread-local variable and an export outside BASS_.

namespace {
thread_local int gCalls = 0;
}

extern "C" __attribute__((visibility("default"))) int BASS_ProbeCalls() {
  return ++gCalls;
}

extern "C" __attribute__((visibility("default"))) int StrayExport() {
  return gCalls;
}

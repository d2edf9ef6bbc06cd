#include "PlaySound.h"

#include "LuProgramPaths.h"
#include "LuUtf8.h"

TPlaySound::TPlaySound(TluBass& bass, std::u16string programFolder)
    : TPlaySound(bass, programFolder.empty() ? TluProgramPaths::Running()
                                             : TluProgramPaths::Portable(lu::PathToBytes(programFolder))) {}

TPlaySound::TPlaySound(TluBass& bass, const TluProgramPaths& paths)
    : FBass(bass), FAudioLibrary(lu::PathFromBytes(paths.AudioLibrary())), FSoundData(paths.SoundData()) {}

void TPlaySound::Load() {
  FSoundLoaded = false;
  FBass.BassDll().Filename = FAudioLibrary;
  FSoundDat.LoadFromFile(FSoundData);
  if (FSoundDat.Size() <= 0)
    return;
  try {
    FSoundLoaded = FBass.LoadBass();
  } catch (const EBassInitFailed&) {
    // A machine without sound output must not turn start-up into an error: the effects stay silent.
    FSoundLoaded = false;
  }
}

void TPlaySound::Play(std::uint8_t index, bool loop) {
  if (!FSoundLoaded)
    return;
  Stream.clear();
  const TBytes& bytes = FSoundDat.Items(index).Bytes();
  Stream.assign(bytes.begin(), bytes.end());
  if (Stream.empty())
    return;
  FBass.LoadFromStream(Stream);
  FBass.Play(loop);
}

void TPlaySound::Stop() {
  // Without a stream the library would only report an invalid handle.
  if (!FSoundLoaded || FBass.Handle() == 0)
    return;
  FBass.Stop();
}

// Writes the sound effects container: make-sounds <path of Sound.dat>. Run by the build; the folder of
// the path is created when missing.

#include "LuBinary.h"
#include "SoundSynth.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sounds <Sound.dat>\n");
    return 2;
  }
  try {
    const std::filesystem::path target = argv[1];
    if (target.has_parent_path())
      std::filesystem::create_directories(target.parent_path());
    struct Effect {
      const char16_t* name;
      synth::TSamples (*make)();
    };
    // The position in the container is the effect number the program plays.
    const Effect effects[] = {
        {u"about", synth::AboutTune},
        {u"done", synth::DoneChime},
        {u"click", synth::Click},
        {u"failed", synth::FailedTone},
    };
    TluBinarys container;
    container.SetDescription(u"Quillon sound effects");
    for (int i = 0; i < 4; ++i) {
      auto entry = std::make_unique<TluBinary>(synth::MakeWav(effects[i].make()));
      entry->SetName(effects[i].name);
      entry->SetTag(i);
      container.Add(std::move(entry));
    }
    container.SaveToFile(target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}

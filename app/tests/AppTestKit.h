#pragma once
// Shared pieces of the window tests: a portable program folder of its own per test, filled from the
// build's bin/ folder, and small waits on the event loop.

#include "TempFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testkit {

/// A program folder: Engines/, data/, Torrent/ and Config.ini as a test sets them up.
class TPortableFolder {
public:
  TPortableFolder() : FFolder("quillon-app") {}

  [[nodiscard]] const std::filesystem::path& Path() const { return FFolder.Path(); }
  /// The folder as the main window takes it, with its final '/'.
  [[nodiscard]] QString ProgramFolder() const {
    return QString::fromStdString(FFolder.Path().string()) + QLatin1Char('/');
  }
  [[nodiscard]] const TTempFolder& Folder() const { return FFolder; }

  /// Copies an engine module of the build (e.g. "OstrelEngine.so") into Engines/.
  void AddEngine(std::string_view module) const {
    FFolder.MakeFolder("Engines");
    std::filesystem::copy_file(std::filesystem::path(QUILLON_BIN_DIR) / "Engines" / module,
                               FFolder / "Engines" / module,
                               std::filesystem::copy_options::overwrite_existing);
  }
  /// Writes any file into Engines/ (a module that is none, say).
  void AddEngineFile(std::string_view name, std::string_view bytes) const {
    FFolder.Write(std::filesystem::path("Engines") / name, bytes);
  }
  /// The audio library and the sound effects of the build.
  void AddSound() const {
    FFolder.MakeFolder("data");
    std::filesystem::copy_file(std::filesystem::path(QUILLON_BIN_DIR) / "libbass.so", FFolder / "libbass.so",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(std::filesystem::path(QUILLON_BIN_DIR) / "data" / "Sound.dat",
                               FFolder / "data" / "Sound.dat",
                               std::filesystem::copy_options::overwrite_existing);
  }
  /// Only the audio library: the effects file is missing.
  void AddAudioLibraryOnly() const {
    std::filesystem::copy_file(std::filesystem::path(QUILLON_BIN_DIR) / "libbass.so", FFolder / "libbass.so",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void WriteConfig(std::string_view text) const { FFolder.Write("Config.ini", text); }
  [[nodiscard]] bool HasConfig() const { return std::filesystem::exists(FFolder / "Config.ini"); }
  [[nodiscard]] std::string ReadConfig() const { return FFolder.Read("Config.ini"); }

private:
  TTempFolder FFolder;
};

/// The descendant of `parent` of type T named `name`, as a test reaches a window's own widgets; throws
/// when there is none, so the test stops there with the name rather than on a null pointer.
template <class T> T* Child(const QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr)
    throw std::runtime_error(std::string("no ") + T::staticMetaObject.className() + " named " + name);
  return child;
}

/// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs)
    QTest::qWait(10);
  return done();
}

} // namespace testkit

#pragma once
// The tests' one sandbox for anything that writes files: a fresh folder per use under the system's
// temporary folder, made by mkdtemp (so test processes running side by side never share one) and removed
// with everything in it when it goes.
//
//   TEST_F(TSandboxedTest, Something) {
//     const auto file = Sandbox.Write("sub/a.txt", "bytes");
//     ...
//   }

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testkit {

/// A fresh, empty folder, removed with its contents on destruction.
class TTempFolder {
public:
  /// `prefix` starts the folder's name, so a folder left by a killed test tells whose it was.
  explicit TTempFolder(std::string_view prefix = "quillon-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    // Folders a test made read-only would keep their contents; give the owner its rights back first.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }
  /// `relative` inside the folder.
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return FPath / relative;
  }

  /// Writes `bytes` to `relative` (replacing it; folders made as needed) and returns the full path.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path file = FPath / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
      throw std::runtime_error("cannot write " + file.string());
    return file;
  }

  /// The whole content of `relative` (or of an absolute path); empty when it cannot be read.
  [[nodiscard]] std::string Read(const std::filesystem::path& relative) const {
    std::ifstream in(FPath / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  /// The names in the folder `relative` (this folder when empty), hidden ones too. Throws
  /// std::filesystem::filesystem_error when there is no such folder.
  [[nodiscard]] std::set<std::string> Names(const std::filesystem::path& relative = {}) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath / relative))
      names.insert(entry.path().filename().string());
    return names;
  }

  /// Makes `relative` a folder (with its parents) and returns the full path.
  std::filesystem::path MakeFolder(const std::filesystem::path& relative) const {
    const std::filesystem::path folder = FPath / relative;
    std::filesystem::create_directories(folder);
    return folder;
  }

private:
  std::filesystem::path FPath;
};

/// A GoogleTest fixture whose every test gets a TTempFolder of its own, `Sandbox`.
class TSandboxedTest : public ::testing::Test {
protected:
  TTempFolder Sandbox;
};

} // namespace testkit

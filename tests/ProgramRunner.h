#pragma once
// Runs a program of the portable folder as a user would: a separate process, started from a working
// folder that is not its own, with standard output and error collected.

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {

struct TRun {
  int ExitCode = -1; // -1: the program did not start or did not exit normally
  std::string Out;
  std::string Err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

/// Starts `program` with `args` in `workDir` and returns its process id (-1 when it could not fork); the
/// output goes to files in `scratchDir`, so a large output can never block the child on a full pipe.
/// FinishProgram waits for it and collects the output.
inline pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::filesystem::path& workDir, const std::filesystem::path& scratchDir) {
  const std::filesystem::path out = scratchDir / "stdout.txt";
  const std::filesystem::path err = scratchDir / "stderr.txt";
  const std::string path = program.string();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || chdir(workDir.c_str()) != 0)
      _exit(127);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

/// Waits for the program StartProgram started as `pid` with the same `scratchDir`, and collects it.
inline TRun FinishProgram(pid_t pid, const std::filesystem::path& scratchDir) {
  TRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid)
    return run;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadAll(scratchDir / "stdout.txt");
  run.Err = ReadAll(scratchDir / "stderr.txt");
  return run;
}

/// Runs `program` with `args` in `workDir` to its end; the output goes through files in `scratchDir`.
inline TRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& workDir, const std::filesystem::path& scratchDir) {
  return FinishProgram(StartProgram(program, args, workDir, scratchDir), scratchDir);
}

} // namespace e2e

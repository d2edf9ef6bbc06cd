// fixture-site: serves the fixture routes and a folder on 127.0.0.1 until interrupted, for the demo.

#include "FixtureCatalogue.h"
#include "FixtureSite.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: fixture-site [--port PORT] [--root FOLDER]\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  TFixtureSiteOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if ((arg == "--port" || arg == "--root") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--root") {
        options.Root = value;
        continue;
      }
      char* end = nullptr;
      long port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535)
        return Usage();
      options.Port = static_cast<int>(port);
    } else {
      return Usage();
    }
  }

  // Block the stop signals before any thread starts, so that only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    TFixtureSite site(options);
    InstallAllCatalogues(site);
    std::printf("%s\n", site.BaseUrl().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fixture-site: %s\n", e.what());
    return 1;
  }
  return 0;
}

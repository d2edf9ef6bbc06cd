#include "FixtureSite.h"

#include "LuAsciiCase.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char* kHost = "127.0.0.1";

// The release generation when this server thread's current request was logged: a hung page waits for a
// release after its arrival, so a release that comes between the log and the wait still lets it go.
thread_local unsigned tArrivalGeneration = 0;

std::string ContentTypeOf(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> kTypes = {{".html", "text/html; charset=utf-8"},
                                                            {".htm", "text/html; charset=utf-8"},
                                                            {".txt", "text/plain; charset=utf-8"},
                                                            {".json", "application/json"},
                                                            {".torrent", "application/x-bittorrent"},
                                                            {".css", "text/css"},
                                                            {".js", "text/javascript"},
                                                            {".png", "image/png"},
                                                            {".jpg", "image/jpeg"},
                                                            {".gif", "image/gif"},
                                                            {".ico", "image/x-icon"}};
  std::string ext = file.extension().string();
  // The extension is compared in lower case, so "INDEX.HTML" is served as text/html; an unknown or
  // missing extension gets application/octet-stream.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return lu::AsciiLower(c); });
  auto it = kTypes.find(ext);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

TFixtureResponse NotFound(const std::string& path) {
  TFixtureResponse r;
  r.Status = 404;
  r.Body = "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1><p>" +
           HtmlEscape(path) + "</p></body></html>";
  return r;
}

} // namespace

// Replaces the four characters &, <, > and " with entities; every other byte, non-ASCII included,
// is copied as is.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

void UnsetProxyVariables() {
  // Clears both the lower-case and the upper-case spelling of each proxy variable in this
  // process's environment.
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(name);
}

TFixtureResponse RangeAnswer(const TFixtureRequest& request, std::string_view body) {
  TFixtureResponse answer;
  answer.ContentType = "application/octet-stream";
  answer.Headers = {{"Accept-Ranges", "bytes"}};
  const std::string header = request.Header("Range");
  const std::string_view prefix = "bytes=";
  const auto whole = [&] {
    answer.Body = std::string(body);
    return answer;
  };
  // Several ranges or a malformed header get the whole body, as a server may answer them.
  if (header.compare(0, prefix.size(), prefix) != 0 || header.find(',') != std::string::npos)
    return whole();
  const std::string spec = header.substr(prefix.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string::npos)
    return whole();
  const auto number = [](const std::string& text, std::size_t& value) {
    // Eighteen digits stay below 2^64, so std::stoull cannot throw; longer or non-digit text makes
    // the header count as malformed.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    value = static_cast<std::size_t>(std::stoull(text));
    return true;
  };
  const std::size_t size = body.size();
  const std::string a = spec.substr(0, dash);
  const std::string b = spec.substr(dash + 1);
  std::size_t first = 0;
  // With an empty body, last stays 0 and first is at least 0, so any valid range ends in 416.
  std::size_t last = size == 0 ? 0 : size - 1;
  if (a.empty()) {
    std::size_t suffix = 0;
    if (!number(b, suffix))
      return whole();
    // A zero suffix asks for no bytes and is placed past the end to produce 416; a suffix larger
    // than the body takes all of it.
    first = suffix == 0 ? size : size - std::min(suffix, size);
  } else {
    if (!number(a, first) || (!b.empty() && !number(b, last)) || last < first)
      return whole();
    last = std::min(last, size == 0 ? 0 : size - 1);
  }
  if (first >= size) {
    answer.Status = 416;
    answer.Headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return answer;
  }
  answer.Status = 206;
  answer.Headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                   "/" + std::to_string(size));
  answer.Body = std::string(body.substr(first, last - first + 1));
  return answer;
}

// Header names match without regard to ASCII case and the first match wins; a missing header and
// an empty one both give "".
std::string TFixtureRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (lu::SameIgnoringAsciiCase(key, name))
      return value;
  }
  return {};
}

// Parameter names must match exactly and the first match wins; an absent parameter gives "".
std::string TFixtureRequest::Param(std::string_view name) const {
  for (const auto& [key, value] : Params) {
    if (key == name)
      return value;
  }
  return {};
}

class TFixtureSite::TImpl {
public:
  explicit TImpl(TFixtureSiteOptions options) : FRoot(std::move(options.Root)) {
    // The library's default pool has 8 workers; hung routes and the downloader's parallel parts (with
    // their idle keep-alive connections) each hold one, so allow a good many more.
    FServer.new_task_queue = [] { return new httplib::ThreadPool(48); };
    // Idle keep-alive connections hold a worker too; a short wait lets the site stop promptly.
    FServer.set_keep_alive_timeout(1);
    // Without the library's SO_REUSEPORT a second site cannot silently share a port with a running one.
    FServer.set_socket_options([this](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      // Accepted connections inherit it: the library sends headers and body in separate writes, and Nagle's
      // wait for the client's delayed acknowledgement would hold each body back by 40 ms.
      setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      // Recorded so the constructor can raise the backlog of the listening socket once binding is
      // done.
      FListenSocket = sock;
    });
    FServer.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      Log(req);
      // The library would compress text answers for clients that accept it, and its compressor holds
      // back a trickle until the end. The request object is the library's own non-const local.
      const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
      // The library would cut every answer to the requested range while keeping its status (200 with a
      // slice); ranges are served by Serve() for the answers that accept them. The header stays logged.
      const_cast<httplib::Request&>(req).ranges.clear();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    FServer.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });

    // Port 0 asks for any free port and keeps the one chosen; a fixed port that cannot be bound
    // throws rather than falling back.
    if (options.Port == 0) {
      FPort = FServer.bind_to_any_port(kHost);
      if (FPort <= 0)
        throw std::runtime_error("fixture site: no free port on 127.0.0.1");
    } else {
      if (!FServer.bind_to_port(kHost, options.Port))
        throw std::runtime_error("fixture site: cannot listen on 127.0.0.1:" + std::to_string(options.Port));
      FPort = options.Port;
    }
    // The library listens with a backlog of 5: a burst of parallel connections (a multi-part download)
    // would lose its SYNs beyond that, and a lost SYN is sent again only after a second.
    if (FListenSocket >= 0)
      listen(FListenSocket, SOMAXCONN);
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so a site stopped too early would never end.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FServer.is_running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        // Detached so that the std::thread member, still joinable, does not end the program when
        // the constructor throws.
        FThread.detach();
        throw std::runtime_error("fixture site: the server did not start");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Stopping is flagged and waiters are woken before the server stops, so handlers blocked in
  // WaitForRelease or Pause return and their workers can finish; join then waits for the accept
  // loop.
  ~TImpl() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    FServer.stop();
    if (FThread.joinable())
      FThread.join();
  }

  int Port() const { return FPort; }

  void AddRoute(std::string path, TFixtureHandler handler) {
    std::lock_guard lock(FMutex);
    // A later route for the same path replaces the earlier one.
    FRoutes[std::move(path)] = std::move(handler);
  }

  void AddPatternRoute(const std::string& pattern, TFixtureHandler handler) {
    // The regex is compiled outside the lock, so a bad pattern throws std::regex_error before
    // anything is added; patterns are tried in the order added.
    std::regex re(pattern, std::regex::ECMAScript);
    std::lock_guard lock(FMutex);
    FPatterns.emplace_back(std::move(re), std::move(handler));
  }

  void ReleaseHung() {
    {
      std::lock_guard lock(FMutex);
      // Bumping the generation frees every request logged before now, while later requests record
      // the new value and keep waiting.
      ++FReleaseGeneration;
    }
    FWake.notify_all();
  }

  std::vector<TFixtureRequest> Requests() const {
    std::lock_guard lock(FMutex);
    return FLog;
  }

private:
  void Log(const httplib::Request& req) {
    std::lock_guard lock(FMutex);
    FLog.push_back(Convert(req));
    // Done under the lock, so the arrival generation matches the log entry. This runs on the
    // worker thread that then calls Serve for the same request, which lets a thread-local carry
    // the value to WaitForRelease.
    tArrivalGeneration = FReleaseGeneration;
  }

  static TFixtureRequest Convert(const httplib::Request& req) {
    TFixtureRequest r;
    r.Method = req.method;
    r.Target = req.target;
    r.Path = req.path;
    for (const auto& [key, value] : req.headers)
      r.Headers.emplace_back(key, value);
    for (const auto& [key, value] : req.params)
      r.Params.emplace_back(key, value);
    return r;
  }

  // Waits until the site stops or ReleaseHung is called; true when the site is stopping.
  bool WaitForRelease() {
    std::unique_lock lock(FMutex);
    const unsigned generation = tArrivalGeneration;
    // A request logged at generation 3 waits until ReleaseHung makes the generation 4, or until
    // the site stops.
    FWake.wait(lock, [&] { return FStopping || FReleaseGeneration != generation; });
    return FStopping;
  }

  // Sleeps `interval` unless the site stops first; true when the site is stopping.
  bool Pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(FMutex);
    // Returns the predicate's value: false after a full interval, true as soon as stopping is
    // flagged.
    return FWake.wait_for(lock, interval, [&] { return FStopping; });
  }

  TFixtureResponse Answer(TFixtureRequest& request) {
    TFixtureHandler handler;
    {
      std::lock_guard lock(FMutex);
      // Exact routes are looked up by the decoded path first, then by the target's raw path before
      // '?', so a route added with percent escapes still matches.
      std::string rawPath = request.Target.substr(0, request.Target.find('?'));
      auto it = FRoutes.find(request.Path);
      if (it == FRoutes.end())
        it = FRoutes.find(rawPath);
      if (it != FRoutes.end()) {
        handler = it->second;
        // An exact route gets the whole path as its only match.
        request.Matches = {request.Path};
      } else {
        // The first pattern, in the order added, whose regex matches the entire decoded path wins.
        // Matches holds the full match and each group, with unmatched groups as empty strings.
        for (const auto& [re, patternHandler] : FPatterns) {
          std::smatch m;
          if (std::regex_match(request.Path, m, re)) {
            handler = patternHandler;
            request.Matches.assign(m.begin(), m.end());
            break;
          }
        }
      }
    }
    // The handler runs outside the lock, so a slow handler does not hold up routing for other
    // requests.
    if (handler)
      return handler(request);
    // The served folder answers only when no route matches; failing that, the answer is 404.
    if (auto file = ServeFile(request.Path))
      return *file;
    return NotFound(request.Path);
  }

  std::optional<TFixtureResponse> ServeFile(const std::string& path) const {
    if (FRoot.empty() || path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
      return std::nullopt;
    // "/a/../../etc/x" normalizes to "../etc/x" and is refused below, while "/" becomes empty and
    // serves the root's index.html.
    std::filesystem::path relative = std::filesystem::path(path.substr(1)).lexically_normal();
    // A request must never reach outside the served folder.
    if (!relative.empty() && (relative.is_absolute() || *relative.begin() == ".."))
      return std::nullopt;
    std::error_code ec;
    std::filesystem::path file = FRoot / relative;
    if (std::filesystem::is_directory(file, ec))
      file /= "index.html";
    if (!std::filesystem::is_regular_file(file, ec))
      return std::nullopt;
    // Canonical forms resolve symbolic links, so a link inside the folder that points outside it
    // fails the prefix test below.
    auto root = std::filesystem::weakly_canonical(FRoot, ec);
    auto real = std::filesystem::weakly_canonical(file, ec);
    // The file must lie under the root component by component; mismatch has to consume every
    // component of root.
    auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (ec || rootEnd != root.end())
      return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
      return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    TFixtureResponse r;
    r.ContentType = ContentTypeOf(file);
    r.Body = std::move(content).str();
    return r;
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    TFixtureRequest request = Convert(req);
    TFixtureResponse answer = Answer(request);

    // A hung answer sends nothing until a release or shutdown, then a bare 503; the route's own
    // body and headers are never used.
    if (answer.Delivery == TFixtureDelivery::HangBeforeAnswer) {
      WaitForRelease();
      res.status = 503;
      return;
    }
    res.status = answer.Status;
    for (const auto& [key, value] : answer.Headers)
      res.set_header(key, value);

    switch (answer.Delivery) {
    case TFixtureDelivery::Whole:
      // Answers are sliced here, after the handler has run; one whose status is not 200, such as a
      // 206 or 416 from RangeAnswer, is not sliced again.
      if (answer.AcceptRanges && answer.Status == 200) {
        TFixtureResponse slice = RangeAnswer(request, answer.Body);
        res.status = slice.Status;
        for (const auto& [key, value] : slice.Headers)
          res.set_header(key, value);
        answer.Body = std::move(slice.Body);
      }
      // Pacing applies after slicing, so a ranged request to /blob/<n>/rate/<r> is paced on its
      // slice alone.
      if (answer.RateBytesPerSecond > 0)
        SendPaced(std::move(answer), res);
      else
        res.set_content(answer.Body, answer.ContentType);
      break;
    case TFixtureDelivery::HangBeforeAnswer:
      res.set_content(answer.Body, answer.ContentType);
      break;
    case TFixtureDelivery::Trickle: {
      // Held by a shared pointer so the provider lambda, which runs after Serve returns, keeps the
      // body alive.
      auto body = std::make_shared<std::string>(std::move(answer.Body));
      const std::size_t chunk = std::max<std::size_t>(answer.ChunkBytes, 1);
      const auto interval = answer.Interval;
      res.set_chunked_content_provider(
          answer.ContentType, [this, body, chunk, interval](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
              sink.done();
              return true;
            }
            // The first chunk goes out at once and each later one after a pause. 30 bytes in
            // 4-byte pieces take eight writes and seven pauses. Returning false while stopping
            // ends the connection.
            if (offset > 0 && Pause(interval))
              return false;
            const std::size_t n = std::min(chunk, body->size() - offset);
            return sink.write(body->data() + offset, n);
          });
      break;
    }
    case TFixtureDelivery::HangAfterPart: {
      auto body = std::make_shared<std::string>(std::move(answer.Body));
      // The declared length is the full body, so the client waits for more after the part.
      // kCacheHangHash sends 16 bytes of tr-multi.torrent, blocks in WaitForRelease, then drops
      // the connection by returning false.
      const std::size_t part = std::min(answer.ChunkBytes, body->size());
      res.set_content_provider(body->size(), answer.ContentType,
                               [this, body, part](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < part)
                                   return sink.write(body->data() + offset, part - offset);
                                 WaitForRelease();
                                 return false;
                               });
      break;
    }
    }
  }

  // Sends the body at answer.RateBytesPerSecond on this connection, in slices of about 1/20 s.
  void SendPaced(TFixtureResponse answer, httplib::Response& res) {
    auto body = std::make_shared<std::string>(std::move(answer.Body));
    const std::size_t rate = answer.RateBytesPerSecond;
    // At 1000 bytes/s the slices are 50 bytes, and the slice at offset 500 is due 0.5 s after the
    // first call.
    const std::size_t slice = std::max<std::size_t>(rate / 20, 1);
    auto start = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    res.set_content_provider(
        body->size(), answer.ContentType,
        [this, body, rate, slice, start](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          const auto now = std::chrono::steady_clock::now();
          // The clock starts at the first write, not in Serve, so time spent before sending does
          // not count against the rate.
          if (!*start)
            *start = now;
          const auto due = **start + std::chrono::microseconds(static_cast<long long>(
                                         static_cast<double>(offset) * 1e6 / static_cast<double>(rate)));
          // The sleep is rounded up to whole milliseconds so no slice is sent early; stopping
          // aborts the transfer.
          if (due > now && Pause(std::chrono::ceil<std::chrono::milliseconds>(due - now)))
            return false;
          const std::size_t n = std::min(slice, body->size() - offset);
          return sink.write(body->data() + offset, n);
        });
  }

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  // -1 until the socket-options callback records the listening socket.
  int FListenSocket = -1;
  const std::filesystem::path FRoot;

  mutable std::mutex FMutex;
  std::condition_variable FWake;
  bool FStopping = false;
  // Counts ReleaseHung calls; waiters compare it with the value seen at their arrival.
  unsigned FReleaseGeneration = 0;
  std::map<std::string, TFixtureHandler> FRoutes;
  std::vector<std::pair<std::regex, TFixtureHandler>> FPatterns;
  // Every request in arrival order, including unmatched ones and ones that later hang.
  std::vector<TFixtureRequest> FLog;
};

TFixtureSite::TFixtureSite(TFixtureSiteOptions options)
    : FImpl(std::make_unique<TImpl>(std::move(options))) {}

// Defined here, where TImpl is complete, as std::unique_ptr needs for its deleter.
TFixtureSite::~TFixtureSite() = default;

std::string TFixtureSite::BaseUrl() const {
  return std::string("http://") + kHost + ":" + std::to_string(Port());
}

std::string TFixtureSite::Url(std::string_view path) const {
  return BaseUrl() + std::string(path);
}

int TFixtureSite::Port() const {
  return FImpl->Port();
}

void TFixtureSite::AddRoute(std::string path, TFixtureHandler handler) {
  FImpl->AddRoute(std::move(path), std::move(handler));
}

void TFixtureSite::AddPatternRoute(const std::string& pattern, TFixtureHandler handler) {
  FImpl->AddPatternRoute(pattern, std::move(handler));
}

void TFixtureSite::AddPage(std::string path, std::string body, int status, std::string contentType) {
  TFixtureResponse r;
  r.Status = status;
  r.Body = std::move(body);
  r.ContentType = std::move(contentType);
  // The response is captured by value, so every request gets a copy of the same answer.
  AddRoute(std::move(path), [r](const TFixtureRequest&) { return r; });
}

void TFixtureSite::AddRedirect(std::string path, std::string location, int status) {
  TFixtureResponse r;
  r.Status = status;
  r.Headers = {{"Location", std::move(location)}};
  AddRoute(std::move(path), [r](const TFixtureRequest&) { return r; });
}

void TFixtureSite::AddHungRoute(std::string path) {
  TFixtureResponse r;
  r.Delivery = TFixtureDelivery::HangBeforeAnswer;
  AddRoute(std::move(path), [r](const TFixtureRequest&) { return r; });
}

void TFixtureSite::AddTrickleRoute(std::string path, std::string body, std::size_t chunkBytes,
                                   std::chrono::milliseconds interval) {
  TFixtureResponse r;
  r.Body = std::move(body);
  r.Delivery = TFixtureDelivery::Trickle;
  r.ChunkBytes = chunkBytes;
  r.Interval = interval;
  AddRoute(std::move(path), [r](const TFixtureRequest&) { return r; });
}

void TFixtureSite::ReleaseHung() {
  FImpl->ReleaseHung();
}

std::vector<TFixtureRequest> TFixtureSite::Requests() const {
  return FImpl->Requests();
}

TFixtureRequest TFixtureSite::LastRequest() const {
  auto all = Requests();
  // An empty log yields a default-constructed request.
  return all.empty() ? TFixtureRequest{} : all.back();
}

std::size_t TFixtureSite::RequestCount(std::string_view path) const {
  auto all = Requests();
  // Counts by decoded path, so requests that differ only in their query strings count alike.
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [&](const TFixtureRequest& r) { return r.Path == path; }));
}

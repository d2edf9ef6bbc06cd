/*
 * Tests the multipart HTTP downloader against a local fixture site that records every request it
 * receives. Each test sets the downloader's limits and part settings, binds its callbacks to a
 * TRecord through Hook, and calls Start. The transfer is then driven to its end by the blocking
 * Run, by Step, or by an external poll loop fed through the socket and timer hooks. Checks cover
 * the reassembled bytes, the Range headers the site saw, the request counts, the parts used and
 * the single completion result. The fixture keeps FDownloader for the whole test, so settings made
 * by one loop case carry over to the next.
 */
#include "LuMultipartHttpDownloader.h"

#include "CacheSiteCatalogue.h"
#include "FixtureSite.h"
#include "NoProxyEnvironment.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Everything the downloader hands out, in the order it does.
struct TRecord {
  // The file as rebuilt from the (offset, bytes) pairs passed to Target; parts may write in any
  // order and still land at their offsets.
  std::string Bytes;
  // Every value OnContentLength reported, including -1 when the server sent no length.
  std::vector<std::int64_t> Lengths;
  // Counts every statistics call, while Events folds a run of them into a single "stats" entry.
  int Stats = 0;
  std::vector<TDownloadResult> Done;
  std::vector<std::string> Events; // "length", "stats", "done"
};

// Replaces all four callbacks with ones that capture record by reference, so record must outlive
// the transfer; a later call rebinds them to another record.
void Hook(TMultipartHttpDownloader& downloader, TRecord& record) {
  downloader.Target = [&record](std::uint64_t offset, std::string_view bytes) {
    // The buffer grows to the end of each write before copying. For example, 100 bytes at offset
    // 32768 arriving while Bytes holds 16384 grow it to 32868, and the gap stays zero until its
    // own part fills it.
    if (record.Bytes.size() < offset + bytes.size())
      record.Bytes.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.Bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    // Returning true reports a successful write; FailedWriteEndsTheTransfer shows that false ends
    // the transfer with code -23.
    return true;
  };
  downloader.OnContentLength = [&record](std::int64_t length) {
    record.Lengths.push_back(length);
    record.Events.push_back("length");
  };
  downloader.OnShowStats = [&record] {
    ++record.Stats;
    // Folding repeats keeps the tail of Events as "stats" then "done", which
    // SingleStreamWhenAskedForOnePart checks.
    if (record.Events.empty() || record.Events.back() != "stats")
      record.Events.push_back("stats");
  };
  downloader.OnRequestDone = [&record](const TDownloadResult& result) {
    record.Done.push_back(result);
    record.Events.push_back("done");
  };
}

class DownloaderTest : public ::testing::Test {
protected:
  // Tests that need the time-based split, such as PartsOnlyWhenTheFirstRequestIsSlow, set
  // SplitWhenLeft again themselves.
  DownloaderTest() {
    InstallCacheSites(FSite);
    // Parts as soon as ranges work, so that the parts and their ranges do not depend on the machine's speed.
    FDownloader.SplitWhenLeft = 0ms;
  }

  // Runs one transfer of `path` to its end with the blocking loop.
  TRecord Download(const std::string& path, int parts = 10) {
    // A fresh record for each call keeps loop cases apart, while the limits set on FDownloader
    // persist between them.
    TRecord record;
    Hook(FDownloader, record);
    FDownloader.Url = FSite.Url(path);
    FDownloader.PartCount = parts;
    FDownloader.Start();
    FDownloader.Run();
    return record;
  }

  // The site keeps requests across downloads, so this covers every transfer of the test. Sorting
  // removes the dependence on the order in which parts were sent.
  std::vector<std::string> Ranges() const {
    std::vector<std::string> ranges;
    for (const TFixtureRequest& request : FSite.Requests())
      ranges.push_back(request.Header("Range"));
    std::sort(ranges.begin(), ranges.end());
    return ranges;
  }

  // Declared before FDownloader, so it is destroyed after it, since members are destroyed in
  // reverse order.
  TFixtureSite FSite;
  TMultipartHttpDownloader FDownloader;
};

TEST_F(DownloaderTest, SingleStreamWhenAskedForOnePart) {
  const TRecord record = Download("/blob/300000", 1);
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].End, TDownloadEnd::Ok) << record.Done[0].Reason;
  EXPECT_EQ(record.Done[0].Code, 200);
  EXPECT_EQ(record.Done[0].Reason, "");
  EXPECT_TRUE(record.Bytes == FixtureBlob(300000));
  EXPECT_EQ(record.Lengths, std::vector<std::int64_t>{300000});
  EXPECT_EQ(FDownloader.ContentLength(), 300000);
  EXPECT_EQ(FDownloader.TotalCount(), 300000);
  EXPECT_EQ(FDownloader.PartsUsed(), 1);
  // Even a single stream opens with the open-ended range "bytes=0-".
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=0-"});
  EXPECT_EQ(FSite.LastRequest().Header("User-Agent"), "MyApp");
  // The length comes first, statistics follow, and the last statistics come right before the end.
  ASSERT_GE(record.Events.size(), 3u);
  EXPECT_EQ(record.Events.front(), "length");
  EXPECT_EQ(record.Events[record.Events.size() - 2], "stats");
  EXPECT_EQ(record.Events.back(), "done");
  EXPECT_FALSE(FDownloader.Running());
}

TEST_F(DownloaderTest, PartsAskForTheirRangesAndLandAtTheirOffsets) {
  FDownloader.MinPartBytes = 16 << 10;
  // 10 * 16384 + 7 = 163847 bytes; size / 10 gives 16384 per part, and the 7 extra bytes fall to
  // part 9.
  const std::size_t size = 10 * (16 << 10) + 7; // the last part takes the remainder
  const TRecord record = Download("/blob/" + std::to_string(size));
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(size));
  EXPECT_EQ(FDownloader.PartsUsed(), 10);
  EXPECT_EQ(FDownloader.TotalCount(), static_cast<std::int64_t>(size));
  std::vector<std::string> expected{"bytes=0-"};
  const std::size_t part = size / 10;
  // Part 0 is the open-ended first request. Part 1 asks "bytes=16384-32767", and part 9 asks
  // "bytes=147456-163846", ending at size - 1 rather than at 10 * part - 1.
  for (std::size_t i = 1; i < 10; ++i)
    expected.push_back("bytes=" + std::to_string(i * part) + "-" +
                       std::to_string(i == 9 ? size - 1 : (i + 1) * part - 1));
  // Ranges() sorts its strings in the same lexicographic way, so both sides are sorted alike.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Ranges(), expected);
}

TEST_F(DownloaderTest, PartCountFollowsTheFileSize) {
  // With MinPartBytes 1024: 1000 bytes is below 2048 and gives one stream, 2048 gives 2 parts,
  // 5120 gives 5, and 51200 would allow 50 but is capped at the default PartCount of 10.
  struct {
    std::size_t Size;
    int Parts;
  } const cases[] = {
      {.Size = 1000, .Parts = 1},     // below two minimal parts: one stream
      {.Size = 2048, .Parts = 2},     // two parts of the minimum
      {.Size = 5 * 1024, .Parts = 5}, // five fit
      {.Size = 50 * 1024, .Parts = 10},
  };
  FDownloader.MinPartBytes = 1024;
  for (const auto& c : cases) {
    const TRecord record = Download("/blob/" + std::to_string(c.Size));
    ASSERT_EQ(record.Done.size(), 1u);
    EXPECT_EQ(record.Done[0].Code, 200) << c.Size << ": " << record.Done[0].Reason;
    EXPECT_EQ(FDownloader.PartsUsed(), c.Parts) << c.Size;
    EXPECT_TRUE(record.Bytes == FixtureBlob(c.Size)) << c.Size;
  }
}

TEST_F(DownloaderTest, PartsOnlyWhenTheFirstRequestIsSlow) {
  // SplitWhenLeft 1s lets the first request run alone unless it is too slow.
  FDownloader.SplitWhenLeft = 1s;
  FDownloader.MinPartBytes = 16 << 10;
  // 400 kB at 100 kB/s per connection: the first request alone would need 4 s.
  TRecord record = Download("/blob/400000/rate/100000");
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(400000));
  EXPECT_EQ(FDownloader.PartsUsed(), 10);
  const std::vector<std::string> ranges = Ranges();
  ASSERT_EQ(ranges.size(), 10u);
  EXPECT_EQ(ranges.front(), "bytes=0-");
  // Part starts depend on how much had arrived when the split happened, so only the open-ended
  // first range and the one range ending at the last byte are checked.
  EXPECT_EQ(std::count_if(ranges.begin(), ranges.end(),
                          [](const std::string& r) { return r.ends_with("-399999"); }),
            1);

  // A megabyte on loopback is done long before parts could help.
  const std::size_t requests = FSite.Requests().size();
  record = Download("/blob/1000000");
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(1000000));
  EXPECT_EQ(FDownloader.PartsUsed(), 1);
  // Exactly one new request shows that no parts were started for the fast download.
  EXPECT_EQ(FSite.Requests().size(), requests + 1);
}

TEST_F(DownloaderTest, ServerWithoutRangesGetsOneStream) {
  FDownloader.MinPartBytes = 1024;
  const TRecord record = Download("/blob/200000/norange");
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(200000));
  EXPECT_EQ(FDownloader.PartsUsed(), 1);
  // A single request means no part was even tried once ranges turned out to be unsupported.
  EXPECT_EQ(FSite.Requests().size(), 1u);
}

TEST_F(DownloaderTest, UnknownLengthIsKnownAtTheEnd) {
  const TRecord record = Download("/blob/100000/chunked");
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(100000));
  // Only the -1 announced at the start is reported; ContentLength() afterwards gives the bytes
  // actually received.
  EXPECT_EQ(record.Lengths, std::vector<std::int64_t>{-1});
  EXPECT_EQ(FDownloader.ContentLength(), 100000);
}

TEST_F(DownloaderTest, RedirectIsFollowedAndPartsGoToItsTarget) {
  FDownloader.MinPartBytes = 1024;
  const TRecord record = Download("/blob/20000/moved");
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(20000));
  EXPECT_EQ(FDownloader.EffectiveUrl(), FSite.Url("/blob/20000"));
  // The redirect is requested once. All ten requests (the first plus nine parts) then go to its
  // target, which EffectiveUrl reports.
  EXPECT_EQ(FSite.RequestCount("/blob/20000/moved"), 1u);
  EXPECT_EQ(FSite.RequestCount("/blob/20000"), 10u);
}

TEST_F(DownloaderTest, FailuresEndWithTheirCodeAndReason) {
  FSite.AddHungRoute("/hang");
  FSite.AddPage("/server-error", "<html>oops</html>", 500);
  // A server that answers the first request with its range but ignores the Range of later ones.
  FSite.AddRoute("/first-range-only", [](const TFixtureRequest& request) {
    const std::string blob = FixtureBlob(50000);
    if (request.Header("Range") == "bytes=0-")
      return RangeAnswer(request, blob);
    TFixtureResponse whole;
    whole.Body = blob;
    return whole;
  });
  FSite.AddRoute("/part-error", [](const TFixtureRequest& request) {
    if (request.Header("Range") == "bytes=0-")
      return RangeAnswer(request, FixtureBlob(50000));
    TFixtureResponse busy;
    busy.Status = 503;
    return busy;
  });
  struct {
    const char* Path;
    TDownloadEnd End;
    int Code;
    const char* Reason; // the start of it
    // Cases that do not test the size cap keep 64 MiB, well above every fixture size.
    std::uint64_t MaxBytes = 64u << 20;
  } const cases[] = {
      {.Path = "/not-there.bin",
       .End = TDownloadEnd::Http,
       .Code = 404,
       .Reason = "the server answered \"HTTP/1.1 404"},
      {.Path = "/server-error",
       .End = TDownloadEnd::Http,
       .Code = 500,
       .Reason = "the server answered \"HTTP/1.1 500"},
      {.Path = "/hang",
       .End = TDownloadEnd::Transport,
       .Code = -28,
       .Reason = "timed out: no data for 700 ms"},
      {.Path = "/blob/5000",
       .End = TDownloadEnd::Transport,
       .Code = -63,
       .Reason = "the file is larger than 4000 bytes",
       .MaxBytes = 4000},
      {.Path = "/blob/5000/norange",
       .End = TDownloadEnd::Transport,
       .Code = -63,
       .Reason = "the file is larger than",
       .MaxBytes = 4000},
      // No length is announced, so only the bytes received trip the cap.
      {.Path = "/blob/5000/chunked",
       .End = TDownloadEnd::Transport,
       .Code = -63,
       .Reason = "the file is larger than",
       .MaxBytes = 4000},
      {.Path = "/blob/4000/chunked", .End = TDownloadEnd::Ok, .Code = 200, .Reason = "", .MaxBytes = 4000},
      {.Path = "/blob/100/to-file", .End = TDownloadEnd::Transport, .Code = -1, .Reason = ""},
      {.Path = "/first-range-only",
       .End = TDownloadEnd::Transport,
       .Code = -33,
       .Reason = "the server did not answer part "},
      {.Path = "/part-error",
       .End = TDownloadEnd::Http,
       .Code = 503,
       .Reason = "the server answered \"HTTP/1.1 503"},
  };
  // A 700 ms stall time-out keeps the /hang case short and shows up in its reason text.
  FDownloader.MinPartBytes = 1024;
  FDownloader.Limits.StallTimeout = 700ms;
  for (const auto& c : cases) {
    // Set on every case, because the field persists on FDownloader between cases.
    FDownloader.Limits.MaxBytes = c.MaxBytes;
    const TRecord record = Download(c.Path);
    ASSERT_EQ(record.Done.size(), 1u) << c.Path;
    EXPECT_EQ(record.Done[0].End, c.End) << c.Path << ": " << record.Done[0].Reason;
    EXPECT_EQ(record.Done[0].Code, c.Code) << c.Path << ": " << record.Done[0].Reason;
    EXPECT_TRUE(record.Done[0].Reason.starts_with(c.Reason)) << c.Path << ": " << record.Done[0].Reason;
    // Any case that does not end as Ok must also carry a non-empty reason, even where the expected
    // prefix is "".
    if (c.End != TDownloadEnd::Ok) {
      EXPECT_NE(record.Done[0].Reason, "") << c.Path;
    }
    EXPECT_FALSE(FDownloader.Running());
  }
}

// Servers that keep sending, but too slowly to ever finish: neither stalls, so only the overall deadline
// and the lowest-speed rule end them.
TEST_F(DownloaderTest, SlowServersMeetTheDeadlineAndTheLowestSpeed) {
  struct {
    const char* Name;
    std::string Path;
    std::chrono::milliseconds TotalTimeout;
    std::uint32_t LowSpeedBytes;
    const char* Reason; // the start of it
  } const cases[] = {
      {.Name = "a drip past the deadline",
       .Path = "/" + std::string(kCacheSlowHash) + ".torrent",
       .TotalTimeout = 1500ms,
       .LowSpeedBytes = 0,
       .Reason = "timed out: not finished after"},
      {.Name = "below the lowest speed",
       .Path = "/blob/100000/rate/200",
       .TotalTimeout = 60'000ms,
       .LowSpeedBytes = 4000,
       .Reason = "Operation too slow"},
  };
  for (const auto& c : cases) {
    // Names the failing case in assertion output, since both cases share one loop.
    SCOPED_TRACE(c.Name);
    FDownloader.Limits.TotalTimeout = c.TotalTimeout;
    FDownloader.Limits.LowSpeedBytes = c.LowSpeedBytes;
    // With LowSpeedTime 1s and LowSpeedBytes 4000, the 200 bytes/s route falls below the lowest
    // speed and is ended with code -28.
    FDownloader.Limits.LowSpeedTime = 1s;
    // A single part keeps the rate at that of one connection.
    const TRecord record = Download(c.Path, 1);
    ASSERT_EQ(record.Done.size(), 1u);
    EXPECT_EQ(record.Done[0].End, TDownloadEnd::Transport) << record.Done[0].Reason;
    EXPECT_EQ(record.Done[0].Code, -28) << record.Done[0].Reason;
    EXPECT_TRUE(record.Done[0].Reason.starts_with(c.Reason)) << record.Done[0].Reason;
  }
}

TEST_F(DownloaderTest, ConnectionRefusedCarriesCurlsReason) {
  int port = 0;
  {
    // Destroying gone at the end of the scope frees its port, so the connection is refused.
    TFixtureSite gone; // a port that was just free and has nobody listening now
    port = gone.Port();
  }
  TRecord record;
  Hook(FDownloader, record);
  FDownloader.Url = "http://127.0.0.1:" + std::to_string(port) + "/x.torrent";
  FDownloader.Start();
  FDownloader.Run();
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, -7);
  // Searching for "onnect" matches both "Connect" and "connect".
  EXPECT_NE(record.Done[0].Reason.find("onnect"), std::string::npos) << record.Done[0].Reason;
}

TEST_F(DownloaderTest, FailedWriteEndsTheTransfer) {
  TRecord record;
  Hook(FDownloader, record);
  // Replaces only the Target set by Hook, leaving the completion record in place.
  FDownloader.Target = [](std::uint64_t, std::string_view) { return false; };
  FDownloader.Url = FSite.Url("/blob/1000");
  FDownloader.Start();
  FDownloader.Run();
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, -23);
  // The first write fails, so the offset named in the reason is 0.
  EXPECT_EQ(record.Done[0].Reason, "the received bytes could not be written at offset 0");
}

TEST_F(DownloaderTest, StartRefusesWhatItCannotFetch) {
  TRecord record;
  Hook(FDownloader, record);
  // An empty URL, a missing scheme and schemes other than http are each refused by Start with an
  // exception, leaving no transfer running.
  for (const char* url : {"", "ftp://127.0.0.1/a", "file:///etc/passwd", "127.0.0.1/a", "httpx://a"}) {
    FDownloader.Url = url;
    EXPECT_THROW(FDownloader.Start(), EluDownloader) << url;
    EXPECT_FALSE(FDownloader.Running());
  }
  FDownloader.Url = FSite.Url("/blob/10");
  // A valid URL is still refused when there is no Target.
  FDownloader.Target = nullptr;
  EXPECT_THROW(FDownloader.Start(), EluDownloader);
  Hook(FDownloader, record);
  // The scheme is matched without regard to case.
  FDownloader.Url = "HTTP://127.0.0.1:" + std::to_string(FSite.Port()) + "/blob/10";
  FDownloader.Start();
  // A second Start during a running transfer throws and leaves the running transfer untouched.
  EXPECT_THROW(FDownloader.Start(), EluDownloader) << "one transfer at a time";
  FDownloader.Run();
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200);
  EXPECT_EQ(FSite.Requests().size(), 1u) << "nothing was requested for the refused starts";
}

TEST_F(DownloaderTest, AbortEndsAsCancelledBeforeItReturns) {
  TRecord record;
  Hook(FDownloader, record);
  FDownloader.Url = FSite.Url("/blob/1000000/rate/100000");
  FDownloader.PartCount = 10;
  FDownloader.MinPartBytes = 1024;
  FDownloader.Start();
  // Steps until the first bytes arrive, or until Step returns false.
  while (FDownloader.TotalCount() == 0 && FDownloader.Step())
    ;
  ASSERT_TRUE(FDownloader.Running());
  // Abort delivers the Cancelled result through OnRequestDone before it returns.
  FDownloader.Abort();
  EXPECT_FALSE(FDownloader.Running());
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].End, TDownloadEnd::Cancelled);
  EXPECT_EQ(record.Done[0].Code, kDownloadCancelled);
  // After the end, a second Abort, another Step and the elapsed time all stay unchanged.
  const auto frozen = FDownloader.ElapsedTime();
  FDownloader.Abort(); // nothing more happens
  EXPECT_FALSE(FDownloader.Step(10ms));
  EXPECT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(FDownloader.ElapsedTime(), frozen);
  EXPECT_LT(FDownloader.TotalCount(), 1000000);
}

TEST_F(DownloaderTest, AHandlerMayAbortOrStartAgain) {
  TRecord record;
  Hook(FDownloader, record);
  FDownloader.Url = FSite.Url("/blob/1000000/rate/200000");
  // The first statistics call aborts the transfer, which then ends as Cancelled.
  FDownloader.OnShowStats = [this] { FDownloader.Abort(); };
  // The handler sets a new completion handler for the transfer it starts, and goes on using what it
  // captured: the one running must not be the one destroyed.
  const std::string next = FSite.Url("/blob/3000");
  // The running handler replaces itself and starts a new transfer, then keeps using what it
  // captured.
  FDownloader.OnRequestDone = [this, &record, next](const TDownloadResult& result) {
    FDownloader.OnRequestDone = [&record](const TDownloadResult& second) { record.Done.push_back(second); };
    FDownloader.OnShowStats = nullptr;
    FDownloader.Url = next;
    FDownloader.Start();
    // Inserted at the front so the cancelled result is first, whenever the second result is
    // pushed.
    record.Done.insert(record.Done.begin(), result);
  };
  FDownloader.Start();
  FDownloader.Run();
  ASSERT_EQ(record.Done.size(), 2u);
  EXPECT_EQ(record.Done[0].End, TDownloadEnd::Cancelled);
  EXPECT_EQ(record.Done[1].Code, 200) << record.Done[1].Reason;
  // Only the first 3000 bytes are compared, since the aborted transfer may have written beyond
  // them into Bytes.
  EXPECT_EQ(record.Bytes.substr(0, 3000), FixtureBlob(3000));
}

TEST_F(DownloaderTest, AnEventLoopDrivesItThroughTheHooks) {
  // A minimal event loop of the kind a GUI runs: it knows only what the hooks told it.
  std::map<int, TSocketWatch> watched;
  // -1 means the downloader has no timer running.
  long timer = -1;
  FDownloader.OnWatchSocket = [&](int fd, TSocketWatch watch) {
    if (watch == TSocketWatch::Remove)
      watched.erase(fd);
    else
      watched[fd] = watch;
  };
  FDownloader.OnWatchTimer = [&](long ms) { timer = ms; };
  TRecord record;
  Hook(FDownloader, record);
  FDownloader.MinPartBytes = 4096;
  FDownloader.PartCount = 4;
  FDownloader.Url = FSite.Url("/blob/100000");
  FDownloader.Start();
  EXPECT_GE(timer, 0) << "a started transfer asks for the timer";
  int rounds = 0;
  while (record.Done.empty() && rounds++ < 100000) {
    std::vector<pollfd> fds;
    for (const auto& [fd, watch] : watched)
      fds.push_back({fd,
                     static_cast<short>((watch != TSocketWatch::Out ? POLLIN : 0) |
                                        (watch != TSocketWatch::In ? POLLOUT : 0)),
                     0});
    // Waits for the requested timer, or for one second when none is set. A return of 0 means the
    // wait ended with no socket ready, and Timeout is called.
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(timer < 0 ? 1000 : timer));
    if (ready == 0) {
      FDownloader.Timeout();
      continue;
    }
    for (const pollfd& p : fds)
      if (p.revents != 0 && watched.contains(p.fd))
        FDownloader.SocketAction(p.fd, (p.revents & (POLLIN | POLLHUP)) != 0, (p.revents & POLLOUT) != 0,
                                 (p.revents & POLLERR) != 0);
  }
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, 200) << record.Done[0].Reason;
  EXPECT_TRUE(record.Bytes == FixtureBlob(100000));
  EXPECT_EQ(FDownloader.PartsUsed(), 4);
  // When the transfer ends, every socket has been removed and the timer set back to -1.
  EXPECT_TRUE(watched.empty()) << "every socket was handed back";
  EXPECT_EQ(timer, -1) << "the timer is stopped at the end";
}

TEST_F(DownloaderTest, StatisticsComeWhileAPartStalls) {
  // The headers and 16 bytes, then silence: the statistics still tick until the stall time-out.
  TRecord record;
  Hook(FDownloader, record);
  FDownloader.Limits.StallTimeout = 1500ms;
  FDownloader.Url = FSite.Url(std::string("/torrent/") + std::string(kCacheHangHash) + ".torrent");
  FDownloader.Start();
  FDownloader.Run();
  ASSERT_EQ(record.Done.size(), 1u);
  EXPECT_EQ(record.Done[0].Code, -28);
  // Exactly the 16 bytes sent before the silence are counted.
  EXPECT_EQ(FDownloader.TotalCount(), 16);
  // At least four statistics calls within the 1500 ms before the stall time-out ends the transfer.
  EXPECT_GE(record.Stats, 4) << "about four a second";
  EXPECT_GE(FDownloader.ElapsedTime(), 1500ms);
}

} // namespace

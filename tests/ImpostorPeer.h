/*
 * Plays a lying peer on a loopback port that any test can connect a BitTorrent client to. The
 * constructor binds and listens, reads back the port the kernel chose, and only then starts the
 * serving thread. That thread takes one connection at a time and hands it to Talk, which reads
 * whole messages through ReadExactly and writes framed replies through Message and Send. FStop is
 * shared with the destructor: both poll loops wake every 100 ms to check it, so shutdown waits at
 * most about that long before the join. FSent is raised on the serving thread and read by the test
 * thread.
 */
#pragma once
// A BitTorrent peer on 127.0.0.1 that lies: whatever torrent it is asked for, it claims to have it and
// answers the metadata extension (BEP 9) with the info dictionary it was given, which belongs to another
// torrent. Just enough of the wire protocol for that: the handshake, the extension handshake and
// ut_metadata requests; every other message is read and ignored.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace testkit {

class TImpostorPeer {
public:
  explicit TImpostorPeer(std::string info) : FInfo(std::move(info)) {
    // Port 0 is left in the zero-initialised address, so bind takes any free loopback port and
    // getsockname reports which one.
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("the impostor peer cannot listen");
    FPort = ntohs(address.sin_port);
    // Started last, once FListen and FPort hold their final values, because Serve reads FListen at
    // once.
    FThread = std::thread([this] { Serve(); });
  }
  ~TImpostorPeer() {
    FStop = true;
    // The listening socket is closed only after the join, so Serve never polls a closed
    // descriptor.
    FThread.join();
    ::close(FListen);
  }
  TImpostorPeer(const TImpostorPeer&) = delete;
  TImpostorPeer& operator=(const TImpostorPeer&) = delete;

  [[nodiscard]] int Port() const { return FPort; }
  /// Info dictionaries sent so far.
  [[nodiscard]] int Sent() const { return FSent.load(); }

private:
  void Serve() {
    while (!FStop) {
      pollfd ready{FListen, POLLIN, 0};
      // A 100 ms timeout rather than a blocking accept lets the loop notice FStop between
      // connections.
      if (::poll(&ready, 1, 100) <= 0)
        continue;
      const int peer = ::accept(FListen, nullptr, nullptr);
      if (peer < 0)
        continue;
      // Connections are served one after another; a second client waits in the backlog of 16 until
      // Talk returns.
      Talk(peer);
      ::close(peer);
    }
  }

  // Fills `out` with exactly `size` bytes, or returns false on end of stream, a read error, or
  // FStop being set part-way.
  bool ReadExactly(int peer, char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size && !FStop) {
      pollfd ready{peer, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0)
        continue;
      const ssize_t got = ::read(peer, out + done, size - done);
      if (got <= 0)
        return false;
      done += static_cast<std::size_t>(got);
    }
    return done == size;
  }

  // Writes once and ignores the result; the negation with the void cast only silences the
  // unused-result warning.
  static void Send(int peer, const std::string& bytes) { (void)!::write(peer, bytes.data(), bytes.size()); }

  static std::string Message(char id, const std::string& payload) {
    // The four-byte big-endian prefix counts the id byte as well, so a 10-byte payload gets length
    // 11.
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(payload.size() + 1));
    std::string message(reinterpret_cast<const char*>(&length), 4);
    message += id;
    return message + payload;
  }

  void Talk(int peer) {
    char handshake[68];
    if (!ReadExactly(peer, handshake, sizeof handshake))
      return;
    // The reply starts as the client's own handshake, so the info hash at bytes 28 to 47 is echoed
    // and the peer claims whatever torrent was asked for.
    std::string reply(handshake, 68);
    reply.replace(20, 8, std::string("\0\0\0\0\0\x10\0\0", 8)); // supports the extension protocol
    // Overwrites the 20-byte peer id field at bytes 48 to 67; the string is exactly 20 characters.
    reply.replace(48, 20, "-XX0000-impostorpeer");
    Send(peer, reply);
    // Extension handshake (extended id 0) mapping ut_metadata to our id 3 and announcing the size
    // of FInfo, so the client's metadata requests arrive with body[1] equal to 3.
    Send(peer, Message(20, std::string(1, '\0') + "d1:md11:ut_metadatai3ee13:metadata_sizei" +
                               std::to_string(FInfo.size()) + "ee"));
    int theirMetadataId = 0;
    // At most 200 messages per connection, after which Talk returns and the connection closes.
    for (int messages = 0; messages < 200 && !FStop; ++messages) {
      char header[4];
      if (!ReadExactly(peer, header, 4))
        return;
      std::uint32_t length = 0;
      std::memcpy(&length, header, 4);
      length = ntohl(length);
      // Lengths above 1 MiB (1 << 20 = 1048576 bytes) end the connection instead of allocating the
      // body.
      if (length > 1 << 20)
        return;
      std::string body(length, '\0');
      if (length > 0 && !ReadExactly(peer, body.data(), length))
        return;
      // Keep-alives (length 0) and every non-extension message fall through here; only message id
      // 20 with a sub-id is looked at.
      if (body.size() < 2 || body[0] != 20)
        continue;
      if (body[1] == 0) {
        const std::size_t at = body.find("11:ut_metadatai");
        // "11:ut_metadatai" is 15 characters, so atoi starts at the client's number, e.g.
        // "...11:ut_metadatai2e..." gives 2.
        if (at != std::string::npos)
          theirMetadataId = std::atoi(body.c_str() + at + 15);
      } else if (body[1] == 3 && body.find("8:msg_typei0e") != std::string::npos && theirMetadataId > 0) {
        const std::string answer =
            "d8:msg_typei1e5:piecei0e10:total_sizei" + std::to_string(FInfo.size()) + "ee";
        // The whole of FInfo goes out as piece 0, the bencoded header followed directly by the raw
        // dictionary bytes.
        Send(peer, Message(20, std::string(1, static_cast<char>(theirMetadataId)) + answer + FInfo));
        ++FSent;
      }
    }
  }

  std::string FInfo;
  int FListen = -1;
  int FPort = 0;
  // Atomic because the destructor sets it while the serving thread reads it.
  std::atomic<bool> FStop{false};
  std::atomic<int> FSent{0};
  std::thread FThread;
};

} // namespace testkit

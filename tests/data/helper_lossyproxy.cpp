/*
 * Relays loopback TCP connections to a given server port on one background thread and cuts the
 * first client connection whose packet contains the trigger bytes. The constructor binds a
 * listener to a port the kernel picks, opens a wake pipe and starts Run. The destructor writes one
 * byte to that pipe, which ends Run's poll loop, then joins the thread and closes the listener and
 * pipe. Run keeps client and server descriptors in pairs, polls them all together with the pipe
 * and the listener, and copies data each way. The cut mode decides whether the triggering packet
 * is dropped, is delivered with its answer swallowed, or leaves the pair open and never serviced
 * again.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "lossyproxy.h"

namespace {

// Returns a connected descriptor, or -1 with no descriptor left open when the socket or the
// connect fails.
int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes writing to a peer that
// has closed return an error instead of raising SIGPIPE, which would end the whole test process.
bool SendAll(int fd, const char *data, ssize_t size) {
  while (size > 0) {
    const ssize_t sent = send(fd, data, size_t(size), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= sent;
  }
  return true;
}

// One relayed connection: the socket accepted from the client and the socket this relay opened to
// the server.
struct TPair {
  int client;
  int server;
};

}  // namespace

TLossyProxy::TLossyProxy(int serverPort, QByteArray trigger, Cut cut)
    : m_serverPort(serverPort), m_trigger(std::move(trigger)), m_cut(cut) {
  // The address keeps port 0, so bind takes a free port; getsockname then reads the chosen port
  // back into address, and it is stored in m_port.
  m_listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      listen(m_listener, 16) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    qFatal("the test relay cannot listen");
  m_port = ntohs(address.sin_port);
  if (pipe(m_wakePipe) != 0) qFatal("the test relay has no pipe");
  // Started last, so Run sees the listener, port and pipe already set.
  m_thread = std::thread([this] { Run(); });
}

TLossyProxy::~TLossyProxy() {
  // The byte's value does not matter: any readable data on fds[0] makes Run break out of its loop.
  const char stop = 0;
  (void)write(m_wakePipe[1], &stop, 1);
  m_thread.join();
  close(m_listener);
  close(m_wakePipe[0]);
  close(m_wakePipe[1]);
}

void TLossyProxy::Run() {
  std::vector<TPair> pairs;
  std::vector<TPair> silenced;  // open, never read or written again
  // Closes both sockets and erases the pair. Pairs after i shift down by one, which is why every
  // walk over pairs runs from the end.
  auto drop = [&pairs](size_t i) {
    close(pairs[i].client);
    close(pairs[i].server);
    pairs.erase(pairs.begin() + long(i));
  };
  char buffer[65536];
  for (;;) {
    // Rebuilt on every pass so it matches pairs: index 0 is the wake pipe, 1 the listener, and
    // pair i sits at 2+2i (client) and 3+2i (server).
    std::vector<pollfd> fds{{m_wakePipe[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
    for (const TPair &pair : pairs) {
      fds.push_back({pair.client, POLLIN, 0});
      fds.push_back({pair.server, POLLIN, 0});
    }
    // A failed poll, such as one interrupted by a signal, is simply tried again.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    // Walk backwards over the pairs polled: a cut pair is erased on the way.
    for (size_t i = pairs.size(); i-- > 0;) {
      const pollfd &fromClient = fds[2 + 2 * i];
      const pollfd &fromServer = fds[3 + 2 * i];
      // Server data is forwarded first. If the server closed (recv gives 0) or the client cannot
      // take the data, the pair is dropped before its client side is read.
      if (fromServer.revents) {
        const ssize_t got = recv(pairs[i].server, buffer, sizeof buffer, 0);
        if (got <= 0 || !SendAll(pairs[i].client, buffer, got)) {
          drop(i);
          continue;
        }
      }
      if (!fromClient.revents) continue;
      const ssize_t got = recv(pairs[i].client, buffer, sizeof buffer, 0);
      if (got <= 0) {
        drop(i);
        continue;
      }
      // m_triggered stays true after the first cut, so a single cut happens across all connections
      // and every later packet containing the trigger passes.
      const bool cut = !m_triggered && QByteArray::fromRawData(buffer, got).contains(m_trigger);
      if (!cut) {
        if (!SendAll(pairs[i].server, buffer, got)) drop(i);
        continue;
      }
      m_triggered = true;
      // Silence moves the pair aside without closing it, so neither peer sees a close, and it is
      // no longer polled.
      if (m_cut == Cut::Silence) {
        silenced.push_back(pairs[i]);
        pairs.erase(pairs.begin() + long(i));
        continue;
      }
      // Forwards the packet, waits up to 10 seconds for one read of the server's answer and
      // discards it; the pair is then dropped. BeforeForwarding skips this block, so the packet
      // never reaches the server.
      if (m_cut == Cut::AfterServerAnswered) {
        // Let the server do it and answer; the answer never reaches the client.
        SendAll(pairs[i].server, buffer, got);
        pollfd answer{pairs[i].server, POLLIN, 0};
        if (poll(&answer, 1, 10000) > 0) (void)recv(pairs[i].server, buffer, sizeof buffer, 0);
      }
      drop(i);
    }
    // A new client joins after the walk: it was not polled yet.
    if (fds[1].revents & POLLIN) {
      const int client = accept(m_listener, nullptr, nullptr);
      // If the server cannot be reached, the accepted client is closed at once, so the client sees
      // a closed connection.
      const int server = client >= 0 ? ConnectTo(m_serverPort) : -1;
      if (server >= 0)
        pairs.push_back({client, server});
      else if (client >= 0)
        close(client);
    }
  }
  // On stop, live pairs are dropped and silenced pairs are closed, so every descriptor opened in
  // Run is closed before the thread ends.
  for (size_t i = pairs.size(); i-- > 0;) drop(i);
  for (const TPair &pair : silenced) {
    close(pair.client);
    close(pair.server);
  }
}

#include "erp-service/rawtargetserver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace erpservice {

namespace {

// How long a wait for the next request looks at the server's state between
// two looks at the socket (a stop ends the wait within it).
constexpr int kPollSliceMs = 100;
// A request line longer than this is cut here; cpp-httplib answers 414.
constexpr size_t kLineLimit = 16384;

bool Ready(socket_t sock, short events, int timeoutMs) {
  pollfd fd{sock, events, 0};
  return ::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
}

void AddressOf(const sockaddr_storage &address, socklen_t length, std::string &ip, int &port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host, sizeof host,
                    service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

// The connection as cpp-httplib reads it: at the start of each request the
// request line is read here and replaced by its parsable form.
class TConnectionStream : public httplib::Stream {
 public:
  TConnectionStream(socket_t sock, time_t readSeconds, time_t writeSeconds)
      : m_sock(sock), m_readMs(int(readSeconds * 1000)), m_writeMs(int(writeSeconds * 1000)) {}

  // The next read starts a request.
  void BeginRequest() { m_atRequestLine = true; }
  const std::string &RawTarget() const { return m_rawTarget; }
  bool HasBuffered() const { return !m_buffer.empty(); }

  bool is_readable() const override {
    return !m_line.empty() || !m_buffer.empty() || Ready(m_sock, POLLIN, m_readMs);
  }
  bool is_writable() const override { return Ready(m_sock, POLLOUT, m_writeMs); }

  ssize_t read(char *ptr, size_t size) override {
    if (m_atRequestLine) ReadRequestLine();
    if (m_line.empty() && m_buffer.empty() && Fill() <= 0) return -1;
    std::string &from = m_line.empty() ? m_buffer : m_line;
    const size_t n = std::min(size, from.size());
    from.copy(ptr, n);
    from.erase(0, n);
    return ssize_t(n);
  }

  ssize_t write(const char *ptr, size_t size) override {
    if (!is_writable()) return -1;
    return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
      AddressOf(address, length, ip, port);
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
      AddressOf(address, length, ip, port);
  }
  socket_t socket() const override { return m_sock; }

 private:
  // Appends what the socket has (waiting up to the read time-out).
  ssize_t Fill() {
    if (!Ready(m_sock, POLLIN, m_readMs)) return -1;
    char chunk[4096];
    const ssize_t n = ::recv(m_sock, chunk, sizeof chunk, 0);
    if (n > 0) m_buffer.append(chunk, size_t(n));
    return n;
  }

  void ReadRequestLine() {
    m_atRequestLine = false;
    m_rawTarget.clear();
    size_t end;
    while ((end = m_buffer.find('\n')) == std::string::npos && m_buffer.size() < kLineLimit)
      if (Fill() <= 0) return;  // cpp-httplib sees the connection end
    end = end == std::string::npos ? m_buffer.size() : end + 1;
    m_line = ParsableRequestLine(m_buffer.substr(0, end), m_rawTarget);
    m_buffer.erase(0, end);
  }

  socket_t m_sock;
  int m_readMs;
  int m_writeMs;
  bool m_atRequestLine = false;
  std::string m_line;    // the rest of the parsable request line
  std::string m_buffer;  // read from the socket, not yet handed on
  std::string m_rawTarget;
};

}  // namespace

std::string ParsableRequestLine(const std::string &line, std::string &target) {
  target.clear();
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  if (first == std::string::npos || last == first) return line;
  target = line.substr(first + 1, last - first - 1);
  std::string parsable = target;
  const size_t query = parsable.find('?');
  if (query != std::string::npos)
    for (size_t at = parsable.find('?', query + 1); at != std::string::npos;
         at = parsable.find('?', at + 3))
      parsable.replace(at, 1, "%3F");
  return line.substr(0, first + 1) + parsable + line.substr(last);
}

bool TRawTargetServer::WaitForRequest(socket_t sock) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  while (svr_sock_ != INVALID_SOCKET) {
    if (Ready(sock, POLLIN, kPollSliceMs)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
  }
  return false;
}

bool TRawTargetServer::process_and_close_socket(socket_t sock) {
  TConnectionStream stream(sock, read_timeout_sec_, write_timeout_sec_);
  bool handled = false;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.HasBuffered() && !WaitForRequest(sock)) break;
    stream.BeginRequest();
    bool closed = false;
    handled = process_request(stream, left == 1, closed, [&stream](httplib::Request &request) {
      request.target = stream.RawTarget();
    });
    if (!handled || closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return handled;
}

}  // namespace erpservice

// An HTTP server on 127.0.0.1 for tests of downloads: fixed answers per path, every request
// counted. One thread serves one connection at a time and closes it after the answer; the server
// stops when destroyed or stopped.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace runel::test::loopback_server {

// A plain 200 with an empty body unless told otherwise.
struct Answer {
  int status = 200;
  std::string body;
  // Announce this length instead of the body's, to play a server that breaks off.
  long announced = -1;
};

// `m_lock` guards the answers, the counts and the paths, which the tests and the serving thread
// share. The socket and the port are set before the thread starts and do not change while it runs,
// so they are read without the lock.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Closed on exec, so a program started by a test does not inherit the port.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, which lets the system pick a free one, so servers running side by side do
    // not collide. getsockname reads back which one it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last: the thread uses the socket at once, and the lock and the maps as soon as a
    // request arrives.
    m_thread = std::thread([this] { serve(); });
  }
  // The thread must be joined before the members go away; destroying a std::thread that is still
  // joinable ends the program.
  ~LoopbackServer() { stop(); }
  // The thread holds `this`, so the server must stay where it was built.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  int port() const { return m_port; }

  // Answers for `path`, one per request in turn; the last repeats. Unknown paths get a 404.
  void set(const std::string& path, std::vector<Answer> answers) {
    // The count of earlier requests is kept. If a path was already asked for once, a new list of
    // three answers begins with its second.
    std::lock_guard lock(m_lock);
    m_answers[path] = std::move(answers);
  }
  void set(const std::string& path, Answer answer) { set(path, std::vector<Answer>{std::move(answer)}); }

  int requests(const std::string& path) const {
    std::lock_guard lock(m_lock);
    auto found = m_counts.find(path);
    // Unknown paths are counted as well, so 0 means that no complete request for the path arrived.
    return found == m_counts.end() ? 0 : found->second;
  }
  int requests() const {
    std::lock_guard lock(m_lock);
    int total = 0;
    for (const auto& [path, count] : m_counts) total += count;
    return total;
  }
  std::vector<std::string> paths() const {
    // A copy in order of arrival, repeats included, so the caller can read it while the server
    // goes on.
    std::lock_guard lock(m_lock);
    return m_paths;
  }

  void stop() {
    // The first call gets false and goes on, any later one returns here. A test may therefore stop
    // the server itself, and the destructor will not join a second time.
    if (m_stopping.exchange(true)) return;
    // Joined before the socket is closed, since the thread still polls it. A connection in
    // progress is finished first.
    m_thread.join();
    ::close(m_listen);
  }

 private:
  void serve() {
    while (!m_stopping) {
      pollfd waiting{m_listen, POLLIN, 0};
      // Waits at most 20 ms, so that the loop sees `m_stopping` soon even when no client comes.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    // A request may arrive in pieces. The empty line ends its headers, and nothing after that is
    // needed to answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd readable{client, POLLIN, 0};
      // With one thread for all connections, a client that stays silent would block the others, so
      // it is dropped after two seconds, uncounted.
      if (::poll(&readable, 1, 2000) <= 0) return;
      ssize_t got = ::read(client, buffer, sizeof buffer);
      if (got <= 0) return;
      request.append(buffer, static_cast<size_t>(got));
    }
    // The path lies between the first two spaces: in `GET /a HTTP/1.1` it starts at 4 and the next
    // space is at 6, which leaves `/a`.
    size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    Answer reply{404, "not here", -1};
    {
      // Held while the answer is chosen and copied, not while it is sent, so a slow client does
      // not block the test's own calls.
      std::lock_guard lock(m_lock);
      int seen = m_counts[path]++;
      m_paths.push_back(path);
      if (auto found = m_answers.find(path); found != m_answers.end() && !found->second.empty()) {
        const std::vector<Answer>& list = found->second;
        // `seen` is the number of earlier requests, so a list of two gives its elements 0, 1, 1, 1
        // and so on.
        reply = list[std::min<size_t>(static_cast<size_t>(seen), list.size() - 1)];
      }
    }
    // Announcing 100 for a body of 10 bytes leaves the client waiting for 90 more when the
    // connection closes.
    long length = reply.announced >= 0 ? reply.announced : static_cast<long>(reply.body.size());
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Length: " +
                       std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    std::string whole = head + reply.body;
    size_t sent = 0;
    while (sent < whole.size()) {
      // May take fewer bytes than offered, hence the loop. Without the flag, writing to a client
      // that has hung up would raise SIGPIPE and end the test process.
      ssize_t wrote = ::send(client, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) return;
      sent += static_cast<size_t>(wrote);
    }
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
  mutable std::mutex m_lock;
  std::map<std::string, std::vector<Answer>> m_answers;
  std::map<std::string, int> m_counts;
  std::vector<std::string> m_paths;
};

}  // namespace runel::test::loopback_server

#include "app/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "platform/core/files.h"
#include "platform/core/open_requests.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsWindowClass = 24616;  // "NoteweaveClass"
constexpr char kAck = '\x06';
// The private folder for the socket when the runtime folder is missing or not private.
constexpr const char* kSocketFolder = "vuvoze-instance";
// How long Listen waits to learn whether a copy answers at the socket's place.
constexpr int kProbeTimeoutMs = 500;

// True when the process at the other end of the connected local socket fd runs as owner.
bool PeerRunsAs(int fd, uint32_t owner) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return cred.uid == owner;
}

// A descriptor closed at the end of its scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : m_fd(fd) {}
  ~ScopedFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int Get() const { return m_fd; }
  int Release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
  return address;
}

// Milliseconds left of a wait that ends at `end` (0 once it has passed).
int MillisecondsLeft(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits for events on fd for at most timeoutMs; the events that came (0 on time out).
short WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n > 0) return p.revents;
    if (n == 0 || errno != EINTR) return 0;
  }
}

// A connected socket to the listener at path, -1 when nothing listens there. A listener
// whose queue is full is tried again until the time is up.
int ConnectTo(const std::string& path, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) return -1;
    const sockaddr_un address = AddressOf(path);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd.Release();
    if (errno == EINPROGRESS && (WaitFor(fd.Get(), POLLOUT, MillisecondsLeft(end)) & POLLOUT)) {
      int error = 0;
      socklen_t size = sizeof error;
      if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd.Release();
      return -1;
    }
    if (errno != EAGAIN || MillisecondsLeft(end) == 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Writes all of data within the time; false when the peer went or the time ran out.
bool SendAll(int fd, const std::string& data, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!(WaitFor(fd, POLLOUT, MillisecondsLeft(end)) & POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// A socket listening at path, readable by this user only; -1 when the place is taken.
int ListenAt(const std::string& path) {
  ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0) return -1;
  const sockaddr_un address = AddressOf(path);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  if (::chmod(path.c_str(), S_IRWXU) != 0 || ::listen(fd.Get(), SOMAXCONN) != 0) {
    ::unlink(path.c_str());
    return -1;
  }
  return fd.Release();
}

std::map<uint16_t, std::string>& Atoms() {
  static std::map<uint16_t, std::string> atoms;
  return atoms;
}

}  // namespace

uint16_t AddAtom(const std::string& text) {
  // Atoms live in 0xC000..0xFFFF, as string atoms do.
  for (uint16_t a = 0xC000; a != 0; ++a)
    if (!Atoms().count(a)) {
      Atoms()[a] = text;
      return a;
    }
  return 0;
}

std::string GetAtomName(uint16_t atom, size_t maxLength) {
  auto it = Atoms().find(atom);
  if (it == Atoms().end()) return {};
  return it->second.substr(0, maxLength);
}

void DeleteAtom(uint16_t atom) { Atoms().erase(atom); }
size_t AtomCount() { return Atoms().size(); }

CInstanceChannel::CInstanceChannel(std::optional<uint32_t> owner) : m_nOwner(owner.value_or(::getuid())) {}
CInstanceChannel::~CInstanceChannel() { Close(); }

std::string CInstanceChannel::SocketPath() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // A name in the shared temporary folder could be taken first by another user, who would
  // then be handed the file names of later starts: only a folder of this user's own will do.
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime && *runtime && files::IsPrivateFolder(runtime, ec))
    folder = runtime;
  else
    folder = files::PrivateTempFolder(kSocketFolder, ec);
  if (folder.empty()) return {};
  const std::string path =
      (folder / (LoadString(kIdsWindowClass) + "-" + files::StableHash(config.toStdString()) + ".sock")).string();
  // A local socket's path has a fixed room; a longer one cannot be used at all.
  return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

struct CInstanceChannel::Connection {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  CHandOverReader reader;
};

bool CInstanceChannel::HandOver(const std::string& text, int timeoutMs) const {
  const std::string path = SocketPath();
  if (path.empty()) return false;
  ScopedFd socket(ConnectTo(path, timeoutMs));
  if (socket.Get() < 0 || !PeerRunsAs(socket.Get(), m_nOwner)) return false;
  if (!SendAll(socket.Get(), FrameHandOver(text), timeoutMs)) return false;
  // The running copy answers once it has the whole text; a copy that hangs is not waited
  // for beyond the timeout, but it was there, so this start still ends. One that closes
  // the connection without an answer refused this start.
  const short events = WaitFor(socket.Get(), POLLIN, timeoutMs);
  if (events == 0) return true;
  char answer = 0;
  ssize_t n;
  do n = ::recv(socket.Get(), &answer, 1, 0);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

bool CInstanceChannel::Listen(std::function<void(const std::string&)> onReceived) {
  Close();
  m_onReceived = std::move(onReceived);
  const std::string path = SocketPath();
  if (path.empty()) return false;
  int fd = ListenAt(path);
  if (fd < 0) {
    // A copy of the owner answering there keeps its place. Anything else (a socket a copy
    // that crashed left, a plain file, a listener of another user) stands in a folder of
    // this user's own and is replaced.
    ScopedFd probe(ConnectTo(path, kProbeTimeoutMs));
    if (probe.Get() >= 0 && PeerRunsAs(probe.Get(), m_nOwner)) return false;
    ::unlink(path.c_str());
    fd = ListenAt(path);
    if (fd < 0) return false;
  }
  m_nListenFd = fd;
  m_socketPath = path;
  m_pNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pNotifier.get(), [this] { Accept(); });
  return true;
}

void CInstanceChannel::Accept() {
  for (;;) {
    const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Only a start of the owner is heard.
    if (!PeerRunsAs(fd, m_nOwner)) {
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Connection* c = connection.get();
    QObject::connect(c->notifier.get(), &QSocketNotifier::activated, c->notifier.get(), [this, c] { Read(c); });
    m_connections.push_back(std::move(connection));
  }
}

void CInstanceChannel::Read(Connection* c) {
  char bytes[4096];
  for (;;) {
    const ssize_t n = ::recv(c->fd, bytes, sizeof bytes, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      // The start went (after its answer, or before the whole text came).
      Drop(c);
      return;
    }
    const CHandOverReader::State before = c->reader.Current();
    const CHandOverReader::State state = c->reader.Take(bytes, size_t(n));
    if (state == before) continue;
    if (state == CHandOverReader::State::kRefused) {
      Drop(c);
      return;
    }
    const std::string text = c->reader.Text();
    ::send(c->fd, &kAck, 1, MSG_NOSIGNAL);
    if (m_onReceived) m_onReceived(text);
  }
}

void CInstanceChannel::Drop(Connection* c) {
  // Called from the connection's own notifier: it goes once the event loop has left it.
  c->notifier->setEnabled(false);
  c->notifier.release()->deleteLater();
  ::close(c->fd);
  m_connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

void CInstanceChannel::Close() {
  for (auto& c : m_connections) {
    c->notifier.reset();
    ::close(c->fd);
  }
  m_connections.clear();
  m_pNotifier.reset();
  if (m_nListenFd >= 0) {
    ::close(m_nListenFd);
    ::unlink(m_socketPath.c_str());
  }
  m_nListenFd = -1;
  m_socketPath.clear();
}

}  // namespace vuvoze

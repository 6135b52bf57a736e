#include "app/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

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
bool PeerRunsAs(qintptr fd, uint32_t owner) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return cred.uid == owner;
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

bool CInstanceChannel::HandOver(const std::string& text, int timeoutMs) const {
  const std::string path = SocketPath();
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(timeoutMs)) return false;
  if (!PeerRunsAs(socket.socketDescriptor(), m_nOwner)) {
    socket.abort();
    return false;
  }
  const std::string frame = FrameHandOver(text);
  socket.write(frame.data(), qint64(frame.size()));
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The running copy answers once it has the whole text; a copy that hangs is not waited
  // for beyond the timeout, but it was there, so this start still ends. One that closes
  // the connection without an answer refused this start.
  while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState)
    if (!socket.waitForReadyRead(timeoutMs)) break;
  const bool answered = socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::ConnectedState;
  socket.disconnectFromServer();
  return answered;
}

bool CInstanceChannel::Listen(std::function<void(const std::string&)> onReceived) {
  Close();
  m_onReceived = std::move(onReceived);
  const std::string socketPath = SocketPath();
  if (socketPath.empty()) return false;
  const QString path = QString::fromStdString(socketPath);
  m_pServer = std::make_unique<QLocalServer>();
  m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_pServer->listen(path)) {
    // A copy of the owner answering there keeps its place. Anything else (a socket a copy
    // that crashed left, a plain file, a listener of another user) stands in a folder of
    // this user's own and is replaced.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kProbeTimeoutMs) && PeerRunsAs(probe.socketDescriptor(), m_nOwner)) {
      m_pServer.reset();
      return false;
    }
    probe.abort();
    QLocalServer::removeServer(path);
    if (!m_pServer->listen(path)) {
      m_pServer.reset();
      return false;
    }
  }
  QObject::connect(m_pServer.get(), &QLocalServer::newConnection, m_pServer.get(), [this] {
    while (QLocalSocket* s = m_pServer->nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      // Only a start of the owner is heard.
      if (!PeerRunsAs(s->socketDescriptor(), m_nOwner)) {
        s->abort();
        continue;
      }
      auto reader = std::make_shared<CHandOverReader>();
      QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, reader] {
        const QByteArray bytes = s->readAll();
        const CHandOverReader::State before = reader->Current();
        const CHandOverReader::State state = reader->Take(bytes.constData(), size_t(bytes.size()));
        if (state == before) return;
        if (state == CHandOverReader::State::kRefused) {
          s->abort();
          return;
        }
        const std::string text = reader->Text();
        s->write(&kAck, 1);
        s->flush();
        if (m_onReceived) m_onReceived(text);
      });
    }
  });
  return true;
}

bool CInstanceChannel::IsListening() const { return m_pServer && m_pServer->isListening(); }

void CInstanceChannel::Close() {
  if (m_pServer) m_pServer->close();
  m_pServer.reset();
}

}  // namespace vuvoze

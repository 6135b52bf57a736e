#include "app/single_instance.h"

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
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsWindowClass = 24616;  // "NoteweaveClass"
// Longest command line a start may hand over (a file name, far above any path limit).
constexpr uint32_t kMaxHandOver = 64 * 1024;
constexpr char kAck = '\x06';

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

QByteArray Frame(const std::string& text) {
  QByteArray out;
  uint32_t n = uint32_t(text.size());
  for (int i = 0; i < 4; ++i) out.append(char((n >> (8 * i)) & 0xFF));
  out.append(text.data(), qsizetype(text.size()));
  return out;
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

CInstanceChannel::CInstanceChannel() = default;
CInstanceChannel::~CInstanceChannel() { Close(); }

std::string CInstanceChannel::SocketPath() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime && *runtime && std::filesystem::is_directory(runtime, ec))
    folder = runtime;
  else
    folder = files::TempFolder().string();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(config.toStdString())));
  return (std::filesystem::path(folder) / (LoadString(kIdsWindowClass) + "-" + hash + ".sock")).string();
}

bool CInstanceChannel::HandOver(const std::string& text, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(SocketPath()));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(Frame(text.substr(0, kMaxHandOver)));
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The running copy answers once it has the whole text; a copy that hangs is not waited
  // for beyond the timeout, but it was there, so this start still ends.
  while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState)
    if (!socket.waitForReadyRead(timeoutMs)) break;
  socket.disconnectFromServer();
  return true;
}

bool CInstanceChannel::Listen(std::function<void(const std::string&)> onReceived) {
  Close();
  m_onReceived = std::move(onReceived);
  const QString path = QString::fromStdString(SocketPath());
  m_pServer = std::make_unique<QLocalServer>();
  m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_pServer->listen(path)) {
    // A socket file nobody answers on was left by a copy that crashed: replace it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
      m_pServer.reset();
      return false;
    }
    QLocalServer::removeServer(path);
    if (!m_pServer->listen(path)) {
      m_pServer.reset();
      return false;
    }
  }
  QObject::connect(m_pServer.get(), &QLocalServer::newConnection, m_pServer.get(), [this] {
    while (QLocalSocket* s = m_pServer->nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, buffer] {
        buffer->append(s->readAll());
        if (buffer->size() < 4) return;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t(uint8_t((*buffer)[i])) << (8 * i);
        if (n > kMaxHandOver) {
          s->abort();
          return;
        }
        if (uint32_t(buffer->size()) < 4 + n) return;
        std::string text(buffer->constData() + 4, n);
        buffer->clear();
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

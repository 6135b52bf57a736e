#pragma once
// One running copy of the program per user configuration. The first copy listens on a local
// socket whose name derives from the user's config folder; a second start connects, hands
// over its command line and ends. The socket lives in a folder nobody else can reach (the
// runtime folder, else a private folder of the user's own in the temporary folder), and each
// end checks that the other runs as the same user before it says anything: a file name is
// never handed to another user. Anything at the socket's place that is not a copy of this
// user's own (a socket left by a crash, a plain file, a listener of another user) makes this
// start the first copy, which replaces it.
//
// The hand-over keeps the program's message form: the receiver puts the text into the atom
// table and posts WM_OPENFILEATOM with the atom to the main frame, which reads and deletes
// it.
//
// The channel is a plain local socket watched by the event loop: the network module of the
// toolkit, with the libraries it brings, cost every start its loading for this one socket.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace vuvoze {

class CInstanceChannel {
 public:
  // `owner`: the user the copy at the other end must run as; this user when not given (tests
  // give another to stand for a copy of another user).
  explicit CInstanceChannel(std::optional<uint32_t> owner = std::nullopt);
  ~CInstanceChannel();
  CInstanceChannel(const CInstanceChannel&) = delete;
  CInstanceChannel& operator=(const CInstanceChannel&) = delete;

  // The socket of this user's configuration, named after the window class and a hash of the
  // config folder: in the runtime folder when it is private, else in a private folder of this
  // user's own below the temporary folder. Empty when neither can be had.
  static std::string SocketPath();
  // Hands text to a running copy of the owner; true when one took it (it answers once it has
  // it, or it was there and hangs). False when nothing listens, the listener runs as another
  // user (it is told nothing) or it refused this start.
  bool HandOver(const std::string& text, int timeoutMs = 3000) const;
  // Listens for later starts of the owner, replacing whatever is at the socket's place unless
  // a copy of the owner answers there; false when that copy runs or the socket cannot be made.
  bool Listen(std::function<void(const std::string&)> onReceived);
  void Close();

 private:
  struct Connection;
  void Accept();
  void Read(Connection* connection);
  void Drop(Connection* connection);

  uint32_t m_nOwner;
  int m_nListenFd = -1;
  std::string m_socketPath;
  std::unique_ptr<QSocketNotifier> m_pNotifier;
  std::list<std::unique_ptr<Connection>> m_connections;
  std::function<void(const std::string&)> m_onReceived;
};

// The atom table: a number for a text until it is deleted.
uint16_t AddAtom(const std::string& text);
// The text of atom (at most maxLength bytes); empty when there is no such atom.
std::string GetAtomName(uint16_t atom, size_t maxLength);
void DeleteAtom(uint16_t atom);
size_t AtomCount();

}  // namespace vuvoze

#pragma once
// One running copy of the program per user configuration. The first copy listens on a local
// socket whose name derives from the user's config folder; a second start connects, hands
// over its command line and ends. A socket file left behind by a copy that crashed is found
// dead (nobody answers) and replaced.
//
// The hand-over keeps the program's message form: the receiver puts the text into the atom
// table and posts WM_OPENFILEATOM with the atom to the main frame, which reads and deletes
// it.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace vuvoze {

class CInstanceChannel {
 public:
  CInstanceChannel();
  ~CInstanceChannel();
  CInstanceChannel(const CInstanceChannel&) = delete;
  CInstanceChannel& operator=(const CInstanceChannel&) = delete;

  // The socket of this user's configuration: in the runtime folder (else the temporary
  // folder), named after the window class and a hash of the config folder.
  static std::string SocketPath();
  // Hands text to a running copy; true when one took it (it answers once it has it).
  static bool HandOver(const std::string& text, int timeoutMs = 3000);
  // Listens for later starts, replacing a dead socket; false when the socket cannot be made.
  bool Listen(std::function<void(const std::string&)> onReceived);
  bool IsListening() const;
  void Close();

 private:
  std::unique_ptr<QLocalServer> m_pServer;
  std::function<void(const std::string&)> m_onReceived;
};

// The atom table: a number for a text until it is deleted.
uint16_t AddAtom(const std::string& text);
// The text of atom (at most maxLength bytes); empty when there is no such atom.
std::string GetAtomName(uint16_t atom, size_t maxLength);
void DeleteAtom(uint16_t atom);
size_t AtomCount();

}  // namespace vuvoze

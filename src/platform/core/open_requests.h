#pragma once
// What other programs ask the program to open: the files dropped on its window, and the
// command line that a later start of the program hands over to the running copy.
//
// A hand-over travels as one frame: the text's length in 32 bits, least significant byte
// first, then the text. A frame that announces more than kMaxHandOver bytes is refused as
// soon as its length has arrived, before anything is kept for it.

#include <QMimeData>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

// Longest command line a start may hand over (a file name, far above any path limit).
constexpr uint32_t kMaxHandOver = 64 * 1024;

// The frame of a hand-over of `text` (cut to kMaxHandOver bytes).
std::string FrameHandOver(const std::string& text);

// Reads one frame from the bytes of a connection as they come.
class CHandOverReader {
 public:
  enum class State { kWaiting, kComplete, kRefused };

  // Takes the next bytes received; the state after them. Bytes after a complete frame and
  // after a refusal are ignored.
  State Take(const char* data, size_t size);
  State Current() const { return m_state; }
  // The text of a complete frame.
  const std::string& Text() const { return m_text; }

 private:
  State m_state = State::kWaiting;
  std::string m_buffer;
  std::string m_text;
};

// The file a handed-over command line names: its first `maxLength` bytes, without the
// quotes around it (one at each end, or a leading one alone). Empty when it names nothing,
// or holds a zero byte (it would name another file).
std::string HandOverFileName(const std::string& text, size_t maxLength);

// The local files among the URLs of a drop, in order; other URLs (web addresses, files on
// other machines, even when the system calls them local), empty names and names with a zero
// byte are left out.
std::vector<std::string> DroppedFiles(const QMimeData& data);

}  // namespace vuvoze

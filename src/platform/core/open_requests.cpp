#include "platform/core/open_requests.h"

#include <QList>
#include <QUrl>
#include <algorithm>

namespace vuvoze {

namespace {

constexpr size_t kLengthBytes = 4;

}  // namespace

std::string FrameHandOver(const std::string& text) {
  const std::string kept = text.substr(0, kMaxHandOver);
  std::string out(kLengthBytes, '\0');
  const auto n = uint32_t(kept.size());
  for (size_t i = 0; i < kLengthBytes; ++i) out[i] = char((n >> (8 * i)) & 0xFF);
  return out + kept;
}

CHandOverReader::State CHandOverReader::Take(const char* data, size_t size) {
  if (m_state != State::kWaiting) return m_state;
  m_buffer.append(data, size);
  if (m_buffer.size() < kLengthBytes) return m_state;
  uint32_t n = 0;
  for (size_t i = 0; i < kLengthBytes; ++i) n |= uint32_t(uint8_t(m_buffer[i])) << (8 * i);
  if (n > kMaxHandOver) {
    m_buffer.clear();
    return m_state = State::kRefused;
  }
  if (m_buffer.size() < kLengthBytes + n) return m_state;
  m_text = m_buffer.substr(kLengthBytes, n);
  m_buffer.clear();
  return m_state = State::kComplete;
}

std::string HandOverFileName(const std::string& text, size_t maxLength) {
  std::string name = text.substr(0, maxLength);
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (name.size() >= 2 && name.back() == '"') name.pop_back();
  // A zero byte would cut the name short where the file is opened: another file.
  if (name.find('\0') != std::string::npos) return {};
  return name;
}

std::vector<std::string> DroppedFiles(const QMimeData& data) {
  std::vector<std::string> files;
  if (!data.hasUrls()) return files;
  for (const QUrl& url : data.urls()) {
    // A file on another machine ("file://host/path") would read as a local path ("//host/path").
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) continue;
    std::string name = url.path().toStdString();
    // "file:///a%00b" decodes to a name with a zero byte, which opening would cut short.
    if (!name.empty() && name.find('\0') == std::string::npos) files.push_back(std::move(name));
  }
  return files;
}

}  // namespace vuvoze

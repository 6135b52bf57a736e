/*
 * Keeps a fixed array of messages that one thread fills through Record while another may read it.
 * m_count publishes entries: Record writes the slot first and raises the count afterwards, and the
 * readers look only below the count they loaded. A full log keeps its oldest messages and counts
 * the rest.
 */
#include <cinttypes>
#include <cstdio>

#include "platform/timing/midi_output.h"

namespace vuvoze {

CLogSink::CLogSink(size_t capacity) : m_entries(new LoggedMessage[capacity ? capacity : 1]), m_capacity(capacity) {}

void CLogSink::Record(const LoggedMessage& message) {
  size_t n = m_count.load(std::memory_order_relaxed);
  if (n >= m_capacity) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  m_entries[n] = message;
  m_count.store(n + 1, std::memory_order_release);
}

std::vector<LoggedMessage> CLogSink::Messages() const {
  size_t n = Count();
  return std::vector<LoggedMessage>(m_entries.get(), m_entries.get() + n);
}

void CLogSink::Clear() {
  m_count.store(0, std::memory_order_release);
  m_dropped.store(0, std::memory_order_relaxed);
}

std::string CLogSink::ToTsv() const {
  std::string text;
  size_t n = Count();
  char line[96];
  for (size_t i = 0; i < n; ++i) {
    const LoggedMessage& m = m_entries[i];
    // Splits microseconds into milliseconds and a three-digit remainder: 1234567 prints as
    // 1234.567.
    std::snprintf(line, sizeof line, "%" PRId64 ".%03d\t%d\t%u\t%02X\t%u\t%u\n", m.micros / 1000, int(m.micros % 1000),
                  m.tick, m.port, m.status, m.data1, m.data2);
    text += line;
  }
  return text;
}

}  // namespace vuvoze

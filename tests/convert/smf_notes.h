#pragma once
// A small reader of Standard MIDI Files for the tests, written apart from the sequence model
// so that a fault of the model's own reader or writer cannot hide on both sides of a
// comparison: the notes of a file (key, onset and length in ticks of a given division), its
// tempo changes and its events by track.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vuvoze::test {

struct SmfNote {
  int key = 0;
  int64_t onset = 0;  // ticks of the requested division
  int64_t length = 0;
  int channel = 0;
  int track = 0;
  int velocity = 0;
  bool operator<(const SmfNote& o) const {
    return std::tie(onset, key, length, channel) < std::tie(o.onset, o.key, o.length, o.channel);
  }
};

struct SmfEvent {
  int64_t time = 0;            // ticks of the file
  std::vector<uint8_t> bytes;  // status and data; meta events: 0xFF, type, data
  bool operator<(const SmfEvent& o) const { return std::tie(time, bytes) < std::tie(o.time, o.bytes); }
  bool operator==(const SmfEvent& o) const { return time == o.time && bytes == o.bytes; }
};

struct SmfFile {
  int format = -1;
  int division = 0;
  std::vector<std::vector<SmfEvent>> tracks;
  std::string error;  // empty when the file was read whole
};

inline SmfFile ReadSmf(const std::vector<uint8_t>& b) {
  SmfFile f;
  auto u32 = [&](size_t i) {
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
  };
  if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") {
    f.error = "no header";
    return f;
  }
  f.format = b[8] << 8 | b[9];
  f.division = b[12] << 8 | b[13];
  size_t i = 8 + u32(4);
  while (i + 8 <= b.size()) {
    const std::string id(b.begin() + long(i), b.begin() + long(i) + 4);
    const size_t end = i + 8 + u32(i + 4);
    i += 8;
    if (end > b.size()) {
      f.error = "a chunk runs past the end";
      return f;
    }
    if (id != "MTrk") {
      i = end;
      continue;
    }
    std::vector<SmfEvent> events;
    int64_t t = 0;
    uint8_t status = 0;
    auto vlq = [&]() {
      uint32_t v = 0;
      while (i < end) {
        const uint8_t c = b[i++];
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80)) break;
      }
      return v;
    };
    while (i < end) {
      t += vlq();
      if (i >= end) break;
      SmfEvent e;
      e.time = t;
      const uint8_t s = b[i];
      if (s == 0xFF) {
        const uint8_t type = b[i + 1];
        i += 2;
        const uint32_t n = vlq();
        e.bytes = {0xFF, type};
        e.bytes.insert(e.bytes.end(), b.begin() + long(i), b.begin() + long(std::min<size_t>(i + n, end)));
        i += n;
      } else if (s == 0xF0 || s == 0xF7) {
        ++i;
        const uint32_t n = vlq();
        e.bytes = {s};
        i += n;
      } else {
        if (s & 0x80) {
          status = s;
          ++i;
        }
        const int data = (status & 0xE0) == 0xC0 ? 1 : 2;
        e.bytes = {status};
        for (int k = 0; k < data && i < end; ++k) e.bytes.push_back(b[i++]);
      }
      events.push_back(e);
    }
    f.tracks.push_back(std::move(events));
    i = end;
  }
  return f;
}

// The notes of a file, onsets and lengths in ticks of `division` (exact when the file's
// division divides into it or the times are multiples), sorted.
inline std::vector<SmfNote> NotesOf(const SmfFile& f, int division) {
  std::vector<SmfNote> out;
  for (size_t t = 0; t < f.tracks.size(); ++t) {
    std::map<std::pair<int, int>, std::vector<std::pair<int64_t, int>>> open;  // (channel, key) -> starts
    for (const SmfEvent& e : f.tracks[t]) {
      if (e.bytes.size() < 3) continue;
      const int kind = e.bytes[0] & 0xF0, channel = e.bytes[0] & 0x0F, key = e.bytes[1], velocity = e.bytes[2];
      if (kind == 0x90 && velocity > 0) {
        open[{channel, key}].push_back({e.time, velocity});
      } else if (kind == 0x80 || (kind == 0x90 && velocity == 0)) {
        auto& starts = open[{channel, key}];
        if (starts.empty()) continue;
        const auto [start, vel] = starts.front();
        starts.erase(starts.begin());
        SmfNote n;
        n.key = key;
        n.onset = start * division / f.division;
        n.length = (e.time - start) * division / f.division;
        n.channel = channel;
        n.track = int(t);
        n.velocity = vel;
        out.push_back(n);
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The tempo changes of a file: (time in its ticks, microseconds a quarter).
inline std::vector<std::pair<int64_t, uint32_t>> TemposOf(const SmfFile& f) {
  std::vector<std::pair<int64_t, uint32_t>> out;
  for (const auto& track : f.tracks)
    for (const SmfEvent& e : track)
      if (e.bytes.size() == 5 && e.bytes[0] == 0xFF && e.bytes[1] == 0x51)
        out.push_back({e.time, uint32_t(e.bytes[2]) << 16 | uint32_t(e.bytes[3]) << 8 | e.bytes[4]});
  std::sort(out.begin(), out.end());
  return out;
}

// "bpm@tick" for each tempo change (quarters a minute, rounded; ticks of 96 a quarter).
inline std::string TempoString(const SmfFile& f) {
  std::string s;
  for (const auto& [time, micros] : TemposOf(f)) {
    if (!s.empty()) s += ' ';
    const int64_t tick = f.division > 0 ? time * 96 / f.division : time;
    s += std::to_string(micros ? (60000000 + micros / 2) / micros : 0) + "@" + std::to_string(tick);
  }
  return s;
}

// "value@tick" for each change of one controller on any channel, in time order (ticks of 96
// a quarter); n equal changes in a row read "value@tick*n".
inline std::string ControllerString(const SmfFile& f, int controller) {
  std::vector<std::pair<int64_t, int>> changes;
  for (const auto& track : f.tracks)
    for (const SmfEvent& e : track)
      if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == controller)
        changes.push_back({f.division > 0 ? e.time * 96 / f.division : e.time, e.bytes[2]});
  std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string s;
  for (size_t i = 0; i < changes.size();) {
    size_t j = i;
    while (j < changes.size() && changes[j] == changes[i]) ++j;
    if (!s.empty()) s += ' ';
    s += std::to_string(changes[i].second) + "@" + std::to_string(changes[i].first);
    if (j - i > 1) s += "*" + std::to_string(j - i);
    i = j;
  }
  return s;
}

// "key@onset+length" for each note, in order: a compact way to compare what played.
inline std::string NoteString(const std::vector<SmfNote>& notes) {
  std::string s;
  for (const SmfNote& n : notes) {
    if (!s.empty()) s += ' ';
    s += std::to_string(n.key) + "@" + std::to_string(n.onset) + "+" + std::to_string(n.length);
  }
  return s;
}

}  // namespace vuvoze::test

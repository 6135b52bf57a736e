#pragma once
// What the tests of scores made from MIDI files share: the conversion run as View > Convert
// MIDI to VEZ runs it (the options given, the new score kept), the notes the new score plays,
// and hand-written Standard MIDI Files of timed events.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert_test.h"
#include "convert/midi_to_score.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "scorecontext/lyric_text.h"
#include "scorecontext/tempo_buffer.h"
#include "store/chord_cursors.h"
#include "store/record_walk.h"
#include "store/score_controller_bridge.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze::test {

class MidiSourceShell : public IScoreDocShell {
 public:
  uint32_t GetAppFlags() override { return flags; }
  void ClearAppFlags(uint32_t bits) override { flags &= ~bits; }
  uint32_t flags = 0;
};

// Every record of every staff as TAG@X, one staff a line, for reading a converted score.
inline std::string RecordList(ScoreHeader* h) {
  std::string out;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    out += std::to_string(page) + "/" + std::to_string(system) + "/" + std::to_string(staff) + ":";
    for (SymbolRecord* r = FirstRecord(h, 3); r; r = NextRecord(h, 3)) {
      const uint32_t t = r->m_dwTag;
      out += " ";
      for (int k = 0; k < 4; ++k) out += char(t >> (8 * (3 - k)) & 0xFF);
      out += "@" + std::to_string(r->m_rcBounds.left);
    }
    out += "\n";
  });
  LeaveToHeader(h, 3);
  return out;
}

class MidiToScoreTest : public ConvertTest {
 protected:
  // The tempo curve follows the measures' numbers as the program has it follow them.
  MidiToScoreTest()
      : m_previousShell(SetScoreDocShell(&shell)),
        m_previousControllers(SetScoreControllerBridge(&ScoreTempoRenumbering())) {}
  ~MidiToScoreTest() override {
    SetScoreControllerBridge(m_previousControllers);
    if (converted && converted->GetScoreStore()) midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
    SetScoreDocShell(m_previousShell);
  }

  // Reads MIDI bytes into a sequence document of its own, as the program opens a file.
  std::unique_ptr<CMidDoc> ReadSequence(const std::vector<uint8_t>& bytes) {
    auto doc = std::make_unique<CMidDoc>();
    EXPECT_NE(doc->m_Song.ReadMidiData(bytes, "in.mid"), 0);
    return doc;
  }

  // Makes a new score of the sequence with the options; null when the conversion refused.
  CEMFDoc* Convert(CMidDoc& source, const MidiToScoreOptions& options) {
    midi.SetMidiToScoreSource(&source, [options](MidiToScoreOptions& o) {
      const int largest = o.largestSystemsPerPage;
      o = options;
      o.largestSystemsPerPage = largest;
      return true;
    });
    shell.flags = kSourceMidi;
    converted = std::make_unique<CEMFDoc>();
    if (!converted->OnNewDocument()) return nullptr;
    return converted.get();
  }

  // The notes the converted score plays, in ticks of 96 a quarter.
  std::vector<SmfNote> ConvertedNotes() {
    CMidDoc* doc = midi.Conversion().m_Links.Find(converted->GetScoreStore(), converted->GetEditorHeader());
    if (!doc) return {};
    std::vector<uint8_t> bytes;
    if (!doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {};
    return NotesOf(ReadSmf(bytes), 96);
  }

  std::vector<uint8_t> SourceBytes() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Sequence()->m_Song.WriteMidiData(kWriteFormat1, bytes));
    return bytes;
  }

  MidiSourceShell shell;
  std::unique_ptr<CEMFDoc> converted;

 private:
  IScoreDocShell* m_previousShell;
  IScoreControllerBridge* m_previousControllers;
};

inline std::string Describe(const std::vector<SmfNote>& notes) {
  std::string s;
  for (const SmfNote& n : notes)
    s += std::to_string(n.key) + "@" + std::to_string(n.onset) + "+" + std::to_string(n.length) + " ";
  return s;
}

// One event of a hand-written file at an absolute time (ticks of 96 a quarter).
struct TimedEvent {
  int32_t time;
  std::vector<uint8_t> bytes;
};

// A format-1 file of division 96 from tracks of timed events (each sorted by time here).
inline std::vector<uint8_t> SmfOf(std::vector<std::vector<TimedEvent>> tracks) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, uint8_t(tracks.size()), 0, 96};
  for (auto& events : tracks) {
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    std::vector<uint8_t> body;
    int32_t now = 0;
    for (const TimedEvent& e : events) {
      uint32_t delta = uint32_t(e.time - now);
      now = e.time;
      uint8_t vlq[5];
      int n = 0;
      do {
        vlq[n++] = uint8_t(delta & 0x7F);
        delta >>= 7;
      } while (delta);
      while (n--) body.push_back(uint8_t(vlq[n] | (n ? 0x80 : 0)));
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    const size_t size = body.size();
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, uint8_t(size >> 8), uint8_t(size)});
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

inline TimedEvent Meta(int32_t time, uint8_t type, const std::string& data) {
  std::vector<uint8_t> b = {0xFF, type, uint8_t(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  return {time, b};
}

// A note as two events (and its syllable right after its note-on when it has one).
inline void AddNote(std::vector<TimedEvent>& track, int32_t start, int32_t length, int key,
                    const char* word = nullptr) {
  track.push_back({start, {0x90, uint8_t(key), 90}});
  if (word) track.push_back(Meta(start, 0x05, word));
  track.push_back({start + length, {0x80, uint8_t(key), 0}});
}

// The lyrics of the chord columns of the score's first staff, column by column: each verse as
// its text, followed by "-" when it is hyphenated to the next syllable and by "_" when it is
// extended, the verses joined by "/".
inline std::vector<std::string> ColumnLyrics(CScoreContext& score) {
  ScoreHeader* h = score.GetScore();
  std::vector<std::string> out;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    WalkRecords(h->m_aRow[3].m_pStaff, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag != kTagChordColumn) return true;
      const char* lyric = CVrteCursor(&score, 3, at).GetLyric();
      if (!lyric || !*lyric) return true;
      const CLyricText text(lyric, kSyllableWordEnd);
      std::string column;
      for (int v = 0; v < text.GetVerseCount(); ++v) {
        const uint8_t ending = text.GetVerseFormat(v) & kSyllableFormatMask;
        column += (v ? "/" : "") + text.GetVerse(v) +
                  (ending == kSyllableHyphen                               ? "-"
                   : ending == kSyllableLine || ending == kSyllableMelisma ? "_"
                                                                           : "");
      }
      out.push_back(column);
      return true;
    });
  });
  LeaveToHeader(h, 3);
  return out;
}

}  // namespace vuvoze::test

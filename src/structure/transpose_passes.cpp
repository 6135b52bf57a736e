// The passes that finish a transposition after its notes were re-spelled: key signatures
// rewritten over the measure range (and the old key restored after it), clefs changed the
// same way, and stems pointed to suit the new note positions.

#include <cstdlib>
#include <set>

#include "editor/stem_commands.h"
#include "store/store.h"
#include "structure/transpose_walk.h"
#include "structure/transposer.h"

namespace vuvoze {
namespace {

constexpr int kBarNumberOffset = 20;
constexpr int kKeySignatureBytes = 24;
constexpr int kClefBytes = 18;
constexpr uint8_t kStemVoiceMask = 0x3F;
constexpr int kBeamIdOffset = 16, kBeamContIdOffset = 8;
constexpr int kVoices = 4;

// A key brought into -7 .. 7 by steps of twelve fifths (eight sharps are four flats).
int WrapKey(int fifths) {
  while (fifths > 7) fifths -= 12;
  while (fifths < -7) fifths += 12;
  return fifths;
}

uint8_t SignOfKey(int fifths) { return fifths < 0 ? kKeySignFlats : kKeySignSharps; }

// While the pass writes a key, the store leaves the staff's other keys as they are: a later
// key that would change nothing for a moment (its own change is still to come, as when D major
// becomes F major before the change to F major that follows it) must not be removed.
class KeepStaffKeys {
 public:
  explicit KeepStaffKeys(ScoreHeader* h) : m_pPart(h->m_aRow[kEditRow].m_pPart) {
    if (m_pPart) {
      m_bWas = m_pPart->m_bSwitches & kPartKeepKeys;
      m_pPart->m_bSwitches |= kPartKeepKeys;
    }
  }
  ~KeepStaffKeys() {
    if (m_pPart && !m_bWas) m_pPart->m_bSwitches &= uint8_t(~kPartKeepKeys);
  }
  KeepStaffKeys(const KeepStaffKeys&) = delete;
  KeepStaffKeys& operator=(const KeepStaffKeys&) = delete;

 private:
  ScorePart* m_pPart;
  uint8_t m_bWas = 0;
};

// The page point at the middle of a record of row 0's staff.
Point PagePointOf(CScoreContext& context, const SymbolRecord* r) {
  int origin[2];
  context.GetStaffOrigin(origin, kEditRow);
  return {origin[0] + (r->m_rcBounds.left + r->m_rcBounds.right) / 2,
          origin[1] + (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2};
}

// Puts row 0 just before `offset`, so that the walk's next step looks at the record that now
// stands there.
void RevisitOffset(ScoreHeader* h, int offset) {
  if (SeekRecord(h, kEditRow, offset) >= 0) PreviousRecord(h, kEditRow);
}

// The value of the last record of `tag` on row 0's staff that starts left of staff x `x`
// (`value` reads it); `none` when there is none. Row 0 is left where it stood.
template <typename ValueFn>
int ValueInForceAt(ScoreHeader* h, uint32_t tag, int x, int none, ValueFn&& value) {
  const int here = GetRecordOffset(h, kEditRow);
  int found = none;
  for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
    const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
    if (!r || r->m_dwTag == kTagStaffEnd || r->m_rcBounds.left >= x) break;
    if (r->m_dwTag == tag) found = value(r);
  }
  SeekRecord(h, kEditRow, here);
  return found;
}

}  // namespace

// ---- key signatures ------------------------------------------------------------------------

bool CTransposer::InsertKeySignatureAt(int fifths, int x) {
  ScoreHeader* h = m_Context.GetScore();
  const int here = GetRecordOffset(h, kEditRow);
  const SymbolRecord* current = GetCurrentRecord(h, kEditRow);
  const uint32_t tag = current ? current->m_dwTag : 0;
  int inserted;
  {
    KeepStaffKeys keep(h);
    inserted = InsertKeySignatureRecord(m_Context, x, SignOfKey(fifths), std::abs(fifths));
  }
  if (inserted < 0) {
    SeekRecord(h, kEditRow, here);
    // The store refuses a key already in force there (nothing to write); any other refusal
    // leaves the staff in the wrong key.
    if (ValueInForceAt(h, kTagKeySig, x, 0, SignedKeyOf) != fifths) m_bFailed = true;
    return false;
  }
  // Inserted before the record being walked: go on from that record where it now stands.
  const StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
  const int moved = here + kKeySignatureBytes;
  if (block && moved <= block->m_nLastRecord && RecU32(block->RecordArea() + moved, 0) == tag)
    SeekRecord(h, kEditRow, moved);
  return true;
}

bool CTransposer::SetKeySignature(int offset, int fifths) {
  ScoreHeader* h = m_Context.GetScore();
  SymbolRecord* r = GetCurrentRecord(h, kEditRow);
  const uint8_t sign = SignOfKey(fifths);
  const uint8_t count = uint8_t(std::abs(fifths));
  if (!r || (RecU8(r, kKeySignOffset) == sign && RecU8(r, kKeyCountOffset) == count)) return false;
  const Point page = PagePointOf(m_Context, r);
  // The sign of the key in force before it, so that the layout can cancel what the new key
  // drops. A key of no accidentals before it leaves nothing to cancel: the record keeps the
  // previous sign it has.
  CStaffScanner scanner(&m_Context, kEditRow);
  const int before = scanner.KeySigAt(offset);
  SeekRecord(h, kEditRow, offset);
  if (before != 0) SetRecU8(GetCurrentRecord(h, kEditRow), kKeyPreviousSignOffset, SignOfKey(before));
  int result;
  {
    KeepStaffKeys keep(h);
    result = ChangeKeySignature(m_Context, page, sign, count);
  }
  if (result > 0) {
    SeekRecord(h, kEditRow, result);
  } else if (result == 0) {
    RevisitOffset(h, offset);  // the record went: the walk goes on with what stands there now
  } else {
    // Refused: the walk goes on after the record (visiting it again would only be refused
    // again), and the staff keeps a key the notes no longer follow.
    SeekRecord(h, kEditRow, offset);
    m_bFailed = true;
  }
  return result >= 0;
}

int CTransposer::UpdateKeySignatures(int a) {
  if (m_bCancelled) return 1;
  ScoreHeader* h = m_Context.GetScore();
  CRowPosition row0(&m_Context, kEditRow, true);
  bool changed = false, inRange = false;
  WalkPartStaves(m_Context, m_nPart, [&](bool firstSystem) {
    if (firstSystem) inRange = RangeAtPageStart();
    CStaffGeometry geometry;
    if (!StaffPassesFilter(false) || !m_Context.GetStaffGeometry(kEditRow, &geometry)) return true;
    const int spacing = geometry.m_nLogSpacing;
    int g = a, lastKey = 0, pointX = 0;
    bool havePoint = false, pendingRestore = false;
    auto insertAtPoint = [&](int fifths) {
      changed = InsertKeySignatureAt(fifths, pointX) || changed;
      havePoint = false;
    };
    for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
      if (!r) break;
      if (r->m_dwTag == kTagClef) {
        if (inRange && !(RecU8(r, kClefTypeOffset) & kClefChangeFlag)) {
          pointX = r->m_rcBounds.right + spacing;
          havePoint = true;
        }
      } else if (r->m_dwTag == kTagStaffEnd) {
        if (inRange && havePoint) {
          if (WrapKey(g) != 0) insertAtPoint(WrapKey(g));
          havePoint = false;
        } else if (pendingRestore) {
          if (havePoint) insertAtPoint(lastKey);
          pendingRestore = false;
        }
      } else if (r->m_dwTag == kTagKeySig) {
        lastKey = SignedKeyOf(r);
        pendingRestore = false;
        g = lastKey + a;
        if (inRange) {
          g = WrapKey(g);
          changed = SetKeySignature(at, g) || changed;
          havePoint = false;
        }
      } else if (r->m_dwTag == kTagBarline) {
        const int number = RecI16(r, kBarNumberOffset);
        if (pendingRestore) {
          if (havePoint) insertAtPoint(lastKey);
          pendingRestore = false;
        }
        // The range began in a measure without a key signature of its own: the new key goes
        // after its first barline, even when it is C major (it cancels the old one).
        if (inRange && havePoint) {
          g = WrapKey(g);
          insertAtPoint(g);
        }
        const bool wasInRange = inRange;
        inRange = MeasureInRange(number);
        if (!inRange && wasInRange) pendingRestore = true;
        if (std::abs(number) == m_nFirstMeasure || pendingRestore) {
          pointX = GetCurrentRecord(h, kEditRow)->m_rcBounds.right + spacing;
          havePoint = true;
        }
      }
    }
    if (changed) AlignSystemMeasures(m_Context);
    return true;
  });
  return 1;
}

// ---- clefs -----------------------------------------------------------------------------------

bool CTransposer::InsertClefAt(int type, int x) {
  ScoreHeader* h = m_Context.GetScore();
  const int here = GetRecordOffset(h, kEditRow);
  int origin[2];
  m_Context.GetStaffOrigin(origin, kEditRow);
  const bool inserted = InsertClef(m_Context, {x + origin[0], origin[1]}, type) >= 0;
  SeekRecord(h, kEditRow, inserted ? here + kClefBytes : here);
  const auto typeOf = [](const SymbolRecord* r) { return RecU8(r, kClefTypeOffset) & kClefTypeMask; };
  if (!inserted && ValueInForceAt(h, kTagClef, x, kClefTreble, typeOf) != (type & kClefTypeMask)) m_bFailed = true;
  return inserted;
}

void CTransposer::SetClef(int type, int offset) {
  ScoreHeader* h = m_Context.GetScore();
  const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
  if (!r || RecU8(r, kClefTypeOffset) == type) return;
  const int result = ChangeClef(m_Context, PagePointOf(m_Context, r), type);
  SeekRecord(h, kEditRow, result >= 0 ? result : offset);
  if (result < 0) m_bFailed = true;
}

int CTransposer::UpdateClefs(int newClef) {
  if (m_bCancelled) return 1;
  ScoreHeader* h = m_Context.GetScore();
  CRowPosition row0(&m_Context, kEditRow, true);
  bool inRange = false;
  WalkPartStaves(m_Context, m_nPart, [&](bool firstSystem) {
    if (firstSystem) inRange = RangeAtPageStart();
    CStaffGeometry geometry;
    if (!StaffPassesFilter(false) || !m_Context.GetStaffGeometry(kEditRow, &geometry)) return true;
    const int spacing = geometry.m_nLogSpacing;
    bool havePoint = false, restore = false, restoreAtBarlines = true, firstClefCheck = true;
    int pointX = 0, sourceClef = kClefTreble;
    auto deleteClef = [&](int at) {
      if (DeleteClef(m_Context, PagePointOf(m_Context, GetCurrentRecord(h, kEditRow))) >= 0) {
        RevisitOffset(h, at);
        return true;
      }
      SeekRecord(h, kEditRow, at);
      return false;
    };
    for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
      if (!r) break;
      if (r->m_dwTag == kTagBarline) {
        const int number = RecI16(r, kBarNumberOffset);
        if (restoreAtBarlines && restore) {
          if (havePoint && newClef != sourceClef) InsertClefAt(sourceClef | kClefChangeFlag, pointX);
          havePoint = false;
          restore = false;
        }
        if (inRange && havePoint) {
          if (newClef != sourceClef) InsertClefAt(newClef | kClefChangeFlag, pointX);
          havePoint = false;
        }
        const bool wasInRange = inRange;
        inRange = MeasureInRange(number);
        if (!inRange && wasInRange) {
          restore = true;
          // A clef of the music's own stands right after the range: it restores by itself.
          const int barline = GetRecordOffset(h, kEditRow);
          const SymbolRecord* next = NextRecord(h, kEditRow);
          if (next && next->m_dwTag == kTagClef) restoreAtBarlines = false;
          SeekRecord(h, kEditRow, barline);
        }
        if (number > 0 && (std::abs(number) == m_nFirstMeasure || restore)) {
          pointX = GetCurrentRecord(h, kEditRow)->m_rcBounds.right + spacing;
          havePoint = true;
        }
      } else if (r->m_dwTag == kTagClef) {
        const uint8_t type = RecU8(r, kClefTypeOffset);
        if (!restore) sourceClef = type & kClefTypeMask;
        if (inRange) {
          if (!(type & kClefChangeFlag)) {
            SetClef(newClef, at);
            havePoint = false;
          } else if (deleteClef(at)) {
            continue;
          }
        }
        if (restore && firstClefCheck) {
          firstClefCheck = false;
          if ((type & kClefTypeMask) == newClef) deleteClef(at);
        }
      } else if (r->m_dwTag == kTagStaffEnd) {
        if (inRange && havePoint) {
          if (newClef != sourceClef) InsertClefAt(newClef | kClefChangeFlag, pointX);
          havePoint = false;
        } else if (restoreAtBarlines && restore && havePoint && newClef != sourceClef) {
          // A range that ends in the staff's last measure but one: the old clef comes back
          // for the last measure too, whose notes kept their places.
          InsertClefAt(sourceClef | kClefChangeFlag, pointX);
          havePoint = false;
        }
      }
    }
    return true;
  });
  return 1;
}

// ---- stems -----------------------------------------------------------------------------------

int CTransposer::CountMeasureVoices() {
  ScoreHeader* h = m_Context.GetScore();
  std::set<int> voices;
  for (const SymbolRecord* r = NextRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) {
    if (r->m_dwTag == kTagBarline || r->m_dwTag == kTagStaffEnd) break;
    if (r->m_dwTag == kTagStem) {
      const int voice = RecU8(r, kStemVoiceOffset) & kStemVoiceMask;
      if (voice < kVoices) voices.insert(voice);
    }
  }
  return int(voices.size());
}

void StemSums::Read(const SymbolRecord* r, int at, bool counted) {
  if (r->m_dwTag == kTagStem) {
    stem = at;
    beam = 0;
    if (counted) stems.try_emplace(stem);
  } else if (r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont) {
    beam = RecU16(r, r->m_dwTag == kTagBeam ? kBeamIdOffset : kBeamContIdOffset);
    if (counted && stem) stemBeam[stem] = beam;
  } else if (r->m_dwTag == kTagNote && counted && stem) {
    Sums& s = beam ? beams[beam] : stems[stem];
    s.sum += RecU8(r, kNotePositionOffset);
    ++s.count;
  }
}

void StemSums::Apply(CScoreContext& context) const {
  auto upFor = [](const Sums& s) { return s.count == 0 || s.sum / s.count < kMiddleLinePosition; };
  for (const auto& [offset, sums] : stems)
    if (!stemBeam.count(offset)) SetStemDirection(context, kEditRow, offset, upFor(sums));
  for (const auto& [offset, group] : stemBeam) {
    auto found = beams.find(group);
    SetStemDirection(context, kEditRow, offset, found == beams.end() || upFor(found->second));
  }
}

int CTransposer::AdjustStems() {
  if (m_bCancelled) return 1;
  ScoreHeader* h = m_Context.GetScore();
  CRowPosition row0(&m_Context, kEditRow, true);
  bool inRange = false;
  WalkPartStaves(m_Context, m_nPart, [&](bool firstSystem) {
    if (firstSystem) inRange = RangeAtPageStart();
    if (!StaffPassesFilter(false)) return true;
    StemSums sums;
    bool inVoice = false;
    // Measures of more than one voice keep the directions their voices give them.
    SeekRecord(h, kEditRow, 0);
    if (CountMeasureVoices() == 1) SeekRecord(h, kEditRow, 0);
    for (int at = GetRecordOffset(h, kEditRow); at >= 0; at = StepRecord(h, kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
      if (!r) break;
      if (r->m_dwTag == kTagBarline) {
        inRange = MeasureInRange(RecI16(r, kBarNumberOffset));
        if (CountMeasureVoices() == 1)
          SeekRecord(h, kEditRow, at);
        else
          RevisitOffset(h, GetRecordOffset(h, kEditRow));
        continue;
      }
      if (r->m_dwTag == kTagStem)
        inVoice = m_nVoiceFilter == kAllVoices || m_nVoiceFilter == (RecU8(r, kStemVoiceOffset) & kStemVoiceMask);
      sums.Read(r, at, inRange && inVoice);
    }
    sums.Apply(m_Context);
    return true;
  });
  return 1;
}

}  // namespace vuvoze

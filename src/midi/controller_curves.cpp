// Writing a drawn curve into a track: a controller curve replaces the track's events of that
// controller and channel slot, a tempo curve becomes tempo events, and a velocity curve sets
// the velocities of the track's notes chord by chord. Each application is one undo group and
// ends with hint 29.

#include <algorithm>
#include <vector>

#include "midi/channel_events.h"
#include "midi/controller_curve.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"

namespace vuvoze {
namespace {

constexpr uint32_t kMicrosecondsAMinute = 60000000;
// The beat of tempo values is the quarter note: a denominator power of 2.
constexpr int kQuarterPower = 2;

// The tempo (microseconds a quarter) of a curve value in beats a minute of the metre's beat
// (denominator power d); 0 for a value that gives none.
uint32_t TempoOfValue(int value, int d) {
  if (value <= 0) return 0;
  uint64_t x = d >= kQuarterPower ? uint64_t(value) >> (d - kQuarterPower) : uint64_t(value) << (kQuarterPower - d);
  if (x == 0) return 0;
  return uint32_t((x / 2 + kMicrosecondsAMinute) / x);
}

// Gives a note (both halves) a velocity, recording the change and noting it for the hint.
void SetNoteValue(CMidiNote& on, int value, std::vector<CMidiEvent*>& changed, std::vector<MidiRect>& rects) {
  const uint8_t velocity = uint8_t(std::clamp(value, 0, int(CMidiNote::kMaxVelocity)));
  if (on.GetVelocity() == velocity) return;
  MidiRect before = on.GetRect();
  rects.push_back(before);
  on.RecordChange();
  on.m_nData2 = velocity;
  if (CMidiNote* off = on.PartnerNote(); off && !off->KeepsZeroVelocity()) {
    off->RecordChange();
    off->m_nData2 = velocity;
  }
  changed.push_back(&on);
}

// The chord step: the notes that begin together move by one shift so that their average is
// the curve's value; a note the shift would take out of 0-127 is pinned there and the rest
// share what is left, so that the average stays.
void SetChordVelocity(std::vector<CMidiNote*> chord, int target, std::vector<CMidiEvent*>& changed,
                      std::vector<MidiRect>& rects) {
  int v = target;
  while (chord.size() > 1) {
    const int m = int(chord.size());
    auto [low, high] = std::minmax_element(chord.begin(), chord.end(), [](const CMidiNote* a, const CMidiNote* b) {
      return a->GetVelocity() < b->GetVelocity();
    });
    int sum = 0;
    for (const CMidiNote* note : chord) sum += note->GetVelocity();
    const int shift = v - (sum + m / 2) / m;
    const int lo = (*low)->GetVelocity(), hi = (*high)->GetVelocity();
    if (lo + shift >= 0 && hi + shift <= int(CMidiNote::kMaxVelocity)) {
      for (CMidiNote* note : chord) SetNoteValue(*note, note->GetVelocity() + shift, changed, rects);
      return;
    }
    auto pinned = lo + shift < 0 ? low : high;
    const int pinnedValue = lo + shift < 0 ? 0 : int(CMidiNote::kMaxVelocity);
    SetNoteValue(**pinned, pinnedValue, changed, rects);
    chord.erase(pinned);
    v = (m * v + (m - 1) / 2 - pinnedValue) / (m - 1);
  }
  if (chord.size() == 1) SetNoteValue(*chord.front(), v, changed, rects);
}

}  // namespace

int CMidiTrack::InsertCurvePoints(const IControllerCurve& curve, int slot, int controller,
                                  std::vector<CMidiEvent*>* inserted) {
  if (controller == kControllerVelocity) return 0;
  CMidDoc* doc = GetDoc();
  if (!doc) return 0;
  int count = 0;
  int index = -1;
  int32_t time = 0;
  int value = 0;
  while (curve.GetNextPoint(index, time, value)) {
    ++count;
    time = std::max(time, 0);
    uint16_t pos = 0;
    CMidiTrack* into = this;
    if (controller == kControllerTempo) {
      uint32_t tempo = TempoOfValue(value, doc->m_nDenominator[1]);
      if (!tempo || !m_pSong) continue;
      pos = m_pSong->SetTempo(tempo, time, true, true, kPosNone, true);
      into = m_pSong->GetTrack(0);
      if (pos == kPosNone) pos = 0;
    } else {
      if (time > doc->GetSongLength()) doc->SetSongLength(time, true, true, nullptr);
      CMidiControlChange event(uint8_t(slot & 0x0F), uint8_t(controller & 0x7F), uint8_t(std::clamp(value, 0, 127)));
      event.m_nTime = time;
      pos = event.InsertIntoTrack(*this, true, false, 0, 0, false, false);
    }
    if (inserted && into)
      if (CMidiEvent* stored = into->EventAt(pos)) inserted->push_back(stored);
  }
  return count;
}

void CMidiTrack::ApplyControllerCurve(const IControllerCurve& curve, int slot, int controller, const void* viewCurve) {
  if (controller == kControllerVelocity) return;
  CMidDoc* doc = GetDoc();
  if (!doc) return;
  doc->BeginUndoGroup();
  const int n = curve.CountPoints();
  const int k = CountControllerEvents(slot, uint8_t(controller));
  if (n == 0 && k == 0) {
    doc->EndUndoGroup();
    return;
  }
  CMidUpdateHint hint;
  hint.m_nTrack = uint8_t(m_nIndex);
  RemoveControllerEvents(slot, uint8_t(controller), &hint.m_Events);
  hint.m_Flags.assign(hint.m_Events.size(), 0);
  InsertCurvePoints(curve, slot, controller, &hint.m_Events);
  hint.m_Flags.resize(hint.m_Events.size(), 1);
  hint.m_nController = controller;
  hint.m_nSlot = slot;
  hint.m_pCurve = viewCurve ? viewCurve : &curve;
  doc->UpdateViews(nullptr, kHintCurveApplied, &hint);
  doc->EndUndoGroup();
  doc->SetModifiedFlag(true);
}

void CMidiTrack::ApplyVelocityCurve(const IControllerCurve& curve, int slot, const void* viewCurve) {
  CMidDoc* doc = GetDoc();
  if (!doc) return;
  doc->BeginUndoGroup();
  std::vector<CMidiEvent*> changed;
  std::vector<MidiRect> rects;
  std::vector<CMidiNote*> chord;
  int32_t chordTime = 0;
  auto applyChord = [&] {
    int value = 0;
    if (!chord.empty() && curve.ValueAt(chordTime, value)) SetChordVelocity(chord, value, changed, rects);
    chord.clear();
  };
  m_Events.Lock();
  for (uint16_t pos = m_Events.GetHeadPosition(); pos; pos = m_Events.NextPosition(pos)) {
    CMidiNote* note = AsNoteEvent(EventAt(pos));
    // The curve shows the notes of its slot: it changes those and no others.
    if (!note || !note->IsNoteOn() || note->GetChannel() != slot) continue;
    const int32_t t = note->AbsTime();
    if (chord.empty() || t != chordTime) {
      applyChord();
      chordTime = t;
    }
    chord.push_back(note);
  }
  applyChord();
  m_Events.Unlock();
  if (!changed.empty()) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(m_nIndex);
    hint.m_Events = std::move(changed);
    hint.m_Rects = std::move(rects);
    hint.m_nController = kControllerVelocity;
    hint.m_nSlot = slot;
    hint.m_pCurve = viewCurve ? viewCurve : &curve;
    doc->UpdateViews(nullptr, kHintCurveApplied, &hint);
  }
  doc->EndUndoGroup();
  doc->SetModifiedFlag(true);
}

}  // namespace vuvoze

/*
 * Turns the dynamics marks of a track into note velocities. ShapeTrackVelocities is the entry for
 * a whole track: it resets the notes, collects the marks, then runs ApplyToNotes on the hairpins
 * and after them on the ramps. That order matters, because a hairpin computes from the second
 * velocity and overwrites the present one, while a ramp adds to what it finds. Both also set voice
 * bits in m_bShaping of the score notes they pass.
 */
#include "midi/score_dynamics.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "midi/midi_note.h"
#include "midi/midi_track.h"
#include "midi/score_note.h"

namespace vuvoze {
namespace {

int Clamp127(int v) { return std::clamp(v, 0, 127); }

// The level at time a of a ramp from (g, d) to (t, e), taken modulo 256 as the shaping does.
int LevelAt(int d, int e, int32_t g, int32_t t, int32_t a) {
  // Without a span there is nothing to divide by, so the start level holds. Otherwise 40 to 100
  // over ticks 96 to 288 gives 40 + 60 * 96 / 192 = 70 at tick 192.
  if (t == g) return d & 0xFF;
  return (d + int(int64_t(e - d) * (a - g) / (t - g))) & 0xFF;
}

void SetNoteVelocity(CMidiNote& on, int velocity) {
  on.SetVelocity(uint8_t(Clamp127(velocity)));
  // The note-off mirrors the new velocity only if it already carries one; a zero there stays zero.
  if (CMidiNote* off = on.PartnerNote(); off && off->GetVelocity() > 0) off->m_nData2 = on.m_nData2;
}

}  // namespace

// ---- hairpins -------------------------------------------------------------------------------

CMidiHairpinEvent::CMidiHairpinEvent(bool start, uint8_t voice, int16_t linkId, uint8_t level)
    : CMidiEvent(start ? kStatusHairpinStart : kStatusHairpinEnd),
      m_nLevel(level),
      m_bStart(start),
      m_nLinkId(linkId),
      m_nVoice(voice) {}

// Reports success and leaves the running status and last time as they were.
int CMidiHairpinEvent::WriteToFile(CMidiFile&, uint8_t&, int32_t&, int32_t, int) { return 1; }

int32_t CMidiHairpinEvent::GetLength() const {
  return m_pPartner ? std::abs(m_pPartner->AbsTime() - AbsTime()) : kNoTime;
}

// The flag and the status must change together: AsHairpinEvent goes by the status, the mark
// queries by the flag.
uint8_t CMidiHairpinEvent::SetNoteOn(bool start) {
  m_bStart = start;
  m_bStatus = start ? kStatusHairpinStart : kStatusHairpinEnd;
  return m_bStatus;
}

// Links this side only, so the caller must link the other end too. An event that is not a hairpin
// clears the link.
void CMidiHairpinEvent::SetPartner(CMidiEvent* partner) { m_pPartner = AsHairpinEvent(partner); }

void CMidiHairpinEvent::SetDuration(int32_t length) {
  if (!m_pPartner) return;
  m_pPartner->RecordChange();
  // Computed in 64 bits and then clamped: an end at tick 300 with length 400 would put its start
  // at -100, which becomes 0.
  const int64_t t = m_bStart ? int64_t(AbsTime()) + length : int64_t(AbsTime()) - length;
  m_pPartner->SetTime(int32_t(std::clamp<int64_t>(t, 0, kMaxEventTime)));
}

int CMidiHairpinEvent::DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) {
  // The notes go back to their own velocities whichever end is deleted.
  CMidiHairpinEvent* start = m_bStart ? this : m_pPartner;
  // This must come before the base deletion, since ApplyToNotes needs the mark still in its track
  // and still paired.
  if (start && start->m_pPartner) start->ApplyToNotes(m_nVoice, 1);
  CMidiHairpinEvent* partner = m_pPartner;
  int kept = CMidiEvent::DeleteFromTrack(track, notify, view);
  // Without this the surviving end would keep pointing at the deleted one. Only the partner is
  // read after the base call.
  if (partner && partner->m_pPartner == this) partner->m_pPartner = nullptr;
  return kept;
}

void CMidiHairpinEvent::ResetLinks() {
  CMidiEvent::ResetLinks();
  m_pPartner = nullptr;
}

int CMidiHairpinEvent::Matches(const CMidiEvent& other) const {
  if (!other.IsScoreMark() || other.IsMarkStart() != IsMarkStart() || other.GetVoice() != m_nVoice) return 0;
  const int16_t otherId = int16_t(other.GetLinkId());
  if (otherId == -1) return 0;
  // An id of 0 on this mark accepts any id but -1, while 3 accepts only 3. The test is one-sided:
  // a 0 on the other mark does not match 3.
  return m_nLinkId == 0 || otherId == m_nLinkId;
}

int CMidiHairpinEvent::ApplyToNotes(uint8_t /*voiceBit*/, int remove) {
  CMidiTrack* track = GetTrack();
  // The position check rejects a mark that its track no longer holds at m_wPos, as the walks below
  // start from there.
  if (!track || !m_wPos || track->EventAt(m_wPos) != this || !m_pPartner) return 0;
  int32_t g = AbsTime();
  const int32_t m = m_pPartner->AbsTime();
  if (g == m) return 0;
  // The method works from either end. Called on the later one, it walks backwards, and d is still
  // this end's own level.
  const bool forward = g < m;
  const int d = m_nLevel, e = m_pPartner->m_nLevel;
  CEventIndexList& list = track->m_Events;
  // The far end: the first sounding note-on met walking from the partner toward this end.
  int32_t t = m;
  // The partner's level is to be reached at the outermost sounding note, not at the mark behind
  // it. Notes of every voice count in this search.
  for (uint16_t p = forward ? list.PrevPosition(m_pPartner->m_wPos) : list.NextPosition(m_pPartner->m_wPos);
       p && p != m_wPos; p = forward ? list.PrevPosition(p) : list.NextPosition(p)) {
    CMidiEvent* ev = track->EventAt(p);
    const int32_t at = ev->AbsTime();
    if (forward ? at < g : at > g) break;
    if (ev->IsNoteOn() && ev->GetVelocity() > 0) {
      t = at;
      break;
    }
  }
  bool first = true;
  for (uint16_t p = forward ? list.NextPosition(m_wPos) : list.PrevPosition(m_wPos); p && p != m_pPartner->m_wPos;
       p = forward ? list.NextPosition(p) : list.PrevPosition(p)) {
    CMidiEvent* ev = track->EventAt(p);
    if (CMidiScoreNote* anchor = AsScoreNoteEvent(ev)) {
      // Each score note keeps one bit per voice; the mask folds voice 5 onto the bit of voice 1.
      const uint8_t bit = uint8_t(1u << (m_nVoice & 3));
      anchor->m_bShaping = remove ? uint8_t(anchor->m_bShaping & ~bit) : uint8_t(anchor->m_bShaping | bit);
      continue;
    }
    CMidiNote* note = AsNoteEvent(ev);
    if (!note || !note->IsNoteOn() || note->GetVoice() != m_nVoice) continue;
    const int32_t a = note->AbsTime();
    if (first) {
      first = false;
      // The ramp starts at the voice's first note, which then gets exactly this end's level. If
      // that note is already at t, g stays, and the note gets the partner's level instead.
      if (forward ? a < t : a > t) g = a;
    }
    const int level = remove ? kNeutralLevel : LevelAt(d, e, g, t, a);
    // For a hairpin from 40 to 100 with notes at 96, 192 and 288, the levels are 40, 70 and 100. A
    // note at 192 with second velocity 90 becomes 90 + 70 - 85 = 75. On removal the level is
    // neutral, which leaves the second velocity itself.
    SetNoteVelocity(*note, note->GetVelocity2() + level - kNeutralLevel);
  }
  return 1;
}

// ---- ramps ----------------------------------------------------------------------------------

int CMidiDynamicsRamp::WriteToFile(CMidiFile&, uint8_t&, int32_t&, int32_t, int) { return 1; }

int CMidiDynamicsRamp::ApplyToNotes(uint8_t /*voiceBit*/, int remove) {
  CMidiTrack* track = GetTrack();
  if (!track || !m_wPos || track->EventAt(m_wPos) != this || m_nLength <= 0) return 0;
  const int32_t g = AbsTime();
  CEventIndexList& list = track->m_Events;
  int32_t end = g + m_nLength;
  int32_t lastNote = -1;
  for (uint16_t p = list.NextPosition(m_wPos); p; p = list.NextPosition(p)) {
    CMidiEvent* ev = track->EventAt(p);
    const int32_t at = ev->AbsTime();
    if (at > end) break;
    if (at > g && ev->IsNoteOn() && ev->GetVelocity() > 0) lastNote = at;
  }
  // The end level belongs to the last sounding note in the span. If none follows the ramp's start,
  // the full length stands.
  if (lastNote > g) end = lastNote;
  for (uint16_t p = list.NextPosition(m_wPos); p; p = list.NextPosition(p)) {
    CMidiEvent* ev = track->EventAt(p);
    const int32_t a = ev->AbsTime();
    if (a > end) break;
    if (CMidiScoreNote* anchor = AsScoreNoteEvent(ev)) {
      // A ramp covers the whole track, so it sets the bits of all four voices at once.
      anchor->m_bShaping = remove ? uint8_t(anchor->m_bShaping & ~0x0F) : uint8_t(anchor->m_bShaping | 0x0F);
      continue;
    }
    CMidiNote* note = AsNoteEvent(ev);
    if (!note || !note->IsNoteOn() || note->GetVelocity() == 0) continue;
    const int level = remove ? kNeutralLevel : LevelAt(m_nStartLevel, m_nEndLevel, g, end, a);
    // This adds to the present velocity, so a second pass would add the change again. A ramp from
    // 85 to 105 starting at 0, with its last note at 192, raises a note at 96 by 10.
    SetNoteVelocity(*note, note->GetVelocity() + level - kNeutralLevel);
  }
  return 1;
}

int CMidiDynamicsRamp::Matches(const CMidiEvent& other) const {
  // Hairpins refuse id -1 in their own Matches, so a start without an end is left to a ramp.
  return other.IsScoreMark() && other.IsMarkStart() && int16_t(other.GetLinkId()) == -1;
}

int CMidiDynamicsRamp::DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) {
  ApplyToNotes(kNoVoice, 1);
  return CMidiEvent::DeleteFromTrack(track, notify, view);
}

// ---- casts and the whole-track shaping --------------------------------------------------------

CMidiHairpinEvent* AsHairpinEvent(CMidiEvent* event) {
  // The status is tested first, then the cast: an event of another class with the same status
  // still yields nullptr.
  if (!event || (event->m_bStatus != kStatusHairpinStart && event->m_bStatus != kStatusHairpinEnd)) return nullptr;
  return dynamic_cast<CMidiHairpinEvent*>(event);
}

CMidiDynamicsRamp* AsDynamicsRamp(CMidiEvent* event) {
  return event && event->m_bStatus == kStatusDynamicsRamp ? dynamic_cast<CMidiDynamicsRamp*>(event) : nullptr;
}

void ShapeTrackVelocities(CMidiTrack& track) {
  CEventIndexList& list = track.m_Events;
  // Holds the event list for the whole function, as the collected pointers are used after the
  // walk.
  CEventIndexList::WalkLock lock(list);
  // One walk resets every note to its written velocity and finds the shapers; the hairpins
  // then shape their notes, the ramps after them, each in track order.
  std::vector<CMidiHairpinEvent*> hairpins;
  std::vector<CMidiDynamicsRamp*> ramps;
  // Shaping waits until the walk is over. Done on the way, it would be undone for every note that
  // the walk resets later.
  for (uint16_t p = list.GetHeadPosition(); p; p = list.NextPosition(p)) {
    CMidiEvent* ev = track.EventAt(p);
    if (CMidiScoreNote* anchor = AsScoreNoteEvent(ev)) anchor->m_bShaping = 0;
    if (CMidiNote* note = AsNoteEvent(ev)) {
      if (note->IsNoteOn()) SetNoteVelocity(*note, note->GetVelocity2());
    } else if (CMidiHairpinEvent* h = AsHairpinEvent(ev)) {
      // Only starts are collected, so each pair is applied once; an unpaired start is turned away
      // in ApplyToNotes.
      if (h->m_bStart) hairpins.push_back(h);
    } else if (CMidiDynamicsRamp* r = AsDynamicsRamp(ev)) {
      ramps.push_back(r);
    }
  }
  for (CMidiHairpinEvent* h : hairpins) h->ApplyToNotes(0, 0);
  for (CMidiDynamicsRamp* r : ramps) r->ApplyToNotes(0, 0);
}

}  // namespace vuvoze

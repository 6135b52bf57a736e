// The channel states of a sequence document: the program, volume and pan last sent to each
// port and channel, the holds and mutes of the console, solo, and the timing library's
// reports of what it played.

#include <algorithm>
#include <bitset>

#include "midi/channel_events.h"
#include "midi/mid_doc.h"
#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

constexpr uint8_t kControllerVolume = 7;
constexpr uint8_t kControllerPan = 10;
constexpr uint8_t kControllerAllNotesOff = 123;
constexpr uint8_t kDefaultVolume = 100;
constexpr uint8_t kDefaultPan = 64;
constexpr uint32_t kCommandChannelState = 0x81u << 24;
constexpr uint32_t kCommandResetStates = 0x86000000;
// Doubles as the mark for no key: the solo key and m_wKeyForNext hold it when no channel is named.
constexpr uint16_t kAllKeys = 0xFFF;
constexpr int kPortsInMask = 8;
constexpr int kChannels = 16;

// Setting kinds of the console's strips.
constexpr int kKindProgram = 7;
constexpr int kKindVolumeFirst = 10;
constexpr int kKindVolumeLast = 11;
constexpr int kKindPanFirst = 12;
constexpr int kKindPanLast = 13;
constexpr int kKindAllFirst = 2;
constexpr int kKindAllLast = 14;

// A channel message on a port: port << 24 | data2 << 16 | data1 << 8 | status.
uint32_t ChannelMessage(uint16_t key, uint8_t status, uint8_t data1, uint8_t data2 = 0) {
  // The key holds the port above its low four bits and the channel in them: key 0x012 is port 1,
  // channel 2, so the top byte becomes 1 and the channel is merged into the status.
  return uint32_t(key >> 4 & 0xFF) << 24 | uint32_t(data2) << 16 | uint32_t(data1) << 8 |
         uint32_t(status | (key & 0x0F));
}

// Unlike a channel message, this carries the whole key in bits 12-23 and the flags in the low
// byte: key 0x012 with no flags gives 0x81012000.
uint32_t StateMessage(uint16_t key, uint8_t flags) { return kCommandChannelState | uint32_t(key) << 12 | flags; }

}  // namespace

void CMidDoc::MidiMessage(uint32_t message, uint32_t value) { SequencerHooks().MidiMessage(*this, message, value); }

void CMidDoc::SendProgram(uint16_t key, uint8_t program) {
  MidiMessage(ChannelMessage(key, kStatusProgram, program));
  // The message has already gone out by now; a key beyond the table is still sent but has no state
  // to remember and no strip to refresh.
  if (key >= kChannelStateCount) return;
  m_ChannelStates[key].nProgram = program;
  SequencerHooks().RefreshTrackStrips(*this, key, kKindProgram, kKindProgram);
}

void CMidDoc::NotifyTransport(int code, uint32_t value) {
  // Either flag drops the notification; it is not queued for later.
  if (!m_bHoldNotify && !m_bNotifySuspended) SequencerHooks().NotifyTransport(*this, code, value);
}

void CMidDoc::NotifyTrackStrips(int code, int track, int channel) {
  SequencerHooks().NotifyTrackStrips(*this, code, track, channel);
}

// Brings the channels in use to what the song asks for at a time, sending just the differences
// unless force is set. The remembered state is the basis of the comparison, so it must match what
// was last sent.
int CMidDoc::SendChannelStates(int32_t time, bool force, bool fromScore) {
  if (time == kNoTime) time = m_nPlayTime == kNoTime ? 0 : m_nPlayTime;
  ISequencerHooks& hooks = SequencerHooks();
  // Several tracks and slots can share a key. The first one met handles it, so a channel is sent
  // at most once a call, even with force.
  std::bitset<kChannelStateCount> done;
  for (const auto& owned : m_Song.m_Tracks) {
    const CMidiTrack* track = owned.get();
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!(track->m_dwChannelMask & (1u << slot))) continue;
      uint16_t key = track->m_aSlotKey[slot];
      if (key >= kChannelStateCount || done[key]) continue;
      done[key] = true;
      ChannelState& state = m_ChannelStates[key];
      if (m_pLinkedScore && time == 0 && fromScore)
        state.nScoreInstrument = GetScoreInstrumentByte(track->m_aColorKey[slot] >> 8);
      // A held program stays as it is, even when force is set.
      if (!(state.bFlags & kStateHoldProgram)) {
        const CMidiEvent* event = m_Song.FindProgramEvent(key, time);
        // With no program event found for that time the channel falls back to program 0, so moving
        // back before the first program change undoes it.
        uint8_t program = event ? static_cast<const CMidiChannelEvent*>(event)->m_nData1 : 0;
        if (program != state.nProgram || force) {
          state.nProgram = program;
          hooks.RefreshTrackStrips(*this, key, kKindProgram, kKindProgram);
          // Notes still sounding on the channel are ended before the program changes under them.
          MidiMessage(ChannelMessage(key, kStatusControl, kControllerAllNotesOff));
          MidiMessage(ChannelMessage(key, kStatusProgram, program));
        }
      }
      // Volume and pan follow the track's controller at that time, unless held.
      auto sendController = [&](uint8_t holdFlag, uint8_t controller, uint8_t fallback, uint8_t& current, int firstKind,
                                int lastKind) {
        // The return leaves just this lambda, so a held volume does not keep the pan from being
        // handled.
        if (state.bFlags & holdFlag) return;
        const CMidiEvent* event = m_Song.FindControllerEvent(controller, key, time);
        const uint8_t value = event ? static_cast<const CMidiChannelEvent*>(event)->m_nData2 : fallback;
        // current refers to the state's own field. With no volume event the value is 100: a
        // channel last sent 100 gets nothing, one last sent 80 gets controller 7 with 100.
        if (value == current && !force) return;
        current = value;
        hooks.RefreshTrackStrips(*this, key, firstKind, lastKind);
        MidiMessage(ChannelMessage(key, kStatusControl, controller, value));
      };
      sendController(kStateHoldVolume, kControllerVolume, kDefaultVolume, state.nVolume, kKindVolumeFirst,
                     kKindVolumeLast);
      sendController(kStateHoldPan, kControllerPan, kDefaultPan, state.nPan, kKindPanFirst, kKindPanLast);
    }
  }
  return 1;
}

void CMidDoc::ApplyStatesAt(int32_t time) {
  // Resolved here as well as in SendChannelStates, because UpdateTimeBase below needs the real
  // time too.
  if (time == kNoTime) time = m_nPlayTime == kNoTime ? 0 : m_nPlayTime;
  SendChannelStates(time, false, false);
  m_Song.UpdateTimeBase(time, 0, 0, 0);
  SequencerHooks().RefreshConsoleTempo(*this);
}

void CMidDoc::ResetChannelStates(bool keepScoreValues) {
  // Score instruments survive a reset only when the caller asks for it and a score is linked.
  bool keep = keepScoreValues && m_pLinkedScore;
  MidiMessage(kCommandResetStates);
  // At time 0 and with keep set, this also reads the score instruments afresh; it must run before
  // the loop below, which carries them and the programs over.
  SendChannelStates(0, true, keep);
  MidiMessage(kCommandResetStates);
  for (ChannelState& state : m_ChannelStates) {
    // Holds and mutes go because a fresh state replaces the old one; only the program, and the
    // score instrument when kept, are copied across.
    ChannelState fresh;
    fresh.nProgram = state.nProgram;
    if (keep) fresh.nScoreInstrument = state.nScoreInstrument;
    state = fresh;
  }
  m_wSoloKey = kAllKeys;
  SequencerHooks().RefreshTrackStrips(*this, kAllKeys, kKindAllFirst, kKindAllLast);
}

// Works out the solo from the mutes instead of trusting m_wSoloKey, then stores the result there.
// If port 1 alone is selected and all its channels but 3 are muted, the answer is key 19; with
// none or several unmuted it is kAllKeys.
uint16_t CMidDoc::GetSoloChannel() {
  uint8_t ports = m_Env.Devices.SelectedOutputPorts();
  uint16_t sounding = kAllKeys;
  int count = 0;
  for (int port = 0; port < kPortsInMask; ++port) {
    if (!(ports & (1u << port))) continue;
    for (int channel = 0; channel < kChannels; ++channel) {
      uint16_t key = uint16_t(port * kChannels + channel);
      if (m_ChannelStates[key].bFlags & kStateMuted) continue;
      sounding = key;
      ++count;
    }
  }
  m_wSoloKey = count == 1 ? sounding : kAllKeys;
  return m_wSoloKey;
}

// Mutes the channels of the selected ports except soloKey, replacing whatever mutes they had. A
// soloKey outside those ports, such as kAllKeys, mutes them all.
void CMidDoc::SoloChannel(uint16_t soloKey) {
  uint8_t ports = m_Env.Devices.SelectedOutputPorts();
  for (int port = 0; port < kPortsInMask; ++port) {
    if (!(ports & (1u << port))) continue;
    for (int channel = 0; channel < kChannels; ++channel) {
      uint16_t key = uint16_t(port * kChannels + channel);
      ChannelState& state = m_ChannelStates[key];
      if (key == soloKey)
        state.bFlags &= uint8_t(~kStateMuted);
      else
        state.bFlags |= kStateMuted;
      // All-notes-off goes out ahead of the new flags, so it is not sent to a channel already
      // marked muted. The soloed channel gets it too.
      MidiMessage(ChannelMessage(key, kStatusControl, kControllerAllNotesOff));
      MidiMessage(StateMessage(key, state.bFlags));
    }
  }
  m_wSoloKey = soloKey;
}

void CMidDoc::UnsoloAll() {
  uint8_t ports = m_Env.Devices.SelectedOutputPorts();
  for (int port = 0; port < kPortsInMask; ++port) {
    if (!(ports & (1u << port))) continue;
    for (int channel = 0; channel < kChannels; ++channel) {
      uint16_t key = uint16_t(port * kChannels + channel);
      ChannelState& state = m_ChannelStates[key];
      // Clears just the mute bit, so holds stay. Mutes set before the solo are cleared as well,
      // since SoloChannel does not remember them.
      state.bFlags &= uint8_t(~kStateMuted);
      MidiMessage(StateMessage(key, state.bFlags));
    }
  }
  m_wSoloKey = kAllKeys;
}

// Counts slots, not tracks: a track with two used slots on the same key adds 2.
int CMidDoc::CountChannelUsers(uint16_t key) const {
  int users = 0;
  for (const auto& track : m_Song.m_Tracks) {
    if (!track) continue;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if ((track->m_dwChannelMask & (1u << slot)) && track->m_aSlotKey[slot] == key) ++users;
  }
  return users;
}

namespace {

// The lowest selected output port that a slot key can name (ports 0-15); -1 when none.
int FirstSelectedPort(uint32_t mask) {
  for (int port = 0; port < 16; ++port)
    if (mask & (1u << port)) return port;
  return -1;
}

// Moves slots whose port is not in the mask to the first selected port, keeping their channel.
// With only port 2 selected, key 0x013 becomes 0x023.
void GiveFirstPort(CMidiTrack& track, uint32_t mask, int first, bool usedOnly) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (usedOnly && !(track.m_dwChannelMask & (1u << slot))) continue;
    uint16_t& key = track.m_aSlotKey[slot];
    int port = key >> 4;
    // The test against 32 must come first: a key can name a larger port, and shifting a 32-bit
    // value that far is undefined.
    if (port < 32 && (mask & (1u << port))) continue;
    key = uint16_t(first << 4 | (key & 0x0F));
  }
}

}  // namespace

void CMidDoc::AssignFreePorts() {
  uint32_t mask = m_Env.Devices.m_dwOutputDevs;
  int first = FirstSelectedPort(mask);
  // With no usable port the keys stay as they are.
  if (first < 0) return;
  for (const auto& track : m_Song.m_Tracks)
    if (track) GiveFirstPort(*track, mask, first, true);
}

// For a single track the unused slots are moved too, whereas the song-wide form touches only slots
// in the channel mask.
void CMidDoc::AssignFreePorts(CMidiTrack& track) {
  uint32_t mask = m_Env.Devices.m_dwOutputDevs;
  int first = FirstSelectedPort(mask);
  if (first >= 0) GiveFirstPort(track, mask, first, false);
}

void CMidDoc::OnTempoReport(uint32_t kind, uint32_t value) {
  uint32_t what = kind >> 8 & 0xFF;
  if (what == 1) {
    // A zero tempo is ignored; it would be the divisor below.
    if (value == 0) return;
    if (m_bAbsoluteTime) {
      // With absolute time the ticks a second are fixed and the ticks a whole note follow the
      // tempo: 1000 ticks a second at 500000 microseconds a quarter give 2000.
      uint64_t perWhole = (uint64_t(m_nTicksPerSecond[1]) * value * 4 + 500000) / 1000000;
      m_nTicksPerWhole[1] = uint32_t(std::min<uint64_t>(perWhole, UINT32_MAX));
    } else {
      // Otherwise the whole note is fixed and the speed follows: 1920 ticks a whole note at 500000
      // give 960 ticks a second. The 64-bit result is capped to fit the field.
      uint64_t perSecond = (uint64_t(m_nTicksPerWhole[1]) * 1000000 + 500000) / (uint64_t(value) * 4);
      m_nTicksPerSecond[1] = uint32_t(std::min<uint64_t>(perSecond, UINT32_MAX));
    }
  } else if (what == 2) {
    m_nNumerator[1] = uint8_t(value >> 16);
    m_nDenominator[1] = uint8_t(value >> 8);
  } else {
    return;
  }
  SequencerHooks().RefreshConsoleTempo(*this);
}

void CMidDoc::OnChannelReport(int what, uint32_t value, int32_t time) {
  // A key left in m_wKeyForNext overrides the one in the value for a single report. Otherwise bits
  // 8-19 hold the key and the low byte the setting: 0x1264 is key 0x012 with value 100.
  uint16_t key = m_wKeyForNext != kAllKeys ? m_wKeyForNext : uint16_t(value >> 8 & 0xFFF);
  // The play time and the one-shot key are updated before the range check, so a report for an
  // unknown channel still moves the time and uses up the key. SendChannelStates falls back on this
  // time.
  m_nPlayTime = time;
  m_wKeyForNext = kAllKeys;
  if (key >= kChannelStateCount) return;
  ChannelState& state = m_ChannelStates[key];
  uint8_t byte = uint8_t(value);
  ISequencerHooks& hooks = SequencerHooks();
  switch (what) {
    case kReportProgram:
      // The report tells what was already played, so only the state and the strips change; sending
      // it again would repeat it.
      state.nProgram = byte;
      hooks.RefreshTrackStrips(*this, key, kKindProgram, kKindProgram);
      break;
    case kReportVolume:
      state.nVolume = byte;
      hooks.RefreshTrackStrips(*this, key, kKindVolumeFirst, kKindVolumeLast);
      break;
    case kReportPan:
      state.nPan = byte;
      hooks.RefreshTrackStrips(*this, key, kKindPanFirst, kKindPanLast);
      break;
    default:
      break;
  }
}

}  // namespace vuvoze

/*
 * Reads, writes and packs channel messages, and keeps the track's slot use counts in step with its
 * note-ons. An event stores a slot, not the channel it sounds on: file output and short messages
 * go through GetPortChannelKey, which looks the slot up in the track. Reading and writing share
 * DataByteCount, so both agree on the message length. Program changes also work out the box of
 * their marker here.
 */
#include "midi/channel_events.h"

#include <algorithm>
#include <cstdlib>

#include "midi/mid_doc.h"
#include "midi/midi_file.h"

namespace vuvoze {
namespace {

constexpr uint8_t kChannelMask = 0x0F;
constexpr uint8_t kDataMask = 0x7F;
// A program-change marker is at least this many pixels wide and high.
constexpr int32_t kMinMarkerPixels = 2;

}  // namespace

int CMidiChannelEvent::DataByteCount() const {
  return m_bStatus == kStatusProgram || m_bStatus == kStatusChannelPressure ? 1 : 2;
}

// The members are filled while reading, so after a 0 caused by a read error the event may be half
// changed and must not be used.
int CMidiChannelEvent::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  try {
    if ((status & 0xF0) != m_bStatus) return 0;
    if (!CMidiEvent::ReadFromFile(file, status, delta)) return 0;
    m_nChannel = status & kChannelMask;
    m_bStatus = status & 0xF0;
    m_nData1 = file.ReadDataByte();
    if (DataByteCount() == 2) m_nData2 = file.ReadDataByte();
  } catch (const CmmioError&) {
    return 0;
  }
  return 1;
}

void CMidiChannelEvent::WriteData(CMidiFile& file) const {
  file.WriteMidiByte(m_nData1 & kDataMask);
  if (DataByteCount() == 2) file.WriteMidiByte(m_nData2 & kDataMask);
}

int CMidiChannelEvent::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int) {
  try {
    WriteHead(file, uint8_t(m_bStatus | GetOutputChannel()), runningStatus, lastTime, offset);
    WriteData(file);
  } catch (const CmmioError&) {
    return 0;
  }
  return 1;
}

uint16_t CMidiChannelEvent::GetPortChannelKey() const {
  CMidiTrack* track = GetTrack();
  // A key holds the port above bit 3 and the MIDI channel in bits 0 to 3. Outside a track the bare
  // slot serves as the key, which means port 0.
  return track ? track->m_aSlotKey[m_nChannel & kChannelMask] : m_nChannel;
}

uint32_t CMidiChannelEvent::GetShortMessage(int) const {
  uint16_t key = GetPortChannelKey();
  // The port goes into the top byte: controller 7 at value 100 on key 0x12 gives 0x016407B2.
  uint32_t message = uint32_t(key >> 4) << 24 | uint32_t(m_bStatus | (key & kChannelMask)) | uint32_t(m_nData1) << 8;
  if (m_bStatus == kStatusPolyPressure || m_bStatus == kStatusControl || m_bStatus == kStatusPitchBend)
    message |= uint32_t(m_nData2) << 16;
  return message;
}

int CMidiChannelEvent::SetShortMessage(uint32_t message) {
  if ((message & 0xF0) != m_bStatus) return 0;
  // The low four bits are stored as the slot without going back through the track's keys, and the
  // port byte is ignored.
  SetChannel(uint8_t(message & kChannelMask));
  m_nData1 = uint8_t(message >> 8);
  m_nData2 = uint8_t(message >> 16);
  return 1;
}

void CMidiChannelEvent::AttachToTrack(CMidiTrack* track) {
  if (track && IsNoteOn()) track->AddChannelUse(m_nChannel & kChannelMask, false);
}

void CMidiChannelEvent::DetachFromTrack(CMidiTrack* track) {
  if (track && IsNoteOn()) track->RemoveChannelUse(m_nChannel & kChannelMask, false);
}

void CMidiChannelEvent::SetChannel(uint8_t channel) {
  channel &= kChannelMask;
  CMidiTrack* track = m_wPos ? GetTrack() : nullptr;
  // Only note-ons are counted, as in AttachToTrack and DetachFromTrack, so other events change
  // slot without touching the counts.
  if (track && IsNoteOn() && channel != m_nChannel) {
    track->AddChannelUse(channel, false);
    track->RemoveChannelUse(m_nChannel & kChannelMask, false);
  }
  m_nChannel = channel;
}

int CMidiChannelEvent::PassesFilter(uint32_t mask) const {
  switch (m_bStatus) {
    case kStatusPolyPressure:
      return (mask & kFilterPolyPressure) != 0;
    case kStatusControl:
      return (mask & kFilterControl) != 0;
    case kStatusProgram:
      return (mask & kFilterProgram) != 0;
    case kStatusChannelPressure:
      return (mask & kFilterChannelPressure) != 0;
    case kStatusPitchBend:
      return (mask & kFilterPitchBend) != 0;
    default:
      return CMidiEvent::PassesFilter(mask);
  }
}

int CMidiControlChange::Matches(const CMidiEvent& other) const {
  return other.IsController(m_nData1) && other.GetChannel() == m_nChannel;
}

int CMidiProgramChange::Matches(const CMidiEvent& other) const {
  return other.PassesFilter(kFilterProgram) && other.GetChannel() == m_nChannel;
}

MidiRect CMidiProgramChange::GetDrawRect(const IEventMapping* mapping) const {
  if (!mapping) return GetRect();
  const int32_t t = AbsTime();
  int32_t top = 0, bottom = 0;
  mapping->GetMarkerBand(&top, &bottom);
  const int32_t middle = bottom + (top - bottom) / 2;
  int32_t pixels = std::max<int32_t>(kMinMarkerPixels, std::abs(mapping->LPtoDPSizeY(middle - bottom)));
  // An odd size goes up by one, so 7 pixels become 8.
  pixels += pixels & 1;
  const int32_t width = std::abs(mapping->DPtoLPSizeX(pixels));
  // The right edge is the left edge plus the width, which keeps an odd width whole: at time 100 a
  // width of 31 runs from 85 to 116.
  return {t - width / 2, middle, t - width / 2 + width, bottom};
}

CMidiControlChange* AsControlChangeEvent(CMidiEvent* event) {
  return event && (event->m_bStatus & 0xF0) == kStatusControl ? dynamic_cast<CMidiControlChange*>(event) : nullptr;
}

CMidiProgramChange* AsProgramChangeEvent(CMidiEvent* event) {
  return event && (event->m_bStatus & 0xF0) == kStatusProgram ? dynamic_cast<CMidiProgramChange*>(event) : nullptr;
}

}  // namespace vuvoze

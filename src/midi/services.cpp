/*
 * Carries a document's services for song length, time base, grid rounding, times as text and undo
 * grouping. Ticks and text convert through the measure map: formatting looks up the measure
 * holding a time, while parsing starts from a measure's record and adds beats and ticks. Length
 * and time-base changes are stored in the document before the installed hooks are told. Grid and
 * parsing arithmetic runs in 64 bits and is narrowed to 32 only at the end.
 */
#include "midi/services.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "midi/mid_doc.h"
#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

constexpr uint32_t kCommandTicksPerSecond = 0x87u << 24;
constexpr uint32_t kCommandTicksPerWhole = 0x88u << 24;

// The time-base command for the timing library: value in bits 8-23, absolute flag in bit 0.
uint32_t TimeBaseCommand(uint32_t command, uint32_t ticks, bool absolute) {
  // The clamp keeps a large tick count out of the command byte: 480 absolute ticks under 0x87 give
  // 0x8701E001.
  return command | (std::min<uint32_t>(ticks, 0xFFFF) << 8) | (absolute ? 1 : 0);
}

// The measure index, beat and tick of a time; false outside the measure map.
bool MeasureBeatTick(const CMeasureMap& map, int32_t time, int64_t* measure, int64_t* beat, int64_t* tick) {
  int index = map.FindMeasure(time, 0);
  if (index < 0) return false;
  const CMeasureRecord& record = map.GetMeasure(index);
  // Both lower bounds of 1 guard a division. A 1920-tick measure in four has 480-tick beats, so
  // offset 1000 is beat 2, tick 40, counted from zero.
  int64_t beatLength = std::max<int64_t>(1, int64_t(record.m_nLength) / std::max<int>(1, record.m_nNumerator));
  int64_t offset = int64_t(time) - record.m_nStart;
  *measure = index;
  *beat = offset / beatLength;
  *tick = offset % beatLength;
  return true;
}

// Parses "m[:b[:t]]" with spaces around numbers and colons; false for anything else.
bool ParseFields(const std::string& text, int64_t fields[3], int* count) {
  size_t i = 0;
  auto skipSpaces = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  *count = 0;
  for (;;) {
    skipSpaces();
    size_t begin = i;
    int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Saturating at each digit keeps a long run of digits from overflowing.
      value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
      ++i;
    }
    // Also rejects a trailing colon, since "3:" comes back here with no digit left, and a fourth
    // field before it could be written past the array.
    if (i == begin || *count == 3) return false;
    fields[(*count)++] = value;
    skipSpaces();
    if (i == text.size()) return true;
    if (text[i] != ':') return false;
    ++i;
  }
}

}  // namespace

int CMidDoc::SetSongLength(int32_t length, bool update, bool notify, IDocumentObserver* view) {
  if (length == m_nSongLength) return 0;
  int32_t old = m_nSongLength;
  m_nSongLength = length;
  // Without update only the number changes; measure map, views and transport are left alone.
  if (!update) return 1;
  if (length > old)
    ExtendMeasureMap();
  else
    RebuildMeasureMap();
  if (notify) {
    CMidUpdateHint hint;
    hint.m_nOldLength = old;
    hint.m_nNewLength = length;
    hint.m_nEndTime = m_nTimeEnd;
    UpdateViews(view, kHintSongLength, &hint);
  }
  // Independent of notify, which governs the views only.
  if (!m_bHoldNotify) SequencerHooks().NotifyTransport(*this, kNotifyTiming, 0);
  return 1;
}

void CMidDoc::SetTicksPerSecond(uint32_t ticks) {
  m_nTicksPerSecond[0] = m_nTicksPerSecond[1] = ticks;
  SequencerHooks().MidiMessage(*this, TimeBaseCommand(kCommandTicksPerSecond, ticks, m_bAbsoluteTime), 0);
}

void CMidDoc::SetTicksPerWhole(uint32_t ticks) {
  m_nTicksPerWhole[0] = m_nTicksPerWhole[1] = ticks;
  SequencerHooks().MidiMessage(*this, TimeBaseCommand(kCommandTicksPerWhole, ticks, m_bAbsoluteTime), 0);
}

namespace {

// The grid to round to; 0 when times stay as they are.
int64_t EffectiveGrid(const CMidDoc& doc, int32_t grid) {
  // A grid passed by the caller wins over the document's snap setting, even when snap is off.
  if (grid) return grid;
  return doc.m_bSnap ? doc.m_nSnapTicks : 0;
}

int32_t Clamp32(int64_t t) { return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t CMidDoc::RoundToGrid(int32_t time, int32_t origin, int32_t grid) const {
  int64_t g = EffectiveGrid(*this, grid);
  if (g == 0) return time;
  // Adding half a grid before the truncating division sends a midpoint up: with origin 0 and grid
  // 120, 59 gives 0 and 60 gives 120.
  return Clamp32(origin + g * ((g / 2 + int64_t(time) - origin) / g));
}

int32_t CMidDoc::RoundUpToGrid(int32_t time, int32_t origin, int32_t grid) const {
  int64_t g = EffectiveGrid(*this, grid);
  if (g == 0) return time;
  // Adding one less than the grid leaves exact multiples in place: with origin 0 and grid 120, 120
  // stays and 121 becomes 240.
  return Clamp32(origin + g * ((int64_t(time) + g - origin - 1) / g));
}

std::string CMidDoc::FormatTime(int32_t time, int format, bool zeroBased) const {
  if (format == 0) format = m_Env.nTimeFormat;
  char buffer[64];
  if (format == kTimeFormatTicks) {
    std::snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(uint32_t(time)));
    return buffer;
  }
  if (format != kTimeFormatMeasureBeatTick && format != kTimeFormatMeasureBeat) return {};
  int64_t measure, beat, tick;
  if (!MeasureBeatTick(m_MeasureMap, time, &measure, &beat, &tick)) return {};
  // Only measure and beat are shifted; ticks count from zero in both modes, so a song starts at
  // 1:1:000.
  int base = zeroBased ? 0 : 1;
  if (format == kTimeFormatMeasureBeatTick)
    std::snprintf(buffer, sizeof buffer, "%lu:%lu:%03lu", static_cast<unsigned long>(measure + base),
                  static_cast<unsigned long>(beat + base), static_cast<unsigned long>(tick));
  else
    std::snprintf(buffer, sizeof buffer, "%lu : %lu", static_cast<unsigned long>(measure + base),
                  static_cast<unsigned long>(beat + base));
  return buffer;
}

int32_t CMidDoc::ParseTime(const std::string& text, bool zeroBased) const {
  if (m_Env.nTimeFormat == kTimeFormatTicks) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return kNoTime;
    int64_t value = 0;
    for (char c : text) {
      value = value * 10 + (c - '0');
      // Stopping inside the loop keeps the value from overflowing however many digits follow.
      if (value >= kNoTime) return kNoTime;
    }
    return int32_t(value);
  }
  if (m_Env.nTimeFormat != kTimeFormatMeasureBeatTick) return 0;
  int64_t fields[3] = {0, 0, 0};
  int count = 0;
  if (!ParseFields(text, fields, &count)) return kNoTime;
  int base = zeroBased ? 0 : 1;
  // A typed 0 in one-based mode counts as the first measure or beat instead of going negative.
  int64_t measure = std::max<int64_t>(fields[0] - base, 0);
  int64_t beat = count > 1 ? std::max<int64_t>(fields[1] - base, 0) : 0;
  int64_t tick = count > 2 ? fields[2] : 0;
  const CMeasureRecord& record = m_MeasureMap.GetMeasure(int(std::min<int64_t>(measure, INT32_MAX)));
  int64_t beatLength = int64_t(record.m_nLength) / std::max<int>(1, record.m_nNumerator);
  // With a second measure starting at 1920, 480-tick beats and one-based input, "2:3:40" gives
  // 1920 + 960 + 40 = 2920.
  int64_t time = int64_t(record.m_nStart) + beatLength * beat + tick;
  return time >= kNoTime ? kNoTime : int32_t(time);
}

int CMidDoc::BeginUndoGroup(uint16_t tag) {
  if (!m_bUndo) return 0;
  // A new edit makes the redo steps stale, so they go before the group opens.
  m_Song.m_Redo.Clear();
  return m_Song.m_Undo.OpenGroup(tag) != 0;
}

int CMidDoc::EndUndoGroup(uint16_t flags) {
  if (!m_bUndo) return 0;
  m_Song.m_Redo.Clear();
  return m_Song.m_Undo.CloseGroup(flags) != 0;
}

}  // namespace vuvoze

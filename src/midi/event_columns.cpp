// The event list's view of an event: one row of up to ten columns (status, channel, time,
// duration, P1 to P6), each with a text, a title and a value, the checks of a typed text or a
// value and the setting of one. The event list and the event dialogs know nothing of the
// event classes: they ask these operations.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_text.h"
#include "midi/midi_track.h"
#include "midi/piano_key.h"
#include "midi/sequencer_hooks.h"
#include "midi/system_events.h"
#include "midi/undo_list.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

// Strings of the event list.
constexpr uint32_t kStrNoteOn = 20484;
constexpr uint32_t kStrNoteOff = 20485;
constexpr uint32_t kStrPolyPressure = 20486;
constexpr uint32_t kStrProgramChange = 20488;
constexpr uint32_t kStrChannelPressure = 20489;
constexpr uint32_t kStrPitchBend = 20490;
constexpr uint32_t kStrSysEx = 20491;
constexpr uint32_t kStrTimeCode = 20493;
constexpr uint32_t kStrSongPosition = 20494;
constexpr uint32_t kStrSongSelection = 20495;
constexpr uint32_t kStrSimple = 20496;
constexpr uint32_t kStrMetaUndefined = 20521;
// A key signature's signed count is added to this id, so the fourteen ids around it must keep that
// order: three flats, -3, gives 20527 and two sharps, 2, gives 20532.
constexpr uint32_t kStrKeyC = 20530;  // seven flats below, seven sharps above
constexpr uint32_t kStrMajor = 20538;
// The controller number is added to this id, so controllers 0 to 127 take 20580 to 20707. The
// column titles start right after, at 20708.
constexpr uint32_t kStrFirstController = 20580;
constexpr uint32_t kStrFirstColumnTitle = 20708;
constexpr uint32_t kStrPitchTitle = 20718;
constexpr uint32_t kStrVelocityTitle = 20719;
constexpr uint32_t kStrPressureTitle = 20720;
constexpr uint32_t kStrMinorLower = 24690;
constexpr uint32_t kStrMajorLower = 24691;

// The column titles "Status", "Channel", "Time", "Duration", "P1" ... "P6".
constexpr uint32_t kColumnTitles[kEventColumnCount] = {20708, 20711, 20709, 20710, 20712,
                                                  20713, 20714, 20715, 20716, 20717};

// Meta types that have a name of their own, and its string.
struct MetaName {
  uint8_t nType;
  uint32_t nString;
};
// Searched from the front by GetTypeName, so the order is free. A type without an entry gets the
// string kStrMetaUndefined.
constexpr MetaName kMetaNames[] = {{0x00, 20506}, {0x01, 20507}, {0x02, 20508}, {0x03, 20509}, {0x04, 20510},
                                   {0x05, 20511}, {0x06, 20512}, {0x07, 20513}, {0x20, 20514}, {0x2F, 20515},
                                   {0x51, 20516}, {0x54, 20517}, {0x58, 20518}, {0x59, 20519}, {0x7F, 20520}};

constexpr int kMaxMidiValue = 127;
constexpr uint8_t kSlotMask = 0x0F;
constexpr int kMaxChannel = 15;
// Fourteen bits, the largest pitch bend two data bytes can hold: 127 + 128 * 127 = 16383.
constexpr int kMaxBend = 0x3FFF;
constexpr int32_t kMinTempoBpm = 1;
constexpr int32_t kMaxTempoBpm = 600;
constexpr int32_t kMicrosPerMinute = 60000000;
constexpr int kMaxKeySharps = 7;
// Column index of P2. Byte n of a meta event's data is shown in column 5 + n, so this constant
// also turns columns into byte offsets.
constexpr int kFirstDataColumn = 5;
// Columns 5 to 9 of a lyric event show its verses 1 to 5.
constexpr int kLastLyricColumn = 9;
// The key at index 0 of the note name editor's list. The list runs down to key 0, which makes 108
// entries.
constexpr int kTopListedKey = 107;
constexpr int kPercent = 100;
constexpr size_t kTimeTextLength = 40;

// Selection of every channel class and track (the time cursor moves on them all).
constexpr uint32_t kAllClassesMask = 0x1FFFF;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // snprintf cuts anything longer than 63 characters, so this is for numbers and short fixed
  // patterns. Event texts and loaded strings are returned without passing through it.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// A whole decimal number with nothing after it; false for anything else.
bool ParseNumber(const std::string& text, long* value) {
  if (text.empty()) return false;
  // strtol sets errno on a range error but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The number must reach the end of the text, so "12 " and "12a" fail. Leading blanks and a sign
  // are taken by strtol, so " 12" and "-3" pass, and callers must check the range themselves.
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *value = v;
  return true;
}

// Gives the settings (name tables, velocity format) that apply to an event. An event outside a
// document uses the program's own, so the text methods also work for it.
const CMidiEnvironment& EnvOf(const CMidiEvent& event) {
  const CMidDoc* doc = event.GetDoc();
  return doc ? doc->Env() : CMidiEnvironment::Program();
}

std::string TimeText(const CMidiEvent& event, int32_t time, bool zeroBased) {
  const CMidDoc* doc = event.GetDoc();
  // Without a document there is no time format, and the plain number is shown.
  std::string text = doc ? doc->FormatTime(time, 0, zeroBased) : std::to_string(time);
  if (text.size() > kTimeTextLength) text.resize(kTimeTextLength);
  return text;
}

// Counterpart of TimeText, answering kNoTime for a text that is no time. zeroBased must be the
// same in both: positions pass false and note durations true. Without a document the text must be
// a plain number from 0 up to just below kColumnTextValue, so no typed time can equal that mark.
int32_t ParseTimeOf(const CMidiEvent& event, const std::string& text, bool zeroBased) {
  if (const CMidDoc* doc = event.GetDoc()) return doc->ParseTime(text, zeroBased);
  long v = 0;
  return ParseNumber(text, &v) && v >= 0 && v < kColumnTextValue ? int32_t(v) : kNoTime;
}

// Before a time is typed, the time cursor stands on it, unless a range or events are
// selected (they would be lost).
void MoveTimeCursor(CMidiEvent& event, int32_t time) {
  CMidDoc* doc = event.GetDoc();
  if (!doc || doc->m_nSelStart != doc->m_nSelEnd || doc->HasSelectedEvents()) return;
  // Start and end are the same time, which makes this a cursor position and not a range.
  doc->m_Song.SetSelectionRange(time, time, nullptr, kAllClassesMask);
}

void MarkModified(const CMidiEvent& event) {
  if (CMidDoc* doc = event.GetDoc()) doc->SetModifiedFlag(true);
}

// A recorded change of one data byte of a channel message.
long StoreByte(CMidiChannelEvent& event, uint8_t& field, int32_t value) {
  // An unchanged byte returns 0, which callers read as nothing done: no undo record, no modified
  // mark and no message to the views. Callers have checked the range before, since the cast would
  // cut a larger value.
  if (field == uint8_t(value)) return 0;
  // The change is recorded while the field still holds its old value; this must stay ahead of the
  // assignment.
  event.RecordChange();
  field = uint8_t(value);
  MarkModified(event);
  return kHintEventChanged;
}

// The name of a key in a naming system.
std::string KeyName(int key, int naming, const CMidiEvent& event) {
  return CPianoKey(uint8_t(key)).GetDrumName(naming, EnvOf(event).Names);
}

bool IsTextType(uint8_t type) { return type >= kMetaText && type <= kMetaLastText; }

}  // namespace

// ---- velocities ----

std::string FormatVelocity(int value, int format) {
  // Adding 63, half of 127, rounds to the nearest percent. Velocities 63 and 64 both show as 50 %
  // (6363 / 127 and 6463 / 127), and ParseVelocity reads 50 % as 64.
  if (format == kVelocityFormatPercent) return Format("%u %%", unsigned((value * kPercent + 63) / kMaxMidiValue));
  return Format("%u", unsigned(value));
}

// Reads what FormatVelocity writes, in the same format, and answers kInvalidVelocity for anything
// else. Blanks after the number are skipped, and the percent sign may be left out in percent
// format but is refused in the plain one.
uint8_t ParseVelocity(const std::string& text, int format) {
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  // The upper limit on the number keeps the multiplication by 127 below well inside a long.
  if (errno != 0 || end == text.c_str() || number < 0 || number > 0xFFFF) return kInvalidVelocity;
  while (*end == ' ') ++end;
  long value = number;
  if (format == kVelocityFormatPercent) {
    if (*end == '%') ++end;
    // Rounds to the nearest velocity: 50 % gives 6400 / 100 = 64 and 100 % gives 12750 / 100 =
    // 127. 0 % gives 0 and 101 % gives 128, and both fail the range check that follows.
    value = (number * kMaxMidiValue + 50) / kPercent;
  }
  if (*end != '\0' || value < 1 || value > kMaxMidiValue) return kInvalidVelocity;
  return uint8_t(value);
}

// ---- the base: status, time ----

std::string CMidiEvent::GetTypeName() const { return Format("%2lX", static_cast<unsigned long>(m_bStatus)); }

std::string CMidiEvent::GetTimeText() const { return TimeText(*this, AbsTime(), false); }

// The first six columns go to text methods of their own, which the event classes override. The
// later ones print the number GetValue gives, so a class gets P3 to P6 by answering GetValue
// alone.
std::string CMidiEvent::GetColumnText(int column) const {
  switch (column) {
    case kEventColumnStatus:
      return GetTypeName();
    case kEventColumnChannel:
      return GetChannelText();
    case kEventColumnTime:
      return GetTimeText();
    case kEventColumnDuration:
      return GetDurationText();
    case kEventColumnDuration + 1:
      return GetP1Text();
    case kEventColumnDuration + 2:
      return GetP2Text();
    default:
      break;
  }
  const int32_t value = GetValue(column);
  // Both marks mean that there is no number to print: the column is absent, or it holds text that
  // an override of this method has to supply.
  if (value == kColumnNoValue || value == kColumnTextValue) return {};
  return Format("%lu", static_cast<unsigned long>(uint32_t(value)));
}

std::string CMidiEvent::GetColumnTitle(int column) const {
  // The title table has exactly kEventColumnCount entries, so any other index must stop here.
  if (column < 0 || column >= kEventColumnCount) return {};
  return LoadString(kColumnTitles[column]);
}

// kColumnNoValue tells the other operations that the event lacks this column; IsEditableColumn
// relies on it to refuse editing. Derived classes answer for their own columns and pass the rest
// down to here.
int32_t CMidiEvent::GetValue(int column) const {
  if (column == kEventColumnStatus) return m_bStatus;
  if (column == kEventColumnTime) return AbsTime();
  return kColumnNoValue;
}

int CMidiEvent::IsValidValue(int column, int32_t value) const {
  if (column == kEventColumnStatus) return (value & 0x80) != 0 && value < 256;
  if (column == kEventColumnTime) return value >= 0 && value != kColumnNoValue;
  // A text column has no number to check, so the text mark itself is the one value it accepts.
  // IsValidText passes that mark to let any text through.
  if (GetValue(column) == kColumnTextValue) return value == kColumnTextValue;
  return value >= 0 && value <= kMaxMidiValue;
}

// Turns the text into a value and leaves the decision to the virtual IsValidValue, so a derived
// class that narrows or widens a range there changes the text check as well.
int CMidiEvent::IsValidText(int column, const std::string& text) const {
  if (column == kEventColumnTime) {
    const int32_t time = ParseTimeOf(*this, text, false);
    return time != kNoTime && IsValidValue(column, time);
  }
  if (GetValue(column) == kColumnTextValue) return IsValidValue(column, kColumnTextValue);
  long value = 0;
  // A long may be wider than 32 bits, so the range is tested before the cast; otherwise a huge
  // number could wrap into a valid one.
  return ParseNumber(text, &value) && value >= INT32_MIN && value <= INT32_MAX && IsValidValue(column, int32_t(value));
}

// Parses the text a second time after the check and hands the number to SetValue. The result is
// the hint for the views, with 0 for a refused text or an unchanged value. Views are told by
// ApplyColumnText, not here.
long CMidiEvent::SetText(int column, const std::string& text) {
  if (!IsValidText(column, text)) return 0;
  if (column == kEventColumnTime) return SetValue(column, ParseTimeOf(*this, text, false));
  // A text column passes the check above, but this class has no place to store a text, so nothing
  // changes.
  if (GetValue(column) == kColumnTextValue) return 0;
  long value = 0;
  ParseNumber(text, &value);
  return SetValue(column, int32_t(value));
}

// Stores a checked value and returns the hint that fits the change. It neither puts the event back
// in time order nor notifies the views; a caller that bypasses ApplyColumnText must see to both.
long CMidiEvent::SetValue(int column, int32_t value) {
  if (!IsValidValue(column, value)) return 0;
  if (column == kEventColumnStatus) {
    if (m_bStatus == uint8_t(value)) return 0;
    RecordChange();
    m_bStatus = uint8_t(value);
    MarkModified(*this);
    return kHintEventChanged;
  }
  if (column == kEventColumnTime) {
    // Comes before the comparison, so the cursor moves to the time even when the event already
    // stands there.
    MoveTimeCursor(*this, value);
    if (value == AbsTime()) return 0;
    RecordChange();
    SetTime(value);
    return kHintEventsMoved;
  }
  return 0;
}

int CMidiEvent::IsEditableColumn(int column) const {
  // The status column is closed to editing here even though SetValue can store a status.
  if (column <= kEventColumnStatus || column >= kEventColumnCount || column > GetLastColumn()) return 0;
  // A column with an editor of its own, such as the channel list, can be edited whatever GetValue
  // answers.
  if (GetEditorKind(column) != kEditorBase) return 1;
  return column == kEventColumnTime || GetValue(column) != kColumnNoValue;
}

// Not const, because opening the time column for editing first moves the document's time cursor to
// the event.
std::string CMidiEvent::GetEditText(int column) {
  if (column == kEventColumnTime) MoveTimeCursor(*this, AbsTime());
  return GetColumnText(column);
}

// The full edit of a typed text: check the column, store through SetText, restore the time order,
// then tell the views. Returns 0 and tells no one when the text is refused or changes nothing.
long CMidiEvent::ApplyColumnText(int column, const std::string& text, IDocumentObserver* view) {
  if (!IsEditableColumn(column)) return 0;
  const long hint = SetText(column, text);
  if (!hint) return 0;
  // A new time can break the time order of the track, so the event is put in its place before the
  // views hear of the change.
  if (column == kEventColumnTime)
    if (CMidiTrack* track = GetTrack()) track->ReorderEvent(m_wPos);
  // After a time change the event may stand in another row, so no calling view is named in the
  // notification.
  NotifyViews(hint, column == kEventColumnTime ? nullptr : view, 0);
  return hint;
}

// ---- channel messages ----

std::string CMidiChannelEvent::GetTypeName() const {
  switch (m_bStatus) {
    case kStatusPolyPressure:
      return LoadString(kStrPolyPressure);
    case kStatusControl:
      // Controller 7, for example, loads string 20587. The mask keeps the id within the 128
      // controller names.
      return LoadString(kStrFirstController + (m_nData1 & 0x7F));
    case kStatusProgram:
      return LoadString(kStrProgramChange);
    case kStatusChannelPressure:
      return LoadString(kStrChannelPressure);
    case kStatusPitchBend:
      return LoadString(kStrPitchBend);
    default:
      return CMidiEvent::GetTypeName();
  }
}

// Channels are stored as 0 to 15 and shown as 1 to 16. SetText takes the 1 off again.
std::string CMidiChannelEvent::GetChannelText() const { return Format("%2u", unsigned(m_nChannel + 1)); }

int CMidiChannelEvent::GetKeyNaming() const {
  const CMidiTrack* track = GetTrack();
  // Key names depend on the name set the track gives to the event's channel; without a track, set
  // 0 is used.
  return track ? track->GetSlotNameSet(m_nChannel & kSlotMask) : 0;
}

std::string CMidiChannelEvent::GetP1Text() const {
  return m_bStatus == kStatusPolyPressure ? KeyName(m_nData1, GetKeyNaming(), *this) : std::string();
}

std::string CMidiChannelEvent::GetP2Text() const {
  switch (m_bStatus) {
    case kStatusPolyPressure:
    case kStatusControl:
      return Format("%4u", unsigned(m_nData2));
    case kStatusChannelPressure:
      return Format("%4u", unsigned(m_nData1));
    case kStatusPitchBend:
      // The first data byte holds the low seven bits and the second the high seven, so bytes 0 and
      // 64 show as 8192, the middle of the range.
      return Format("%4u", unsigned(m_nData1 + 128 * m_nData2));
    case kStatusProgram:
      // The track may have its own program names for the channel; the environment's instrument
      // names serve an event outside a track.
      if (const CMidiTrack* track = GetTrack()) return track->GetProgramName(m_nChannel & kSlotMask, m_nData1);
      return EnvOf(*this).Names.LookupInstrumentName(m_nData1, 0);
    default:
      return {};
  }
}

std::string CMidiChannelEvent::GetColumnTitle(int column) const {
  if (m_bStatus == kStatusPolyPressure && column == kEventColumnDuration + 1) return LoadString(kStrPitchTitle);
  if (m_bStatus == kStatusPolyPressure && column == kFirstDataColumn) return LoadString(kStrPressureTitle);
  // A program change shows the program's name as the title of this column instead of a fixed word.
  if (m_bStatus == kStatusProgram && column == kFirstDataColumn) return GetP2Text();
  return CMidiEvent::GetColumnTitle(column);
}

// The P1 column has a value for poly pressure alone. For a controller it falls through to
// kColumnNoValue, so the controller number cannot be edited in the list.
int32_t CMidiChannelEvent::GetValue(int column) const {
  if (column == kEventColumnChannel) return m_nChannel;
  if (column == kEventColumnDuration + 1 && m_bStatus == kStatusPolyPressure) return m_nData1;
  if (column == kFirstDataColumn) {
    switch (m_bStatus) {
      case kStatusPolyPressure:
      case kStatusControl:
        return m_nData2;
      case kStatusProgram:
      case kStatusChannelPressure:
        return m_nData1;
      case kStatusPitchBend:
        return m_nData1 + 128 * m_nData2;
      default:
        break;
    }
  }
  return CMidiEvent::GetValue(column);
}

int CMidiChannelEvent::IsValidValue(int column, int32_t value) const {
  if (column == kEventColumnChannel) return value >= 0 && value <= kMaxChannel;
  // A pitch bend spans both data bytes and needs the wide range. The other channel messages fall
  // to the base limit of 127.
  if (column == kFirstDataColumn && m_bStatus == kStatusPitchBend) return value >= 0 && value <= kMaxBend;
  return CMidiEvent::IsValidValue(column, value);
}

int CMidiChannelEvent::IsValidText(int column, const std::string& text) const {
  if (column != kEventColumnChannel) return CMidiEvent::IsValidText(column, text);
  // The first character must be a digit, which shuts out the sign and the leading blanks that
  // ParseNumber would take.
  if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
  long value = 0;
  // The user types 1 to 16: "1" becomes channel 0 and "16" becomes 15, while "0" becomes -1 and is
  // refused.
  return ParseNumber(text, &value) && IsValidValue(column, int32_t(value - 1));
}

long CMidiChannelEvent::SetText(int column, const std::string& text) {
  if (column != kEventColumnChannel) return CMidiEvent::SetText(column, text);
  long value = 0;
  if (!IsValidText(column, text) || !ParseNumber(text, &value)) return 0;
  return SetValue(column, int32_t(value - 1));
}

long CMidiChannelEvent::SetValue(int column, int32_t value) {
  if (!IsValidValue(column, value)) return 0;
  if (column == kEventColumnChannel) {
    if (value == m_nChannel) return 0;
    RecordChange();
    // The channel is now one the user chose, whatever the kind of the event.
    if (CMidiTrack* track = m_wPos ? GetTrack() : nullptr) {
      // The track's channel use is moved while m_nChannel still holds the old channel. After the
      // assignment below, the wrong channel would be taken out. An event with position 0 skips
      // this.
      track->RemoveChannelUse(m_nChannel & kSlotMask, true);
      track->AddChannelUse(value, true);
    }
    m_nChannel = uint8_t(value);
    MarkModified(*this);
    return kHintEventChanged;
  }
  if (column == kEventColumnDuration + 1 && m_bStatus == kStatusPolyPressure) return StoreByte(*this, m_nData1, value);
  if (column == kFirstDataColumn) {
    switch (m_bStatus) {
      case kStatusPolyPressure:
      case kStatusControl:
        return StoreByte(*this, m_nData2, value);
      case kStatusProgram:
      case kStatusChannelPressure:
        return StoreByte(*this, m_nData1, value);
      case kStatusPitchBend: {
        // Both bytes are compared and written together rather than through two StoreByte calls, so
        // one edit makes one undo record. The value 10000 splits into 16 and 78, since 78 * 128 +
        // 16 = 10000.
        if (value == m_nData1 + 128 * m_nData2) return 0;
        RecordChange();
        m_nData1 = uint8_t(value & 0x7F);
        m_nData2 = uint8_t((value >> 7) & 0x7F);
        MarkModified(*this);
        return kHintEventChanged;
      }
      default:
        break;
    }
  }
  return CMidiEvent::SetValue(column, value);
}

int CMidiChannelEvent::GetEditorKind(int column) const {
  return column == kEventColumnChannel ? kEditorChannel : CMidiEvent::GetEditorKind(column);
}

int CMidiChannelEvent::GetEditorIndex(int column) const {
  return column == kEventColumnChannel ? m_nChannel : CMidiEvent::GetEditorIndex(column);
}

long CMidiChannelEvent::ApplyEditorIndex(int column, int index, IDocumentObserver* view) {
  if (column != kEventColumnChannel) return CMidiEvent::ApplyEditorIndex(column, index, view);
  // The list index is the stored channel, 0 to 15, without the 1 that the typed text carries.
  // SetValue refuses an index outside that range. A channel leaves the time alone, so no
  // reordering is needed.
  const long hint = SetValue(column, index);
  if (hint) NotifyViews(hint, view, 0);
  return hint;
}

// ---- notes ----

std::string CMidiNote::GetTypeName() const { return LoadString(IsNoteOn() ? kStrNoteOn : kStrNoteOff); }

std::string CMidiNote::GetChannelText() const { return Format("%u", unsigned(m_nChannel + 1)); }

// The flag is true because a length counts from zero, while a position in GetTimeText passes
// false. IsValidText and SetText parse the duration with the same flag.
std::string CMidiNote::GetDurationText() const { return TimeText(*this, GetDuration(), true); }

std::string CMidiNote::GetP1Text() const { return KeyName(m_nData1, GetKeyNaming(), *this); }

std::string CMidiNote::GetP2Text() const { return FormatVelocity(m_nData2, EnvOf(*this).nVelocityFormat); }

std::string CMidiNote::GetColumnTitle(int column) const {
  if (column == kEventColumnDuration + 1) return LoadString(kStrPitchTitle);
  if (column == kFirstDataColumn) return LoadString(kStrVelocityTitle);
  return CMidiEvent::GetColumnTitle(column);
}

int32_t CMidiNote::GetValue(int column) const {
  if (column == kEventColumnDuration) return GetDuration();
  if (column == kEventColumnDuration + 1) return m_nData1;
  if (column == kFirstDataColumn) return m_nData2;
  return CMidiChannelEvent::GetValue(column);
}

int CMidiNote::IsValidValue(int column, int32_t value) const {
  if (column == kEventColumnDuration) return value >= 0 && value != kColumnNoValue;
  return CMidiChannelEvent::IsValidValue(column, value);
}

int CMidiNote::IsValidText(int column, const std::string& text) const {
  if (column == kEventColumnDuration) {
    const int32_t length = ParseTimeOf(*this, text, true);
    return length != kNoTime && IsValidValue(column, length);
  }
  // The velocity is read in the format the list shows it in, so "50 %" counts as 64 in percent
  // format and is refused in the plain one.
  if (column == kFirstDataColumn)
    return IsValidValue(column, ParseVelocity(text, EnvOf(*this).nVelocityFormat) & 0xFF);
  return CMidiChannelEvent::IsValidText(column, text);
}

int CMidiNote::IsEditableColumn(int column) const {
  // A note-off whose velocity must stay 0 offers no velocity editing. SetValue makes the same
  // test, for callers that do not ask this method first.
  if (column == kFirstDataColumn && KeepsZeroVelocity()) return 0;
  return CMidiChannelEvent::IsEditableColumn(column);
}

long CMidiNote::SetText(int column, const std::string& text) {
  if (column == kEventColumnDuration)
    return IsValidText(column, text) ? SetValue(column, ParseTimeOf(*this, text, true)) : 0;
  if (column == kFirstDataColumn)
    return IsValidText(column, text) ? SetValue(column, ParseVelocity(text, EnvOf(*this).nVelocityFormat)) : 0;
  return CMidiChannelEvent::SetText(column, text);
}

long CMidiNote::SetValue(int column, int32_t value) {
  // Stopping at an equal value also keeps Untie from breaking a tie when nothing is changed.
  if (!IsValidValue(column, value) || value == GetValue(column)) return 0;
  switch (column) {
    case kEventColumnTime: {
      MoveTimeCursor(*this, value);
      Untie();
      // The length is read before the time changes and set again afterwards, so the note moves as
      // a whole: one of length 240 moved from 480 to 960 keeps its 240. kColumnNoValue means there
      // is no length to restore.
      const int32_t length = GetLength();
      RecordChange();
      SetTime(value);
      if (length != kColumnNoValue) SetDuration(length);
      MarkModified(*this);
      return kHintEventsMoved;
    }
    case kEventColumnDuration:
      Untie();
      SetDuration(value);
      MarkModified(*this);
      return kHintEventsMoved;
    case kFirstDataColumn:
      // The velocity of the half edited only: the note-off keeps its own (a release velocity,
      // or the 0 of a note-off written as a note-on message, which must stay 0).
      if (KeepsZeroVelocity()) return 0;
      Untie();
      return StoreByte(*this, m_nData2, value);
    case kEventColumnChannel:
    case kEventColumnDuration + 1: {
      Untie();
      // The two halves of a note keep one channel and key, or they would no longer pair.
      long hint = 0;
      for (CMidiEvent* half : {static_cast<CMidiEvent*>(this), GetPartner()}) {
        // The cast gives null for a missing partner, so a note without its other half is changed
        // alone.
        auto* note = dynamic_cast<CMidiNote*>(half);
        if (!note) continue;
        if (column == kEventColumnChannel) {
          note->RecordChange();
          note->SetChannel(uint8_t(value));
          MarkModified(*note);
          hint = kHintEventChanged;
        } else
          hint |= StoreByte(*note, note->m_nData1, value);
      }
      // The halves' hints were combined just to learn whether either changed; the caller gets one
      // plain hint for the whole note.
      return hint ? kHintEventChanged : 0;
    }
    default:
      return CMidiChannelEvent::SetValue(column, value);
  }
}

std::string CMidiNote::GetEditText(int column) {
  if (column == kEventColumnDuration) return GetDurationText();
  return CMidiChannelEvent::GetEditText(column);
}

// Time and duration take their own path because both can disturb the order of two events and make
// notes overlap. The other columns keep the general path. SetText still checks the text here.
long CMidiNote::ApplyColumnText(int column, const std::string& text, IDocumentObserver* view) {
  if (column != kEventColumnTime && column != kEventColumnDuration) return CMidiChannelEvent::ApplyColumnText(column, text, view);
  const long hint = SetText(column, text);
  if (!hint) return 0;
  CMidiTrack* track = GetTrack();
  // The overlap clean-up works from the note-on, whichever half was edited. It is null for a
  // note-off without a partner, and the clean-up is then left out.
  CMidiEvent* on = IsNoteOn() ? static_cast<CMidiEvent*>(this) : GetPartner();
  if (track) {
    // The edited half goes first, and the partner's position is read after that, because moving
    // one event can shift the positions of others.
    track->ReorderEvent(m_wPos);
    if (CMidiEvent* partner = GetPartner()) track->ReorderEvent(partner->m_wPos);
  }
  // The overlap clean-up may remove the edited note itself; the views hear of it then.
  const uint32_t onId = on ? on->GetIdentity() : 0;
  long resolved = 0;
  // The identity of the note-on was taken before this call, since the call may delete the events
  // these pointers refer to. Afterwards the note is looked up by that number and not through the
  // old pointer.
  if (track && on) resolved = track->ResolveNoteOverlaps(on->m_wPos, view);
  // When the note is gone, this object may be gone with it, so the method returns at once without
  // touching a member. Otherwise the edit is still announced below.
  if (resolved == kHintEventsRemoved && !FindEventById(onId)) return resolved;
  NotifyViews(hint, nullptr, 0);
  return hint;
}

int CMidiNote::GetEditorKind(int column) const {
  return column == kEventColumnDuration + 1 ? kEditorNoteName : CMidiChannelEvent::GetEditorKind(column);
}

int CMidiNote::GetEditorIndex(int column) const {
  // The list runs from high to low: key 60 stands at 107 - 60 = 47. Keys 108 to 127 give a
  // negative index, which matches no entry.
  return column == kEventColumnDuration + 1 ? kTopListedKey - m_nData1 : CMidiChannelEvent::GetEditorIndex(column);
}

long CMidiNote::ApplyEditorIndex(int column, int index, IDocumentObserver* view) {
  if (column != kEventColumnDuration + 1) return CMidiChannelEvent::ApplyEditorIndex(column, index, view);
  // Keeps 107 - index within keys 0 to 107. SetValue then changes both halves of the note.
  if (index < 0 || index > kTopListedKey) return 0;
  const long hint = SetValue(column, kTopListedKey - index);
  if (hint) NotifyViews(hint, view, 0);
  return hint;
}

// ---- system exclusive and system messages ----

std::string CMidiSysExEvent::GetTypeName() const { return LoadString(kStrSysEx); }
std::string CMidiQuarterFrame::GetTypeName() const { return LoadString(kStrTimeCode); }
std::string CMidiQuarterFrame::GetP1Text() const { return Format("%4u", unsigned(m_nMessageType)); }
std::string CMidiQuarterFrame::GetP2Text() const { return Format("%4u", unsigned(m_nValue)); }
std::string CMidiSongPointer::GetTypeName() const { return LoadString(kStrSongPosition); }
std::string CMidiSongSelect::GetTypeName() const { return LoadString(kStrSongSelection); }
std::string CMidiSystemEvent::GetTypeName() const { return LoadString(kStrSimple); }

// ---- meta events ----

std::string CMidiMetaEvent::GetTypeName() const {
  for (const MetaName& name : kMetaNames)
    if (name.nType == m_nType) return LoadString(name.nString);
  return LoadString(kStrMetaUndefined);
}

std::string CMidiMetaEvent::GetP2Text() const {
  const uint8_t* b = GetData();
  // Missing data counts as length 0, so the length tests below also guard against a null pointer.
  const uint32_t n = b ? DataSize() : 0;
  if (IsTextType(m_nType)) return b ? MidiTextToUtf8(std::string_view(reinterpret_cast<const char*>(b), n)) : std::string();
  switch (m_nType) {
    case kMetaChannelPrefix:
      return n >= 1 ? Format("%u", unsigned(b[0])) : std::string();
    case kMetaTempo:
      // This is the raw stored tempo number. The tempo column of the list shows beats per minute
      // instead, because GetColumnText goes through GetValue.
      return n == 3 ? Format("%lu", static_cast<unsigned long>(GetTempoValue())) : std::string();
    case kMetaSmpteOffset:
      return n >= 5 ? Format("%2u %2u %2u %2u %2u", unsigned(b[0]), unsigned(b[1]), unsigned(b[2]), unsigned(b[3]),
                             unsigned(b[4]))
                    : std::string();
    case kMetaTimeSignature:
      // The second byte is the exponent of the denominator: the bytes 6, 3, 24, 8 read "6/8   24
      // 8". The limit of 31 keeps the shift defined for any byte.
      return n >= 4 ? Format("%u/%u   %u   %u", unsigned(b[0]), 1u << std::min<unsigned>(b[1], 31), unsigned(b[2]),
                             unsigned(b[3]))
                    : std::string();
    case kMetaKeySignature: {
      if (n < 2) return {};
      // The byte is signed, with flats negative. The clamp keeps a damaged value within the
      // fifteen key name strings.
      const int key = std::clamp<int>(int8_t(b[0]), -kMaxKeySharps, kMaxKeySharps);
      return LoadString(kStrKeyC + key) + "  " + LoadString(kStrMajor + (b[1] ? 1 : 0));
    }
    default:
      return {};
  }
}

int32_t CMidiMetaEvent::GetValue(int column) const {
  if (column < kFirstDataColumn) return CMidiEvent::GetValue(column);
  // Each verse column of a lyric is marked as text, even when that verse is absent; GetColumnText
  // then shows it empty.
  if (m_nType == kMetaLyric && column <= kLastLyricColumn) return kColumnTextValue;
  const uint8_t* b = GetData();
  const uint32_t n = b ? DataSize() : 0;
  if (column == kFirstDataColumn) {
    if (IsTextType(m_nType)) return kColumnTextValue;
    if (n == 0) return kColumnNoValue;
    if (m_nType == kMetaTempo) {
      if (n != 3) return b[0];
      const uint32_t micros = GetTempoValue();
      // Half the divisor is added to round to the nearest beat: 500000 gives 60250000 / 500000 =
      // 120, and 461538 gives 130. A stored 0 has no tempo and must not reach the division.
      return micros ? int32_t((micros / 2 + kMicrosPerMinute) / micros) : kColumnNoValue;
    }
    // Read as signed, so the byte 0xFD counts as -3, three flats.
    if (m_nType == kMetaKeySignature) return int8_t(b[0]);
    return b[0];
  }
  // Column 6 shows byte 1, column 7 byte 2, and so on. A column past the data, or past the last
  // one this type shows, has no value.
  const uint32_t byte = uint32_t(column - kFirstDataColumn);
  if (column > GetLastColumn() || byte >= n) return kColumnNoValue;
  return b[byte];
}

std::string CMidiMetaEvent::GetColumnText(int column) const {
  if (column < kFirstDataColumn || column > GetLastColumn()) return CMidiEvent::GetColumnText(column);
  const uint8_t* b = GetData();
  const uint32_t n = b ? DataSize() : 0;
  if (m_nType == kMetaLyric) {
    uint32_t start = 0, length = 0;
    // Column 5 asks for verse 1. GetVerse answers the number of the verse it found, and a
    // different number means that this verse does not exist, so the column stays empty.
    if (GetVerse(column - (kFirstDataColumn - 1), &start, &length) != column - (kFirstDataColumn - 1)) return {};
    return MidiTextToUtf8(std::string_view(reinterpret_cast<const char*>(b) + start, length));
  }
  if (IsTextType(m_nType) && column == kFirstDataColumn) return GetP2Text();
  if (m_nType == kMetaKeySignature && column == kFirstDataColumn && n >= 1) {
    // The count and its sign are shown separately: -3 reads "3 b" and 2 reads "2 #".
    const int key = int8_t(b[0]);
    if (key == 0) return "C";
    return Format("%lu %s", static_cast<unsigned long>(key < 0 ? -key : key), key < 0 ? "b" : "#");
  }
  if (column == kFirstDataColumn + 1 && n >= 2) {
    if (m_nType == kMetaTimeSignature) return Format("%u", 1u << std::min<unsigned>(b[1], 31));
    if (m_nType == kMetaKeySignature) return LoadString(b[1] ? kStrMinorLower : kStrMajorLower);
  }
  const int32_t value = GetValue(column);
  if (value == kColumnNoValue || value == kColumnTextValue) return {};
  return Format("%lu", static_cast<unsigned long>(uint32_t(value)));
}

int CMidiMetaEvent::IsValidValue(int column, int32_t value) const {
  if (column < kFirstDataColumn) return CMidiEvent::IsValidValue(column, value);
  if ((column == kFirstDataColumn && m_nType <= kMetaLastText) ||
      (m_nType == kMetaLyric && column <= kLastLyricColumn))
    return value == kColumnTextValue;
  if (column == kFirstDataColumn && m_nType == kMetaTempo) return value >= kMinTempoBpm && value <= kMaxTempoBpm;
  // The key is the one data column with negative values, so it needs its own range ahead of the
  // byte check below.
  if (column == kFirstDataColumn && m_nType == kMetaKeySignature)
    return value >= -kMaxKeySharps && value <= kMaxKeySharps;
  // Data bytes of a meta event use all eight bits, unlike the data bytes of channel messages with
  // their limit of 127.
  if (column <= GetLastColumn()) return value >= 0 && value <= 255;
  return CMidiEvent::IsValidValue(column, value);
}

long CMidiMetaEvent::SetValue(int column, int32_t value) {
  if (column < kFirstDataColumn) return CMidiEvent::SetValue(column, value);
  if (!IsValidValue(column, value)) return 0;
  // Texts are not stored through a number, so the text mark that IsValidValue accepts ends here
  // without a change.
  if (column == kFirstDataColumn && IsTextType(m_nType)) return 0;
  if (column == kFirstDataColumn && m_nType == kMetaTempo) {
    const uint32_t micros = uint32_t((value / 2 + kMicrosPerMinute) / value);
    const uint8_t bytes[3] = {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
    return SetDataBytes(0, bytes, 3);
  }
  // The cast stores a negative key in two's complement, -3 as 0xFD, which GetValue reads back as
  // signed.
  const uint8_t byte = uint8_t(value);
  return SetDataBytes(uint32_t(column - kFirstDataColumn), &byte, 1);
}

// Overwrites bytes in place and never changes the length of the data. A range that runs past the
// end, or bytes equal to those already there, give 0 and leave no undo record.
long CMidiMetaEvent::SetDataBytes(uint32_t first, const uint8_t* bytes, uint32_t count) {
  const uint8_t* data = GetData();
  if (!data || first + count > DataSize() || std::equal(bytes, bytes + count, data + first)) return 0;
  // These three types affect the whole song and not just their own row, so they need the extra
  // steps below.
  const bool timing = m_nType == kMetaTempo || m_nType == kMetaTimeSignature || m_nType == kMetaKeySignature;
  CMidDoc* doc = GetDoc();
  // The group opens before the change is recorded and has to be closed with the same tag.
  if (doc) doc->BeginUndoGroup(timing ? kUndoTagTiming : 0);
  RecordChange();
  std::copy(bytes, bytes + count, m_Data.Bytes() + first);
  if (doc) {
    doc->SetModifiedFlag(true);
    // The measure map is built from the new bytes, so it has to follow the copy. It is rebuilt
    // while the undo group is still open.
    if (timing) doc->RebuildMeasureMap();
    doc->EndUndoGroup(timing ? kUndoTagTiming : 0);
    if (timing) {
      // The views and the transport hear of the new timing after the map is rebuilt and the group
      // closed, so they find the document in its final state. While m_bHoldNotify is set, the
      // transport is not told.
      doc->UpdateViews(nullptr, kHintSongLength, nullptr);
      if (!doc->m_bHoldNotify) SequencerHooks().NotifyTransport(*doc, kNotifyTiming, 0);
    }
  }
  return kHintEventChanged;
}

}  // namespace vuvoze

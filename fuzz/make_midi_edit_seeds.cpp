// Writes the seeds of the sequence clipboard's fuzz target (fuzz/corpus/midi_edit): the
// blocks a copy writes of a few selections of a song that holds every kind of event the
// clipboard carries. Usage: make_midi_edit_seeds FOLDER
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/sequence_clipboard.h"
#include "midi/system_events.h"

namespace {

using namespace vuvoze;

// Builds one song in memory and writes three clipboard blocks of it, each under a different
// selection. Events reach the song through Insert, which stamps the time before the event adds
// itself to the track. The selection is state held in the song, so each SelectEvents call must
// come before the WriteMidiEditBlock call that depends on it.
void Insert(CMidiTrack& track, CMidiEvent& event, int32_t time) {
  event.m_nTime = time;
  event.InsertIntoTrack(track, true, false, 0, 48, false, false);
}

// A stream that failed to open stays failed through write, so the one test at the end reports that
// too.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_midi_edit_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  CMidDoc doc;
  CMidiSong& song = doc.m_Song;
  // Tracks 0, 1 and 2 must exist before the inserts below, which dereference GetTrack without a
  // check.
  for (int i = 0; i < 3; ++i) song.AddTrack(true, kNoTrack, false, false);
  doc.RebuildMeasureMap();
  CMidiTrack& track = *song.GetTrack(1);
  // Keys climb by two and times by 96: i = 3 gives key 66 at time 288.
  for (int i = 0; i < 4; ++i) {
    CMidiNote note(true, kNoVoice);
    note.SetKey(uint8_t(60 + 2 * i));
    Insert(track, note, i * 96);
  }
  CMidiControlChange volume(0, 7, 90);
  Insert(track, volume, 10);
  CMidiProgramChange program;
  program.m_nData1 = 40;
  Insert(track, program, 0);
  CMidiPitchBend bend;
  bend.m_nData2 = 0x40;
  Insert(track, bend, 20);
  const uint8_t sysexData[6] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0xF7};
  CMidiSysExEvent sysex;
  sysex.m_Data.Assign(sysexData, 6);
  Insert(*song.GetTrack(2), sysex, 30);
  const char* longText = "a lyric longer than four bytes";
  // The length leaves out the closing NUL: 30 bytes here.
  CMidiMetaEvent lyric(kMetaLyric, uint32_t(std::string(longText).size()), reinterpret_cast<const uint8_t*>(longText));
  Insert(*song.GetTrack(2), lyric, 40);
  const uint8_t tempo[3] = {0x07, 0xA1, 0x20};
  CMidiMetaEvent tempoEvent(kMetaTempo, 3, tempo);
  Insert(*song.GetTrack(0), tempoEvent, 0);
  CMidiQuarterFrame frame;
  frame.m_nMessageType = 3;
  frame.m_nValue = 5;
  Insert(*song.GetTrack(2), frame, 50);
  CMidiSongPointer pointer;
  pointer.m_nLow = 9;
  Insert(*song.GetTrack(2), pointer, 60);

  // Has to precede the first SelectEvents call, or the block would carry that selection.
  bool ok = Write(folder + "/empty.bin", WriteMidiEditBlock(song, kNoTime));
  song.SelectEvents(1, 1, kAllChannelClasses);
  // Write stands left of && so that this file is still attempted after an earlier failure.
  ok = Write(folder + "/notes_and_controllers.bin", WriteMidiEditBlock(song, kNoTime)) && ok;
  song.SelectEvents(0, 2, kAllChannelClasses);
  ok = Write(folder + "/every_kind.bin", WriteMidiEditBlock(song, 96)) && ok;
  if (!ok) std::cerr << "make_midi_edit_seeds: cannot write into " << folder << "\n";
  return ok ? 0 : 1;
}

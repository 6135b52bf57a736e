/*
 * Builds a four-track MIDI file in memory, has a document parse it and opens a console on that
 * document. Named makes a track's events, Track wraps them in a chunk, and the constructor joins
 * the chunks behind a file header.
 */
#include "playback/console_scene.h"

#include <QApplication>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/midi_song.h"

namespace vuvoze::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, as MIDI files store numbers: 258 goes out as 0, 0, 1, 2.
void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A track chunk of events that all stand at delta 0 but the note-offs (a quarter later).
Bytes Track(const Bytes& events) {
  Bytes chunk = {'M', 'T', 'r', 'k'};
  Bytes body = events;
  // The end-of-track event goes in before the size is taken, because the chunk length counts it.
  for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) body.push_back(b);
  Put32(chunk, uint32_t(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

Bytes Named(const std::string& name, uint8_t channel, uint8_t program, uint8_t volume, uint8_t pan, uint8_t key) {
  // The length is written as one byte, so a name must stay under 128 characters.
  Bytes e = {0x00, 0xFF, 0x03, uint8_t(name.size())};
  for (char c : name) e.push_back(uint8_t(c));
  const Bytes rest = {0x00, uint8_t(0xC0 | channel), program, 0x00, uint8_t(0xB0 | channel), 7, volume,
                      0x00, uint8_t(0xB0 | channel), 10, pan, 0x00, uint8_t(0x90 | channel), key, 100,
                      0x60, uint8_t(0x80 | channel), key, 0};
  e.insert(e.end(), rest.begin(), rest.end());
  return e;
}

constexpr int kConsoleWidth = 700;
constexpr int kConsoleHeight = 300;

}  // namespace

ConsoleScene::ConsoleScene() {
  // Format 1, four tracks, 96 ticks a quarter: the count must match the chunks below, and 96 is
  // the note-offs' delta 0x60.
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 96};
  for (const Bytes& t : {Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}), Track(Named("Flute", 0, 73, 100, 64, 72)),
                         Track(Named("Strings", 1, 48, 90, 40, 60)), Track(Named("Drums", 9, 0, 110, 64, 38))})
    file.insert(file.end(), t.begin(), t.end());
  doc = std::make_unique<CMidDoc>(env);
  doc->m_Song.ReadMidiData(file, "console.mid");
  doc->RebuildMeasureMap();
  console = std::make_unique<CPlaybackConsoleDlg>(*doc, nullptr);
  console->SyncWithDocument();
  console->resize(kConsoleWidth, kConsoleHeight);
  console->show();
  QApplication::processEvents();
}

ConsoleScene::~ConsoleScene() {
  // The console works on the document, so it goes first.
  console.reset();
  doc.reset();
}

QImage ConsoleScene::Render(const std::function<void(CPlaybackConsoleDlg&)>& change) {
  // A change stays on the console, so later calls draw it too.
  if (change) change(*console);
  QApplication::processEvents();
  return console->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace vuvoze::test

// The built-in instrument table (data block 140): the instruments a new score offers when
// no instrument template file can be read. Names and abbreviations end with a NUL and the
// rest of their fields is filled with full stops, as the template file writes them.

#include <cstring>

#include "data_blocks.h"

namespace vuvoze::res {
namespace {

struct Instrument {
  const char* name;
  const char* abbreviation;
  int program;
  int transposition;
  uint8_t red, green, blue;
};

constexpr Instrument kInstruments[] = {
    {"PianoR", "PiaR", 0, 0, 0, 0, 0},
    {"PianoL", "PiaL", 0, 0, 0, 0, 0},
    {"Electric Piano", "ElPiano", 4, 0, 64, 64, 64},
    {"Harpsichord", "Harpsi", 6, 0, 95, 95, 95},
    {"OrganR", "OrgR", 19, 0, 128, 128, 128},
    {"OrganL", "OrgL", 19, 0, 128, 128, 128},
    {"Pedal", "Ped", 19, 0, 128, 128, 128},
    {"Accordian", "Acdn", 21, 0, 170, 170, 170},
    {"Bandanion", "Bndn", 23, 0, 170, 170, 170},
    {"Nylon Guitar", "GuitNyl", 24, 0, 0, 0, 96},
    {"Jazz Guitar", "GuitJaz", 26, 0, 0, 0, 128},
    {"Rock Guitar", "GuitRck", 30, 0, 0, 0, 160},
    {"Acoustic Bass", "BassAc", 32, 0, 0, 0, 192},
    {"Fingered Bass", "BassFng", 33, 0, 0, 0, 224},
    {"Fretless Bass", "BassFtl", 33, 0, 0, 0, 255},
    {"Banjo", "Bnjo", 105, 0, 64, 64, 255},
    // Saxophones are written in the treble clef and sound below it: the soprano a major
    // second, the alto a major sixth, the tenor a major ninth, the baritone an octave and a
    // major sixth. The bass sounds two octaves and a major second lower (-26), beyond the
    // table's +-24 semitones; it keeps -14, the right pitch class an octave high, since -24
    // would play it a whole step out of tune with the band.
    {"Sop Sax (Bb)", "SopSax", 64, -2, 96, 0, 0},
    {"Alto Sax (Eb)", "AltSax", 65, -9, 128, 0, 0},
    {"Tenor Sax (Bb)", "TenSax", 66, -14, 160, 0, 0},
    {"Bari Sax (Eb)", "BariSax", 67, -21, 192, 0, 0},
    {"Bass Sax (Bb)", "BsSax", 67, -14, 224, 0, 0},
    {"Flute", "Flu", 73, 0, 0, 96, 0},
    {"Alto Flute (G)", "AltFlu", 73, -5, 0, 128, 0},
    {"Piccolo", "Piclo", 72, 0, 0, 149, 0},
    {"Oboe", "Obo", 68, 0, 0, 170, 0},
    {"English Horn (F)", "EngHrn", 69, -7, 0, 191, 0},
    {"Sop. Clarinet (Eb)", "SopCla", 71, 3, 0, 213, 0},
    {"Clarinet (A)", "ClaA", 71, -3, 0, 224, 0},
    {"Clarinet (Bb)", "Cla", 71, -2, 0, 234, 0},
    {"Alto Clarinet (Eb)", "AltCla", 71, -9, 0, 255, 0},
    {"Bass Clarinet (Bb)", "BsCla", 71, -14, 43, 255, 43},
    {"Bassoon", "Bassn", 70, 0, 85, 255, 85},
    {"Contrabassoon", "CntBsn", 70, -12, 128, 255, 128},
    {"Horn (G)", "Hrn", 60, -5, 96, 0, 0},
    {"Horn (F)", "HrnF", 60, -7, 96, 0, 0},
    {"Horn (A)", "HrnA", 60, -3, 96, 0, 0},
    {"Trumpet (Eb)", "TrpEfl", 56, 3, 128, 0, 0},
    {"Trumpet in D", "TrpD", 56, 2, 160, 0, 0},
    {"Trumpet C", "TrpC", 56, 0, 192, 0, 0},
    {"Trumpet (Bb)", "TrpBfl", 56, -2, 224, 0, 0},
    {"Trumper (A)", "TrpA", 56, -3, 233, 0, 0},
    {"Bass Trumpet (Bb)", "BsTrp", 56, -14, 255, 0, 0},
    {"Trombone", "Trbn", 57, 0, 255, 32, 32},
    {"Contrabass Trombone", "CntTrbn", 57, -12, 255, 64, 64},
    {"Flugelhorn (Bb)", "Flug", 58, -2, 255, 85, 85},
    {"Alto Horn (Eb)", "AltHrn", 58, -9, 255, 106, 106},
    {"Baritone Horn C", "BarHrn", 58, -12, 255, 128, 128},
    {"Bass Tuba", "BsTub", 58, 0, 255, 149, 149},
    {"Cntra Bass Tuba", "CntTub", 58, -12, 255, 170, 170},
    {"Violin I", "Vio1", 40, 0, 0, 0, 96},
    {"Violin II", "Vio2", 40, 0, 0, 0, 128},
    {"Viola", "Vla", 41, 0, 0, 0, 160},
    {"Cello", "Cel", 42, 0, 0, 0, 192},
    {"Contrabass", "CntBass", 43, 0, 0, 0, 224},
    {"String Bass", "StBass", 43, 0, 0, 0, 255},
    {"Harp", "Hrp", 46, 0, 64, 64, 255},
    {"Timpani", "Tim", 47, 0, 128, 64, 0},
    {"Marimbas", "Mrmb", 12, 0, 192, 96, 0},
    {"Xylophone", "Xylo", 13, 0, 255, 128, 0},
    {"Triangle", "Tri", 121, 0, 255, 160, 64},
    {"Soprano", "Sop", 52, 0, 96, 0, 96},
    {"Alto", "Alt", 52, -12, 128, 0, 128},
    {"Tenor", "Ten", 52, -12, 160, 0, 160},
    {"Bass", "Bass", 52, 0, 192, 0, 192},
    {"Mezzo-Soprano", "MezSop", 53, 0, 224, 0, 224},
    {"Countertenor", "CtrTen", 53, 0, 255, 0, 255},
    {"Womens Voices", "Wmn", 53, 0, 0, 0, 0},
    {"Mens Voices", "Men", 52, 0, 0, 0, 0},
    {"Drum", "Drum", 118, 0, 0, 0, 0},
};

constexpr int kInstrumentNamingGeneralMidi = 0;
constexpr int kDrumNamingGeneralMidi = 7;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kEntryBytes = 52;
constexpr size_t kNameField = 26;
constexpr size_t kAbbreviationField = 12;

void PutPaddedText(std::vector<uint8_t>& b, size_t at, size_t field, const char* text) {
  size_t n = std::strlen(text);
  std::memset(&b[at], '.', field);
  std::memcpy(&b[at], text, n);
  b[at + n] = 0;
}

}  // namespace

std::vector<uint8_t> BuildInstrumentTable() {
  constexpr size_t count = sizeof kInstruments / sizeof kInstruments[0];
  static_assert(count == 69);
  std::vector<uint8_t> b(kHeaderBytes + count * kEntryBytes, 0);
  PutU16(b, 0, int(count));
  PutU16(b, 2, kInstrumentNamingGeneralMidi);
  PutU16(b, 4, kDrumNamingGeneralMidi);
  for (size_t i = 0; i < count; ++i) {
    const Instrument& in = kInstruments[i];
    size_t at = kHeaderBytes + i * kEntryBytes;
    PutU16(b, at + 0, int(i));
    PutPaddedText(b, at + 2, kNameField, in.name);
    PutPaddedText(b, at + 28, kAbbreviationField, in.abbreviation);
    PutU16(b, at + 40, in.program);
    PutU16(b, at + 42, in.transposition);
    PutU32(b, at + 44, uint32_t(in.red) | uint32_t(in.green) << 8 | uint32_t(in.blue) << 16);
  }
  return b;
}

}  // namespace vuvoze::res

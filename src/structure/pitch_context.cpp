#include "structure/pitch_context.h"

#include <algorithm>
#include <cstdlib>

namespace vuvoze {
namespace {

// The half-step values of the naturals C D E F G A B.
constexpr int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
// Step offsets of clef types 0-11 against the treble clef.
constexpr int kClefSteps[12] = {0, 0, -12, -4, -6, -8, 7, -7, -5, -19, 0, 0};
// The tonic of the key of k sharps (k = 0 .. 7): half steps and steps above C.
constexpr int kTonicHalfSteps[8] = {0, 7, 2, 9, 4, 11, 6, 1};
constexpr int kTonicSteps[8] = {0, 4, 1, 5, 2, 6, 3, 0};
// Letters in the order a key adds its sharps (flats take them in reverse).
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
// The step index of position 0 under the treble clef is -91: position 91 is the C five
// octaves below middle C.
constexpr int kStepIndexOrigin = 91;
// Enough modulo offsets to keep the tonic differences of two keys non-negative.
constexpr int kStepModuloOffset = 56, kHalfStepModuloOffset = 96;
// A note is tried on at most this many positions before its spelling is forced.
constexpr int kMaxCandidates = 12;
constexpr int kLetterC = 0, kLetterE = 2, kLetterF = 3, kLetterB = 6;

int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int FloorMod(int a, int b) { return a - b * FloorDiv(a, b); }
int ClampKey(int fifths) { return std::clamp(fifths, -7, 7); }

int TonicHalfSteps(int fifths) {
  const int k = ClampKey(fifths);
  return k < 0 ? -kTonicHalfSteps[-k] : kTonicHalfSteps[k];
}
int TonicSteps(int fifths) {
  const int k = ClampKey(fifths);
  return k < 0 ? -kTonicSteps[-k] : kTonicSteps[k];
}

// The steps of an interval of `halfSteps`: the tonic table read backwards, an interval not in it
// taken as the one a half step smaller plus one step; whole octaves add seven steps.
int StepsOfInterval(int halfSteps) {
  const int size = std::abs(halfSteps);
  const int within = size % 12;
  int steps = 7 * (size / 12);
  const int* found = std::find(std::begin(kTonicHalfSteps), std::end(kTonicHalfSteps), within);
  if (found != std::end(kTonicHalfSteps)) {
    steps += kTonicSteps[found - kTonicHalfSteps];
  } else {
    const int* below = std::find(std::begin(kTonicHalfSteps), std::end(kTonicHalfSteps), within - 1);
    steps += kTonicSteps[below - kTonicHalfSteps] + 1;
  }
  return halfSteps < 0 ? -steps : steps;
}

}  // namespace

int ClefStepOffset(int clefType) { return clefType >= 0 && clefType < 12 ? kClefSteps[clefType] : 0; }

int NormaliseFifths(int fifths) { return fifths + 7 > 14 ? (fifths + 7) % 12 - 7 : fifths; }

int AlterationOfCode(int code) {
  switch (code) {
    case kAccidentalFlat:
      return -1;
    case kAccidentalDoubleFlat:
      return -2;
    case kAccidentalSharp:
      return 1;
    case kAccidentalDoubleSharp:
      return 2;
    default:
      return 0;
  }
}

int AccidentalCodeOf(int alteration) {
  switch (alteration) {
    case 0:
      return kAccidentalNatural;
    case 1:
      return kAccidentalSharp;
    case 2:
      return kAccidentalDoubleSharp;
    case -1:
      return kAccidentalFlat;
    case -2:
      return kAccidentalDoubleFlat;
    default:
      return kAccidentalNone;
  }
}

int KeyScale(int fifths, int letter) {
  const int k = ClampKey(fifths);
  int value = kNatural[FloorMod(letter, 7)];
  for (int i = 0; i < std::abs(k); ++i) {
    if (k > 0 && kSharpOrder[i] == letter) ++value;
    if (k < 0 && kSharpOrder[6 - i] == letter) --value;
  }
  return value;
}

uint8_t TransposeRoot(uint8_t root, int shift, int fifths) {
  // Letters 1-7 of each half step, and which of them carry a sharp (sharp row) or a flat (flat
  // row).
  static constexpr uint8_t kSharpRow[12] = {1, 1 | 0x40, 2, 2 | 0x40, 3, 4, 4 | 0x40, 5, 5 | 0x40, 6, 6 | 0x40, 7};
  static constexpr uint8_t kFlatRow[12] = {1, 2 | 0x80, 2, 3 | 0x80, 3, 4, 5 | 0x80, 5, 6 | 0x80, 6, 7 | 0x80, 7};
  const int letter = root & 0x3F;
  if (letter < 1 || letter > 7) return root;
  int value = kNatural[letter - 1] + shift;
  if (root & 0x40) ++value;
  if (root & 0x80) --value;
  value = FloorMod(value, 12);
  return fifths >= 0 ? kSharpRow[value] : kFlatRow[value];
}

int PitchContext::NaturalOf(int step) { return 12 * FloorDiv(step, 7) + kNatural[FloorMod(step, 7)]; }

void PitchContext::FillAlterations(int fifths) {
  for (int step = 0; step < kSteps; ++step) {
    const int letter = step % 7;
    m_aAlteration[step] = int8_t(KeyScale(fifths, letter) - kNatural[letter]);
  }
}

int PitchContext::StepIndex(int position) const { return position - kStepIndexOrigin + ClefStepOffset(m_nClef); }

int PitchContext::PitchAt(int position) const {
  const int step = StepIndex(position);
  return NaturalOf(step) + Alteration(step);
}

void PitchContext::ComputeShift(PitchContext& source, int direction, int argument) {
  while (m_nNewKey > 7) {
    m_nNewKey -= 12;
    m_nKey -= 12;
    source.m_nNewKey -= 12;
  }
  while (m_nNewKey < -7) {
    m_nNewKey += 12;
    m_nKey += 12;
    source.m_nNewKey += 12;
  }
  if (direction != kDirectionKeep && m_nOldKey != m_nNewKey) {
    int steps = (TonicSteps(m_nNewKey) - TonicSteps(m_nOldKey) + kStepModuloOffset) % 7;
    int halfSteps = (TonicHalfSteps(m_nNewKey) - TonicHalfSteps(m_nOldKey) + kHalfStepModuloOffset) % 12;
    // The tonic moved by a step count and a half-step count that disagree across the octave
    // (C to B sharp, B to C flat): bring the half steps to the steps' side.
    if (steps == 0 && halfSteps >= 10) halfSteps -= 12;
    if (steps >= 6 && halfSteps <= 2) halfSteps += 12;
    if (direction == kDirectionDown) {
      halfSteps -= 12;
      steps -= 7;
    } else if (direction == kDirectionClosest) {
      if (steps >= 4) {
        halfSteps -= 12;
        steps -= 7;
      } else if (halfSteps > 6) {
        halfSteps -= 12;
      }
    }
    if (steps == 0 && direction == kDirectionUp) {
      halfSteps += 12;
      steps = 7;
    }
    m_nSemitoneShift = halfSteps;
    m_nStepShift = steps;
    return;
  }
  switch (m_nChangeType) {
    case kChangePitch:
      m_nKey = argument;
      m_nSemitoneShift = argument;
      m_nStepShift = StepsOfInterval(argument);
      break;
    case kChangeClef:
      m_nSemitoneShift = 12 * argument;
      m_nStepShift = ClefStepOffset(source.m_nClef) - ClefStepOffset(m_nClef) + 7 * argument;
      break;
    default:
      m_nSemitoneShift = direction == kDirectionDown ? -12 : direction == kDirectionUp ? 12 : 0;
      m_nStepShift = direction == kDirectionDown ? -7 : direction == kDirectionUp ? 7 : 0;
      break;
  }
}

int PitchContext::EstimateStepShift() const {
  const int s = m_nSemitoneShift, o = m_nOldKey, n = m_nNewKey;
  int r = 0;
  if (s >= 7)
    r = (s + 2) / 2;
  else if (s >= 1)
    r = (s + 1) / 2;
  else if (s <= -7)
    r = (s - 2) / 2;
  else if (s <= -1)
    r = (s - 1) / 2;
  if ((n == 5 && o == -7) || (n == 7 && o == -5)) return r - 1;
  if ((n == -5 && o == 7) || (n == -7 && o == 5)) return r + 1;
  const int d = n - o;
  if ((d > 6 && s > 0) || (d > 5 && s < 0)) return r - 1;
  if ((d < -6 && s < 0) || (d < -5 && s > 0)) return r + 1;
  return r;
}

Spelling PitchContext::RespellNote(int position, int code, PitchContext& source, int strategy) {
  if (strategy == kStrategyMoveOnly) return {position + m_nStepShift, kKeepAccidental};
  if (code != 0) source.SetAlteration(source.StepIndex(position), AlterationOfCode(code));
  const int target = source.PitchAt(position) + m_nSemitoneShift;

  int r = position + m_nStepShift;
  int step = StepIndex(r);
  int h = 0;
  for (int candidate = 0;; ++candidate) {
    step = StepIndex(r);
    const int natural = NaturalOf(step);
    if (natural + Alteration(step) == target) return {r, kAccidentalNone};
    h = target - natural;
    if (std::abs(h) <= 2) break;
    if (candidate + 1 == kMaxCandidates) {
      // No letter within a double accidental: keep the last candidate as the key writes it.
      const int before = Alteration(step);
      SetAlteration(step, h);
      return {r, AccidentalCodeOf(before)};
    }
    r += h > 2 ? 1 : -1;
  }

  const Spelling own{r, AccidentalCodeOf(h)};
  if (h == 0 || strategy == kStrategyKeepLineSpace) {
    SetAlteration(step, h);
    return own;
  }
  const int letter = FloorMod(step, 7);
  int neighbour = r;
  if (h == 2) {
    neighbour = r + 1;
  } else if (h == -2) {
    neighbour = r - 1;
  } else if (h == 1 && (m_nNewKey < 0 || letter == kLetterE || letter == kLetterB)) {
    neighbour = r + 1;
  } else if (h == -1 && (m_nNewKey > 0 || letter == kLetterC || letter == kLetterF)) {
    neighbour = r - 1;
  } else {
    SetAlteration(step, h);
    return own;
  }
  if (PitchAt(neighbour) == target) return {neighbour, kAccidentalNone};
  const int neighbourStep = StepIndex(neighbour);
  const int h2 = target - NaturalOf(neighbourStep);
  const bool leavesNaturalLetter =
      (h == -1 && (letter == kLetterC || letter == kLetterF)) || (h == 1 && (letter == kLetterE || letter == kLetterB));
  if (h2 == 0 || (h2 == 1 && m_nNewKey >= 0) || (h2 == -1 && m_nNewKey <= 0) || leavesNaturalLetter) {
    SetAlteration(neighbourStep, h2);
    return {neighbour, AccidentalCodeOf(h2)};
  }
  // The note keeps its first spelling; the accidental written there holds for its own step.
  SetAlteration(step, h);
  return own;
}

int PitchContext::PitchOfNote(int position, int code) const {
  const int b = position + ClefStepOffset(m_nClef);
  const int letter = FloorMod(b, 7);
  const int octave = FloorDiv(b - kMiddleCPosition, 7);
  const bool known = code == kAccidentalNatural || AlterationOfCode(code) != 0;
  if (!known) return 12 * octave + KeyScale(m_nKey, letter);
  return 12 * octave + kNatural[letter] + AlterationOfCode(code);
}

Spelling PitchContext::SpellPitch(int pitch) const {
  const int key = ClampKey(m_nKey);
  const int q = FloorMod(pitch, 12);
  const int octave = FloorDiv(pitch, 12);
  const int* natural = std::find(std::begin(kNatural), std::end(kNatural), q);
  int letter = 0, code = kAccidentalNone;
  if (natural != std::end(kNatural)) {
    letter = int(natural - kNatural);
    if (KeyScale(key, letter) != kNatural[letter]) code = kAccidentalNatural;
  } else if (key >= 0) {
    letter = int(std::find(std::begin(kNatural), std::end(kNatural), q - 1) - kNatural);
    if (KeyScale(key, letter) != kNatural[letter] + 1) code = kAccidentalSharp;
  } else {
    letter = int(std::find(std::begin(kNatural), std::end(kNatural), q + 1) - kNatural);
    if (KeyScale(key, letter) != kNatural[letter] - 1) code = kAccidentalFlat;
  }
  return {kMiddleCPosition + letter + 7 * octave - ClefStepOffset(m_nClef), code};
}

}  // namespace vuvoze

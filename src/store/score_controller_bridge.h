#pragma once
// What the store asks of the graphical controllers (the tempo curve of a score), through one
// installable bridge. The controllers sit above the store and install their bridge at
// start-up; until then the default bridge is inert.

namespace vuvoze {

struct ScoreHeader;

class IScoreControllerBridge {
 public:
  virtual ~IScoreControllerBridge() = default;
  // Keeps the tempo events of the tempo controller tied to their measures while the measures
  // of score-part `part` are renumbered: phase 1 before the renumbering, phase 0 after it.
  // 0 when the score has no tempo controller in use. Inert: 0.
  virtual int RenumberScoreTempoEvents(ScoreHeader* h, int part, int phase);
};

// The installed bridge (never null).
IScoreControllerBridge& ScoreControllerBridge();
// Installs bridge (not owned); nullptr installs the inert default again. Returns the previous
// one.
IScoreControllerBridge* SetScoreControllerBridge(IScoreControllerBridge* bridge);

}  // namespace vuvoze

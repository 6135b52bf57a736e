#pragma once
// The beams of a page, built from the segments fitted at the stems' ends: the segments of
// neighbouring stems joined into beams, and every stem end told which beam it carries
// (TakeBeam, stem_ends.h), so that note localisation counts its lines. The beams come with
// the beam recognition; until then the inert list holds no beams: no stem end takes one, its
// lines are never counted, and every chord is written on its own.

namespace vuvoze {

class CPageRecognizer;

class IBeamList {
 public:
  virtual ~IBeamList() = default;
  // Builds the beams of the page from the stems of all its staves and lets each stem end
  // take its beam; the number of beams. Inert: 0, and no stem changes.
  virtual int BuildBeams(CPageRecognizer& page);
};

IBeamList& BeamList();
// Installs the beam list (nullptr: the inert one); the one installed before.
IBeamList* SetBeamList(IBeamList* beams);

}  // namespace vuvoze

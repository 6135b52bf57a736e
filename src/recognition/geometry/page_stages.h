#pragma once
// What recognition asks of its neighbours, behind one installable interface whose default
// succeeds and does nothing:
//
//   IRecognitionNeighbours
//     StartTextRecognition, CollectTextAreas, EndTextRecognition   text of the page
//
// The keeping of the score's MIDI sequence in step with edits is the score-to-MIDI
// conversion's switch (convert/score_midi_api.h).

#include <cstdint>

namespace vuvoze {

class IRecognitionNeighbours {
 public:
  virtual ~IRecognitionNeighbours() = default;
  // Recognises the text of the page (language 1 English, 2 French, 3 Dutch); non-zero when
  // text recognition started. Default: started, nothing recognised.
  virtual int StartTextRecognition(const uint8_t* dibHeader, int language, int flags);
  // Hands the page's word rectangles to the page's candidate lists; non-zero.
  virtual int CollectTextAreas();
  // Ends the text recognition of the page (nothing when none runs).
  virtual void EndTextRecognition();
};

IRecognitionNeighbours& RecognitionNeighbours();
IRecognitionNeighbours* SetRecognitionNeighbours(IRecognitionNeighbours* neighbours);

}  // namespace vuvoze

#pragma once
// The pairing of scores with their sequence documents.
//
// Every open score is paired with exactly one sequence document that holds its MIDI
// rendering. The pairing lives in one small table, keyed by the score's store (which does not
// change for the life of its document): score-side code never keeps a sequence of its own, it
// names its score by (store, header version in use) and asks the table each time. The table
// owns the paired sequences; a sequence opened from a file on its own is never entered.
//
// Each successful lookup records the header version it was given and makes the found
// sequence the one the sequence model works on. The table only compares its keys; whether a
// score's sequence is to be looked up at all (its "MIDI follows the score" switch) the
// conversion asks the score itself.

#include <cstdint>
#include <memory>
#include <string>

namespace vuvoze {

class CMidDoc;
struct CScoreStore;
struct ScoreHeader;

struct ScoreMidiLink {
  CScoreStore* pStore = nullptr;   // the key
  ScoreHeader* pHeader = nullptr;  // the header version last passed to a lookup
  std::unique_ptr<CMidDoc> pMidDoc;
};

class CScoreMidiLinks {
 public:
  static constexpr int kMaxLinks = 20;

  CScoreMidiLinks();
  ~CScoreMidiLinks();
  CScoreMidiLinks(const CScoreMidiLinks&) = delete;
  CScoreMidiLinks& operator=(const CScoreMidiLinks&) = delete;

  // The paired sequence (made current), refreshing the recorded header when one is given;
  // null when the store is not paired.
  CMidDoc* Find(CScoreStore* store, ScoreHeader* h);
  // Find, and when nothing is paired yet Create and Find again.
  CMidDoc* Ensure(CScoreStore* store, ScoreHeader* h);
  // The recorded header of the store's pairing.
  ScoreHeader* GetLinkedScoreHeader(CScoreStore* store) const;
  // Pairs a new sequence with the score: refused for a store already paired, for a missing
  // store or header, and when 20 pairs are open.
  bool Create(CScoreStore* store, ScoreHeader* h);
  // Unpairs and deletes the store's sequence; true when there was one. Later pairs keep their
  // order.
  bool Remove(CScoreStore* store);
  int Count() const { return m_nCount; }
  // The pairing of a sequence (by address); null for a sequence that is not paired.
  ScoreMidiLink* LinkOf(const CMidDoc* doc);
  const ScoreMidiLink& At(int i) const { return m_aLinks[i]; }

 private:
  ScoreMidiLink m_aLinks[kMaxLinks];
  int m_nCount = 0;
};

// The paired sequence's title from the score document's path and title: the path up to and
// including its last dot, followed by "mid" (the title likewise).
std::string SequencePathOfScore(const std::string& scorePath);

}  // namespace vuvoze

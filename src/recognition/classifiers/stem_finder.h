#pragma once
// The stem candidates of the staff being analysed: the rectangles of the vertical strokes the
// stem search found, in the order found. The search itself comes with the symbol classifiers;
// until then a finder holds what it is given, and the stave records load from it.

#include <vector>

namespace vuvoze {

class CStemFinder {
 public:
  struct Candidate {
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  void Add(const Candidate& candidate) { m_Candidates.push_back(candidate); }
  void Clear() { m_Candidates.clear(); }
  const std::vector<Candidate>& Candidates() const { return m_Candidates; }

 private:
  std::vector<Candidate> m_Candidates;
};

}  // namespace vuvoze

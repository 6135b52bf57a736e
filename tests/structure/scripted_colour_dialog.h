#pragma once
// The program's colour dialog answered by a test: installed for its lifetime, it answers every
// request with `answer` and keeps the colours it was opened on.

#include <cstdint>
#include <optional>
#include <vector>

#include "structure/score_dialogs.h"

namespace vuvoze::test {

class ScriptedColourDialog : public IScoreDialogs {
 public:
  ScriptedColourDialog() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedColourDialog() override { SetScoreDialogs(m_previous); }
  std::optional<uint32_t> ChooseColor(uint32_t start) override {
    starts.push_back(start);
    return answer;
  }
  std::optional<uint32_t> answer;
  std::vector<uint32_t> starts;

 private:
  IScoreDialogs* m_previous;
};

}  // namespace vuvoze::test

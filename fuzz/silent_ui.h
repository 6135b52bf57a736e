#pragma once
// A user interface for readers that may ask or report: every message is answered with its
// default button and nothing is shown.
#include <memory>
#include <string>

#include "platform/core/ui.h"

namespace fuzzing {

class SilentUi final : public vuvoze::IUserInterface {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned style) override {
    return vuvoze::DefaultButton(style);
  }
  int CheckedMessageBox(const std::string&, const std::string&, const std::string&, unsigned style, bool*) override {
    return vuvoze::DefaultButton(style);
  }
  std::unique_ptr<vuvoze::IProgressDisplay> OpenProgress(const std::string&, bool) override { return nullptr; }
  void WaitCursor(bool) override {}
};

}  // namespace fuzzing

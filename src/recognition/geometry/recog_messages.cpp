/*
 * Turns string ids into finished text, either shown at once or queued in a log; ids are resolved
 * when a message is added, so ShowAll only passes stored strings on.
 */
#include "recognition/geometry/recog_messages.h"

#include <utility>

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {

namespace {
std::string MessageText(uint32_t textId, int number) {
  std::string text = LoadString(textId);
  // Only the first "%d" is replaced; a text without one ignores the number.
  if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}
}  // namespace

int ShowRecogMessage(uint32_t textId, uint32_t captionId, unsigned style, int number) {
  return Ui().MessageBox(MessageText(textId, number), captionId ? LoadString(captionId) : std::string(), style);
}

void CRecogMessages::Add(uint32_t textId, uint32_t captionId, unsigned style, int number) {
  AddText(MessageText(textId, number), captionId ? LoadString(captionId) : std::string(), style);
}

void CRecogMessages::AddText(std::string text, std::string caption, unsigned style) {
  m_Items.push_back({std::move(text), std::move(caption), style});
}

void CRecogMessages::Append(CRecogMessages& other) {
  m_Items.insert(m_Items.end(), other.m_Items.begin(), other.m_Items.end());
  other.m_Items.clear();
}

void CRecogMessages::ShowAll() {
  std::vector<Message> items;
  // Emptying the log before the first box opens means a message added during the loop waits for
  // the next ShowAll and cannot invalidate the iteration.
  items.swap(m_Items);
  for (const Message& m : items) Ui().MessageBox(m.text, m.caption, m.style);
}

}  // namespace vuvoze

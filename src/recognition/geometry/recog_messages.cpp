#include "recognition/geometry/recog_messages.h"

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {

int ShowRecogMessage(uint32_t textId, uint32_t captionId, unsigned style, int number) {
  std::string text = LoadString(textId);
  if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return Ui().MessageBox(text, captionId ? LoadString(captionId) : std::string(), style);
}

}  // namespace vuvoze

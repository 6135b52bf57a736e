#include "pagegen/print_recipe.h"

#include <sstream>
#include <stdexcept>

#include "pagegen/glyph_painter.h"

namespace vuvoze::pagegen {

namespace {
constexpr int kLeastDpi = 72;
constexpr int kLargestDpi = 1200;
}  // namespace

std::vector<std::pair<std::string, std::string>> RecipeItems(const std::string& description) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(description);
  std::string item;
  while (in >> item) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("not KEY=VALUE: " + item);
    out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return out;
}

long RecipeNumber(const std::string& key, const std::string& value) {
  try {
    size_t used = 0;
    const long v = std::stol(value, &used);
    if (used == value.size()) return v;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument("not a number: " + key + "=" + value);
}

bool ReadPrintKey(PrintRecipe& print, const std::string& key, long value) {
  if (key == "dpi")
    print.dpi = int(value);
  else if (key == "spacing")
    print.spacing = int(value);
  else if (key == "speckles")
    print.speckles = int(value);
  else if (key == "blur")
    print.blur = int(value);
  else if (key == "weight")
    print.weight = int(value);
  else if (key == "seed")
    print.seed = unsigned(value);
  else
    return false;
  return true;
}

bool PrintInRange(const PrintRecipe& print) { return print.dpi >= kLeastDpi && print.dpi <= kLargestDpi; }

void DegradePrint(EngineImage* image, const PrintRecipe& print) {
  std::mt19937 rng(print.seed);
  if (print.blur) BlurPage(image, print.weight);
  SpecklePage(image, print.speckles, rng);
}

}  // namespace vuvoze::pagegen

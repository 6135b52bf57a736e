/*
 * Turns recipe text into print settings and applies wear to drawn pages. A recipe parser splits
 * its description with RecipeItems, converts values with RecipeNumber, offers them to ReadPrintKey
 * and checks the resolution with PrintInRange once all keys are read. DegradePrint then alters the
 * caller's image in place, whereas PrintVariant leaves its source alone and returns a new image.
 * Random specks come from a generator seeded inside each call, so equal input gives an equal
 * print.
 */
#include "pagegen/print_recipe.h"

#include <sstream>
#include <stdexcept>

#include "images/image_ops.h"
#include "images/rotate.h"
#include "pagegen/glyph_painter.h"

namespace vuvoze::pagegen {

namespace {
constexpr int kLeastDpi = 72;
constexpr int kLargestDpi = 1200;
// The print variants of an engraved page.
constexpr double kSkewDegrees = 0.5;
constexpr int kLowDpi = 200;
constexpr int kResizeThreshold = 128;  // grey level at which the resized page is black
constexpr int kWornSpecks = 4000;  // specks of 1 to 3 pixels over a letter page: a light speckle (0.05 %)
constexpr unsigned kWornSeed = 7;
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

// std::stol stops quietly at the first character that is no digit, so "12x" would read as 12;
// comparing the used length with the whole value rejects it. Empty and overflowing values throw
// inside the try and end at the same error.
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
  // The weight counts only when blur is set. Specks come after the blur so that its threshold
  // cannot thin or thicken them.
  if (print.blur) BlurPage(image, print.weight);
  SpecklePage(image, print.speckles, rng);
}

ImagePtr PrintVariant(const EngineImage& source, std::string_view variant) {
  if (variant == "skewed") {
    ImagePtr turned = NewImage();
    return Rotate(turned.get(), &source, kSkewDegrees, 1) == 0 ? std::move(turned) : nullptr;
  }
  if (variant == "200dpi") {
    const int dpi = ImgGetXDpi(&source) > 0 ? ImgGetXDpi(&source) : 300;
    // Multiplying before dividing keeps the integer scale exact: 2550 pixels at 300 dpi give 2550
    // * 200 / 300 = 1700, while 200 / 300 alone would be 0.
    ImagePtr out = ResizeToBilevel(&source, ImgGetWidth(&source) * kLowDpi / dpi, ImgGetHeight(&source) * kLowDpi / dpi,
                                   kResizeThreshold);
    if (!out) return nullptr;
    ImgSetXDpi(out.get(), kLowDpi);
    ImgSetYDpi(out.get(), kLowDpi);
    return out;
  }
  ImagePtr out = NewImage();
  if (CopyImage(out.get(), &source) != 0) return nullptr;
  if (variant == "heavier" || variant == "thinner") {
    BlurPage(out.get(), variant == "heavier" ? 1 : -1);
  } else if (variant == "speckled") {
    std::mt19937 rng(kWornSeed);
    BlurPage(out.get(), -1);
    SpecklePage(out.get(), kWornSpecks, rng);
  } else if (variant != "clean") {
    return nullptr;
  }
  return out;
}

}  // namespace vuvoze::pagegen

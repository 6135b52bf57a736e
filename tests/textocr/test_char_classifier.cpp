// Character classification: the integer networks' arithmetic, the built-in networks'
// structure, and the rules that correct the class scores by size and position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "textocr/char_classifier.h"
#include "textocr/char_networks.h"

namespace vuvoze::textocr {
namespace {

TEST(CharNetworks, TheActivationTableHoldsTheRoundedDownLogistic) {
  struct Case {
    int sum, expected;
  };
  // 1000 / (1 + e^-1) = 731.06; 1000 / (1 + e) = 268.94; e^-6.999 = 0.000913; 1000 / (1 + e^6) = 2.47.
  for (const Case& c : std::vector<Case>{{0, 500},
                                         {1, 500},
                                         {-1, 499},
                                         {5, 501},
                                         {1000, 731},
                                         {-1000, 268},
                                         {-6000, 2},
                                         {6999, 999},
                                         {-6999, 0}})
    EXPECT_EQ(ActivationEntry(c.sum), c.expected) << c.sum;
  struct Saturation {
    int64_t sum;
    int expected;
  };
  for (const Saturation& c : std::vector<Saturation>{{7000, 1000}, {-7000, 0}, {6999, 999}, {1LL << 40, 1000}, {-(1LL << 40), 0}})
    EXPECT_EQ(Activate(c.sum), c.expected) << c.sum;
}

// Two inputs, one hidden neuron, two outputs.
struct TinyNet {
  std::vector<int32_t> bias{100, 0, 5};
  std::vector<uint16_t> fanIn{2, 1, 2};
  std::vector<uint16_t> sources{1, 2, 3, 3, 3};
  std::vector<int32_t> weights{2000, 1000, -1, 1, 1};
  IntNetwork View() const {
    IntNetwork n;
    n.inputs = 2;
    n.hidden = 1;
    n.outputs = 2;
    n.bias = bias;
    n.fanIn = fanIn;
    n.sources = sources;
    n.weights = weights;
    return n;
  }
};

TEST(CharNetworks, EvaluationTruncatesInputsAndSumsTowardZero) {
  TinyNet tiny;
  const IntNetwork net = tiny.View();
  ASSERT_STREQ(CheckNetwork(net), "");
  struct Case {
    double x0, x1;
    int input0, input1, hidden, out0, out1;
  };
  // hidden: s = trunc((2000 in0 + 1000 in1) / 1000) + 100.
  // out0: s = trunc(-hidden / 1000): 0 (500), never -1 (499) as rounding down would give.
  // out1: s = trunc(2 hidden / 1000) + 5.
  const std::vector<Case> cases = {
      // 2 x 500 - 250 = 750, + 100 = 850: 1000 / (1 + e^-0.85) = 700.57; out1 s = 1 + 5.
      {0.5, -0.25, 500, -250, 700, 500, 501},
      // Inputs truncate toward zero: 0.0019 -> 1, -0.0019 -> -1; sum 2 - 1 = 1 -> 1, + 100:
      // 1000 / (1 + e^-0.101) = 525.23.
      {0.0019, -0.0019, 1, -1, 525, 500, 501},
      // A large negative sum saturates: hidden 0.
      {-10.0, -10.0, -10000, -10000, 0, 500, 501},
      // A large positive sum: hidden 1000; out0 s = -1 -> 499; out1 s = 2 + 5 -> 501.75.
      {10.0, 10.0, 10000, 10000, 1000, 499, 501},
  };
  for (const Case& c : cases) {
    const double in[2] = {c.x0, c.x1};
    int32_t neurons[6] = {};
    EvaluateNetworkInt(net, in, neurons);
    EXPECT_EQ(neurons[1], c.input0) << c.x0;
    EXPECT_EQ(neurons[2], c.input1) << c.x1;
    EXPECT_EQ(neurons[3], c.hidden) << c.x0;
    EXPECT_EQ(neurons[4], c.out0) << c.x0;
    EXPECT_EQ(neurons[5], c.out1) << c.x0;
    double out[2];
    EvaluateNetwork(net, in, out);
    EXPECT_DOUBLE_EQ(out[0], c.out0 * 0.001);
    EXPECT_DOUBLE_EQ(out[1], c.out1 * 0.001);
  }
}

TEST(CharNetworks, CheckingFindsSourcesOutsideTheLayerBelow) {
  TinyNet skip;
  skip.sources = {1, 2, 3, 1, 3};  // an output reading an input
  EXPECT_STRNE(CheckNetwork(skip.View()), "");
  TinyNet own;
  own.sources = {1, 3, 3, 3, 3};  // the hidden neuron reading itself
  EXPECT_STRNE(CheckNetwork(own.View()), "");
  TinyNet shortList;
  shortList.sources.pop_back();
  shortList.weights.pop_back();
  EXPECT_STRNE(CheckNetwork(shortList.View()), "");
}

TEST(CharNetworks, TheBuiltInNetworksHaveTheirSizesAndSparseFanIns) {
  for (int f = 0; f < kNetFamilies; ++f) {
    for (int a = 0; a < kAspectClasses; ++a) {
      SCOPED_TRACE(testing::Message() << "family " << f << " aspect " << a);
      const IntNetwork& net = CharNetwork(f, a);
      const NetworkSize& size = kNetworkSizes[size_t(f)][size_t(a)];
      EXPECT_STREQ(CheckNetwork(net), "");
      EXPECT_EQ(net.inputs, size.inputs);
      EXPECT_EQ(net.hidden, size.hidden);
      EXPECT_EQ(net.outputs, size.outputs);
      EXPECT_EQ(int(net.sources.size()), size.connections);
      EXPECT_EQ(int(std::string(net.outputChars).size()), size.outputs);
      for (int j = 0; j < net.hidden + net.outputs; ++j) {
        const bool hidden = j < net.hidden;
        EXPECT_GE(net.fanIn[size_t(j)], hidden ? kHiddenFanInMin : kOutputFanInMin) << j;
        EXPECT_LE(net.fanIn[size_t(j)], hidden ? kHiddenFanInMax : kOutputFanInMax) << j;
      }
      // Every output character is a class, in ascending code order.
      const std::string chars = net.outputChars;
      for (size_t k = 0; k < chars.size(); ++k) {
        EXPECT_GE(CharClassIndex(uint8_t(chars[k])), 0) << k;
        if (k) {
          EXPECT_LT(uint8_t(chars[k - 1]), uint8_t(chars[k])) << k;
        }
      }
    }
  }
  EXPECT_EQ(NetworkOutputChars(kNetFamilyUpright, 3), std::string("%&*+-.<=>ADGHKMNORUVWXYacemnoruvwx\x9C"));
}

// The layout the character networks were first built to: 97 classes (no square brackets) and,
// per network, these sizes and output characters. Today's networks depart from it only where
// the texts printed with music asked for more, each departure listed with its reason and what
// it bought (the levels CharAccuracy.* holds); any other difference from the first layout, or a
// listed departure that no longer is one, fails here.
struct FirstLayout {
  NetworkSize size;
  const char* outputs;  // Windows-1252, ascending
};
#define VZ_TEST_ACCENTS_NO_OE_UMLAUT "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4"
#define VZ_TEST_ACCENTS_ALL "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB"
const FirstLayout kFirstLayout[kNetFamilies][kAspectClasses] = {
    {
        {{63, 29, 58, 2045}, "!#$'(),./0123456789:;?@CEFIJLSTbdfghijklpqrsty" VZ_TEST_ACCENTS_NO_OE_UMLAUT "\xF9\xFB"},
        {{66, 40, 86, 2834},
         "#$%&'*,./0123456789:;<>?@ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghiklnopqrstuvxyz" VZ_TEST_ACCENTS_ALL},
        {{67, 43, 89, 3903},
         "#%&'*+,./0123456789<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghiklmnopqrstuvwxyz\x9C" VZ_TEST_ACCENTS_ALL},
        {{63, 25, 35, 1453}, "%&*+-.<=>ADGHKMNORUVWXYacemnoruvwx\x9C"},
    },
    {
        {{63, 18, 36, 1034}, "!$'(),/12346:;?IJLbfijklqt" VZ_TEST_ACCENTS_NO_OE_UMLAUT},
        {{66, 42, 84, 3631},
         "!#$%&'()*,./0123456789:;?@ABCDEFGIJKLOPQRSTUVXYZabcdefghijklnopqrstuvyz" VZ_TEST_ACCENTS_ALL},
        {{67, 44, 89, 3993},
         "#$%&'*+,./0123456789<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghiklmnopqrstuvwxyz\x9C" VZ_TEST_ACCENTS_ALL},
        {{63, 27, 55, 1894}, "#%&'*+,-.<=>@ABCDEFGHJKMNOPQRSTUVWXYZacegkmnoprsuvwxyz\x9C"},
    },
};
#undef VZ_TEST_ACCENTS_NO_OE_UMLAUT
#undef VZ_TEST_ACCENTS_ALL

struct Departure {
  int family, aspectClass;
  NetworkSize size;
  const char* addedOutputs;
  const char* why;
};
const Departure kDepartures[] = {
    {kNetFamilyUpright,
     0,
     {63, 29, 60, 2075},
     "[]",
     "answers the square brackets of editorial marks and tempo words (\"[f]\", \"[Allegro]\"), two outputs "
     "with their connections: \"[Slowly]\" read \"lSlowly\" and \"[f]\" \"lfl\" without them"},
    {kNetFamilyItalic,
     0,
     {63, 26, 38, 1534},
     "[]",
     "the italic square brackets (read as f and l without them), and a third more hidden neurons for bold "
     "italic"},
    {kNetFamilyItalic,
     1,
     {66, 56, 84, 4816},
     "",
     "a third more hidden neurons: italic and bold italic together (directions and tempo words are printed "
     "so) did not fit the first size; trained on both at that size the italic readings fell"},
    {kNetFamilyItalic, 2, {67, 58, 89, 5133}, "", "a third more hidden neurons for bold italic, as above"},
    {kNetFamilyItalic, 3, {63, 36, 55, 2502}, "", "a third more hidden neurons for bold italic, as above"},
};

bool SameSize(const NetworkSize& a, const NetworkSize& b) {
  return a.inputs == b.inputs && a.hidden == b.hidden && a.outputs == b.outputs && a.connections == b.connections;
}

TEST(CharNetworks, TheNetworksDepartFromTheirFirstLayoutOnlyWhereListed) {
  // The classes: the first layout's 97 in their order, then the square brackets.
  ASSERT_EQ(kCharClassCount, 99);
  EXPECT_EQ(std::string(g_CharClasses.begin(), g_CharClasses.begin() + 97),
            "!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
            "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xF4\xF6\xF9\xFB\xEE\xEF\x9C");
  EXPECT_EQ(g_CharClasses[97], '[');
  EXPECT_EQ(g_CharClasses[98], ']');

  for (int f = 0; f < kNetFamilies; ++f) {
    for (int a = 0; a < kAspectClasses; ++a) {
      SCOPED_TRACE(testing::Message() << (f == kNetFamilyUpright ? "upright" : "italic") << " aspect " << a);
      const FirstLayout& first = kFirstLayout[size_t(f)][size_t(a)];
      const Departure* departure = nullptr;
      for (const Departure& d : kDepartures)
        if (d.family == f && d.aspectClass == a) departure = &d;
      const NetworkSize want = departure ? departure->size : first.size;
      std::string wantOutputs = std::string(first.outputs) + (departure ? departure->addedOutputs : "");
      std::sort(wantOutputs.begin(), wantOutputs.end(), [](char x, char y) { return uint8_t(x) < uint8_t(y); });
      const IntNetwork& net = CharNetwork(f, a);
      EXPECT_TRUE(SameSize({net.inputs, net.hidden, net.outputs, int(net.sources.size())}, want));
      EXPECT_TRUE(SameSize(kNetworkSizes[size_t(f)][size_t(a)], want));
      EXPECT_EQ(std::string(net.outputChars), wantOutputs);
      if (!departure) continue;
      // A departure that no longer departs is a stale entry.
      EXPECT_TRUE(!SameSize(departure->size, first.size) || *departure->addedOutputs);
      // The inputs are the grid and the three position features, as first laid out.
      EXPECT_EQ(departure->size.inputs, first.size.inputs);
      std::printf("[ layout   ] %s aspect %d: hidden %d -> %d, outputs %d -> %d (+%s), connections %d -> %d: %s\n",
                  f == kNetFamilyUpright ? "upright" : "italic", a, first.size.hidden, departure->size.hidden,
                  first.size.outputs, departure->size.outputs, departure->addedOutputs, first.size.connections,
                  departure->size.connections, departure->why);
    }
  }
}

TEST(CharClassifier, AspectClassesAndPositionFeatures) {
  struct Case {
    int w, h, aspect;
  };
  for (const Case& c : std::vector<Case>{{10, 20, 0}, {20, 37, 1}, {20, 26, 1}, {20, 25, 2}, {20, 17, 2}, {20, 16, 3}})
    EXPECT_EQ(AspectClass(c.w, c.h), c.aspect) << c.w << "x" << c.h;

  ShapeOnLine s;
  s.width = 10;
  s.height = 20;
  s.top = 5;
  s.bottom = 24;
  s.topLine = 0;
  s.baseLine = 20;
  double f[3];
  PositionFeatures(s, f);
  EXPECT_DOUBLE_EQ(f[0], 0.5);   // 1 - 1/2
  EXPECT_DOUBLE_EQ(f[1], 0.25);  // 5 / 20
  EXPECT_DOUBLE_EQ(f[2], 0.2);   // 4 / 20
  s.width = 40;                  // wide: r - 1
  s.top = -30;                   // far above: no lower limit
  s.bottom = 400;                // far below: at most 10
  PositionFeatures(s, f);
  EXPECT_DOUBLE_EQ(f[0], -0.5);
  EXPECT_DOUBLE_EQ(f[1], -1.5);
  EXPECT_DOUBLE_EQ(f[2], 10.0);
}

struct RuleCase {
  const char* name;
  int w, h;
  double top;  // the shape's first row; the line is 0 to 30 unless said
  bool fixed;
  double pitch;
  bool english;
  double start;  // every class starts with this score
  std::vector<std::pair<uint8_t, double>> expected;
};

TEST(CharClassifier, ScoreRulesBySizeAndPosition) {
  const uint8_t e_acute = 0xE9;
  const std::vector<RuleCase> cases = {
      // A dash: wide, low, short; it rises to (s + 2) / 3, the marks keep theirs.
      {"dash", 20, 3, 14, false, 10, false, 0.5, {{'-', 2.5 / 3}, {'a', 0.05}, {'.', 0.5}, {'\'', 0.5}}},
      // Too narrow for a dash: 0.1 first, then the short-shape rise.
      {"narrow dash", 10, 3, 14, false, 10, false, 0.5, {{'-', 2.05 / 3}, {'a', 0.05}}},
      // A 3 x 3 dot at the base line: (s + 4) x 0.2, even from 0.
      {"dot", 3, 3, 27, false, 10, false, 0.0, {{'.', 0.8}, {',', 2.0 / 3}, {'\'', 0.0}}},
      {"dot scored", 3, 3, 27, false, 10, false, 0.5, {{'.', 0.9}, {'a', 0.05}}},
      // A small mark at the top line is an apostrophe.
      {"apostrophe", 3, 8, 1, false, 10, false, 0.5, {{'\'', 2.5 / 3}, {'.', 0.5}, {',', 0.5}, {'A', 0.05}}},
      // A larger mark low in the line: ',' and '.' as (s + 2) / 3.
      {"comma", 3, 8, 26, false, 10, false, 0.5, {{',', 2.5 / 3}, {'.', 2.5 / 3}, {'\'', 0.5}}},
      // Starting below the upper quarter: capitals, digits and l x 0.8; marks x 0.1 (tall shape).
      {"low start", 12, 20, 10, false, 12, false, 0.5,
       {{'A', 0.4}, {'7', 0.4}, {'l', 0.4}, {'a', 0.5}, {'.', 0.05}, {'-', 0.05}}},
      // Short shape (half the line or less, not a quarter): tall classes halved (capitals and
      // digits after the low start's 0.8); a strong comma rises.
      {"short", 8, 12, 18, false, 12, false, 0.9,
       {{'A', 0.36}, {'0', 0.36}, {'t', 0.45}, {'f', 0.45}, {'a', 0.9}, {',', 2.9 / 3}}},
      // Wider than three pitches (proportional): 1 / (w / pitch)^2.
      {"wide", 40, 20, 5, false, 10, false, 0.5, {{'m', 0.5 / 16}, {'.', 0.05 / 16}}},
      // Fixed pitch, 1.5 pitches: 1 / (20 (w - pitch))^2.
      {"fixed wide", 15, 20, 5, true, 10, false, 0.5, {{'m', 0.5 / 10000}}},
      // Proportional, w / h above 3 within three pitches: 1 / (w / h - 2).
      {"flat", 70, 20, 5, false, 30, false, 0.6, {{'m', 0.6 / 1.5}}},
      // English text: accented classes at a third.
      {"english", 12, 20, 2, false, 12, true, 0.6, {{e_acute, 0.2}, {'e', 0.6}}},
      {"french", 12, 20, 2, false, 12, false, 0.6, {{e_acute, 0.6}}},
  };
  for (const RuleCase& c : cases) {
    double scores[kCharClassCount];
    for (double& s : scores) s = c.start;
    ShapeOnLine s;
    s.width = c.w;
    s.height = c.h;
    s.top = c.top;
    s.bottom = c.top + c.h - 1;
    s.topLine = 0;
    s.baseLine = 30;
    s.fixedPitch = c.fixed;
    s.pitch = c.pitch;
    ApplyScoreRules(scores, s, c.english);
    for (const auto& [ch, want] : c.expected)
      EXPECT_NEAR(scores[CharClassIndex(ch)], want, 1e-12) << c.name << " '" << ch << "'";
  }
}

TEST(CharClassifier, TiesGoToTheLowerClassAndConfidentCharactersMoveTheLines) {
  double scores[kCharClassCount] = {};
  scores[CharClassIndex('a')] = 0.7;
  scores[CharClassIndex('0')] = 0.7;
  EXPECT_EQ(g_CharClasses[size_t(BestClass(scores))], '0');

  ShapeOnLine s;
  s.top = -4;
  s.bottom = 34;
  struct Case {
    uint8_t c;
    double score, top, base;
  };
  // Line 0..30, shape rows -4..34.
  for (const Case& c : std::vector<Case>{{'1', 0.96, -1, 31},
                                         {'g', 0.99, 0, 30},
                                         {'a', 0.96, 1, 31},
                                         {0xE9, 0.96, 1, 31},
                                         {'1', 0.95, 0, 30},
                                         {'.', 0.99, 0, 30}}) {
    double top = 0, base = 30;
    AdjustLines(c.c, c.score, s, &top, &base);
    EXPECT_DOUBLE_EQ(top, c.top) << c.c;
    EXPECT_DOUBLE_EQ(base, c.base) << c.c;
  }
}

}  // namespace
}  // namespace vuvoze::textocr

// Trains the character networks and writes them as constant data of the program:
//   vuvoze_charnet OUT.cpp [--quick] [--upright-tall | --italic]
// Renders the 99 character classes in the Liberation, DejaVu and C059 fonts (upright, italic,
// bold and bold italic, several sizes and resolutions, clean and spoilt as scans spoil print),
// reads the pages with the text engine to get each character's grid and position features as
// the engine computes them, and trains the eight networks (four aspect classes, upright and
// italic) to their fixed sizes: first fully connected, then each neuron keeps its strongest sources up to its
// fan-in and the sparse network is trained on. The weights are written in integer form; the
// integer networks are measured on samples held out of training. Everything is seeded, so a
// run writes the same file. --quick renders a tenth of the pages (to try the tool).
// --upright-tall trains only the upright network of tall shapes (aspect class 0, the only one
// that answers the square brackets) and writes the program's own seven other networks back as
// they are, so that their readings stay what the accuracy tests hold. --italic likewise trains
// only the four italic networks (on the italic pages alone) and writes the upright ones back.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "char_samples.h"
#include "textocr/char_networks.h"
#include "textocr/char_result.h"

using namespace vuvoze;
using namespace vuvoze::charnet;
using namespace vuvoze::textocr;

namespace {

constexpr unsigned kSeed = 20261215;
constexpr int kDenseEpochs = 12;
constexpr int kSparseEpochs = 24;
constexpr double kLearningRate = 0.08;
constexpr int kHoldOutEvery = 10;  // every tenth sample is kept out of training

// The target of touching letters: no output. The word search cuts a shape that no class reads
// surely, so a network that reads two touching letters confidently as one (italic "AL" as M)
// keeps them from being cut.
constexpr int kNoOutput = -1;
// Touching letters are taken from every page, but at most this share of a network's samples,
// so that they teach doubt about such shapes without crowding out the characters.
constexpr double kMaxTouchingShare = 0.1;

struct Data {
  std::vector<std::vector<float>> x;
  std::vector<int> target;  // output index, or kNoOutput
};

struct Trained {
  std::vector<int32_t> bias;
  std::vector<uint16_t> fanIn, sources;
  std::vector<int32_t> weights;
  double trainAccuracy = 0, heldOutAccuracy = 0, heldOutTouchingUnsure = 0;
  size_t trainCount = 0, heldOutCount = 0;
};

double Sigmoid(double s) { return 1.0 / (1.0 + std::exp(-s)); }

// Splits a connection total between hidden and output fan-ins within their limits.
void FanIns(const NetworkSize& size, std::vector<int>& hiddenFan, std::vector<int>& outputFan) {
  const int h = size.hidden, o = size.outputs;
  int th = size.connections - o * int(std::lround(0.5 * h));
  th = std::clamp(th, kHiddenFanInMin * h, std::min(kHiddenFanInMax, size.inputs) * h);
  int to = size.connections - th;
  to = std::clamp(to, kOutputFanInMin * o, std::min(kOutputFanInMax, h) * o);
  th = size.connections - to;
  hiddenFan.assign(size_t(h), th / h);
  for (int i = 0; i < th % h; ++i) ++hiddenFan[size_t(i)];
  outputFan.assign(size_t(o), to / o);
  for (int i = 0; i < to % o; ++i) ++outputFan[size_t(i)];
}

class Net {
 public:
  Net(int in, int hid, int out, std::mt19937& rng) : I(in), H(hid), O(out) {
    w1.resize(size_t(H * I));
    m1.assign(size_t(H * I), 1);
    b1.assign(size_t(H), 0);
    w2.resize(size_t(O * H));
    m2.assign(size_t(O * H), 1);
    b2.assign(size_t(O), -2.0);
    std::uniform_real_distribution<double> u1(-1.0 / std::sqrt(I), 1.0 / std::sqrt(I)),
        u2(-1.0 / std::sqrt(H), 1.0 / std::sqrt(H));
    for (auto& w : w1) w = 2 * u1(rng);
    for (auto& w : w2) w = 2 * u2(rng);
  }
  void Forward(const float* x, double* h, double* y) const {
    for (int j = 0; j < H; ++j) {
      double s = b1[size_t(j)];
      const double* w = &w1[size_t(j * I)];
      for (int i = 0; i < I; ++i) s += w[i] * x[i];
      h[j] = Sigmoid(s);
    }
    for (int k = 0; k < O; ++k) {
      double s = b2[size_t(k)];
      const double* w = &w2[size_t(k * H)];
      for (int j = 0; j < H; ++j) s += w[j] * h[j];
      y[k] = Sigmoid(s);
    }
  }
  void Train(const Data& d, const std::vector<size_t>& order, int epochs, std::mt19937& rng) {
    std::vector<double> h(static_cast<size_t>(H)), y(static_cast<size_t>(O)), dy(static_cast<size_t>(O)),
        dh(static_cast<size_t>(H));
    std::vector<size_t> idx = order;
    for (int e = 0; e < epochs; ++e) {
      std::shuffle(idx.begin(), idx.end(), rng);
      const double lr = kLearningRate * (1.0 - 0.8 * e / std::max(1, epochs - 1));
      for (size_t n : idx) {
        const float* x = d.x[n].data();
        Forward(x, h.data(), y.data());
        for (int k = 0; k < O; ++k) dy[size_t(k)] = y[size_t(k)] - (k == d.target[n] ? 1.0 : 0.0);
        std::fill(dh.begin(), dh.end(), 0.0);
        for (int k = 0; k < O; ++k) {
          double* w = &w2[size_t(k * H)];
          const uint8_t* m = &m2[size_t(k * H)];
          const double g = dy[size_t(k)];
          for (int j = 0; j < H; ++j) {
            if (!m[j]) continue;
            dh[size_t(j)] += g * w[j];
            w[j] -= lr * g * h[size_t(j)];
          }
          b2[size_t(k)] -= lr * g;
        }
        for (int j = 0; j < H; ++j) {
          const double g = dh[size_t(j)] * h[size_t(j)] * (1 - h[size_t(j)]);
          if (g == 0) continue;
          double* w = &w1[size_t(j * I)];
          const uint8_t* m = &m1[size_t(j * I)];
          for (int i = 0; i < I; ++i)
            if (m[i]) w[i] -= lr * g * x[i];
          b1[size_t(j)] -= lr * g;
        }
      }
    }
  }
  // Each neuron keeps its `fan` strongest sources.
  void Prune(const std::vector<int>& hiddenFan, const std::vector<int>& outputFan) {
    auto keep = [](std::vector<double>& w, std::vector<uint8_t>& m, int row, int width, int fan) {
      std::vector<int> order(static_cast<size_t>(width));
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::fabs(w[size_t(row * width + a)]) > std::fabs(w[size_t(row * width + b)]);
      });
      for (int r = 0; r < width; ++r) {
        const bool kept = r < fan;
        m[size_t(row * width + order[size_t(r)])] = kept;
        if (!kept) w[size_t(row * width + order[size_t(r)])] = 0;
      }
    };
    for (int j = 0; j < H; ++j) keep(w1, m1, j, I, hiddenFan[size_t(j)]);
    for (int k = 0; k < O; ++k) keep(w2, m2, k, H, outputFan[size_t(k)]);
  }
  Trained Quantise() const {
    Trained t;
    auto q = [](double v) { return int32_t(std::lround(std::clamp(v, -2.0e6, 2.0e6) * 1000.0)); };
    for (int j = 0; j < H; ++j) {
      t.bias.push_back(q(b1[size_t(j)]));
      int n = 0;
      for (int i = 0; i < I; ++i)
        if (m1[size_t(j * I + i)]) {
          t.sources.push_back(uint16_t(1 + i));
          t.weights.push_back(q(w1[size_t(j * I + i)]));
          ++n;
        }
      t.fanIn.push_back(uint16_t(n));
    }
    for (int k = 0; k < O; ++k) {
      t.bias.push_back(q(b2[size_t(k)]));
      int n = 0;
      for (int j = 0; j < H; ++j)
        if (m2[size_t(k * H + j)]) {
          t.sources.push_back(uint16_t(1 + I + j));
          t.weights.push_back(q(w2[size_t(k * H + j)]));
          ++n;
        }
      t.fanIn.push_back(uint16_t(n));
    }
    return t;
  }

 private:
  int I, H, O;
  std::vector<double> w1, b1, w2, b2;
  std::vector<uint8_t> m1, m2;
};

IntNetwork View(const Trained& t, const NetworkSize& size, const char* chars) {
  IntNetwork n;
  n.inputs = size.inputs;
  n.hidden = size.hidden;
  n.outputs = size.outputs;
  n.bias = t.bias;
  n.fanIn = t.fanIn;
  n.sources = t.sources;
  n.weights = t.weights;
  n.outputChars = chars;
  return n;
}

// The share of character samples read right (their output the highest), and the share of
// touching letters read unsurely (no output at the word search's sure level).
constexpr double kUnsureOutput = 0.8;
std::pair<double, double> IntAccuracy(const IntNetwork& net, const Data& d, const std::vector<size_t>& idx) {
  std::vector<double> in(size_t(net.inputs)), out(size_t(net.outputs));
  size_t right = 0, chars = 0, unsure = 0, touching = 0;
  for (size_t n : idx) {
    std::copy(d.x[n].begin(), d.x[n].end(), in.begin());
    EvaluateNetwork(net, in.data(), out.data());
    const auto best = std::max_element(out.begin(), out.end());
    if (d.target[n] == kNoOutput) {
      ++touching;
      unsure += *best < kUnsureOutput;
    } else {
      ++chars;
      right += int(best - out.begin()) == d.target[n];
    }
  }
  return {chars ? double(right) / double(chars) : 0.0, touching ? double(unsure) / double(touching) : 0.0};
}

Trained TrainNetwork(int family, int aspect, const Data& d) {
  const NetworkSize size = kNetworkSizes[size_t(family)][size_t(aspect)];
  std::mt19937 rng(kSeed + unsigned(family * 10 + aspect));
  std::vector<size_t> train, held;
  for (size_t n = 0; n < d.x.size(); ++n) (n % kHoldOutEvery == kHoldOutEvery - 1 ? held : train).push_back(n);
  Net net(size.inputs, size.hidden, size.outputs, rng);
  net.Train(d, train, kDenseEpochs, rng);
  std::vector<int> hf, of;
  FanIns(size, hf, of);
  net.Prune(hf, of);
  net.Train(d, train, kSparseEpochs, rng);
  Trained t = net.Quantise();
  const IntNetwork view = View(t, size, NetworkOutputChars(family, aspect));
  if (const char* fault = CheckNetwork(view); *fault) {
    std::fprintf(stderr, "vuvoze_charnet: network %d/%d: %s\n", family, aspect, fault);
    std::exit(1);
  }
  t.trainAccuracy = IntAccuracy(view, d, train).first;
  std::tie(t.heldOutAccuracy, t.heldOutTouchingUnsure) = IntAccuracy(view, d, held);
  t.trainCount = train.size();
  t.heldOutCount = held.size();
  return t;
}

void WriteArray(std::ofstream& f, const char* type, const std::string& name, const auto& values) {
  f << "constexpr " << type << " " << name << "[] = {";
  size_t col = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string v = std::to_string(values[i]);
    if (col + v.size() + 2 > 100) {
      f << "\n    ";
      col = 4;
    }
    f << v << (i + 1 < values.size() ? ", " : "");
    col += v.size() + 2;
  }
  f << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: vuvoze_charnet OUT.cpp [--quick] [--upright-tall | --italic]\n");
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: vuvoze_charnet OUT.cpp [--quick] [--upright-tall | --italic]\n");
    return 2;
  }
  bool quick = false, uprightTallOnly = false, italicOnly = false;
  for (int a = 2; a < argc; ++a) {
    quick = quick || std::string(argv[a]) == "--quick";
    uprightTallOnly = uprightTallOnly || std::string(argv[a]) == "--upright-tall";
    italicOnly = italicOnly || std::string(argv[a]) == "--italic";
  }
  if (uprightTallOnly && italicOnly) {
    std::fprintf(stderr, "vuvoze_charnet: --upright-tall and --italic train different networks; give one\n");
    return 2;
  }
  auto trained = [&](int family, int aspect) {
    if (uprightTallOnly) return family == kNetFamilyUpright && aspect == 0;
    if (italicOnly) return family == kNetFamilyItalic;
    return true;
  };

  // The pages: each face at the sizes and resolutions of music pages, clean and spoilt. First
  // the six Liberation and DejaVu faces upright and italic; then, for the titles and tempo
  // words that scores print bold, their bold faces but the monospaced ones, and C059, the
  // text face of many engraved scores, upright and bold. Bold print is only taken clean or
  // ragged: thicker fills its counters, thinner is near the regular face. A page's seed
  // follows from its place in this order.
  std::vector<SamplePage> pages;
  unsigned seed = kSeed;
  const double points[] = {8, 10, 12, 14, 18, 24};
  const int dpis[] = {200, 300, 400};
  const Degradation degradations[] = {Degradation::kClean, Degradation::kThicker, Degradation::kThinner,
                                      Degradation::kRagged};
  auto addFace = [&](textpage::Font font, bool italic, bool bold) {
    for (double pt : points)
      for (int dpi : dpis)
        for (Degradation dg : degradations) {
          if (pt * dpi < 8 * 250 || pt * dpi > 24 * 320) continue;  // too small to read, or needlessly large
          if (bold && (dg == Degradation::kThicker || dg == Degradation::kThinner)) continue;
          SamplePage p;
          p.font = font;
          p.italic = italic;
          p.bold = bold;
          p.points = pt;
          p.dpi = dpi;
          p.degradation = dg;
          p.speckles = dg == Degradation::kRagged ? 40 : 0;
          p.seed = ++seed;
          pages.push_back(p);
        }
  };
  using textpage::Font;
  const Font regularFaces[] = {Font::kLiberationSerif, Font::kLiberationSans, Font::kLiberationMono,
                               Font::kDejaVuSerif,     Font::kDejaVuSans,     Font::kDejaVuSansMono};
  for (bool italic : {false, true})
    for (Font font : regularFaces) addFace(font, italic, false);
  const Font boldFaces[] = {Font::kLiberationSerif, Font::kLiberationSans, Font::kDejaVuSerif, Font::kDejaVuSans,
                            Font::kC059};
  for (Font font : boldFaces) addFace(font, false, true);
  addFace(Font::kC059, false, false);
  // Bold italic, as tempo words and performance directions are printed, and C059's italic: the
  // italic networks read them (bold is no family of its own). Without them C059 bold italic
  // lost nearly every word and its italic half of them.
  for (Font font : boldFaces) addFace(font, true, true);
  addFace(Font::kC059, true, false);
  // Last the square brackets, on pages of their own whose other characters are not taken: the
  // samples of every other class are those of the pages above, page for page, so the networks
  // that answer no bracket are trained on what they were trained on before the brackets.
  const size_t plainPages = pages.size();
  for (size_t i = 0; i < plainPages; ++i) {
    if (pages[i].degradation == Degradation::kThicker) continue;
    SamplePage p = pages[i];
    p.brackets = true;
    p.seed = ++seed;
    pages.push_back(p);
  }
  if (italicOnly) {
    std::vector<SamplePage> italicPages;
    for (const SamplePage& p : pages)
      if (p.italic) italicPages.push_back(p);
    pages = italicPages;
  }
  if (quick) {
    std::vector<SamplePage> few;
    for (size_t i = 0; i < pages.size(); i += 10) few.push_back(pages[i]);
    pages = few;
  }

  std::array<std::array<Data, kAspectClasses>, kNetFamilies> data;
  std::array<std::array<std::vector<std::vector<float>>, kAspectClasses>, kNetFamilies> touching;
  std::mutex lock;
  size_t next = 0, done = 0;
  auto collect = [&] {
    for (;;) {
      size_t i;
      {
        std::lock_guard<std::mutex> g(lock);
        if (next >= pages.size()) return;
        i = next++;
      }
      std::vector<Sample> samples = CollectSamples(pages[i]);
      if (samples.size() < 200 && !pages[i].brackets)
        std::fprintf(stderr, "  page %zu (%s%s%s, %g pt, %d dpi, spoilt %d): only %zu samples\n", i,
                     textpage::FontName(pages[i].font), pages[i].bold ? " bold" : "", pages[i].italic ? " italic" : "",
                     pages[i].points, pages[i].dpi, int(pages[i].degradation), samples.size());
      std::lock_guard<std::mutex> g(lock);
      const int family = pages[i].italic ? kNetFamilyItalic : kNetFamilyUpright;
      for (Sample& s : samples) {
        const char* chars = NetworkOutputChars(family, s.aspect);
        const char* at = std::strchr(chars, char(s.character));
        Data& d = data[size_t(family)][size_t(s.aspect)];
        if (s.touching) {
          touching[size_t(family)][size_t(s.aspect)].push_back(std::move(s.input));
          continue;
        }
        if (!at || s.character == 0) continue;  // this network cannot answer the character
        d.x.push_back(std::move(s.input));
        d.target.push_back(int(at - chars));
      }
      if (++done % 20 == 0) std::fprintf(stderr, "  %zu of %zu pages read\n", done, pages.size());
    }
  };
  {
    std::thread a(collect), b(collect);
    a.join();
    b.join();
  }
  // Touching letters join each set up to their share, evenly over the pages.
  for (size_t f = 0; f < data.size(); ++f)
    for (size_t a = 0; a < data[f].size(); ++a) {
      Data& d = data[f][a];
      std::vector<std::vector<float>>& t = touching[f][a];
      std::sort(t.begin(), t.end());
      const size_t room = size_t(kMaxTouchingShare / (1 - kMaxTouchingShare) * double(d.x.size()));
      const size_t take = std::min(room, t.size());
      for (size_t i = 0; i < take; ++i) {
        d.x.push_back(std::move(t[i * t.size() / take]));
        d.target.push_back(kNoOutput);
      }
    }
  // The samples in page order, whichever thread read them: sort each set by a key of its own.
  for (auto& fam : data)
    for (Data& d : fam) {
      std::vector<size_t> order(d.x.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (d.target[a] != d.target[b]) return d.target[a] < d.target[b];
        return d.x[a] < d.x[b];
      });
      Data sorted;
      for (size_t n : order) {
        sorted.x.push_back(d.x[n]);
        sorted.target.push_back(d.target[n]);
      }
      d = std::move(sorted);
    }

  std::array<std::array<Trained, kAspectClasses>, kNetFamilies> nets;
  {
    std::vector<std::pair<int, int>> jobs;
    for (int f = 0; f < kNetFamilies; ++f)
      for (int a = 0; a < kAspectClasses; ++a) {
        if (trained(f, a)) {
          jobs.emplace_back(f, a);
          continue;
        }
        const IntNetwork& own = CharNetwork(f, a);
        Trained& t = nets[size_t(f)][size_t(a)];
        t.bias.assign(own.bias.begin(), own.bias.end());
        t.fanIn.assign(own.fanIn.begin(), own.fanIn.end());
        t.sources.assign(own.sources.begin(), own.sources.end());
        t.weights.assign(own.weights.begin(), own.weights.end());
      }
    size_t job = 0;
    auto work = [&] {
      for (;;) {
        std::pair<int, int> j;
        {
          std::lock_guard<std::mutex> g(lock);
          if (job >= jobs.size()) return;
          j = jobs[job++];
        }
        Trained t = TrainNetwork(j.first, j.second, data[size_t(j.first)][size_t(j.second)]);
        std::lock_guard<std::mutex> g(lock);
        std::fprintf(stderr,
                     "  network %s %d: %zu samples, %.2f %% right in training, %.2f %% of %zu held out; "
                     "touching letters held out read unsurely: %.2f %%\n",
                     j.first ? "italic" : "upright", j.second, t.trainCount, 100 * t.trainAccuracy,
                     100 * t.heldOutAccuracy, t.heldOutCount, 100 * t.heldOutTouchingUnsure);
        nets[size_t(j.first)][size_t(j.second)] = std::move(t);
      }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
  }

  std::ofstream f(argv[1]);
  f << "// Written by vuvoze_charnet (tools/charnet): the weights, biases and connections of the\n"
       "// character networks. Do not edit; run the tool again (see the README).\n"
       "#include \"textocr/char_networks.h\"\n\nnamespace vuvoze::textocr {\nnamespace {\n\n";
  const char* names[] = {"Upright", "Italic"};
  for (int fm = 0; fm < kNetFamilies; ++fm)
    for (int a = 0; a < kAspectClasses; ++a) {
      const Trained& t = nets[size_t(fm)][size_t(a)];
      const std::string n = std::string(names[fm]) + std::to_string(a);
      WriteArray(f, "int32_t", "k" + n + "Bias", t.bias);
      WriteArray(f, "uint16_t", "k" + n + "FanIn", t.fanIn);
      WriteArray(f, "uint16_t", "k" + n + "Sources", t.sources);
      WriteArray(f, "int32_t", "k" + n + "Weights", t.weights);
      f << "\n";
    }
  f << "IntNetwork Make(int family, int aspect, std::span<const int32_t> bias, std::span<const uint16_t> fanIn,\n"
       "                std::span<const uint16_t> sources, std::span<const int32_t> weights) {\n"
       "  const NetworkSize& s = kNetworkSizes[size_t(family)][size_t(aspect)];\n"
       "  return IntNetwork{s.inputs, s.hidden, s.outputs, bias, fanIn, sources, weights, NetworkOutputChars(family, "
       "aspect)};\n"
       "}\n\n}  // namespace\n\n"
       "const IntNetwork& CharNetwork(int family, int aspectClass) {\n"
       "  static const IntNetwork nets[kNetFamilies][kAspectClasses] = {\n";
  for (int fm = 0; fm < kNetFamilies; ++fm) {
    f << "      {\n";
    for (int a = 0; a < kAspectClasses; ++a) {
      const std::string n = std::string("k") + names[fm] + std::to_string(a);
      f << "          Make(" << fm << ", " << a << ", " << n << "Bias, " << n << "FanIn, " << n << "Sources, " << n
        << "Weights),\n";
    }
    f << "      },\n";
  }
  f << "  };\n  return nets[family][aspectClass];\n}\n\n}  // namespace vuvoze::textocr\n";
  return f ? 0 : 1;
}

/*
 * Evaluates the sparse character networks in integer thousandths and holds the characters their
 * outputs stand for. Inputs are scaled to integers, each neuron sums its weighted sources, adds
 * its bias and goes through the activation table, and the output layer is scaled back to
 * fractions. Evaluation does not check the connection lists; CheckNetwork does that separately.
 */
#include "textocr/char_networks.h"

#include <cmath>
#include <vector>

namespace vuvoze::textocr {
namespace {

// The accented letters in Windows-1252 code order, with and without ö.
#define VZ_ACCENTS_NO_OE_UMLAUT "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4"
#define VZ_ACCENTS_ALL "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB"

// Position k in a string names output k, so length and order must match the network: the first
// string has 60 characters for 60 outputs.
constexpr const char* kOutputChars[kNetFamilies][kAspectClasses] = {
    {
        "!#$'(),./0123456789:;?@CEFIJLST[]bdfghijklpqrsty" VZ_ACCENTS_NO_OE_UMLAUT "\xF9\xFB",
        "#$%&'*,./0123456789:;<>?@ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghiklnopqrstuvxyz" VZ_ACCENTS_ALL,
        "#%&'*+,./0123456789<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghiklmnopqrstuvwxyz\x9C" VZ_ACCENTS_ALL,
        "%&*+-.<=>ADGHKMNORUVWXYacemnoruvwx\x9C",
    },
    {
        "!$'(),/12346:;?IJL[]bfijklqt" VZ_ACCENTS_NO_OE_UMLAUT,
        "!#$%&'()*,./0123456789:;?@ABCDEFGIJKLOPQRSTUVXYZabcdefghijklnopqrstuvyz" VZ_ACCENTS_ALL,
        "#$%&'*+,./0123456789<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghiklmnopqrstuvwxyz\x9C" VZ_ACCENTS_ALL,
        "#%&'*+,-.<=>@ABCDEFGHJKMNOPQRSTUVWXYZacegkmnoprsuvwxyz\x9C",
    },
};

#undef VZ_ACCENTS_NO_OE_UMLAUT
#undef VZ_ACCENTS_ALL

struct ActivationTables {
  int positive[kActivationRange];
  int negative[kActivationRange];
  ActivationTables() {
    for (int s = 0; s < kActivationRange; ++s) {
      // Each sign is rounded down on its own, so the two entries need not add up to 1000: s = 1000
      // gives 731 and 268.
      positive[s] = int(std::floor(1000.0L / (1.0L + std::exp(-(long double)s / 1000.0L))));
      negative[s] = int(std::floor(1000.0L / (1.0L + std::exp((long double)s / 1000.0L))));
    }
  }
};

const ActivationTables& Tables() {
  static const ActivationTables tables;
  return tables;
}

}  // namespace

int ActivationEntry(int sum) {
  const ActivationTables& t = Tables();
  return sum >= 0 ? t.positive[sum] : t.negative[-sum];
}

int Activate(int64_t sum) {
  // Saturating first keeps the table index in range and the narrowing to int lossless.
  if (sum >= kActivationRange) return 1000;
  if (sum <= -kActivationRange) return 0;
  return ActivationEntry(int(sum));
}

const char* NetworkOutputChars(int family, int aspectClass) { return kOutputChars[family][aspectClass]; }

void EvaluateNetworkInt(const IntNetwork& net, const double* input, int32_t* out) {
  out[0] = 0;
  for (int k = 0; k < net.inputs; ++k) out[k + 1] = int32_t(std::trunc(input[k] * 1000.0));
  // Runs on across neurons, since all their connections lie end to end in one list. Neurons are
  // computed in number order, so the hidden outputs are ready when the output layer reads them.
  size_t c = 0;
  const int computed = net.hidden + net.outputs;
  for (int j = 0; j < computed; ++j) {
    // 64 bits: a sum of up to 44 products of weights near 30,000 and outputs up to 1000 (and
    // inputs far outside [0, 1]) would overflow 32.
    int64_t acc = 0;
    for (int i = 0; i < net.fanIn[size_t(j)]; ++i, ++c) acc += int64_t(net.weights[c]) * out[net.sources[c]];
    // Weight and output are both in thousandths, so their product is divided once: 2000 x 500
    // becomes 1000, which with bias 0 activates to 731.
    const int64_t s = acc / 1000 + net.bias[size_t(j)];
    out[net.inputs + 1 + j] = Activate(s);
  }
}

void EvaluateNetwork(const IntNetwork& net, const double* input, double* output) {
  std::vector<int32_t> neurons(size_t(1 + net.inputs + net.hidden + net.outputs));
  EvaluateNetworkInt(net, input, neurons.data());
  const int first = 1 + net.inputs + net.hidden;
  for (int k = 0; k < net.outputs; ++k) output[k] = neurons[size_t(first + k)] * 0.001;
}

const char* CheckNetwork(const IntNetwork& net) {
  const size_t computed = size_t(net.hidden + net.outputs);
  if (net.inputs <= 0 || net.hidden <= 0 || net.outputs <= 0) return "empty layer";
  if (net.bias.size() != computed || net.fanIn.size() != computed) return "bias or fan-in count";
  size_t c = 0;
  for (size_t j = 0; j < computed; ++j) {
    const bool hiddenNeuron = j < size_t(net.hidden);
    // With 63 inputs and 29 hidden neurons, hidden neurons may read 1 to 63 and outputs 64 to 92.
    const int lo = hiddenNeuron ? 1 : 1 + net.inputs;
    const int hi = hiddenNeuron ? net.inputs : net.inputs + net.hidden;
    for (int i = 0; i < net.fanIn[j]; ++i, ++c) {
      if (c >= net.sources.size()) return "fewer sources than fan-ins";
      if (net.sources[c] < lo || net.sources[c] > hi) return "a source outside the layer below";
    }
  }
  if (c != net.sources.size() || c != net.weights.size()) return "connection count";
  return "";
}

}  // namespace vuvoze::textocr

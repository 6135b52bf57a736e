#pragma once
// The eight character networks: three layers of integer neurons with sparse connections, one
// network per aspect class of a shape in each family (upright, italic). Evaluation is integer
// arithmetic with a table for the activation; only the input scaling and the final scaling
// use floating point, so a network gives the same answer on every machine.
//
// The weights, biases and connection lists are constant data written by tools/charnet (see the
// README), trained on rendered characters of the Liberation and DejaVu fonts.

#include <array>
#include <cstdint>
#include <span>

namespace vuvoze::textocr {

constexpr int kNetFamilyUpright = 0;
constexpr int kNetFamilyItalic = 1;
constexpr int kNetFamilies = 2;
constexpr int kAspectClasses = 4;

// Activation: a sum s (thousandths) gives 1000 / (1 + e^(-s/1000)), rounded down; sums at or
// beyond +-kActivationRange saturate at 1000 and 0.
constexpr int kActivationRange = 7000;
// The table entry of a sum inside the range (|s| < kActivationRange).
int ActivationEntry(int sum);
// The activation of any sum.
int Activate(int64_t sum);

// A network in integer form. Neurons are numbered from 1: inputs, then hidden, then outputs.
// Each hidden and output neuron j (0-based over hidden then outputs) has bias[j], reads
// fanIn[j] sources listed consecutively in `sources` (neuron numbers) with the same number of
// `weights`.
struct IntNetwork {
  int inputs = 0;
  int hidden = 0;
  int outputs = 0;
  std::span<const int32_t> bias;      // hidden + outputs
  std::span<const uint16_t> fanIn;    // hidden + outputs
  std::span<const uint16_t> sources;  // sum of fanIn
  std::span<const int32_t> weights;   // sum of fanIn
  const char* outputChars = "";       // Windows-1252, one character per output, ascending
};

// The sizes each network is built to. The networks of tall shapes (aspect class 0) answer the
// square brackets too, with the connections of two outputs of their own. The italic networks
// read bold italic as well as italic, whose letters differ far more between faces than upright
// ones do: they have about a third more hidden neurons than they had for italic alone, which
// could not hold both (training them on both lowered the italic readings).
struct NetworkSize {
  int inputs, hidden, outputs, connections;
};
constexpr std::array<std::array<NetworkSize, kAspectClasses>, kNetFamilies> kNetworkSizes = {{
    {{{63, 29, 60, 2075}, {66, 40, 86, 2834}, {67, 43, 89, 3903}, {63, 25, 35, 1453}}},
    {{{63, 26, 38, 1534}, {66, 56, 84, 4816}, {67, 58, 89, 5133}, {63, 36, 55, 2502}}},
}};
// Fan-in limits of hidden neurons (from inputs) and output neurons (from hidden ones).
constexpr int kHiddenFanInMin = 24, kHiddenFanInMax = 44;
constexpr int kOutputFanInMin = 9, kOutputFanInMax = 31;

// The characters each network's outputs stand for (Windows-1252, ascending).
const char* NetworkOutputChars(int family, int aspectClass);

// The built-in network of a family and aspect class.
const IntNetwork& CharNetwork(int family, int aspectClass);

// Evaluates `net` on `input` (net.inputs values): writes net.outputs values in [0, 1] to
// `output`. The network must be consistent (see CheckNetwork).
void EvaluateNetwork(const IntNetwork& net, const double* input, double* output);
// Evaluates keeping the integer outputs of every neuron (index 0 unused, then 1..N).
void EvaluateNetworkInt(const IntNetwork& net, const double* input, int32_t* neuronOutputs);

// Empty when the network's sizes and connections are consistent (sources of hidden neurons are
// inputs, sources of outputs are hidden neurons, counts add up); otherwise what is wrong.
const char* CheckNetwork(const IntNetwork& net);

}  // namespace vuvoze::textocr

#pragma once

// The same constant as left.h under the same name, but another value: a source may include
// one of the two headers, never both.
namespace guard {

constexpr int kWidth = 2;

}  // namespace guard

#pragma once

namespace guard {

constexpr int kLimit = 3;
int Twice(int x);

}  // namespace guard

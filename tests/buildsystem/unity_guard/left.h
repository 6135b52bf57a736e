#pragma once

namespace guard {

constexpr int kWidth = 1;

}  // namespace guard

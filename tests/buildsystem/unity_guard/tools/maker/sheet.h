#pragma once

// A header of a tool folder, included by its folder's name as the tests include the page makers.
namespace guard {

constexpr int kSheetRows = 3;

}  // namespace guard

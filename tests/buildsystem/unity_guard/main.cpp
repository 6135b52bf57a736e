// Exits with 0 only when every source used its own definitions.
#include "parts.h"

int main() {
  using namespace guard;
  return (A() == 1 && B() == 2 && C() == 6 && D() == 4 && E() == 5 && F() == 10 && G() == 1 && H() == 2 && I() == 3 && J() == 9) ? 0 : 1;
}

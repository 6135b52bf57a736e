// A view header including the store below it: allowed.
#pragma once
#include "store/planted.h"

// An include of a header that is not ours is left alone; one of the editor's own folder too.
#include "editor/planted.h"
#include "gtest/gtest.h"

#include "editor/score_editor.h"

// A store header that reaches up into the view: the floors check must name this include.
#pragma once
#include "view/planted.h"

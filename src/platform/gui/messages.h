#pragma once
// Numbered messages between windows live in platform/core (engines post them too).
#include "platform/core/messages.h"

// Kept for the files that still include it; the UTF-8 helpers live in util/text.h.
#pragma once

#include "util/text.h"

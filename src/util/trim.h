// Kept for the files that still include it; trimming lives in util/text.h.
#pragma once

#include "util/text.h"

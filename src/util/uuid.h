// Random UUIDs (version 4) in their hyphenated lower-case text form.
#pragma once

#include <string>

namespace kovalith {

// A new random UUID version 4 from the secure random source, as 36 lower-case characters
// (8-4-4-4-12 hexadecimal digits). When the random source cannot deliver, the program ends with
// "secure random source failed" on standard error.
std::string random_uuid_v4();

}  // namespace kovalith

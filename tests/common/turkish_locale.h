// Switching a test process to the Turkish locale, where the C library writes a decimal comma and GLib
// maps "I" to the dotless "ı".
#pragma once

#include <clocale>
#include <cstdio>
#include <string>

namespace kovalith::test {

// Sets every locale category to tr_TR.UTF-8 (scripts/bootstrap makes it); false when it is not installed.
// Every test case runs in a process of its own, so nothing is restored.
inline bool use_turkish_locale() {
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) return false;
    // The locale must really change what printf writes, or the test would prove nothing.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
}

}  // namespace kovalith::test

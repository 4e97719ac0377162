#pragma once

// The standard library's <regex>, for every file of the system that uses it. With AddressSanitizer's
// instrumentation inlined into its compiler and automaton, GCC's -Wmaybe-uninitialized reports members of the
// library's own objects that are set on every path before they are read; the warning is silenced for the
// header's code only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

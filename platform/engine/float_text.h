#pragma once
// Floating-point numbers as text and back, exactly as std::to_chars and
// std::from_chars write and read them: the shortest text that reads back as the
// same value. Traces, replays and node dumps go through these, so a standard
// library without the floating-point forms (the browser build's) writes the same
// files: there the fallback below does the work.

#include <charconv>

namespace engine {

/// The shortest text that reads back as `value`, fixed or scientific, whichever is
/// shorter (fixed on a tie), as std::to_chars(first, last, value) writes it.
std::to_chars_result floatToChars(char* first, char* last, float value);
std::to_chars_result floatToChars(char* first, char* last, double value);

/// Reads a number as std::from_chars with chars_format::general does: no blanks, no
/// '+', no hexadecimal; result_out_of_range when it overflows or underflows.
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result floatFromChars(const char* first, const char* last, double& value);

/// The same built on the C library, for a standard library that lacks them. Always
/// compiled, so that the tests can hold it to the standard library's own text.
namespace charconv_fallback {
std::to_chars_result toChars(char* first, char* last, float value);
std::to_chars_result toChars(char* first, char* last, double value);
std::from_chars_result fromChars(const char* first, const char* last, float& value);
std::from_chars_result fromChars(const char* first, const char* last, double& value);
}  // namespace charconv_fallback

}  // namespace engine

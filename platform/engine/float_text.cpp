/*
 * Turns floating-point numbers into text and back, through the standard library where it has these
 * forms and otherwise through a fallback on the C library. The fallback writes by trying more and
 * more digits until the text reads back as the same value, then picks the shorter of two layouts.
 * It reads by copying the range into a string for strtof or strtod and mapping the stopping place
 * back. The type's own parser is passed to both directions, because a float's text has to be
 * judged by reading it as a float.
 */
#include "platform/engine/float_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <version>

namespace engine {

namespace charconv_fallback {
namespace {

/// The fewest significant digits that round-trip, written fixed or scientific.
template <class T>
std::to_chars_result shortest(char* first, char* last, T value, int maxDigits, T (*read)(const char*, char**)) {
    std::string out;
    // NaN never equals itself, so the round-trip search below could not recognise it.
    if (std::isnan(value)) {
        out = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else {
        char scientific[64];
        int digits = 1;
        // The search stops at `maxDigits` without a test, as that many digits always round-trip.
        for (; digits < maxDigits; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
            if (read(scientific, nullptr) == value) break;
        }
        // Written again because a search that ran to the end leaves the text one digit short.
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
        // "-d.ddde+XX": the sign, the significant digits and the exponent.
        const char* p = scientific;
        const bool negative = *p == '-';
        if (negative) ++p;
        std::string mantissa;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') mantissa += *p;
        const int exponent = std::atoi(p + 1);

        std::string fixed;
        const int count = int(mantissa.size());
        // Minus zero takes this branch too and keeps the sign read from the text, giving "-0".
        if (value == T(0)) {
            fixed = "0";
        } else if (exponent >= count - 1) {
            // A whole number is written with all its digits, as the standard library does.
            char whole[64];
            // The mantissa padded with zeros could differ from the value: the float 123456792
            // needs only the digits 12345679, and padding would give 123456790.
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(value)));
            fixed = whole;
        } else if (exponent >= 0) {
            // 1234.5 has mantissa "12345" and exponent 3, so the point goes after four digits.
            fixed = mantissa.substr(0, std::size_t(exponent + 1)) + "." + mantissa.substr(std::size_t(exponent + 1));
        } else {
            // 0.00012 has mantissa "12" and exponent -4: three zeros follow the point.
            fixed = "0." + std::string(std::size_t(-exponent - 1), '0') + mantissa;
        }
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        std::string sci = mantissa.substr(0, 1) + (count > 1 ? "." + mantissa.substr(1) : "") + exponentText;
        // The sign adds the same length to both, so it is left out of the comparison. 100000
        // becomes "1e+05" (5 characters against 6); 0.00012 ties with "1.2e-04" at 7 and stays
        // fixed.
        out = (negative ? "-" : "") + (sci.size() < fixed.size() ? sci : fixed);
    }
    // Nothing is written when the text does not fit. No ending null is added either, so the
    // returned pointer is the only mark of the end.
    if (std::ptrdiff_t(out.size()) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

float parseFloat(const char* text, char** end) { return std::strtof(text, end); }
double parseDouble(const char* text, char** end) { return std::strtod(text, end); }

template <class T>
std::from_chars_result read(const char* first, const char* last, T& value, T (*parse)(const char*, char**)) {
    // from_chars takes no blanks and no '+', and reads "0x1" as 0 followed by "x1".
    if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+')
        return {first, std::errc::invalid_argument};
    const char* digits = *first == '-' ? first + 1 : first;
    const bool hex = last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // The C parsers need an ending null, which the range may lack. For "0x1f" only "0" is copied,
    // so they cannot read it as hexadecimal.
    const std::string text(first, hex ? digits + 1 : last);
    char* end = nullptr;
    // The parsers set errno on a range error but do not clear it, so an old ERANGE would be taken
    // for a new one.
    errno = 0;
    const T parsed = parse(text.c_str(), &end);
    // The end found in the copy becomes a place in the caller's text: "2.5ms" stops 3 characters
    // in.
    const char* stop = first + (end - text.c_str());
    if (stop == first) return {first, std::errc::invalid_argument};
    // ERANGE may also come with a tiny but usable subnormal result, which is accepted. Only
    // infinity or zero is refused, and `value` is then left alone.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == T(0))) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

}  // namespace

std::to_chars_result toChars(char* first, char* last, float value) {
    // 9 digits are enough for any float and 17 for any double.
    return shortest(first, last, value, 9, parseFloat);
}
std::to_chars_result toChars(char* first, char* last, double value) {
    return shortest(first, last, value, 17, parseDouble);
}
std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return read(first, last, value, parseFloat);
}
std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return read(first, last, value, parseDouble);
}

}  // namespace charconv_fallback

// The standard library says through __cpp_lib_to_chars that it has the floating-point
// forms (libstdc++ does; the libc++ of Debian's emscripten has integers only).
#if defined(__cpp_lib_to_chars)
std::to_chars_result floatToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::to_chars_result floatToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}
std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}
#else
std::to_chars_result floatToChars(char* first, char* last, float value) {
    return charconv_fallback::toChars(first, last, value);
}
std::to_chars_result floatToChars(char* first, char* last, double value) {
    return charconv_fallback::toChars(first, last, value);
}
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return charconv_fallback::fromChars(first, last, value);
}
std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return charconv_fallback::fromChars(first, last, value);
}
#endif

}  // namespace engine

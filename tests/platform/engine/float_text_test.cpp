// The fallback for floats as text (the browser build's: its standard library has no
// floating-point to_chars or from_chars) must write and read exactly what the standard
// library does here, or a trace, a replay or a node dump made in the browser would
// differ from the desktop's.

#include "platform/engine/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

template <class T>
std::string standardText(T value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

template <class T>
std::string compatText(T value) {
    char text[64];
    const auto result = engine::charconv_fallback::toChars(text, text + sizeof text, value);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(text, result.ptr);
}

/// Writes like the standard library and reads its own text back to the same value.
template <class T>
void expectSameAsStandard(T value) {
    const std::string text = compatText(value);
    ASSERT_EQ(text, standardText(value)) << "for " << double(value);
    if (std::isnan(value)) return;
    T back{};
    const auto read = engine::charconv_fallback::fromChars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(read.ec, std::errc()) << text;
    ASSERT_EQ(read.ptr, text.data() + text.size()) << text;
    ASSERT_EQ(back, value) << text;
}

TEST(CharconvFallback, WritesFloatsAsTheStandardLibraryDoes) {
    // Points and scales the game writes, whole numbers (written with all their digits),
    // the switch between fixed and scientific, and the ends of the range.
    for (float value : {0.0f, -0.0f, 1.0f, 512.0f, 0.5f, 383.25f, 0.1f, 812.9137f, 1000.0f, 1024.0f, 1e6f, 1e7f,
                        123456789.0f, 1e-5f, 0.0001f, -7.5f, 100000.0f, std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        expectSameAsStandard(value);
    std::mt19937 bits(7);
    for (int i = 0; i < 5000; ++i) {
        const auto raw = static_cast<std::uint32_t>(bits());
        float value;
        std::memcpy(&value, &raw, sizeof value);
        if (!std::isnan(value)) expectSameAsStandard(value);
        expectSameAsStandard(float(bits() % 4096000) / 4.0f);  // quarter points on a large screen
    }
}

TEST(CharconvFallback, WritesDoublesAsTheStandardLibraryDoes) {
    for (double value : {0.0, 0.1, 1.0 / 3.0, 1e21, 1e22, 123456789012345678.0, 5e-324, 1.7976931348623157e308})
        expectSameAsStandard(value);
    std::mt19937_64 bits(7);
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t raw = bits();
        double value;
        std::memcpy(&value, &raw, sizeof value);
        if (!std::isnan(value)) expectSameAsStandard(value);
    }
}

TEST(CharconvFallback, ReadsWhereTheStandardLibraryStopsAndFailsAsItDoes) {
    for (const char* text : {"12.5", "-3", "1e999", "1e-999", "12abc", "-", "", " 1", "+1", "abc", ".5", "5.", "0x10",
                             "-0x10", "inf", "-inf", "1e", "1e+", "00012"}) {
        SCOPED_TRACE(text);
        const char* end = text + std::strlen(text);
        float standard = 42, compat = 42;
        const auto a = std::from_chars(text, end, standard);
        const auto b = engine::charconv_fallback::fromChars(text, end, compat);
        EXPECT_EQ(b.ec, a.ec);
        EXPECT_EQ(b.ptr - text, a.ptr - text);
        EXPECT_EQ(compat, standard);
    }
}

TEST(CharconvFallback, ATooSmallBufferIsRefused) {
    char text[3];
    const auto result = engine::charconv_fallback::toChars(text, text + sizeof text, 383.25f);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, text + sizeof text);
}

}  // namespace

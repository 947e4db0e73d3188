#pragma once
// A PNG that is only its header: a few dozen bytes declaring an image of any size.

#include <cstdint>
#include <string>

namespace testing_support {

/// The first bytes of a PNG that declares width x height pixels and holds none: what
/// would decode to width x height x 4 bytes.
inline std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((side >> shift) & 0xff);
    png += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // depth, colour, ..., a CRC
    return png;
}

}  // namespace testing_support

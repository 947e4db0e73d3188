#pragma once
// A small sound file written at test time.

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

/// Writes `samples` of 16-bit mono silence at `rate` samples a second (a second at
/// 44.1 kHz by default) as a WAV file.
inline void writeSilentWav(const std::string& path, int samples = 44100, std::uint32_t rate = 44100) {
    auto le32 = [](std::ofstream& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i) & 0xFF));
    };
    auto le16 = [](std::ofstream& out, std::uint16_t v) {
        out.put(char(v & 0xFF));
        out.put(char(v >> 8));
    };
    std::ofstream out(path, std::ios::binary);
    const auto bytes = std::uint32_t(samples * 2);
    out << "RIFF";
    le32(out, 36 + bytes);
    out << "WAVEfmt ";
    le32(out, 16);         // the format chunk's size
    le16(out, 1);          // PCM
    le16(out, 1);          // mono
    le32(out, rate);       // samples a second
    le32(out, rate * 2);   // bytes a second
    le16(out, 2);          // bytes a sample
    le16(out, 16);         // bits a sample
    out << "data";
    le32(out, bytes);
    for (int i = 0; i < samples; ++i) le16(out, 0);
}

}  // namespace testing_support

#include "platform/engine/trace.h"

#include <cmath>

namespace engine {

Trace::~Trace() {
    if (file_) {
        std::fflush(file_);
        std::fclose(file_);
    }
}

bool Trace::open(const std::string& path) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    // Line buffering: each record reaches the file in one write, so a kill loses at most the last line.
    std::setvbuf(file_, nullptr, _IOLBF, 1 << 16);
    return true;
}

void Trace::record(std::string_view kind, std::string_view fields) {
    if (!file_ && !capture_) return;
    std::string& line = line_;
    char number[24];
    line.assign(number, static_cast<std::size_t>(std::snprintf(number, sizeof number, "%ld", frame_)));
    line += '\t';
    line += kind;
    line += '\t';
    line += fields;
    // One record a line: a stray line break inside a field must not split the record.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    if (capture_) capture_->push_back(line);
    if (file_) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file_);
    }
}

void Trace::flush() {
    if (file_) std::fflush(file_);
}

std::string formatVolume(float volume) {
    double rounded = std::round(static_cast<double>(volume) * 10.0) / 10.0;
    if (rounded == 0.0 || std::isnan(rounded)) rounded = 0.0;  // never "-0.0" or "nan"
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rounded);
    return text;
}

}  // namespace engine

#include "platform/engine/trace.h"

#include <cmath>
#include <cstdio>

namespace engine {

bool Trace::open(const std::string& path) { return file_.open(path); }

void Trace::record(std::string_view kind, std::string_view fields) {
    if (!file_.isOpen() && !capture_) return;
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
    if (file_.isOpen()) {
        // Each record reaches the file in one write, so a kill loses at most the last line.
        line += '\n';
        file_.append(line);
        file_.flush();
    }
}

void Trace::flush() { file_.flush(); }

std::string formatVolume(float volume) {
    double rounded = std::round(static_cast<double>(volume) * 10.0) / 10.0;
    if (rounded == 0.0 || std::isnan(rounded)) rounded = 0.0;  // never "-0.0" or "nan"
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rounded);
    return text;
}

}  // namespace engine

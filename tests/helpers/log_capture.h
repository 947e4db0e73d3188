#pragma once
// A capture of the debug log.

#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace testing_support {

/// Keeps every debug-log line written while it lives.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { engine::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;
};

}  // namespace testing_support

#pragma once
// The trace: one record a line, fields separated by tabs, the frame number first.
// Tests read it to check timing, sound and service calls.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/files.h"

namespace engine {

class Trace {
public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    /// Starts writing to a file. False when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    /// Writes what is left and closes the file; false when any write or the close failed.
    bool close() { return file_.close(); }
    /// What went wrong with the file ("cannot write '<path>' (<reason>)"), or empty.
    const std::string& failure() const { return file_.failure(); }
    void setFrame(long frame) { frame_ = frame; }
    long frame() const { return frame_; }

    /// Also keeps every record line (without newline) in a list, for tests.
    void captureTo(std::vector<std::string>* lines) { capture_ = lines; }

    /// Writes "<frame>\t<kind>\t<fields>" (fields already tab-separated).
    void record(std::string_view kind, std::string_view fields);
    void flush();

private:
    files::OutputFile file_;
    std::vector<std::string>* capture_ = nullptr;
    std::string line_;  // the record being written, reused
    long frame_ = 0;
};

/// Formats a volume with one decimal ("0.0", "1.0").
std::string formatVolume(float volume);

}  // namespace engine

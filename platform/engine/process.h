#pragma once
// What a program does first, whatever the system: its command line as UTF-8 text, and
// standard streams that are safe to write to and reach the player.

#include <functional>
#include <string>
#include <vector>

namespace engine::process {

/// The command line, the program's name first, as UTF-8 text (on Windows read from the
/// system's wide command line, not from the code page's `argv`).
std::vector<std::string> arguments(int argc, char** argv);

/// Readies the standard streams before anything else is opened. On Linux a closed one is
/// opened on /dev/null (else the first file opened would take its number and get its
/// messages) and a write past the file-size limit or into a closed pipe fails instead of
/// killing the program. On Windows the streams write bytes as they are (no CRLF) and, in
/// a program without a console of its own, reach the console of the program that started
/// it; with none there and nowhere else to go, they go to the file `messageFile` names
/// (made or truncated; empty: nowhere), which is asked for only then.
void prepareStandardStreams(const std::function<std::string()>& messageFile);

/// Has memory freed by the program go back to the system instead of staying with the
/// process. Called first thing. With glibc, a block of 128 KB or more (a picture's pixels)
/// always gets pages of its own, returned when it is freed (by default the bar rises to the
/// largest block freed so far, so later pictures land in the heap and leave holes), the top
/// of the heap is given back past 128 KB free, and all threads share one heap (the picture
/// decoder's thread would otherwise keep one of its own). Elsewhere it does nothing.
void returnFreedMemory();

/// This process's number.
unsigned long id();

}  // namespace engine::process

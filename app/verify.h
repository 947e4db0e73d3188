#pragma once
// --verify REPLAY: re-plays a recording (a whole session or one game) as fast as the
// machine allows and prints one JSON line on stdout: the file's rules id, its seed,
// the frames run, and for each game that ended its result and frame. It draws
// nothing, decodes no image (a PNG's header gives its size), opens no audio device
// and writes no file; the settings live in memory, starting from --settings when it
// is given (read, never written), else from a fresh store.
//
// Exit status: 0 with the JSON line; 2 for a malformed replay ("replay:LINE: what is
// wrong" on stderr, and nothing on stdout); 3 for a replay of other rules (unless
// --any-rules).

#include "app/cli.h"
#include "platform/engine/application.h"

namespace app {

/// Runs the verification the options name (options.verifyPath set); returns the exit status.
int runVerify(const Options& options, engine::Application& app);

}  // namespace app

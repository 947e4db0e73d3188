// Hostile and careless files around the built program: a second copy on the same
// settings file, odd things given as settings, its lock, assets, outputs and replays,
// and a hostile start (closed descriptors, a file-size limit, a pipe that closes,
// another account, a display that is not there). Each case is a small fixture made
// here; the program must neither hang, nor grow without bound, nor harm a file, and
// must say what is wrong in one line.

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/running_game.h"
#include "tests/helpers/png_header.h"

namespace {

namespace fs = std::filesystem;
using app_testing::Outcome;
using app_testing::RunningGame;
using app_testing::waitFor;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

/// Runs the built program in `dir`; a run that outlives a minute is stopped (status 137).
/// `before` goes first on the shell's line (a limit, a reader, the environment); `launcher`
/// starts the program (as another account, with descriptors closed).
Outcome runWithTimeLimit(const TempFolder& dir, const std::string& args, const std::string& before = "",
                         const std::string& launcher = "") {
    // The order on the shell's line matters. `before` may hold shell syntax, such as `ulimit -f 1;
    // `, which `timeout` could not start as a command, so it stays in front. `launcher` is a
    // command, so it comes after `timeout` and falls under the same minute.
    return app_testing::runProgram(dir, args, before + "timeout -s KILL 60 " + launcher);
}

// Counts newline characters, so a last line without one is not counted and empty text gives 0.
long lineCount(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

// Parsing runs with exceptions off: text that is not JSON yields a discarded value, which is no
// object, and ends in -1 like a missing or non-integer best. As the tests ask for 5 or 500 at
// least, -1 fails the expectation instead of throwing out of the test.
int savedBest(const std::string& path) {
    const auto json = nlohmann::json::parse(readFile(path), nullptr, false);
    if (!json.is_object() || !json.contains("Is_High_Score") || !json["Is_High_Score"].is_number_integer()) return -1;
    return json["Is_High_Score"].get<int>();
}

// The steps build on each other: the first copy must be known to hold the lock before the second
// is tried, it must still be running while the copy on other.json plays, and only then is it
// killed to see that the settings file can be used again.
TEST(TwoCopies, ASecondCopyOnTheSameSettingsIsRefusedAndTouchesNothing) {
    TempFolder dir("two-copies");
    const std::string settings = dir / "settings.json";
    const std::string saved = R"({"Is_High_Score": 500, "isRunMoreThanOnce": true})";
    writeFile(settings, saved);

    // Stopped when it goes out of scope, so a failed assertion leaves no copy playing.
    RunningGame first(dir, {"--headless", "--autoplay=100", "--seed", "2", "--frames", "100000000", "--settings",
                            "settings.json", "--trace", "first.txt"});
    // Also guards the kill further down: `kill` with 0 would signal the test's own process group,
    // and with -1 every process it may signal.
    ASSERT_GT(first.pid(), 0);
    // Its trace is opened after its lock is taken: once the trace has a line, the lock is held.
    const bool held = waitFor([&] { return !readFile(dir / "first.txt").empty(); }, std::chrono::seconds(10));
    // A third contender, this time inside the test process. The lock object is a temporary that
    // lives only for this statement, and it uses the full path while the copies are given the bare
    // name.
    EXPECT_EQ(engine::SettingsLock(settings).state(), engine::SettingsLock::State::HeldElsewhere);
    ASSERT_TRUE(held) << "the first copy never started";

    // Three kinds of output are asked for so that the loop below can tell whether the refusal came
    // before any of them was opened.
    const Outcome second = runWithTimeLimit(dir, "--headless --autoplay=100 --frames 600 --settings settings.json "
                                                 "--trace t.txt --record r.txt --dump 1:d.json");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(lineCount(second.errors), 1) << second.errors;
    EXPECT_NE(second.errors.find("another copy of the game is using the settings file 'settings.json'"),
              std::string::npos)
        << second.errors;
    for (const char* output : {"t.txt", "r.txt", "d.json"})
        EXPECT_FALSE(fs::exists(dir / output)) << "the refused copy made " << output;
    // At least 500, not exactly 500: the first copy is still playing and may have saved a better
    // score by now.
    EXPECT_GE(savedBest(settings), 500);

    // Runs while the first copy still holds its lock, which shows that the lock belongs to a
    // settings file and not to the program as a whole.
    const Outcome separate = runWithTimeLimit(dir, "--headless --frames 30 --settings other.json");
    EXPECT_EQ(separate.status, 0) << "a copy on another settings file runs beside it: " << separate.errors;

    // SIGKILL cannot be caught, so the first copy gets no chance to tidy up. The last run then
    // shows that the lock ends with its process, whatever file is left behind.
    ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
    first.stop();  // reaps the killed copy
    EXPECT_GE(savedBest(settings), 500) << "the first copy's best is intact";
    const Outcome after = runWithTimeLimit(dir, "--headless --frames 30 --settings settings.json");
    EXPECT_EQ(after.status, 0) << "the killed copy's lock is gone: " << after.errors;
}

// --- one odd file at a time ------------------------------------------------------------

/// A headless game played by the built-in player for 25 seconds, on the test's own copy of the assets.
const std::string kPlay = "--headless --autoplay=100 --seed 1 --frames 1500 --assets assets";

// One row of the table. The loop in the test copies the assets, calls `prepare`, runs the program
// with the arguments it returned, compares `status` and `said`, and calls `check` on the same
// folder before that folder goes out of scope.
struct Case {
    const char* name;
    // Device nodes and a file of another account need root; root reads unreadable folders.
    enum Needs { Anyone, Root, NotRoot } needs;
    // Runs after the assets have been copied into the folder, so it may replace or remove an image
    // there.
    std::function<std::string(const TempFolder&)> prepare;  // makes the fixture, returns the arguments
    // In the table, 0 goes with a game that played on, 1 with a lock that could not be taken or an
    // output that failed, and 2 with arguments, a replay or a display refused at the start.
    int status;
    // Each entry is a fragment searched for in stderr, not a whole line. The number of entries is
    // compared with the number of lines, so one extra or repeated message fails the case.
    std::vector<std::string> said;                          // stderr has one line saying each ({} : silence)
    // Called even when the status or the messages were wrong, because those are EXPECTs. Rows that
    // take rights away rely on this to give them back.
    std::function<void(const TempFolder&)> check;           // what must hold afterwards
    std::string before = "";    // see runWithTimeLimit
    std::string launcher = "";
};

/// Starts the program as an account that is not the test's, so that modes bind: root
/// ignores them. The test's own account is already bound by them.
std::string asAnotherAccount() { return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

/// The test's folder opened to every account, as a shared folder is.
void shareFolder(const TempFolder& d) { fs::permissions(d.path(), fs::perms::all | fs::perms::sticky_bit); }

// A directory iterator has no set order, so the names are sorted to compare with a fixed list.
// Leftovers such as a lock or temporary file show up here too.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Every line of a trace starts with its frame number: nothing else was written into it.
bool onlyTraceLines(const std::string& text) {
    // `start` sits on the first character of a line, and only that character is tested. In
    // "1\tx\noops\n" it goes from 0 to 4, finds 'o' and returns false. After a final newline it
    // equals the size and the loop ends.
    std::size_t start = 0;
    while (start < text.size()) {
        if (text[start] < '0' || text[start] > '9') return false;
        start = text.find('\n', start);
        if (start == std::string::npos) break;
        ++start;
    }
    // Empty text is refused, so a trace that was never written does not pass as a clean one.
    return !text.empty();
}

// ASSERT needs a function that returns nothing, hence a helper. When it fails it leaves only this
// helper: the calling `prepare` goes on and the program is still run, with the failure on record.
void makeNode(const std::string& path, unsigned major, unsigned minor) {
    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)), 0) << path;
}

// `lstat` looks at the name itself, so a link to a FIFO does not count as a FIFO. The mask drops
// the permission bits and leaves the type; a missing path gives false.
bool isNode(const std::string& path, mode_t type) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// The best of 3 is below the 5 that the playing rows look for afterwards, so finding 5 or more
// proves a save. Rows where nothing may be written compare the file with this exact text.
const std::string kSaved = R"({"Is_High_Score": 3, "isRunMoreThanOnce": true})";

// The lambdas capture nothing and receive the folder as an argument, so building the table touches
// no file. Each fixture is made only when the loop calls its `prepare`.
std::vector<Case> cases() {
    return {
        {"settings: a FIFO", Case::Anyone,
         [](const TempFolder& d) {
             ::mkfifo((d / "settings.json").c_str(), 0644);
             // An ordinary open of a FIFO for reading waits until someone writes. Nobody does
             // here, so a program that opened it without looking at its type would sit until the
             // time limit and end with 137 instead of 0.
             return kPlay + " --settings settings.json";
         },
         0, {"settings.json is a FIFO, not a regular file"},
         [](const TempFolder& d) { EXPECT_TRUE(isNode(d / "settings.json", S_IFIFO)); }},
        {"settings: an endless device", Case::Root,
         [](const TempFolder& d) {
             // Reading this node never reaches an end, so loading it like a file would take memory
             // without bound. The program has to decide by type before it reads.
             makeNode(d / "zero", 1, 5);
             return kPlay + " --settings zero";
         },
         0, {"zero is a device, not a regular file"},
         [](const TempFolder& d) {
             EXPECT_TRUE(isNode(d / "zero", S_IFCHR));
             // Unusable settings text is moved aside under this suffix, as the deeply nested row
             // shows. A device must stay under its own name.
             EXPECT_FALSE(fs::exists(d / "zero.corrupt"));
         }},
        {"settings: a null device", Case::Root,
         [](const TempFolder& d) {
             // The opposite of the endless device: it reads as empty at once and swallows writes.
             // It could pass for an empty settings file, and a save that renames a new file over
             // it would replace the node.
             makeNode(d / "null", 1, 3);
             return kPlay + " --settings null";
         },
         0, {"null is a device, not a regular file"},
         [](const TempFolder& d) {
             EXPECT_TRUE(isNode(d / "null", S_IFCHR)) << "never renamed, never replaced by a regular file";
             EXPECT_FALSE(fs::exists(d / "null.corrupt"));
             // The refusal comes early enough that not even a lock file is made beside the device.
             EXPECT_FALSE(fs::exists(d / "null.lock"));
         }},
        {"settings: a symlink to a private file", Case::Anyone,
         [](const TempFolder& d) {
             fs::create_directory(d.path() / "real");
             writeFile(d / "real/settings.json", kSaved);
             // Owner-only rights are set before the run so that the check can see whether a save
             // widened them.
             fs::permissions(d / "real/settings.json", fs::perms::owner_read | fs::perms::owner_write);
             // A relative target is resolved from the folder of the link, not from the working
             // folder of whoever opens it.
             fs::create_symlink("real/settings.json", d / "settings.json");
             return kPlay + " --settings settings.json";
         },
         0, {},
         [](const TempFolder& d) {
             // A save that renamed its new file over this path would leave a regular file here and
             // the old best in the target.
             EXPECT_TRUE(fs::is_symlink(d / "settings.json"));
             EXPECT_GE(savedBest(d / "real/settings.json"), 5) << "the game's best reached the link's target";
             // The mask keeps only the read, write and execute bits. A target made afresh under a
             // usual umask would be readable by others and fail here.
             EXPECT_EQ(fs::status(d / "real/settings.json").permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"settings: a planted temporary link", Case::Anyone,
         [](const TempFolder& d) {
             // The link occupies the name "settings.json.tmp". A save that opened that name for
             // writing and followed the link would overwrite the file it points to.
             writeFile(d / "victim", "precious");
             fs::create_symlink("victim", d / "settings.json.tmp");
             return kPlay + " --settings settings.json";
         },
         0, {},
         [](const TempFolder& d) {
             EXPECT_EQ(readFile(d / "victim"), "precious");
             // Paired with the line before: leaving the linked file alone is not enough, the save
             // itself must still succeed.
             EXPECT_GE(savedBest(d / "settings.json"), 5);
         }},
        {"settings: nested 100000 deep", Case::Anyone,
         [](const TempFolder& d) {
             // The brackets balance, so this is valid JSON of only 200,006 bytes; the depth is the
             // trouble. Code that calls itself once per level could run out of stack on it.
             writeFile(d / "settings.json", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
             return kPlay + " --settings settings.json";
         },
         0, {"is nested deeper than any settings file"},
         [](const TempFolder& d) {
             EXPECT_TRUE(fs::exists(d / "settings.json.corrupt"));
             EXPECT_GE(savedBest(d / "settings.json"), 5) << "a clean start that saves";
         }},
        {"settings: a folder that cannot be made", Case::Anyone,
         [](const TempFolder& d) {
             // A regular file already has the name the settings folder would need, so creating the
             // folder must fail for every account, root included.
             writeFile(d / "plain", "x");
             return kPlay + " --settings plain/settings.json";
         },
         0, {"settings: the folder 'plain' cannot be made"},
         [](const TempFolder& d) { EXPECT_EQ(readFile(d / "plain"), "x"); }},
        {"settings: a folder nobody may write", Case::Anyone,
         [](const TempFolder& d) {
             // The program may run as another account here, so the outer folder has to let it in.
             // Otherwise it would fail before reaching 'shared', for a different reason than the
             // one expected.
             shareFolder(d);
             fs::create_directory(d.path() / "shared");
             writeFile(d / "shared/settings.json", kSaved);
             // Read and enter for everybody, write for nobody: the saved file can be loaded, but
             // nothing can be created, renamed or removed beside it.
             fs::permissions(d / "shared", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return kPlay + " --settings shared/settings.json";
         },
         0, {"settings: the folder 'shared' cannot be written (Permission denied); values are kept in memory"},
         [](const TempFolder& d) {
             // Gives the owner's rights back, since an ordinary account could not delete the file
             // inside without write permission on its folder.
             fs::permissions(d / "shared", fs::perms::owner_all);
             EXPECT_EQ(readFile(d / "shared/settings.json"), kSaved);
             // The whole listing is compared, so a lock, temporary or set-aside file left in the
             // folder would fail the case.
             EXPECT_EQ(namesIn(d / "shared"), std::vector<std::string>{"settings.json"});
         },
         "", asAnotherAccount()},
        // A lock that is there but cannot be taken: this copy cannot know that it is alone.
        {"lock: a file nobody may open (mode 000)", Case::Anyone,
         [](const TempFolder& d) {
             // The sticky bit matters when the test is root: the other account may create files
             // here but may not remove or rename the lock file, which it does not own.
             shareFolder(d);
             writeFile(d / "settings.json", kSaved);
             writeFile(d / "settings.json.lock", "");
             fs::permissions(d / "settings.json.lock", fs::perms::none);
             // The trace is asked for only so that the check can see that the lock is tried before
             // outputs are opened.
             return kPlay + " --settings settings.json --trace t.txt";
         },
         1, {"settings: the lock file 'settings.json.lock' cannot be opened (Permission denied)"},
         [](const TempFolder& d) {
             EXPECT_EQ(readFile(d / "settings.json"), kSaved);
             EXPECT_FALSE(fs::exists(d / "t.txt")) << "a refused copy opens no output";
         },
         "", asAnotherAccount()},
        {"lock: another account's private one in a shared folder", Case::Root,
         [](const TempFolder& d) {
             shareFolder(d);
             writeFile(d / "settings.json", kSaved);
             // The settings file itself is open to everybody, so the lock file alone can be the
             // cause of the refusal.
             fs::permissions(d / "settings.json", fs::perms::all);
             writeFile(d / "settings.json.lock", "");
             // Readable and writable for its owner, which is the test's account. Without root the
             // program would run as that same account and could open it, hence the need for root
             // in this row.
             fs::permissions(d / "settings.json.lock", fs::perms::owner_read | fs::perms::owner_write);
             return kPlay + " --settings settings.json";
         },
         1, {"settings: the lock file 'settings.json.lock' cannot be opened (Permission denied)"},
         [](const TempFolder& d) { EXPECT_EQ(readFile(d / "settings.json"), kSaved); },
         "", asAnotherAccount()},
        {"lock: a FIFO", Case::Anyone,
         [](const TempFolder& d) {
             writeFile(d / "settings.json", kSaved);
             ::mkfifo((d / "settings.json.lock").c_str(), 0644);
             // A FIFO given as settings lets the game go on without the file, with status 0. The
             // same thing in the lock's place stops the program with status 1.
             return kPlay + " --settings settings.json";
         },
         1, {"settings: the lock file 'settings.json.lock' is a FIFO, not a regular file"},
         [](const TempFolder& d) {
             EXPECT_EQ(readFile(d / "settings.json"), kSaved);
             EXPECT_TRUE(isNode(d / "settings.json.lock", S_IFIFO));
         }},
        {"assets: a huge declared image", Case::Anyone,
         [](const TempFolder& d) {
             // Replaces the copied image by a bare header. At four bytes a pixel it promises 60000
             // x 60000 x 4 = 14,400,000,000 bytes, so the size has to be judged from the header
             // before memory is set aside.
             writeFile(d / "assets/Front.png", testing_support::pngHeaderOnly(60000, 60000));
             return kPlay + " --settings settings.json --trace t.txt";
         },
         0, {"missing image: Front.png"},
         [](const TempFolder& d) {
             // The terminal only hears that the image is missing; the reason, with the declared
             // size, is in the trace.
             EXPECT_NE(readFile(d / "t.txt").find("Front.png declares 60000x60000 pixels"), std::string::npos);
             EXPECT_GE(savedBest(d / "settings.json"), 5) << "the game played on";
         }},
        {"assets: a tiny image that decodes past what one may take", Case::Anyone,
         [](const TempFolder& d) {
             // At four bytes a pixel this is 8000 x 8000 x 4 = 256,000,000 bytes, and divided by
             // 1,048,576 that gives the 244 MB named in the trace. Each side is modest compared
             // with the row before, so the decoded size has to be looked at too.
             writeFile(d / "assets/Front.png", testing_support::pngHeaderOnly(8000, 8000));
             return kPlay + " --settings settings.json --trace t.txt";
         },
         0, {"missing image: Front.png"},
         [](const TempFolder& d) {
             EXPECT_NE(readFile(d / "t.txt").find("Front.png declares 8000x8000 pixels, 244 MB decoded"),
                       std::string::npos);
             EXPECT_GE(savedBest(d / "settings.json"), 5) << "the game played on";
         }},
        {"assets: an image that is a FIFO", Case::Anyone,
         [](const TempFolder& d) {
             // The copied image goes first because `mkfifo` fails on a name that exists.
             fs::remove(d / "assets/Blood.png");
             ::mkfifo((d / "assets/Blood.png").c_str(), 0644);
             return kPlay + " --settings settings.json";
         },
         0, {"missing image: Blood.png"},
         [](const TempFolder& d) { EXPECT_GE(savedBest(d / "settings.json"), 5); }},
        {"assets: an unreadable folder", Case::NotRoot,
         [](const TempFolder& d) {
             // This closes the folder to its own owner as well, but not to root, which is why the
             // row is left out for root.
             fs::permissions(d / "assets", fs::perms::none);
             return kPlay + " --settings settings.json";
         },
         2, {"--assets: 'assets' cannot be read"},
         [](const TempFolder& d) {
             // Restored first, because the copied images could not be deleted from a closed
             // folder.
             fs::permissions(d / "assets", fs::perms::owner_all);
             // The asset folder is examined before a settings file is created, so a refused start
             // leaves nothing behind.
             EXPECT_FALSE(fs::exists(d / "settings.json"));
         }},
        {"outputs: a full disk", Case::Root,
         [](const TempFolder& d) {
             // Every write to such a node fails with "No space left on device". Each output gets
             // its own node, so each of the four messages can be matched to its option by name.
             for (const char* node : {"full1", "full2", "full3", "full4"}) makeNode(d / node, 1, 7);
             return kPlay + " --settings settings.json --trace full1 --record full2 --screenshot 30:full3 "
                            "--dump 30:full4";
         },
         1,
         {"--trace: cannot write 'full1' (No space left on device)",
          "--record: cannot write 'full2' (No space left on device)",
          "--screenshot: frame 30: cannot write 'full3' (No space left on device)",
          "--dump: frame 30: cannot write 'full4' (No space left on device)"},
         [](const TempFolder&) {}},
        {"outputs: over the file-size limit", Case::Anyone,
         [](const TempFolder&) { return kPlay + " --settings settings.json --trace t.txt"; },
         1, {"--trace: cannot write 't.txt' (File too large)"},
         [](const TempFolder& d) {
             // The limit covers every file the process writes, yet the small settings file fits
             // under it. Going over sends a signal that ends a process by default, so the expected
             // status of 1 also shows that the program outlived it.
             EXPECT_GE(savedBest(d / "settings.json"), 5) << "the game played on and saved";
             // `ulimit -f` counts blocks of 512 or 1024 bytes depending on the shell, so one block
             // is at most 1024 bytes.
             EXPECT_LE(fs::file_size(d / "t.txt"), 1024u);
         },
         "ulimit -f 1; "},
        {"outputs: a trace into a pipe that closes", Case::Anyone,
         [](const TempFolder& d) {
             ::mkfifo((d / "t.fifo").c_str(), 0644);
             // A trace of more than the pipe holds (about 230 KB): the game writes after the
             // reader is gone however fast it starts.
             return "--headless --autoplay=100 --seed 1 --frames 20000 --assets assets --settings settings.json "
                    "--trace t.fifo";
         },
         1, {"--trace: cannot write 't.fifo' (Broken pipe)"},
         [](const TempFolder& d) { EXPECT_GE(savedBest(d / "settings.json"), 5) << "the game played on and saved"; },
         "{ head -c 100 t.fifo > /dev/null & } ; "},
        {"outputs: stdin, stdout and stderr closed", Case::Anyone,
         [](const TempFolder&) {
             // With descriptors 0, 1 and 2 closed, the next files opened would be given those
             // numbers. Verbose output or an error message could then land in the record, the
             // trace or the settings file.
             return "--headless --autoplay=100 --seed 1 --frames 600 --assets assets -v --settings settings.json "
                    "--record r.txt --trace t.txt";
         },
         0, {},
         [](const TempFolder& d) {
             EXPECT_TRUE(onlyTraceLines(readFile(d / "t.txt"))) << "nothing else landed in the trace";
             // Plays the record back with its descriptors open, so complaints can be seen, and on
             // a settings file of its own, so the best saved by the first run plays no part.
             const Outcome replayed =
                 runWithTimeLimit(d, "--headless --assets assets --settings again.json --replay r.txt --frames 600");
             EXPECT_EQ(replayed.status, 0) << "the record still plays: " << replayed.errors;
             EXPECT_EQ(replayed.errors, "");
         },
         "", R"(sh -c 'exec "$0" "$@" <&- >&- 2>&-' )"},
        {"outputs: a screenshot into the asset folder", Case::Anyone,
         [](const TempFolder&) {
             return "--headless --assets assets --settings settings.json --frames 5 --screenshot 1:assets/Front.png";
         },
         2, {"--screenshot: 'assets/Front.png' is inside the asset folder 'assets'"},
         [](const TempFolder& d) {
             // Compared with the source image byte for byte, to show that the copy was not
             // overwritten.
             EXPECT_EQ(readFile(d / "assets/Front.png"), readFile(VANTRELL_TEST_ASSETS "/Front.png"));
             EXPECT_FALSE(fs::exists(d / "settings.json"));
         }},
        {"outputs: frames the run never reaches", Case::Anyone,
         [](const TempFolder& d) {
             // The last event is at frame 6, and the messages expected below put the end of the
             // run at 606, which is 600 frames later. Frame 5 is therefore reached and frame 5000
             // is not.
             writeFile(d / "r.txt", "seed 1\n5 began 0 10 10\n6 ended 0 10 10\n");
             return "--headless --assets assets --settings settings.json --replay r.txt --screenshot 5:early.png "
                    "--screenshot 5000:late.png --dump 5000:late.json";
         },
         1,
         {"--screenshot: frame 5000: 'late.png' not written, the run ended at frame 606",
          "--dump: frame 5000: 'late.json' not written, the run ended at frame 606"},
         [](const TempFolder& d) { EXPECT_TRUE(fs::exists(d / "early.png")); }},
        {"display: DISPLAY names one that is not there", Case::Anyone,
         [](const TempFolder&) { return "--assets assets --settings settings.json --frames 5"; },
         2, {"no display (the X display ':87' (DISPLAY) could not be reached)"},
         [](const TempFolder& d) { EXPECT_FALSE(fs::exists(d / "settings.json")); },
         // With a runtime folder, as a desktop session has: the display library would complain without one.
         "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:87 XDG_RUNTIME_DIR=\"$PWD\" "},
        {"outputs: the trace over the settings file", Case::Anyone,
         [](const TempFolder& d) {
             // Opening an output normally empties the file, so the clash has to be noticed before
             // the trace is opened or the saved best would be lost.
             writeFile(d / "settings.json", kSaved);
             return kPlay + " --settings settings.json --trace settings.json";
         },
         2, {"--trace: 'settings.json' is the settings file"},
         [](const TempFolder& d) { EXPECT_EQ(readFile(d / "settings.json"), kSaved); }},
        {"outputs: a screenshot over the replay", Case::Anyone,
         [](const TempFolder& d) {
             // The replay is an input of the same run. The check compares its full text, because a
             // screenshot at frame 3 would have replaced it.
             writeFile(d / "r.txt", "seed 1\n5 began 0 10 10\n6 ended 0 10 10\n");
             return "--headless --assets assets --settings settings.json --replay r.txt --screenshot 3:r.txt";
         },
         2, {"--screenshot: 'r.txt' is the --replay file"},
         [](const TempFolder& d) { EXPECT_EQ(readFile(d / "r.txt"), "seed 1\n5 began 0 10 10\n6 ended 0 10 10\n"); }},
        {"replay: an endless device", Case::Root,
         [](const TempFolder& d) {
             makeNode(d / "zero", 1, 5);
             return "--headless --assets assets --settings settings.json --replay zero";
         },
         2, {"replay:1: the line is longer than 4096 bytes"},
         [](const TempFolder&) {}},
        {"replay: a frame past the last", Case::Anyone,
         [](const TempFolder& d) {
             writeFile(d / "r.txt", "1 began 0 5 5\n999999999999 ended 0 5 5\n");
             return "--headless --assets assets --settings settings.json --replay r.txt";
         },
         2, {"replay:2: frame '999999999999' is too large (at most 10000000)"},
         [](const TempFolder&) {}},
        {"replay: the next event far beyond --frames", Case::Anyone,
         [](const TempFolder& d) {
             // 9999999 is just below the largest frame a replay may name, so the file is accepted.
             // It is `--frames 120` that has to end the run.
             writeFile(d / "r.txt", "1 began 0 5 5\n9999999 ended 0 5 5\n");
             return "--headless --assets assets --settings settings.json --replay r.txt --frames 120 --screenshot "
                    "120:last.png";
         },
         0, {},  // within the run's time limit: a run that waited for the event would be stopped
         [](const TempFolder& d) { EXPECT_TRUE(fs::exists(d / "last.png")) << "the run reached frame 120"; }},
    };
}

// Each case gets a fresh folder, so the rows do not depend on their order. The checks in the loop
// are EXPECTs, which lets the remaining rows run after one has failed.
TEST(HostileFiles, EachOddFileIsSaidOnceAndNothingHangsGrowsOrIsHarmed) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A printed note and `continue` leave out one row; GTEST_SKIP would return from the whole
        // test and drop the rows after it.
        if ((c.needs == Case::Root && ::geteuid() != 0) || (c.needs == Case::NotRoot && ::geteuid() == 0)) {
            std::printf("skipped \"%s\": %s\n", c.name,
                        c.needs == Case::Root ? "needs root (mknod, another account's file)" : "root reads anything");
            continue;
        }
        TempFolder dir("hostile");
        // Each case works on its own copy because several rows overwrite, remove or lock images.
        // The folder name has to match the `--assets assets` in the arguments.
        fs::copy(VANTRELL_TEST_ASSETS, dir.path() / "assets", fs::copy_options::recursive);
        const std::string args = c.prepare(dir);
        const Outcome run = runWithTimeLimit(dir, args, c.before, c.launcher);
        EXPECT_EQ(run.status, c.status) << run.errors;
        // Silence is compared as text, not by counting lines, so a message without a newline is
        // noticed as well.
        if (c.said.empty()) {
            EXPECT_EQ(run.errors, "") << "the terminal stays quiet";
        } else {
            EXPECT_EQ(lineCount(run.errors), static_cast<long>(c.said.size())) << run.errors;
            for (const std::string& line : c.said)
                EXPECT_NE(run.errors.find(line), std::string::npos) << line << " in:\n" << run.errors;
        }
        // The program has ended by now, so the files are in their final state.
        c.check(dir);
    }
}

}  // namespace

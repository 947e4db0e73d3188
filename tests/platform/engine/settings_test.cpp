// The saved-settings store: persistence, absent and unreadable values, corrupt files
// kept aside, unwritable places, and the default file's location.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/engine/settings.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::Settings;
using testing_support::LogCapture;
using testing_support::namesIn;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// Each set call saves at once. The inner block ends the first store before the second opens, so
// the second can know the values only from the file.
TEST(Settings, ValuesSurviveIntoTheNextStoreOnTheSameFile) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    {
        Settings first(path);
        first.setBool("isRunMoreThanOnce", true);
        first.setInt("Is_High_Score", 135);
        // The two ends of the int range must come back unchanged; stored numbers beyond them read
        // as absent, as a later test shows.
        first.setInt("low", INT_MIN);
        first.setInt("high", INT_MAX);
        first.setInt("Is_Score", 40);
        first.setInt("Is_Score", 0);  // the last write wins
        EXPECT_TRUE(first.writable());
    }
    Settings second(path);
    EXPECT_TRUE(second.getBool("isRunMoreThanOnce"));
    EXPECT_EQ(second.getInt("Is_High_Score"), 135);
    EXPECT_EQ(second.getInt("low"), INT_MIN);
    EXPECT_EQ(second.getInt("high"), INT_MAX);
    EXPECT_EQ(second.getInt("Is_Score"), 0);
    EXPECT_TRUE(second.has("Is_Score"));

    // Parsing the file without the store checks the format itself, so a mistake shared by the
    // store's writing and reading cannot hide.
    const auto onDisk = nlohmann::json::parse(readFile(path));
    EXPECT_TRUE(onDisk.is_object());
    EXPECT_EQ(onDisk.at("Is_High_Score"), 135);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.json"})
        << "the temporary file must be renamed over the store";
}

// A fallback is only returned, never stored: after getInt("missing", 7) has given 7,
// has("missing") is still false.
TEST(Settings, AbsentKeysReadAsFalseZeroOrTheFallback) {
    TempFolder folder;
    Settings store(folder / "settings.json");
    EXPECT_FALSE(store.getBool("isRunMoreThanOnce"));
    EXPECT_EQ(store.getInt("Is_High_Score"), 0);
    EXPECT_TRUE(store.getBool("missing", true));
    EXPECT_EQ(store.getInt("missing", 7), 7);
    EXPECT_FALSE(store.has("missing"));
    EXPECT_FALSE(fs::exists(folder / "settings.json")) << "reading alone must not make the file";
}

// Two folder levels are missing here. The first temporary store has to make both before it can
// save, and the second one reads the value back from disk.
TEST(Settings, MissingParentFoldersAreMadeOnTheFirstWrite) {
    TempFolder folder;
    const std::string path = folder / "Organisation/Game/settings.json";
    Settings(path).setInt("Is_High_Score", 5);
    EXPECT_EQ(Settings(path).getInt("Is_High_Score"), 5);
}

// Being in memory by choice is no failed save, so writable() stays true here, unlike for a path
// that could not be written.
TEST(Settings, AnEmptyPathKeepsValuesInMemoryOnly) {
    Settings store("");
    store.setInt("Is_Score", 12);
    EXPECT_EQ(store.getInt("Is_Score"), 12);
    EXPECT_TRUE(store.writable());
}

// One row of the table below: a raw JSON value, the getter that reads it, and whether has() still
// counts it as present.
struct UnreadableValue {
    const char* json;  // the stored value of "key"
    bool readAsInt;    // read with getInt, otherwise getBool
    bool readable;     // what has() says: a bool or an int in range is there, only of the other type
};

// A getter that cannot use the stored value behaves as if the key were missing, but has() asks
// only whether a bool or an in-range int is there. For a stored true, getInt gives 0 or the
// fallback while has() answers true; for 1.5 has() answers false too.
TEST(Settings, AValueOfTheWrongTypeOrRangeReadsAsAbsentAndIsLoggedOnce) {
    // 3000000000 is above INT_MAX (2147483647), and 18446744073709551615 is the largest unsigned
    // 64-bit number, which a careless conversion to a signed type would turn into -1. Both must
    // read as absent instead of wrapping.
    const UnreadableValue cases[] = {
        {R"("135")", true, false}, {"1.5", true, false},  {"3000000000", true, false},
        {"-3000000000", true, false}, {"18446744073709551615", true, false}, {"[1]", true, false},
        {"null", true, false},    {"true", true, true},   {"1", false, true},
        {R"("true")", false, false}, {"{}", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        TempFolder folder;
        const std::string path = folder / "settings.json";
        // The value goes in as raw text, giving for example {"key": 1.5, "other": 3}. The file as
        // a whole stays a valid object, so only this key is affected and nothing is kept aside.
        writeFile(path, std::string(R"({"key": )") + c.json + R"(, "other": 3})");
        Settings store(path);
        LogCapture log;
        // Two passes with two calls each make four reads of the bad key, with and without a
        // fallback, and they must add up to a single log line.
        for (int read = 0; read < 2; ++read) {
            if (c.readAsInt) {
                EXPECT_EQ(store.getInt("key"), 0);
                EXPECT_EQ(store.getInt("key", -4), -4);
            } else {
                EXPECT_FALSE(store.getBool("key"));
                EXPECT_TRUE(store.getBool("key", true));
            }
        }
        EXPECT_EQ(store.has("key"), c.readable);
        EXPECT_EQ(store.getInt("other"), 3) << "the rest of the store stays readable";
        EXPECT_EQ(log.lines.size(), 1u) << "one log line per unreadable key, however often it is read";
        store.setInt("key", 9);
        EXPECT_EQ(Settings(path).getInt("key"), 9) << "writing replaces the unreadable value";
    }
}

TEST(Settings, AFileThatIsNotOneJsonObjectIsKeptAsideAndTheStoreStartsEmpty) {
    // The rows cover empty and blank files, cut-off text, stray bytes, valid JSON that is no
    // object, and two objects in a row. The row with the NUL needs its explicit length of 5:
    // without it the string would end at the NUL and leave {}, a valid object.
    const std::string contents[] = {
        "",        "   \n",     "{",          "{\"a\": 1",   "garbage\x01\xff\xfe",  std::string("{}\0{}", 5),
        "[1, 2]",  "42",        "\"text\"",   "null",        "{} {}",
    };
    for (const auto& bytes : contents) {
        // PrintToString escapes unprintable bytes, so a failing row can be told from the others in
        // the output.
        SCOPED_TRACE(::testing::PrintToString(bytes));
        TempFolder folder;
        const std::string path = folder / "settings.json";
        writeFile(path, bytes);
        LogCapture log;
        Settings store(path);
        EXPECT_FALSE(store.has("a"));
        EXPECT_EQ(store.getInt("a"), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(readFile(path + ".corrupt"), bytes) << "the unreadable file is kept byte for byte";
        // The bad file is moved, not copied. Its name is free afterwards, and the next save below
        // starts a new file there.
        EXPECT_FALSE(fs::exists(path));

        store.setInt("Is_High_Score", 20);
        EXPECT_TRUE(store.writable());
        EXPECT_EQ(Settings(path).getInt("Is_High_Score"), 20);
    }
}

// Every row makes saving fail for a different reason, with the same outcome: the values live on in
// memory, writable() turns false, and three changes produce one log line.
TEST(Settings, AnUnwritablePlaceKeepsValuesInMemoryAndLogsOnce) {
    struct Place {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; each gets
        // the fresh folder of its row as an argument.
        std::string (*prepare)(const TempFolder&);  // returns the store's path
    };
    const Place places[] = {
        {"the path is a folder",
         [](const TempFolder& f) {
             fs::create_directory(f / "settings.json");
             return f / "settings.json";
         }},
        {"the parent is a file",
         [](const TempFolder& f) {
             // With a plain file as the parent, the missing-folder step cannot help: no folder can
             // be made where that file stands.
             writeFile(f / "plain", "x");
             return f / "plain/settings.json";
         }},
        {"the folder is read-only",
         [](const TempFolder& f) {
             fs::create_directory(f / "locked");
             // Read and execute permission still let the folder be listed and entered, which the
             // check for leftovers needs; without write permission no entry can be created in it.
             fs::permissions(f / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return f / "locked/settings.json";
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        if (std::string(place.name) == "the folder is read-only" && ::geteuid() == 0) {
            // root writes into read-only folders anyway; the other rows cover the failure path
            continue;
        }
        TempFolder folder;
        const std::string path = place.prepare(folder);
        LogCapture log;
        Settings store(path);
        store.setBool("isRunMoreThanOnce", true);
        store.setInt("Is_High_Score", 30);
        store.setInt("Is_High_Score", 35);
        EXPECT_FALSE(store.writable());
        EXPECT_TRUE(store.getBool("isRunMoreThanOnce"));
        EXPECT_EQ(store.getInt("Is_High_Score"), 35);
        EXPECT_EQ(log.lines.size(), 1u);
        // A save that fails part of the way must also remove the temporary file it had started.
        for (const auto& name : namesIn(fs::path(path).parent_path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " is left behind";
    }
}

// fromBytes takes the content directly and yields a store with an empty path, so it has no file to
// save to or to move aside.
TEST(Settings, FromBytesReadsRawContentWithoutAnyFile) {
    auto good = Settings::fromBytes(R"({"Is_High_Score": 135, "isRunMoreThanOnce": true})");
    EXPECT_EQ(good->getInt("Is_High_Score"), 135);
    EXPECT_TRUE(good->getBool("isRunMoreThanOnce"));
    EXPECT_TRUE(good->path().empty());

    // The length of 5 counts the 0xff byte, three brackets and the final NUL, which a plain C
    // string would drop. Unreadable bytes still give a usable, empty store, not a null result.
    auto bad = Settings::fromBytes(std::string("\xff[[[\0", 5));
    EXPECT_FALSE(bad->has("Is_High_Score"));
}

// --- hostile and odd files -----------------------------------------------------------

struct OddPlace {
    const char* name;
    bool rootOnly;                                     // needs mknod
    // Returns nothing, as ASSERT_EQ requires of the function it stands in. A failed ASSERT_EQ
    // leaves only this function, not the test that called it.
    std::function<void(const std::string&)> make;      // puts the odd thing at the store's path
    const char* logged;                                // the one line says this
};

// Whatever is not a regular file must be recognised without being opened for reading, and left
// exactly as it was. The store then works in memory and names the kind of thing it found, with its
// path, in one log line.
TEST(SettingsHostile, OnlyARegularFileIsReadOrReplaced) {
    const OddPlace places[] = {
        {"a FIFO", false, [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "is a FIFO"},
        {"a folder", false, [](const std::string& p) { fs::create_directory(p); }, "is a folder"},
        {"a socket", false,
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             // bind creates the socket's entry in the folder, and closing the descriptor does not
             // remove it, so the store still finds it there.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << p;
             ::close(fd);
         },
         "is a socket"},
        // Nodes like the system's /dev/zero and /dev/null, made in the test's own folder.
        {"an endless device", true,
         [](const std::string& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0); }, "is a device"},
        {"a null device", true,
         [](const std::string& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, "is a device"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        if (place.rootOnly && ::geteuid() != 0) {
            std::printf("skipped \"%s\": making a device node needs root\n", place.name);
            continue;
        }
        TempFolder folder;
        const std::string path = folder / "s.json";  // short: a socket's path has a small limit
        place.make(path);
        struct stat before {};
        // This also stops the test if `make` could not create its entry. lstat looks at the entry
        // itself and would not follow a link.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        LogCapture log;
        Settings store(path);  // a FIFO would block here for ever if it were opened for reading
        store.setInt("Is_High_Score", 40);
        EXPECT_EQ(store.getInt("Is_High_Score"), 40) << "the run keeps its values in memory";
        EXPECT_FALSE(store.writable());
        // Opening the store and saving a value both run into the odd file, but it is reported only
        // once.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(place.logged), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // A file renamed over this one would bring its own inode number, so an equal number means
        // that the entry was not replaced. st_mode holds the file type as well as the permissions.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the odd file is still there, never renamed or replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"s.json"}) << "nothing was made beside it";
    }
}

// With readOnly set the store still loads the file, while changes stay in memory and writable() is
// false. The flag has to be set on the resolved SettingsFile before the store is built from it.
TEST(Settings, AReadOnlyStoreReadsTheFileButNeverWritesBesideIt) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    const std::string saved = R"({"Is_High_Score": 7})";
    writeFile(path, saved);
    engine::SettingsFile where = engine::SettingsFile::resolve(path);
    where.readOnly = true;
    LogCapture log;
    Settings store(where);
    EXPECT_EQ(store.getInt("Is_High_Score"), 7) << "the saved best still shows";
    store.setInt("Is_High_Score", 70);
    EXPECT_EQ(store.getInt("Is_High_Score"), 70) << "kept in memory";
    EXPECT_FALSE(store.writable());
    EXPECT_EQ(readFile(path), saved);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(log.lines.empty()) << "whoever found the folder unwritable said so";

    // Keeping a damaged file aside would rename it, which is also a change to the folder, so a
    // read-only store has to leave it in place.
    writeFile(path, "not json");
    Settings damaged(where);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.json"}) << "not kept aside either";
}

// Replacing the file by a rename at the link's own path would destroy the link and leave the
// target with its old value. The save therefore has to replace the target.
TEST(SettingsHostile, ASymlinkedStoreIsWrittenThroughAndKeepsItsTargetsMode) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    const std::string target = folder / "real/settings.json";
    writeFile(target, R"({"Is_High_Score": 7})");
    // Owner read and write only, which is 0600. The save puts a new file in place of the old one,
    // so it must carry this mode over or the settings could become readable to other users.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/settings.json", folder / "settings.json");

    Settings store(folder / "settings.json");
    EXPECT_EQ(store.getInt("Is_High_Score"), 7);
    store.setInt("Is_High_Score", 70);
    EXPECT_TRUE(store.writable());
    EXPECT_TRUE(fs::is_symlink(folder / "settings.json")) << "the link stays a link";
    EXPECT_EQ(nlohmann::json::parse(readFile(target)).at("Is_High_Score"), 70) << "its target holds the new value";
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a private file stays private";
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string>{"settings.json"});
}

// A save that opened an existing temporary name and followed the link would write its JSON into
// `victim`. Twenty saves give that many chances to do so, and the link with the fixed name must
// also survive them all.
TEST(SettingsHostile, APlantedTemporaryLinkNeverLeadsAWriteToAnotherFile) {
    TempFolder folder;
    const std::string victim = folder / "victim";
    writeFile(victim, "precious");
    const std::string path = folder / "settings.json";
    // The old fixed temporary name, and a guess at the new ones, both pointing at the victim.
    fs::create_symlink(victim, path + ".tmp");
    fs::create_symlink(victim, path + ".tmp-aaaaaaaa");
    Settings store(path);
    for (int score = 1; score <= 20; ++score) store.setInt("Is_High_Score", score);
    EXPECT_TRUE(store.writable());
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
    EXPECT_EQ(Settings(path).getInt("Is_High_Score"), 20);
}

TEST(SettingsHostile, AFileTooLargeOrTooDeepIsKeptAsideAndTheStoreStartsClean) {
    // The brackets balance, so this is well-formed JSON, but an array is no settings object at any
    // depth. The nested objects below are the row that tests depth alone.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObject = [] {
        std::string text;
        // Each level opens with five bytes and closes with one, so the text is 10000 * 6 + 1 =
        // 60001 bytes: far below a megabyte, which leaves depth as the only reason to refuse it.
        for (int i = 0; i < 10000; ++i) text += "{\"a\":";
        return text + "1" + std::string(10000, '}');
    }();
    // 2 << 20 is 2097152 spaces inside an otherwise valid object, so size is the only reason to
    // refuse this one. It does contain Is_High_Score, which must nevertheless read as absent.
    const std::string large = "{\"Is_High_Score\": 5" + std::string(2 << 20, ' ') + "}";
    // The counterpart that must be accepted: five levels of nesting (two objects and three arrays
    // inside the outer one make six in all with it counted separately) and 1000 leading spaces do
    // no harm.
    const std::string justInside = std::string(1000, ' ') + R"({"a": {"b": [[[1]]]}, "Is_High_Score": 5})";
    struct Case {
        const char* name;
        // Refers to the strings above instead of copying them, so they must outlive the table.
        const std::string& bytes;
        bool corrupt;
    };
    const Case cases[] = {
        {"100000 deep", deep, true},
        {"10000 deep objects", deepObject, true},
        {"over a megabyte", large, true},
        {"a little nesting", justInside, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "settings.json";
        writeFile(path, c.bytes);
        LogCapture log;
        Settings store(path);
        EXPECT_EQ(store.has("Is_High_Score"), !c.corrupt);
        EXPECT_EQ(fs::exists(path + ".corrupt"), c.corrupt);
        EXPECT_EQ(log.lines.size(), c.corrupt ? 1u : 0u);
        store.setInt("Is_Score", 3);
        EXPECT_TRUE(store.writable());
        // The accepted file began with 1000 spaces, so a result under 200 bytes shows that a save
        // writes the values afresh and does not carry the old text along.
        EXPECT_LT(fs::file_size(path), 200u) << "a save writes a small file";
    }
}

// Each round puts new garbage at the path the previous store had cleared. The first copy is named
// .corrupt and later ones count up from .corrupt.2, so no earlier copy is lost.
TEST(SettingsHostile, ASecondCorruptFileNeverOverwritesTheFirst) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    const std::string spoilt[] = {"first garbage", "second garbage", "third garbage"};
    for (const auto& bytes : spoilt) {
        writeFile(path, bytes);
        Settings store(path);
        EXPECT_TRUE(store.writable());
    }
    EXPECT_EQ(readFile(path + ".corrupt"), "first garbage");
    EXPECT_EQ(readFile(path + ".corrupt.2"), "second garbage");
    EXPECT_EQ(readFile(path + ".corrupt.3"), "third garbage");
}

}  // namespace

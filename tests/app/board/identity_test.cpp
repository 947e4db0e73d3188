// The player's key and name: what the board takes, how a new player is named, and the
// player file beside the settings, made, kept, renamed and replaced when damaged.

#include "app/board/identity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/board/board_files.h"
#include "tests/helpers/temp_folder.h"

namespace {

using namespace board_client;
using testing_support::TempFolder;

TEST(Identity, NamesTheBoardTakesAreOneToSixteenPrintableCharacters) {
    // The limit counts characters, not bytes: the second UTF-8 row's three stars take nine bytes,
    // and sixteen x's with one accented letter make 17 characters, one too many. Spaces are
    // accepted inside a name but not as the whole of it.
    const struct {
        std::string name;
        bool valid;
    } rows[] = {
        {"A", true},
        {"Ada Lovelace", true},
        {"sixteen chars ok", true},
        {"seventeen chars!!", false},
        {"\xc3\xa9l\xc3\xa8ve", true},                      // UTF-8 letters count once each
        {"\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85", true},     // three stars
        {std::string(16, 'x') + "\xc3\xa9", false},
        {"", false},
        {"   ", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {"del\x7f", false},
        {"\xe2\x80\xae" "reversed", false},  // a direction override
        {"\xc3", false},                     // cut short
        {"\xc0\xaf", false},                 // an overlong form
        {"<b>bold</b>", true},               // shown as text by the board
    };
    for (const auto& row : rows) EXPECT_EQ(validName(row.name), row.valid) << row.name;
}

TEST(Identity, AKeyIs128RandomBitsAndTheDefaultNameIsCopAndFourLettersOfIt) {
    std::set<std::string> keys;
    // Eight keys of 128 random bits practically never collide, so a repeat in the set means the
    // generator is not random.
    for (int i = 0; i < 8; ++i) {
        const std::string key = newPlayerKey();
        EXPECT_TRUE(validPlayerKey(key)) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 8u);
    const std::string key = *keys.begin();
    const std::string name = defaultName(key);
    ASSERT_EQ(name.size(), 7u);
    EXPECT_EQ(name.substr(0, 3), "Cop");
    for (const char c : name.substr(3)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << name;
    // The name depends on the key alone, so asking again gives the same one.
    EXPECT_EQ(defaultName(key), name);
    EXPECT_EQ(defaultName("00000000" + std::string(24, '0')), "CopAAAA");
    // The expected letters match one byte of the key each, modulo 26: 0x19 is 25, which gives Z,
    // while 0x1a, 0x1b and 0x1c are 26, 27 and 28, which wrap to A, B and C.
    EXPECT_EQ(defaultName("191a1b1c" + std::string(24, '0')), "CopZABC");
}

TEST(Identity, ThePlayerFileLivesBesideTheSettingsAndIsMadeOnceAndKept) {
    TempFolder dir("identity");
    const std::string settings = dir / "settings.json";
    // A final ".json" gives way to the new ending, and a name without it, such as "prefs" below,
    // has the ending added. An empty settings path gives an empty player path.
    EXPECT_EQ(playerFileBeside(settings), dir / "settings.player.json");
    EXPECT_EQ(outboxFileBeside(settings), dir / "settings.outbox.json");
    EXPECT_EQ(playerFileBeside(dir / "prefs"), dir / "prefs.player.json");
    EXPECT_EQ(playerFileBeside(""), "");
    // A settings file named ".json" keeps its name whole, in a Windows path too.
    EXPECT_EQ(playerFileBeside("/home/ada/.json"), "/home/ada/.json.player.json");
    EXPECT_EQ(playerFileBeside("C:\\Users\\Ada\\.json"), "C:\\Users\\Ada\\.json.player.json");

    std::vector<std::string> log;
    auto say = [&](const std::string& line) { log.push_back(line); };
    // With no file there yet, this call makes the identity and writes it. The nullopt means that
    // no name was asked for, so the default one is used.
    const Identity first = loadIdentity(playerFileBeside(settings), std::nullopt, false, false, say);
    EXPECT_EQ(first.name, defaultName(first.playerKey));
    EXPECT_EQ(parseIdentity(testing_support::readFile(playerFileBeside(settings)))->playerKey, first.playerKey);
    EXPECT_EQ(loadIdentity(playerFileBeside(settings), std::nullopt, false, false, say).playerKey, first.playerKey);

    // A name passed in replaces the stored one but leaves the key alone. The next load passes no
    // name and still gets "Ada", which proves the change reached the file.
    const Identity renamed = loadIdentity(playerFileBeside(settings), "Ada", false, false, say);
    EXPECT_EQ(renamed.playerKey, first.playerKey);
    EXPECT_EQ(loadIdentity(playerFileBeside(settings), std::nullopt, false, false, say).name, "Ada");
    EXPECT_TRUE(log.empty());
    // The settings file itself was never made, and no temporary file stays behind.
    EXPECT_EQ(testing_support::namesIn(dir.path()), (std::vector<std::string>{"settings.player.json"}));
}

TEST(Identity, ADamagedPlayerFileIsSaidInOneLineAndReplacedWithoutTouchingTheSettings) {
    // Each entry fails at a different point: no JSON at all, a key that is too short, an empty
    // name, an array where an object belongs, and a long run of braces that never close.
    const std::string damaged[] = {
        "not json",
        R"({"player_key": "short", "name": "Ada"})",
        R"({"player_key": "0123456789abcdef0123456789abcdef", "name": ""})",
        R"(["0123456789abcdef0123456789abcdef", "Ada"])",
        std::string(8192, '{'),
    };
    for (const std::string& bytes : damaged) {
        // Cut to 40 characters so that the 8192-brace entry doesn't flood a failure report.
        SCOPED_TRACE(bytes.substr(0, 40));
        TempFolder dir("identity");
        testing_support::writeFile(dir / "settings.json", R"({"Is_High_Score":25})");
        testing_support::writeFile(dir / "settings.player.json", bytes);
        std::vector<std::string> log;
        const Identity made = loadIdentity(dir / "settings.player.json", std::nullopt, false, false,
                                           [&](const std::string& line) { log.push_back(line); });
        EXPECT_TRUE(validPlayerKey(made.playerKey));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].find(made.playerKey), std::string::npos) << "the key never reaches a log";
        // The new identity has to be on disk as well, or the next start would find the damage
        // again and make yet another key.
        EXPECT_EQ(parseIdentity(testing_support::readFile(dir / "settings.player.json"))->playerKey, made.playerKey);
        EXPECT_EQ(testing_support::readFile(dir / "settings.json"), R"({"Is_High_Score":25})");
    }
}

TEST(Identity, AReadOnlyPlaceKeepsTheIdentityInMemory) {
    TempFolder dir("identity");
    // The first flag, true here, stops the file from being written. The requested name still
    // applies to the identity returned.
    const Identity made = loadIdentity(dir / "settings.player.json", "Ada", true, false, [](const std::string&) {});
    EXPECT_EQ(made.name, "Ada");
    EXPECT_TRUE(testing_support::namesIn(dir.path()).empty());
}

}  // namespace

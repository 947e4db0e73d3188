// The option and key tables against what a player reads: --help, the manual page the
// build writes, and the README's option table, key table and key picture.
#include "app/usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/key_mapper.h"
#include "tests/helpers/running_game.h"
#include "tests/helpers/temp_folder.h"

namespace {

using app::Device;
using app::KeyAction;
using app_testing::commandOutput;
using engine::Key;
using testing_support::linesOf;
using testing_support::readFile;

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// The cells of a Markdown table row ("| a | b |"), trimmed; `\|` stays inside its cell.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            cells.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

/// The body rows of the README's table whose header row is `header`.
std::vector<std::vector<std::string>> readmeTable(const std::string& header) {
    const auto lines = linesOf(readFile(VANTRELL_README));
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != header) continue;
        for (std::size_t j = i + 2; j < lines.size() && lines[j].starts_with("|"); ++j) rows.push_back(cellsOf(lines[j]));
    }
    return rows;
}

std::set<std::string> tableOptionNames() {
    std::set<std::string> names;
    for (const app::OptionDoc& option : app::optionDocs()) names.insert(option.names.begin(), option.names.end());
    return names;
}

/// The option names a cell of the README shows: `-v`, `--verbose` or `--autoplay[=MS]`.
std::set<std::string> optionNamesIn(const std::string& cell) {
    std::set<std::string> names;
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string code = cell.substr(open + 1, close - open - 1);
        names.insert(code.substr(0, code.find_first_of(" [=")));
        open = close;
    }
    return names;
}

TEST(Usage, HelpTheManualPageAndTheReadmeListTheTablesOptionsAndNoOthers) {
    const std::set<std::string> table = tableOptionNames();
    ASSERT_TRUE(table.contains("--size") && table.contains("-v") && table.contains("--help")) << "a table to check";

    // The built program's --help: every option line, "  -v,--verbose  ...".
    std::set<std::string> help;
    for (const std::string& line : linesOf(commandOutput("'" VANTRELL_PROGRAM "' --help"))) {
        if (!line.starts_with("  -")) continue;
        std::istringstream names(wordsOf(line).front());
        for (std::string name; std::getline(names, name, ',');) help.insert(name);
    }
    EXPECT_EQ(help, table) << "an option declared outside the table";

    // The README's table: a row for each option, and none for an option that is not there.
    std::set<std::string> readme;
    for (const auto& row : readmeTable("| option | meaning |")) {
        ASSERT_EQ(row.size(), 2u) << row.front();
        const auto names = optionNamesIn(row.front());
        EXPECT_FALSE(names.empty()) << "a row with no option: " << row.front();
        readme.insert(names.begin(), names.end());
    }
    EXPECT_EQ(readme, table) << "README.md's Command line table and the option table in app/cli.cpp differ";
}

TEST(Usage, TheBuiltManualPageRendersCleanlyWithEveryOptionAndTheControls) {
    const std::string page = readFile(VANTRELL_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << VANTRELL_MANUAL_PAGE;
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder left in the page";

    const std::string file = "'" VANTRELL_MANUAL_PAGE "'";
    EXPECT_EQ(commandOutput("groff -man -Tutf8 -ww -z " + file + " 2>&1"), "") << "groff's warnings";
    // Words as the page shows them, one blank between each: groff spreads a justified
    // line's spaces from the left or the right by the line's parity on the page.
    std::string text = commandOutput("groff -man -Tascii -P-cbou " + file + " 2>&1");
    text = std::regex_replace(text, std::regex("[ \n]+"), " ");
    for (const std::string& name : tableOptionNames()) EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_NE(text.find("Escape or P pauses and resumes"), std::string::npos) << text;
    EXPECT_NE(text.find("is not saved"), std::string::npos) << "the page says the sound switch is not kept";
}

/// The key a README picture shows: a keypad digit, or a letter.
Key keyShown(const std::string& word, bool keypad) {
    if (word.size() != 1) return Key::Unknown;
    const char c = word[0];
    if (keypad && c >= '0' && c <= '9') return Key(int(Key::Keypad0) + (c - '0'));
    if (!keypad && c >= 'A' && c <= 'Z') return Key(int(Key::A) + (c - 'A'));
    return Key::Unknown;
}

TEST(Usage, TheReadmesKeysAreTheKeyMappersKeys) {
    std::set<Key> bound;
    for (const app::KeyBinding& binding : app::keyBindings())
        EXPECT_TRUE(bound.insert(binding.key).second) << "key " << int(binding.key) << " is bound twice";

    // The picture: "keypad:  7 8 9   letters:  Q W E   Left_up  Top  Right_up", three lines,
    // each with as many keypad keys as letters as directions.
    const auto lines = linesOf(readFile(VANTRELL_README));
    std::size_t first = 0;
    while (first < lines.size() && lines[first].find("keypad:") == std::string::npos) ++first;
    ASSERT_LT(first + 2, lines.size()) << "README.md has no picture of the keys";
    std::set<Key> pictured;
    for (std::size_t i = first; i < first + 3; ++i) {
        std::vector<std::string> words;
        for (const std::string& word : wordsOf(lines[i]))
            if (word != "keypad:" && word != "letters:") words.push_back(word);
        ASSERT_EQ(words.size() % 3, 0u) << lines[i];
        const std::size_t n = words.size() / 3;
        for (std::size_t k = 0; k < 2 * n; ++k) {
            const Key key = keyShown(words[k], k < n);
            const std::string& direction = words[2 * n + k % n];
            SCOPED_TRACE(words[k] + " for " + direction);
            const auto binding = std::find_if(app::keyBindings().begin(), app::keyBindings().end(),
                                              [&](const app::KeyBinding& b) { return b.key == key; });
            ASSERT_NE(binding, app::keyBindings().end()) << "a key the mapper does not know";
            EXPECT_EQ(binding->action, KeyAction::Shoot);
            EXPECT_EQ(Play_Area::kDirectionNames[binding->direction], direction);
            pictured.insert(key);
        }
    }
    std::set<Key> shootingKeys;
    for (const app::KeyBinding& binding : app::keyBindings())
        if (binding.action == KeyAction::Shoot && binding.key < Key::PadA) shootingKeys.insert(binding.key);
    EXPECT_EQ(pictured, shootingKeys) << "a shooting key missing from the picture";

    // The table: the keys and the gamepad's buttons of each thing that is not a shot.
    const std::map<std::string, std::vector<KeyAction>> rows = {
        {"pause", {KeyAction::PauseOrResume}},
        {"resume", {KeyAction::PauseOrResume, KeyAction::Resume}},
        {"play, try again", {KeyAction::Choose}},
    };
    std::set<KeyAction> described = {KeyAction::Shoot};
    for (const auto& [label, actions] : rows) described.insert(actions.begin(), actions.end());
    for (const app::KeyBinding& binding : app::keyBindings())
        EXPECT_TRUE(described.contains(binding.action)) << "no README row for key " << int(binding.key);

    std::set<std::string> seen;
    for (const auto& cells : readmeTable("| | fingers (touch screen) | mouse | keys | gamepad |")) {
        ASSERT_EQ(cells.size(), 5u) << cells.front();
        const auto row = rows.find(cells[0]);
        if (row == rows.end()) continue;
        SCOPED_TRACE(cells[0]);
        EXPECT_EQ(cells[3], app::keyNames(row->second, Device::Keyboard));
        EXPECT_EQ(cells[4], app::keyNames(row->second, Device::Gamepad));
        seen.insert(cells[0]);
    }
    EXPECT_EQ(seen.size(), rows.size()) << "README.md's key table lacks a row";
}

// The README's table of watch keys: each key it names does what its row says, and no
// watch key is left out.
TEST(Usage, TheReadmesWatchKeysAreTheWatchTable) {
    using app::WatchCommand;
    const std::map<std::string, std::vector<WatchCommand>> meanings = {
        {"pause, play on", {WatchCommand::PauseOrPlay}},
        {"play at 1x, 2x, 4x", {WatchCommand::Speed1, WatchCommand::Speed2, WatchCommand::Speed4}},
        {"start again (at the speed chosen)", {WatchCommand::Restart}},
    };
    const std::map<std::string, Key> keyOfLabel = {
        {"Space", Key::Space}, {"1", Key::Digit1}, {"2", Key::Digit2}, {"4", Key::Digit4}, {"R", Key::R}};
    std::set<Key> listed;
    const auto rows = readmeTable("| key | while watching |");
    ASSERT_EQ(rows.size(), meanings.size()) << "README.md's table of watch keys";
    for (const auto& cells : rows) {
        ASSERT_EQ(cells.size(), 2u);
        SCOPED_TRACE(cells[0]);
        const auto meaning = meanings.find(cells[1]);
        ASSERT_NE(meaning, meanings.end()) << cells[1];
        std::vector<WatchCommand> commands;
        for (const std::string& word : wordsOf(std::regex_replace(cells[0], std::regex(","), " "))) {
            const auto key = keyOfLabel.find(word);
            ASSERT_NE(key, keyOfLabel.end()) << word;
            const auto command = app::watchCommandOf(key->second);
            ASSERT_TRUE(command) << word << " does nothing while watching";
            commands.push_back(*command);
            listed.insert(key->second);
        }
        EXPECT_EQ(commands, meaning->second);
    }
    std::set<Key> bound;
    for (const app::WatchKeyBinding& binding : app::watchKeyBindings())
        EXPECT_TRUE(bound.insert(binding.key).second) << "watch key " << int(binding.key) << " is bound twice";
    EXPECT_EQ(listed, bound) << "a watch key missing from README.md";
}

}  // namespace

/*
 * Turns the key bindings and the option docs into text for players, reading both tables anew on
 * each call. The controls are built as clauses for one device and joined into a sentence, which
 * keysHelp wraps as plain text and manualPage escapes for roff. Marker lines of the page give way
 * to those controls and to the formatted options. Escaping has to happen before font codes such as
 * \fI are added, because roffChar would turn their backslashes into printed ones.
 */
#include "app/usage.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "app/cli.h"

namespace app {
namespace {

using engine::Key;

// The window's own keys (the SDL input translator takes them before the key mapper).
constexpr const char* kFullScreenKeys = "F11 or Alt+Enter";

// Relies on the order of engine::Key: whatever lies from PadA to AimNW counts as gamepad, and the
// rest as keyboard.
bool isGamepad(Key key) { return key >= Key::PadA && key <= Key::AimNW; }
bool isAim(Key key) { return key >= Key::AimN && key <= Key::AimNW; }
bool isKeypad(Key key) { return key >= Key::Keypad0 && key <= Key::Keypad9; }

// The arithmetic needs letters and digits to be consecutive in engine::Key: C lies 2 after A, so
// it gives 'C'. Keypad digits read like the digit row, which is why shootingFamilies adds a
// prefix. Aim directions have no name here and come out as "?".
std::string label(Key key) {
    if (key >= Key::A && key <= Key::Z) return std::string(1, char('A' + (int(key) - int(Key::A))));
    if (key >= Key::Digit0 && key <= Key::Digit9) return std::string(1, char('0' + (int(key) - int(Key::Digit0))));
    if (isKeypad(key)) return std::string(1, char('0' + (int(key) - int(Key::Keypad0))));
    switch (key) {
        case Key::Enter: return "Enter";
        case Key::Space: return "Space";
        case Key::Escape: return "Escape";
        case Key::Tab: return "Tab";
        case Key::Backspace: return "Backspace";
        case Key::Up: return "Up";
        case Key::Down: return "Down";
        case Key::Left: return "Left";
        case Key::Right: return "Right";
        case Key::PadA: return "A";
        case Key::PadB: return "B";
        case Key::PadStart: return "Start";
        default: return "?";
    }
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) text += (i ? between : "") + words[i];
    return text;
}

/// The keyboard's shooting keys by family, each family in the order of the directions
/// it shoots: "numeric keypad 8 2 4 7 1 6 9 3", "W X A Q Z D E C".
std::vector<std::string> shootingFamilies() {
    std::vector<KeyBinding> keypad, others;
    for (const KeyBinding& binding : keyBindings())
        if (binding.action == KeyAction::Shoot && !isGamepad(binding.key))
            (isKeypad(binding.key) ? keypad : others).push_back(binding);
    std::vector<std::string> families;
    for (std::vector<KeyBinding>* family : {&keypad, &others}) {
        // Skipping an empty family avoids a bare "numeric keypad" prefix or a dangling " or " in
        // the clause.
        if (family->empty()) continue;
        // Readers match the nth key to the nth name of directionList, so keys must follow the
        // direction values. Keys that share a direction keep their table order.
        std::stable_sort(family->begin(), family->end(),
                         [](const KeyBinding& a, const KeyBinding& b) { return a.direction < b.direction; });
        std::vector<std::string> labels;
        for (const KeyBinding& binding : *family) labels.push_back(label(binding.key));
        families.push_back((family == &keypad ? "numeric keypad " : "") + joined(labels, " "));
    }
    return families;
}

std::string directionList() {
    std::vector<std::string> names(std::begin(Play_Area::kDirectionNames), std::end(Play_Area::kDirectionNames));
    return joined(names, ", ");
}

// The text in does follows the key names directly, so it starts with a verb and has no full stop.
struct Phrase {
    std::vector<KeyAction> actions;
    const char* does;
};
const Phrase kPhrases[] = {
    {{KeyAction::PauseOrResume}, "pauses and resumes"},
    {{KeyAction::Resume}, "resumes"},
    {{KeyAction::Choose}, "plays and tries again"},
};

/// What the keys of `device` do, as clauses: "Escape or P pauses and resumes".
std::vector<std::string> clauses(Device device) {
    std::vector<std::string> out;
    if (device == Device::Keyboard) {
        out.push_back(joined(shootingFamilies(), " or ") + " shoot (" + directionList() + ")");
    } else {
        const auto& bindings = keyBindings();
        // Aim keys have no printable label, so a fixed clause stands for them, and only when at
        // least one is bound.
        if (std::any_of(bindings.begin(), bindings.end(), [](const KeyBinding& b) { return isAim(b.key); }))
            out.push_back("the left stick or the d-pad shoots the way it points, for as long as it is held");
    }
    // A phrase whose actions have no key on this device yields an empty string and is dropped. The
    // rest keep the order of kPhrases.
    for (const Phrase& phrase : kPhrases)
        if (std::string keys = keyNames(phrase.actions, device); !keys.empty())
            out.push_back(keys + " " + phrase.does);
    if (device == Device::Keyboard) out.push_back(std::string(kFullScreenKeys) + " switches full screen");
    return out;
}

// Semicolons separate the clauses because the direction list inside one already uses commas.
std::string sentence(Device device) { return joined(clauses(device), "; ") + "."; }

std::string capitalised(std::string text) {
    // The cast matters: toupper is undefined for a negative char other than EOF.
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// Fills lines greedily and collapses runs of whitespace. A word longer than width gets a line of
// its own, unbroken, and the last line has no newline.
std::string wrapped(const std::string& text, std::size_t width) {
    std::istringstream words(text);
    std::string out, line;
    for (std::string word; words >> word;) {
        // The 1 is the joining space: at width 100, a line of 95 takes a word of 4 but not one of
        // 5.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// ---------------------------------------------------------------- roff

/// The character at `i` of `text` as roff prints it: the dashes of an option (--size) are
/// minus signs, the hyphen inside a word (built-in) stays one, and a backslash is \e.
std::string roffChar(std::string_view text, std::size_t i) {
    const char c = text[i];
    // Only the character before decides: in --any-rules the first two dashes become \- and the
    // third, after 'y', stays a hyphen.
    const bool inWord = i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]));
    if (c == '-' && !inWord) return "\\-";
    if (c == '\\') return "\\e";
    return std::string(1, c);
}

std::string roffText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) out += roffChar(text, i);
    return out;
}

/// An option's value in roff: its words in italics (in bold where they are the choices
/// of keep|stretch), its brackets and separators upright.
std::string roffValue(std::string_view value) {
    const bool choices = value.find('|') != std::string_view::npos;
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        if (std::isalnum(static_cast<unsigned char>(value[i]))) {
            std::size_t end = i;
            while (end < value.size() && std::isalnum(static_cast<unsigned char>(value[end]))) ++end;
            // N:PATH becomes \fIN\fR:\fIPATH\fR, while keep|stretch becomes
            // \fBkeep\fR|\fBstretch\fR.
            out += (choices ? "\\fB" : "\\fI") + roffText(value.substr(i, end - i)) + "\\fR";
            i = end;
        } else {
            out += roffChar(value, i);
            ++i;
        }
    }
    return out;
}

/// The words of an option's value that stand for something: N and PATH of N:PATH.
std::vector<std::string> placeholders(const OptionDoc& option) {
    std::vector<std::string> words;
    // Choices such as keep|stretch are literal words, so the manual text has nothing to set in
    // italics for them.
    if (option.value.find('|') != std::string::npos) return words;
    std::string word;
    // The added space ends the last word; without it, PATH of N:PATH would never be pushed.
    for (char c : option.value + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

/// A manual paragraph with the option's placeholders in italics.
std::string roffParagraph(const OptionDoc& option) {
    const auto words = placeholders(option);
    std::string out;
    const std::string& text = option.manual;
    // Whole runs of letters and digits are compared, so a placeholder N is not marked inside a
    // word like PNG. The match is case-sensitive.
    for (std::size_t i = 0; i < text.size();) {
        if (std::isalnum(static_cast<unsigned char>(text[i]))) {
            std::size_t end = i;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
            const std::string word = text.substr(i, end - i);
            const bool placeholder = std::find(words.begin(), words.end(), word) != words.end();
            out += placeholder ? "\\fI" + word + "\\fR" : word;
            i = end;
        } else {
            out += roffChar(text, i);
            ++i;
        }
    }
    // One sentence a line, as roff sources keep it.
    std::string lines;
    for (std::size_t i = 0; i < out.size(); ++i) {
        lines += out[i];
        if (out[i] == '.' && i + 1 < out.size() && out[i + 1] == ' ') {
            lines += '\n';
            // Skips the space the newline replaces, since roff would take a leading space as a
            // forced line break.
            ++i;
        }
    }
    return lines;
}

std::string manualOptions() {
    std::string out;
    for (const OptionDoc& option : optionDocs()) {
        std::vector<std::string> names;
        for (const std::string& name : option.names) names.push_back("\\fB" + roffText(name) + "\\fR");
        std::string tag = joined(names, ", ");
        // An optional value is written against the name, as in --name[=N]; others get a space.
        if (!option.value.empty()) tag += (option.value.starts_with("[=") ? "" : " ") + roffValue(option.value);
        // .TP takes the next line as the tag and what follows as the indented body, so the tag
        // must stay on one line.
        out += ".TP\n" + tag + "\n" + roffParagraph(option) + "\n";
    }
    return out;
}

std::string manualControls() {
    // Capitalising comes before escaping, so that it acts on the sentence's first letter and not
    // on a backslash.
    return ".TP\nKeys\n" + roffText(capitalised(sentence(Device::Keyboard))) + "\n.TP\nGamepad\n" +
           roffText(capitalised(sentence(Device::Gamepad))) + "\n";
}

}  // namespace

// Names come in the order of actions, then of the table. A key bound to two of the actions is
// listed twice, and no match gives an empty string, which clauses relies on.
std::string keyNames(const std::vector<KeyAction>& actions, Device device) {
    std::vector<std::string> names;
    for (KeyAction action : actions)
        for (const KeyBinding& binding : keyBindings())
            if (binding.action == action && isGamepad(binding.key) == (device == Device::Gamepad))
                names.push_back(label(binding.key));
    return joined(names, " or ");
}

std::string keysHelp() {
    // The heading is wrapped together with the sentence, so it counts towards the 100 columns.
    return wrapped("Keys: " + sentence(Device::Keyboard), 100) + "\n" +
           wrapped("Gamepad: " + sentence(Device::Gamepad), 100);
}

std::string manualPage(std::string_view page) {
    std::string out;
    for (std::size_t start = 0; start < page.size();) {
        std::size_t end = page.find('\n', start);
        if (end == std::string_view::npos) end = page.size();
        const std::string_view line = page.substr(start, end - start);
        // A marker must be the entire line, without indentation or trailing blanks. Its
        // replacement brings its own final newline, whereas a copied line gets one added, even a
        // last line that had none.
        if (line == "@OPTIONS@") out += manualOptions();
        else if (line == "@CONTROLS@") out += manualControls();
        else out += std::string(line) + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace app

#pragma once
// A fresh folder for one test's files, removed with everything in it when the test
// ends; and whole files read, written and split into lines.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

/// A folder of its own under the system's temporary folder, never one an earlier
/// run or another test left behind. `name` only tells it apart when one is kept
/// for a look (under a debugger, say). Even a folder a test made unreadable goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& name = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("vantrell-" + name + "-XXXXXX")).string();
        if (!makeUniqueFolder(pattern)) ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// The path of a file in the folder (as a string, for argv and C APIs).
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    // Replaces the pattern's trailing XXXXXX with the name of a folder it made.
    static bool makeUniqueFolder(std::string& pattern) {
#ifdef _WIN32
        // No mkdtemp: a folder that is made is new, as creating one that exists fails.
        std::random_device random;
        const std::string stem = pattern.substr(0, pattern.size() - 6);
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[7];
            std::snprintf(suffix, sizeof suffix, "%06x", random() & 0xffffffu);
            std::error_code ec;
            if (std::filesystem::create_directory(stem + suffix, ec)) {
                pattern = stem + suffix;
                return true;
            }
        }
        return false;
#else
        return ::mkdtemp(pattern.data()) != nullptr;
#endif
    }

    std::filesystem::path path_;
};

/// The whole file, or "" when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A text's lines, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support

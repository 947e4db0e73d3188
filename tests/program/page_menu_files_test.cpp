// The page's first download holds only the files app/web/menu-files.txt names: the
// game, started on those alone, reaches its menu and rests there without missing one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/helpers/run_program.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using testing_support::linesOf;
using testing_support::readFile;
using testing_support::TempFolder;

std::vector<std::string> menuFiles() {
    std::vector<std::string> names;
    for (const std::string& line : linesOf(readFile(VANTRELL_MENU_FILES)))
        if (!line.empty() && line[0] != '#') names.push_back(line);
    return names;
}

// The 4:3 field, a wide screen (the menu's wide background) and a phone's, with the hints on.
class PageMenuFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(PageMenuFiles, TheMenuNeedsNoOtherFile) {
    TempFolder dir("page-menu-files");
    const std::filesystem::path assets = dir / "assets";
    std::filesystem::create_directory(assets);
    for (const std::string& name : menuFiles())
        std::filesystem::copy_file(std::filesystem::path(VANTRELL_TEST_ASSETS) / name, assets / name);

    Outcome run = runProgram(dir, std::string("--headless --hints on --size ") + GetParam() +
                                      " --frames 600 --assets assets --trace trace.txt --settings settings.json");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("missing"), std::string::npos) << run.errors;
    const std::string trace = readFile(dir / "trace.txt");
    EXPECT_NE(trace.find("\tscene\tMainScreen\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("\tlog\tmissing"), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(Screens, PageMenuFiles, ::testing::Values("1024x768", "1920x1080", "915x412"));

}  // namespace

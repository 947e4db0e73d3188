// Writes the manual page at build time: the page's prose with the option list and the
// controls filled in from the tables the program itself uses.
//   vantrell_manual_page TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/usage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vantrell_manual_page TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    if (!in) {
        std::cerr << "vantrell_manual_page: cannot read '" << argv[1] << "'\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << app::manualPage(page.str());
    out.close();
    if (!out) {
        std::cerr << "vantrell_manual_page: cannot write '" << argv[2] << "'\n";
        return 1;
    }
    return 0;
}

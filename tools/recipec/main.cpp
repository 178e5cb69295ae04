// recipec <script> <compiled>: compiles a recipe script at build time with
// the same compiler QV uses, so the recipes we ship come out as QV would
// make them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "libs/quelt/quelt.h"

namespace {

bool ReadScript(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: recipec <script> <compiled>\n";
        return 2;
    }
    std::string script;
    if (!ReadScript(argv[1], script)) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    if (script.find('\0') != std::string::npos) {
        std::cerr << argv[1] << ": holds a NUL byte\n";
        return 1;
    }
    std::int32_t line = 0;
    char message[QueltErrorTextSize] = {};
    if (!ParseFile(script.c_str(), argv[2], &line, message)) {
        std::cerr << argv[1] << ":" << line << ": " << message << "\n";
        std::remove(argv[2]);  // no half-written recipe for the build to trust
        return 1;
    }
    return 0;
}

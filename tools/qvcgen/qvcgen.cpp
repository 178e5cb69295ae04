// Turns the readable command-list sources into the binary files beside the program.
// Usage: qvcgen <source.txt> <output.QVC>
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/qvcgen/QvcSource.h"
#include "tools/qvcgen/QvcWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvcgen <source.txt> <output.QVC>\n");
    // Exit code 2 marks wrong usage, 1 a failed conversion.
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error("cannot read the source");
    // Parsing and encoding finish before the output is opened, so a malformed source leaves an
    // existing output file as it was.
    std::vector<std::uint8_t> bytes = WriteQvcFile(ParseQvcSource(in));
    // Binary mode keeps bytes of value 10 from being expanded to line ends on Windows.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the output");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}

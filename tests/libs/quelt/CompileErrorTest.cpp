/*
 * Feeds faulty scripts to the recipe compiler and checks the line number and the text it reports.
 * A table pairs each script with its expected error, and most scripts are built on two valid
 * beginnings so that the fault sits on a known line. The same table, joined by random bytes, is
 * run again to see that the error text stays within the caller's buffer. Two tests between them
 * cover very long blank and comment runs and string escapes.
 */
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "tests/libs/quelt/QueltTest.h"

namespace quelt_test {
namespace {

// A valid start up to and including the filter line (filter 1: FG 3).
const std::string kToFilter = "user 1\nident 2 1 1\nfilter 1\n";
const std::string kToSolve = kToFilter + "placez 1 -0.5\nplacep 1 -1\nplacer 1 -0.4\nsolve\n";

struct ErrorCase {
    const char* legend;
    std::string script;
    std::int32_t line;
    const char* message;
};

// The separator belongs in s: " 1" repeated 21 times makes a list of 21 values. A count of 0 or
// less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// The sums are checked at solve, so their errors carry that line. In these scripts FG starts at
// twice the filter order plus one: filter 1 gives 3, and four roots leave -1. Twenty values are 19
// roots, which leaves 3 - 19 = -16. Filter 2147483647 gives 4294967295, less one root 4294967294,
// which needs more than 32 signed bits. Cases called fine prove their point by failing later, with
// a different message. kToFilter and kToSolve must stay above the table, which copies them while
// it is being initialised.
const std::vector<ErrorCase> kErrorCases = {
    // Order of the commands
    {"empty script", "", 1, "User command expected"},
    {"only comments", "; one\n;two\n", 3, "User command expected"},
    {"header lines count", ";a\n;b\n\nuse 1\n", 4, "User command expected"},
    {"only user", "user 1", 1, "Ident command expected"},
    {"plus is no keyword", "+ 1\n", 1, "User command expected"},
    {"filter missing", "user 1\nident 2 1 1\nplacez 1 -1\n", 3, "Filter command expected"},
    {"place missing", kToFilter + "solve\n", 4, "Place_ command expected"},
    {"damposc cannot come first", kToFilter + "damposc 1 -1 0.5 0.9\n", 4,
     "Place_ command expected"},
    {"solve missing", kToFilter + "placez 1 -0.5\nend\n", 5, "Solve command expected"},
    {"placement after solve", kToSolve + "placez 1 2\n", 8, "End expected"},
    {"split after compensation", kToSolve + "queltz 1 2\nsplit 1 2\n", 9, "End expected"},
    {"command after end", kToSolve + "end\n\nsolve\n", 10, "No commands allowed after END"},
    {"identifier", kToSolve + "finish\n", 8, "End expected"},
    // Degrees of freedom
    {"underdetermined", "user 1\nident 2 1 1\nfilter 2\nplacep 1 -1\nplacer 1 -0.9 0.2\nsolve\n", 6,
     "System is underdetermined (FG = 2)!!"},
    {"overdetermined", kToFilter + "placez 1 2 3 4 5\nsolve\n", 5,
     "System is overdetermined (FG = -1)!!"},
    {"too many roots placed", "user 1\nident 1 1 1\nfilter 1\nplacer 1 2 3 4\nsolve\n", 5,
     "Too many roots placed"},
    {"reduce frees roots", "user 1\nident 2 1 1\nreduce 2 0.1\nfilter 1\nplacer 1 2 3 4\nsolve\n",
     6, "Too many roots placed"},
    {"damposc lowers both counters by its degree",
     "user 1\nident 0 1 1\nfilter 1\nplacez 1 2\ndamposc 1 -1 0.5 0.9\nsolve\n", 6,
     "Too many roots placed"},
    {"huge filter order", "user 1\nident 1 1 1\nfilter 2147483647\nplacez 1 2\nsolve\n", 5,
     "System is underdetermined (FG = 4294967294)!!"},
    // Arguments
    {"integer missing", "user\n", 1, "Integer expected!!"},
    {"argument on the next line", "user 1\nident 2 1\n1\n", 2, "Integer expected!!"},
    {"signed integer", "user -1\n", 1, "Integer expected!!"},
    {"string argument", "user \"one\"\n", 1, "Integer expected!!"},
    {"empty list", kToFilter + "placez\n", 4, "Float expected!!"},
    {"minus without number", kToFilter + "placez 1 -\n", 4, "Float expected!!"},
    {"split of four values", kToSolve + "split 1 2 3 4\n", 8, "Spilt poly must be 2. or 3. order"},
    {"split of one value", kToSolve + "split 1\n", 8, "Spilt poly must be 2. or 3. order"},
    {"damposc of three values", kToFilter + "placez 1 2\ndamposc 1 -1 0.5\n", 5,
     "Damposc list must have 4 values"},
    {"damposc of five values", kToFilter + "placez 1 2\ndamposc 1 -1 0.5 0.9 1\n", 5,
     "Damposc list must have 4 values"},
    {"list of 21 values", kToFilter + "placez" + Repeat(" 1", 21) + "\n", 4,
     "Too many values in list (max. 20)"},
    {"list of 20 values is fine", kToFilter + "placez" + Repeat(" 1", 20) + "\nsolve\n", 5,
     "System is overdetermined (FG = -16)!!"},
    {"command after a list on its line", kToFilter + "placez 1 -0.5 placep 1 -1\n", 4,
     "Line end expected after list"},
    {"plus before a list value", kToFilter + "placez 1 +0.5\n", 4, "Line end expected after list"},
    // Numbers past their range
    {"integer past int32", "user 2147483648\n", 1, "Number out of range!!"},
    {"largest int32 is fine", "user 2147483647\n", 2, "Ident command expected"},
    {"hexadecimal past int32", "user #80000000\n", 1, "Number out of range!!"},
    {"dotted integer argument past int32", "user 3000000000.5\n", 1, "Number out of range!!"},
    {"list value past float", kToFilter + "placez 1e39.0\n", 4, "Number out of range!!"},
    {"100000 digits", "user " + std::string(100000, '9') + "\n", 1, "Number out of range!!"},
    {"list value of 100000 digits", kToFilter + "placez 0" + std::string(100000, '7') + "\n", 4,
     "Number out of range!!"},
    {"100000 digits after a point", kToFilter + "placez 1." + std::string(100000, '5') + " 0." +
     std::string(100000, '7') + "\nsolve\n", 5, "System is underdetermined (FG = 2)!!"},
    // Lexical errors
    {"number without leading digit", "user .5\n", 1, "Invalid character!!"},
    {"string without closing quote", "user \"one\n", 1, "\" Missing"},
    {"unknown escape", "user \"a\\qb\"\n", 1, "\" Missing"},
    {"binary garbage", std::string("\x01\x80\xff\xfe", 4), 1, "Invalid character!!"},
    {"garbage after a valid line", "user 1\n\x7f", 2, "Invalid character!!"},
    // Long lines
    {"identifier of 100000 characters", std::string(100000, 'x') + "\n", 1,
     "User command expected"},
    {"list of 50000 values", kToFilter + "placez" + Repeat(" 1", 50000) + "\n", 4,
     "Too many values in list (max. 20)"},
};

TEST(CompileErrors, EachWithItsLineAndMessage) {
    for (const ErrorCase& c : kErrorCases) {
        const Compiled result = Compile(c.script);
        // EXPECT and not ASSERT, so one wrong case does not hide those after it; the legend tells
        // which one failed.
        EXPECT_FALSE(result.ok) << c.legend;
        EXPECT_EQ(result.line, c.line) << c.legend;
        EXPECT_EQ(result.message, c.message) << c.legend;
    }
}

TEST(CompileErrors, LongCommentAndBlankLinesAreSkipped) {
    const std::string script = ";" + std::string(100000, 'c') + "\n" + std::string(100000, ' ') +
                               "user 1\nident 1 1 1\nfilter 0\nplacer 1 0\nsolve\nend\n";
    const Compiled c = Compile(script);
    EXPECT_TRUE(c.ok) << c.line << ": " << c.message;
    // 100002 is the semicolon, 100000 letters and the line end: the leading comment goes into the
    // output byte for byte.
    EXPECT_EQ(c.bytes.substr(0, 100002), script.substr(0, 100002));  // header line
}

TEST(CompileErrors, StringsWithEveryEscapeAreOneToken) {
    // An escape the scanner did not know would give the missing-quote message. Integer expected
    // shows that the whole string was read as one token and then refused as an argument.
    const Compiled c = Compile("user \"\\a\\b\\f\\n\\r\\t\\v\\\\\\'\\\"\\?\\7\"\n");
    EXPECT_EQ(c.message, "Integer expected!!");
}

// Every message fits the caller's buffer with its NUL; nothing past it is touched.
TEST(CompileErrors, ErrorTextNeverOverrunsTheBuffer) {
    std::vector<std::string> scripts;
    for (const ErrorCase& c : kErrorCases) {
        scripts.push_back(c.script);
    }
    // The fixed seed gives the same garbage in every run, so a failure can be repeated.
    std::mt19937 random(20261215);
    for (int n = 0; n < 300; ++n) {
        std::string garbage(static_cast<std::size_t>(random() % 200), '\0');
        for (char& ch : garbage) {
            // Values run from 1 to 255. A zero byte would end the script early, because it is
            // passed as a C string.
            ch = static_cast<char>(random() % 255 + 1);
        }
        scripts.push_back(garbage);
        // Garbage alone mostly exercises the first command; behind a valid start it reaches the
        // commands that follow filter.
        scripts.push_back(kToFilter + garbage);
    }
    const std::string path = OutputPath();
    for (const std::string& script : scripts) {
        char buffer[QueltErrorTextSize + 32];
        // The 32 bytes beyond the official size serve as a guard, and the fill value shows up any
        // write to them.
        std::memset(buffer, 0x5A, sizeof buffer);
        std::int32_t line = 0;
        // Random bytes may happen to compile; then there is no error text to check.
        if (ParseFile(script.c_str(), path.c_str(), &line, buffer)) {
            continue;
        }
        const std::size_t length = std::strlen(buffer);
        EXPECT_LT(length, static_cast<std::size_t>(QueltErrorTextSize));
        EXPECT_GT(length, 0U);
        EXPECT_GE(line, 1);
        // Starts right after the NUL, not at the end of the official size, so even padding or
        // clearing the rest of the buffer would fail.
        for (std::size_t i = length + 1; i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], 0x5A) << "byte " << i << " written for: " << buffer;
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace quelt_test

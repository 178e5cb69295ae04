/*
 * Runs scripts through ParseFile and compares the file it writes byte for byte, next to its
 * result, line number and message. Compile gives each script a fresh output path and collects what
 * came back, while Rcp builds the bytes to expect, so the tests of the format need only these two.
 * Tests that care about the path, the caller's buffers or a failing write call ParseFile
 * themselves. The last suite repeats one small script over a table of places to write to.
 */
#include <vector>

#include "tests/libs/quelt/QueltTest.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WriteCases.h"

namespace quelt_test {
namespace {

// The leading comment and empty lines reach the output as they are, so this mix of CRLF and LF
// must come out unchanged.
const std::string kHeader = "; position loop, 2nd order\r\n;\r\n\n";
const std::string kScript = kHeader +
                            "User 7\n"
                            "ident #2 #28 1      ; order, sample time, IntDiv\n"
                            "reduce 1 0.05\n"
                            "expectp 1 -0.9 0.1\n"
                            "\n"
                            "filter 2\n"
                            "placez 1 -0.5\n"
                            "placep 1 -1\n"
                            "placer 1 -1.2 0.5\n"
                            "placer 1 -0.25\r\n"
                            "solve\n"
                            "split 1 0.5\n"
                            "queltp 1 -0.3\n"
                            "adjkvout 1024.5\n"
                            "END\n"
                            "\n";

TEST(ParseFile, CompilesScriptIntoHeaderWordsAndLineMarkers) {
    const Compiled c = Compile(kScript);
    ASSERT_TRUE(c.ok) << c.line << ": " << c.message;
    // A command becomes its code word, its arguments and then one marker for the end of its line.
    // An empty line adds a marker of its own, hence Marker(2) after expectp and after END. #28 is
    // hexadecimal and gives 40, and the remark behind the semicolon on the ident line leaves
    // nothing in the output.
    const Rcp expected = Rcp(kHeader)
                             .Int(200).Int(7).Marker()
                             .Int(100).Int(2).Int(40).Int(1).Marker()
                             .Int(101).Int(1).Float(0.05F).Marker()
                             .Int(115).Float(1.0F).Float(-0.9F).Float(0.1F).Marker(2)
                             .Int(102).Int(2).Marker()
                             .Int(103).Float(1.0F).Float(-0.5F).Marker()
                             .Int(104).Float(1.0F).Float(-1.0F).Marker()
                             .Int(105).Float(1.0F).Float(-1.2F).Float(0.5F).Marker()
                             .Int(105).Float(1.0F).Float(-0.25F).Marker()
                             .Int(110).Marker()
                             .Int(111).Float(1.0F).Float(0.5F).Marker()
                             .Int(106).Float(1.0F).Float(-0.3F).Marker()
                             .Int(108).Float(1024.5F).Marker()
                             .Int(999).Marker(2);
    EXPECT_EQ(c.bytes, expected.bytes());
}

TEST(ParseFile, ScriptStartingWithItsFirstCommandHasEmptyHeader) {
    const Compiled c = Compile("user 1\nident 1 1 1\nfilter 0\nplacer 1 -0.5\nsolve\nend");
    ASSERT_TRUE(c.ok) << c.line << ": " << c.message;
    // No line end follows the last command, so 999 has no marker behind it, and the empty header
    // leaves just its zero byte.
    EXPECT_EQ(c.bytes, Rcp()
                           .Int(200).Int(1).Marker()
                           .Int(100).Int(1).Int(1).Int(1).Marker()
                           .Int(102).Int(0).Marker()
                           .Int(105).Float(1.0F).Float(-0.5F).Marker()
                           .Int(110).Marker()
                           .Int(999)
                           .bytes());
}

TEST(ParseFile, KeywordsInAnyCaseCompileAlike) {
    std::string upper = kScript;
    std::string mixed = kScript;
    // Starts behind the header, which is copied with its case: changing a letter there would
    // change the output and fail the comparison.
    for (std::size_t i = kHeader.size(); i < upper.size(); ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
        mixed[i] = i % 2 ? upper[i] : static_cast<char>(std::tolower(upper[i]));
    }
    EXPECT_EQ(Compile(upper).bytes, Compile(kScript).bytes);
    EXPECT_EQ(Compile(mixed).bytes, Compile(kScript).bytes);
}

TEST(ParseFile, NumberForms) {
    // ident takes integers, placez a list; "12AB" reads as 12, "1.5E" as 1.5,
    // "#1.8" as 0x108 and a dotted integer argument is truncated.
    const Compiled c = Compile("user 12AB\nident 7.9 #1.8 #ff\nfilter 1\n"
                               "placez 1.5E -0 #10 -2.25 0007\nsolve\nend");
    ASSERT_FALSE(c.ok);  // FG = 3 - 4
    EXPECT_EQ(c.message, "System is overdetermined (FG = -1)!!");
    // The error comes at solve, so the file stops after its 110, without the marker that would end
    // the line. -0 must keep its sign bit, since the comparison is by bytes, and #10 is
    // hexadecimal among float arguments too, giving 16.
    EXPECT_EQ(c.bytes, Rcp()
                           .Int(200).Int(12).Marker()
                           .Int(100).Int(7).Int(0x108).Int(255).Marker()
                           .Int(102).Int(1).Marker()
                           .Int(103).Float(1.5F).Float(-0.0F).Float(16.0F).Float(-2.25F)
                           .Float(7.0F).Marker()
                           .Int(110)
                           .bytes());
}

TEST(ParseFile, CtrlZEndsTheText) {
    // The literal is split after \x1a because a hex escape takes in the hex digits that follow,
    // and the first letter of the next word would join it. That word, behind the Ctrl-Z, must not
    // cause an error.
    const Compiled c = Compile("user 1\nident 1 1 1\nfilter 0\nplacer 1 -0.5\nsolve\nend\n\x1a"
                               "anything");
    EXPECT_TRUE(c.ok) << c.message;
}

TEST(ParseFile, SuccessLeavesLineAndTextAlone) {
    const std::string path = OutputPath();
    // Both outputs start with values that are easy to recognise, so a write to either of them on
    // success shows up below.
    std::int32_t line = -7;
    char text[QueltErrorTextSize] = "untouched";
    EXPECT_TRUE(ParseFile("user 1\nident 1 1 1\nfilter 0\nplacer 1 0\nsolve\nend", path.c_str(),
                          &line, text));
    EXPECT_EQ(line, -7);
    EXPECT_STREQ(text, "untouched");
    std::filesystem::remove(path);
}

TEST(ParseFile, ErrorLeavesOutputAsFarAsWritten) {
    const Compiled c = Compile(";x\nuser 3\nidentity 1 1 1\n");
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.line, 3);
    EXPECT_EQ(c.bytes, Rcp(";x\n").Int(200).Int(3).Marker().bytes());
}

TEST(ParseFile, OutputThatCannotBeCreated) {
    std::int32_t line = 0;
    char text[QueltErrorTextSize] = {};
    EXPECT_FALSE(ParseFile("user 1", "/nonexistent-folder/x.rcp", &line, text));
    EXPECT_EQ(line, 1);
    EXPECT_STREQ(text, "Error writing output file!!");
    // A null path must fail as well, here with no text buffer to take the message.
    EXPECT_FALSE(ParseFile("user 1", nullptr, &line, nullptr));
}

// As on a full disk: the compile fails like an output that cannot be
// created, and the recipe compiled before is still whole.
TEST(ParseFile, OutputThatCannotBeWrittenKeepsTheOldRecipe) {
    // A folder of its own: other tests write beside their files in the shared one.
    const std::filesystem::path folder = std::filesystem::path(OutputPath()).replace_extension();
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "recipe.rcp").string();
    std::ofstream(path, std::ios::binary) << "the old recipe";
    // The dashes make a header of more than 5000 bytes, so the recipe cannot fit under the limit
    // of 1000 set for the call.
    const std::string script = ";" + std::string(5000, '-') + "\nuser 1\nident 1 1 1\nfilter 0\nplacer 1 0\nsolve\nend";
    const int result = testing_support::WithFileSizeLimit(1000, [&] {
        std::int32_t line = 0;
        char text[QueltErrorTextSize] = {};
        const bool ok = ParseFile(script.c_str(), path.c_str(), &line, text);
        return !ok && line == 1 && std::string(text) == "Error writing output file!!" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "the old recipe");
    // A scratch file left behind by the failed write would show as a name with .tmp in it.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    std::filesystem::remove_all(folder);
}

class CompiledRecipeWrite : public ::testing::TestWithParam<testing_support::WriteCase> {};

// The compiled recipe goes where QV's own files would, by the same rule.
TEST_P(CompiledRecipeWrite, GoesWhereAPlainWriteWouldAndIsRefusedWhereItWouldBe) {
    const std::string script = "user 1\nident 1 1 1\nfilter 0\nplacer 1 0\nsolve\nend";
    // Compiled once to an ordinary path first, to get the bytes that CheckWriteCase is told to
    // expect.
    const Compiled plain = Compile(script);
    ASSERT_TRUE(plain.ok) << plain.message;
    // ParseFile only tells success from failure, so this adapter turns a failure into io_error
    // whatever its cause; a default error_code stands for success. The callback passed as second
    // argument is ignored.
    testing_support::CheckWriteCase(GetParam(), {[&](const std::string& path, const std::function<void()>&) {
                                                     std::int32_t line = 0;
                                                     char text[QueltErrorTextSize] = {};
                                                     if (ParseFile(script.c_str(), path.c_str(), &line, text)) {
                                                         return std::error_code();
                                                     }
                                                     return std::make_error_code(std::errc::io_error);
                                                 },
                                                 plain.bytes, false});
}

// GoogleTest makes the legend part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryPlace, CompiledRecipeWrite, ::testing::ValuesIn(testing_support::WriteCasesInOneGo()),
                         [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
}  // namespace quelt_test

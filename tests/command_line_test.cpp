// The command line of the built program: options, operands, refusals and their texts.
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string USAGE = "QUILLORN v" QUILLORN_VERSION "\nusage: quillorn [-q] [wordsfile]\n";
const std::string STDIN_WORDS = "words on stdin";
const std::string STDIN_LIST = "on\nstdin\nwords\n";
const std::string STDIN_PROGRESS = "Reading, sorting 3 words, writing, done.\n";
const std::string FILE_WORDS = "one two one";
const std::string FILE_LIST = "one\ntwo\n";
const std::string FILE_PROGRESS = "Reading, sorting 3 words, writing, done.\n";

// "@file" stands for a file holding FILE_WORDS, "@missing" for a path that does
// not exist, "@dir" for a directory. Expected texts are written with LF alone.
struct command_case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    std::string out;
    int status;
};

const command_case CASES[] = {
    {"NoArgumentsReadsStandardInput", {}, STDIN_PROGRESS, STDIN_LIST, 0},
    {"QuietWritesNothingToStandardError", {"-q"}, "", STDIN_LIST, 0},
    {"CapitalQIsQuiet", {"-Q"}, "", STDIN_LIST, 0},
    {"OnlyTheSecondCharacterCounts", {"-qx"}, "", STDIN_LIST, 0},
    {"QuietSpelledOutIsQuiet", {"-quiet"}, "", STDIN_LIST, 0},
    {"QuietTwice", {"-q", "-q"}, "", STDIN_LIST, 0},
    {"QuietInBothCases", {"-q", "-Q"}, "", STDIN_LIST, 0},
    {"LoneHyphenIsAnUnknownOption", {"-"}, "unknown option\n" + USAGE, "", 1},
    {"DoubleHyphenIsAnUnknownOption", {"--"}, "unknown option\n" + USAGE, "", 1},
    {"OtherLetterIsAnUnknownOption", {"-x"}, "unknown option\n" + USAGE, "", 1},
    {"DigitIsAnUnknownOption", {"-5"}, "unknown option\n" + USAGE, "", 1},
    {"HighByteIsAnUnknownOption", {"-\xE9"}, "unknown option\n" + USAGE, "", 1},
    {"UnknownOptionComesBeforeTheFileIsOpened", {"-x", "@missing"}, "unknown option\n" + USAGE, "", 1},
    {"QuietFile", {"-q", "@file"}, "", FILE_LIST, 0},
    {"FileThenQuietIsNotQuiet", {"@file", "-q"}, FILE_PROGRESS, FILE_LIST, 0},
    {"AnythingAfterTheFileIsIgnored", {"@file", "-x"}, FILE_PROGRESS, FILE_LIST, 0},
    {"SecondFileIsNeverOpened", {"@file", "@missing"}, FILE_PROGRESS, FILE_LIST, 0},
    {"ThreeArgumentsGetOnlyTheUsage", {"-x", "@file", "@file"}, USAGE, "", 1},
    {"ThreeQuietOptionsGetTheUsage", {"-q", "-q", "-q"}, USAGE, "", 1},
    {"MissingFile", {"@missing"}, "@missing: can't open file\n", "", 1},
    {"MissingFileQuietly", {"-q", "@missing"}, "@missing: can't open file\n", "", 1},
    {"DirectoryIsRefusedLikeAnyUnopenableFile", {"@dir"}, "@dir: can't open file\n", "", 1},
    {"WildcardIsPartOfTheNameNotAPattern", {"@file*"}, "@file*: can't open file\n", "", 1},
};

void PrintTo(const command_case& c, std::ostream* os)
{
    *os << c.name;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class CommandLine : public testing::TestWithParam<command_case> {};

TEST_P(CommandLine, WritesExactlyTheseBytes)
{
    const command_case& c = GetParam();
    temp_file file(FILE_WORDS);
    const std::string missing = file.path + ".missing";
    const std::string dir = "/";
    auto substitute = [&](const std::string& text) {
        return replace_all(replace_all(replace_all(text, "@file", file.path), "@missing", missing),
                           "@dir",
                           dir);
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(substitute(a));

    run_options options;
    options.input = STDIN_WORDS;
    run_result r = run_program(args, options);

    EXPECT_EQ(r.err, crlf(substitute(c.err)));
    EXPECT_EQ(r.out, crlf(c.out));
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<command_case>& param) { return param.param.name; });

TEST(CommandLine, OperandIsWrittenBackByteForByte)
{
    run_result r = run_program({"no such dir/\xE9t\xE9 file.txt"});
    EXPECT_EQ(r.err, "no such dir/\xE9t\xE9 file.txt: can't open file\r\n");
    EXPECT_EQ(r.status, 1);
}

// To a Windows program these bytes are characters of code page 1252, the
// Windows program's ANSI code page there, which holds them all.
TEST(CommandLine, NameInTheAnsiCodePageIsOpened)
{
    const std::string name = "na\xEFve caf\xE9.txt";
    temp_dir dir;
    dir.add(file_name_of(name), "beta alpha beta");
    run_result r = run_program({"-q", dir.path + "/" + name});
    EXPECT_EQ(r.out, "alpha\r\nbeta\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// File names in UTF-8, each with characters that code page 1252 lacks: a
// Windows program opens each by its whole name, and writes one it can't open
// back in UTF-8, every character of it, as a POSIX program writes its bytes.
struct script_name {
    const char* name;
    const char* file;
};

const script_name SCRIPT_NAMES[] = {
    {"Japanese", "単語帳.txt"},
    {"Greek", "λέξεις.txt"},
    {"Cyrillic", "словарь.txt"},
    {"CyrillicWithBlanks", "мои слова и фразы.txt"},
    {"BeyondTheBasicPlane", "\U0001F4DA books.txt"},
    {"CodePageLettersBesideOthers", "café λόγος.txt"},
};

void PrintTo(const script_name& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptName : public testing::TestWithParam<script_name> {};

// Runs the program with arguments given as UTF-8 text.
run_result run_with_text(const std::vector<std::string>& args)
{
    run_options options;
    options.text_arguments = true;
    return run_program(args, options);
}

// The program, given the name path as text, can't open it and writes it back whole.
void expect_refused_by_name(const std::string& path)
{
    run_result r = run_with_text({path});
    EXPECT_EQ(r.err, path + ": can't open file\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

TEST_P(ScriptName, FileOfThatNameIsListed)
{
    temp_dir dir;
    run_result r = run_with_text({"-q", dir.add(GetParam().file, "beta alpha beta")});
    EXPECT_EQ(r.out, "alpha\r\nbeta\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_P(ScriptName, NameThatCantBeOpenedIsWrittenBackWhole)
{
    temp_dir dir;
    expect_refused_by_name(dir.path + "/" + GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptName, testing::ValuesIn(SCRIPT_NAMES),
                         [](const testing::TestParamInfo<script_name>& param) { return param.param.name; });

// Code page 1252 has look-alikes for letters it lacks (A for a macron A); the
// name is never taken in that form, which would open another file.
TEST(CommandLine, NameIsNotTakenForItsLookAlikeInTheCodePage)
{
    temp_dir dir;
    dir.add("A.txt", "another file");
    expect_refused_by_name(dir.path + "/\u0100.txt");
}

} // namespace

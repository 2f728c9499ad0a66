// Whole runs of the built program: the list, the progress line, the limits and their messages.
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// n distinct words, each followed by a blank: "w0 w1 ..." spelled in letters only.
std::string distinct_words(int n, const char* separator = " ")
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string word = "w";
        for (int v = i; v > 0; v /= 26)
            word += static_cast<char>('a' + v % 26);
        text += word + separator;
    }
    return text;
}

// The i-th three-letter word from "aaa" on.
std::string three_letters(int i)
{
    return {static_cast<char>('a' + i / 676),
            static_cast<char>('a' + i / 26 % 26),
            static_cast<char>('a' + i % 26)};
}

// The first n three-letter words in descending order, each followed by a
// blank, and the list they give: n lines of five bytes.
std::string three_letter_words_descending(int n)
{
    std::string text;
    for (int i = n; i-- > 0;)
        text += three_letters(i) + " ";
    return text;
}

// The list that distinct_words(n) gives, in order.
std::string distinct_list(int n)
{
    std::vector<std::string> words;
    for (int i = 0; i < n; ++i) {
        std::string word = "w";
        for (int v = i; v > 0; v /= 26)
            word += static_cast<char>('a' + v % 26);
        words.push_back(word + "\n");
    }
    std::sort(words.begin(), words.end());
    std::string list;
    for (const std::string& w : words)
        list += w;
    return list;
}

std::string three_letter_list(int n)
{
    std::string list;
    for (int i = 0; i < n; ++i)
        list += three_letters(i) + "\n";
    return list;
}

std::string repeated(const std::string& word, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += word + " ";
    return text;
}

run_result run_on(const std::string& input, std::vector<std::string> args = {})
{
    run_options options;
    options.input = input;
    return run_program(args, options);
}

// Expected texts are written with LF alone; the program writes each LF as CR LF.
struct run_case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

void PrintTo(const run_case& c, std::ostream* os)
{
    *os << c.name;
}

const run_case RUNS[] = {
    {"EmptyInputGivesNoWordsAndAShortProgressLine", "", {}, "", "Reading, done.\n", 0},
    {"InputWithoutLettersIsLikeEmptyInput",
     std::string("123 ,.;'-\r\n\t\032\177\200\377\0@[`{", 21),
     {},
     "",
     "Reading, done.\n",
     0},
    {"QuietEmptyRunIsSilent", "", {"-q"}, "", "", 0},
    {"OneWordIsSevenBytes", "Apple", {}, "Apple\n", "Reading, sorting 1 words, writing, done.\n", 0},
    {"CountIncludesEveryOccurrence",
     "the the the",
     {},
     "the\n",
     "Reading, sorting 3 words, writing, done.\n",
     0},
    // 1,025 bytes, more than a buffer of a power of two holds.
    {"ListOfTwoHundredAndFiveLines", three_letter_words_descending(205), {"-q"}, three_letter_list(205), "", 0},
    // app and Apple differ; apple and Apple are one group, written in the form read last.
    {"ListIsSortedIgnoringCaseWithOneLinePerGroup",
     "Zebra apple Mango app Apple",
     {},
     "app\nApple\nMango\nZebra\n",
     "Reading, sorting 5 words, writing, done.\n",
     0},
    {"LineEndsAndControlBytesAreSeparators",
     std::string("alpha\r\nbeta\rgamma\ndelta\032epsilon\0zeta", 36),
     {"-q"},
     "alpha\nbeta\ndelta\nepsilon\ngamma\nzeta\n",
     "",
     0},
    {"LongRunIsCutAndThe32ndLetterDropped",
     std::string(31, 'a') + "X" + "b",
     {},
     std::string(31, 'a') + "\nb\n",
     "Reading, sorting 2 words, writing, done.\n",
     0},
    {"FourThousandNineHundredNinetyNineWordsAreRead",
     distinct_words(4999),
     {},
     distinct_list(4999),
     "Reading, sorting 4999 words, writing, done.\n",
     0},
    {"FourThousandNineHundredNinetyNineRepeatsAreOneLine",
     repeated("Odd even", 2499) + "odd",
     {},
     "even\nodd\n",
     "Reading, sorting 4999 words, writing, done.\n",
     0},
};

class WholeRun : public testing::TestWithParam<run_case> {};

TEST_P(WholeRun, WritesExactlyTheseBytes)
{
    const run_case& c = GetParam();
    run_result r = run_on(c.input, c.args);
    EXPECT_EQ(r.out, crlf(c.out));
    EXPECT_EQ(r.err, crlf(c.err));
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Runs, WholeRun, testing::ValuesIn(RUNS),
                         [](const testing::TestParamInfo<run_case>& param) { return param.param.name; });

// Of each group of words equal ignoring case, the form written is the one read
// last, on every platform. These rows pin it down where the sort treats the
// words of a group differently: two words, a short run, and long runs.
std::string every_case_form_of(const char* const* words, int rounds)
{
    std::vector<std::string> forms;
    for (const char* const* w = words; *w != nullptr; ++w)
        for (unsigned bits = 0; bits < 8; ++bits) {
            std::string form = *w;
            for (std::size_t i = 0; i < form.size(); ++i)
                if ((bits >> i & 1u) != 0)
                    form[i] = static_cast<char>(form[i] - 'a' + 'A');
            forms.push_back(form);
        }
    std::string text;
    const std::size_t n = forms.size();
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < n; ++i)
            text += forms[(i * 7 + static_cast<std::size_t>(r) * 5) % n] + " ";
    return text;
}

const char* const THREE_WORDS[] = {"cat", "dog", "owl", nullptr};

// The beginnings of the alphabet of 1 to 31 letters, each in lower case and
// then in upper case: a repeat of each length puts its form in place of the
// one stored, so the list is the upper-case forms.
std::string two_forms_of_every_length(bool upper)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyzabcde";
    std::string text;
    for (std::size_t n = 1; n <= letters.size(); ++n) {
        std::string word = letters.substr(0, n);
        std::string shouted = word;
        for (char& c : shouted)
            c = static_cast<char>(c - 'a' + 'A');
        text += upper ? shouted + "\n" : word + " " + shouted + " ";
    }
    return text;
}

const run_case CASE_FORMS[] = {
    {"TwoFormsUpperFirst", "FIg Fig", {"-q"}, "Fig\n", "", 0},
    {"TwoFormsLowerFirst", "Fig FIg", {"-q"}, "FIg\n", "", 0},
    {"FifteenWordsInFourGroups",
     "the The THE tHe the apple Apple APPLE pear Pear fig FIG Fig fIG",
     {"-q"},
     "APPLE\nfIG\nPear\nthe\n",
     "",
     0},
    {"RepeatOfEveryLengthLeavesItsForm",
     two_forms_of_every_length(false),
     {"-q"},
     two_forms_of_every_length(true),
     "",
     0},
    // 144 words: buckets far longer than the sort finishes by insertion.
    {"EveryCaseFormOfThreeWordsSixTimes", every_case_form_of(THREE_WORDS, 6), {"-q"}, "caT\nDOg\noWl\n", "", 0},
    {"GroupsInManyFormsOnSeveralLines",
     "pear Fig PEAR kiwi fig apple Apple APPLE the The THE tHe the\n"
     "KIWI Pear fig FIG Kiwi tHE apple PEAR The apPle kiwI the fIg\n"
     "peAr THE Apple KIwi fig The pear APPLE the FIG kiwi The pEAR\n",
     {"-q"},
     "APPLE\nFIG\nkiwi\npEAR\nThe\n",
     "",
     0},
};

INSTANTIATE_TEST_SUITE_P(CaseForms, WholeRun, testing::ValuesIn(CASE_FORMS),
                         [](const testing::TestParamInfo<run_case>& param) { return param.param.name; });

TEST(Program, FileAndStandardInputGiveTheSameBytes)
{
    const std::string text = "Pear, fig; PEAR? kiwi! Fig.\r\n";
    temp_file file(text);
    run_result from_file = run_program({file.path});
    run_options piped;
    piped.input = text;
    piped.input_through_pipe = true;
    run_result from_pipe = run_program({}, piped);
    EXPECT_EQ(from_file.out, from_pipe.out);
    EXPECT_EQ(from_file.err, from_pipe.err);
    EXPECT_EQ(from_file.status, 0);
    EXPECT_EQ(from_pipe.status, 0);
}

TEST(Program, SampleTextGivesItsList)
{
    run_result r = run_program({QUILLORN_SAMPLE});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 19), "a\r\nalone\r\nan\r\nand\r\n");
    EXPECT_EQ(r.err, "Reading, sorting 110 words, writing, done.\r\n");
}

// Runs the program with standard input the file at path opened for reading and
// writing, as a shell's "<>path" opens it.
run_result run_with_read_write_input(const std::string& path, const std::vector<std::string>& args)
{
    temp_file out("");
    temp_file err("");
    std::vector<std::string> argv = program_command(QUILLORN_BIN);
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        redirect_or_exit(0, path.c_str(), O_RDWR);
        redirect_or_exit(1, out.path.c_str(), O_WRONLY);
        redirect_or_exit(2, err.path.c_str(), O_WRONLY);
        exec_or_exit(argv, {});
    }
    EXPECT_GT(pid, 0) << "fork failed";
    int status = pid > 0 ? wait_status(pid) : -1;
    return run_result{read_file(out.path), read_file(err.path), status};
}

TEST(Program, StandardInputIsNeverWrittenTo)
{
    temp_file operand("gamma delta");
    struct read_write_case {
        const char* name;
        std::string input;
        std::vector<std::string> args;
    };
    const read_write_case cases[] = {
        {"words", "beta alpha\r\nBeta", {}},
        {"quietly", "beta alpha", {"-q"}},
        {"no words", " \r\n", {}},
        {"empty", "", {}},
        {"too many words", repeated("same", 5000), {}},
        {"a file operand instead", "beta alpha", {operand.path}},
        {"an unknown option", "beta alpha", {"-x"}},
    };
    for (const read_write_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_options read_only;
        read_only.input = c.input;
        run_result expected = run_program(c.args, read_only);
        temp_file input(c.input);
        run_result r = run_with_read_write_input(input.path, c.args);
        EXPECT_EQ(read_file(input.path), c.input) << "the program wrote to its standard input";
        EXPECT_EQ(r.out, expected.out);
        EXPECT_EQ(r.err, expected.err);
        EXPECT_EQ(r.status, expected.status);
    }
}

// The limit: storing the 5,000th word ends the run, whatever follows it.
TEST(WordLimit, FiveThousandWordsAreTooMany)
{
    const struct {
        const char* name;
        std::string input;
        bool through_pipe;
    } cases[] = {
        {"distinct", distinct_words(5000), false},
        {"one word repeated", repeated("same", 5000), false},
        {"the 5,000th word ends the input", distinct_words(4999) + "last", false},
        {"the cut run's second piece is the 5,000th", distinct_words(4998) + std::string(33, 'z'), false},
        {"more after them", distinct_words(6000), false},
        // 5,000 pieces of 31 letters, each with its dropped 32nd, and one letter more that is never read.
        {"pieces of one long run", std::string(5000 * 32 + 1, 'a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.input = c.input;
        options.input_through_pipe = c.through_pipe;
        run_result r = run_program({}, options);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Reading\r\ntoo many words\r\n");
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace

// What a person sees who runs the converter on a terminal: the console text in UTF-8 where the
// locale's character set is UTF-8 (or, for a locale not installed, where its name says so), without
// the PC-9800 cursor sequence; through a pipe the Shift-JIS bytes and the sequence, as the host and
// the batch files read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/test_host.h"

namespace kopa::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCursorOff = "\x1B[>5h";

// A drawing whose output name, echoed on the console, holds a lead byte without its second
// byte: "部品", then 0x82, then ".nc".
const std::string kOutputName = "\x95\x94\x95i\x82.nc";

void PrepareFolder(TestHost& host) {
    host.WriteHostText("kopa.cfg", ReadFile(fs::path(KOPA_E2E_DIR) / "shared" / "milling.cfg"));
    host.WriteFile("jwc_temp.txt",
                   DosLines("hq\nhp1 0 0\nhp2 0 0\nhp3 0 0\ncn1\nch 0 0 10 0 \"_OUT=" +
                            kOutputName + "\nlt1\nlc1\n 0 0 10 0\n"));
}

TEST(TerminalConsole, Utf8WhereTheLocaleSaysSoAndTheProgramsBytesOtherwise) {
    TestHost piped;
    PrepareFolder(piped);
    const HostRun throughPipe = piped.RunProgram({"ignored.nc"});
    ASSERT_EQ(throughPipe.status, 0) << ReadableShiftJis(throughPipe.console);
    ASSERT_NE(throughPipe.console.find(kCursorOff), std::string::npos);
    std::string shiftJisOnTerminal = throughPipe.console;
    shiftJisOnTerminal.erase(shiftJisOnTerminal.find(kCursorOff), kCursorOff.size());

    const std::string utf8OnTerminal =
        "\n\n   ＫＯＰＡ   Ver. 0.40  \n\n NC converter for JW_CAD drawings (GPL-2.0-or-later)\n"
        "＊＊ しばらくお待ち下さい ＊＊\r＊＊ しばらくお待ち下さい ＊＊\r"
        "  出力ファイル名を変更します： 部品\xEF\xBF\xBD.nc \n"
        "\n                                   \n"
        "出力中： 1 / 1\r";

    struct Case {
        std::vector<std::string> locale;
        const std::string& shown;
    };
    const std::vector<Case> cases = {
        {{"LC_ALL=C.UTF-8"}, utf8OnTerminal},
        {{"LANG=C.UTF-8"}, utf8OnTerminal},
        {{"LANG=C.UTF-8", "LC_CTYPE=C"}, shiftJisOnTerminal},
        {{"LC_ALL=C", "LANG=C.UTF-8"}, shiftJisOnTerminal},
        {{}, shiftJisOnTerminal},
        // Locales this system does not have: their names decide.
        {{"LANG=xx_XX.UTF-8"}, utf8OnTerminal},
        {{"LC_ALL=xx_XX.utf8@euro", "LANG=C"}, utf8OnTerminal},
        {{"LC_CTYPE=xx_XX.Utf-8", "LANG=C"}, utf8OnTerminal},
        {{"LC_ALL=", "LANG=xx_XX.utf8"}, utf8OnTerminal},
        {{"LANG=xx_XX.SJIS"}, shiftJisOnTerminal},
        {{"LANG=xx_XX"}, shiftJisOnTerminal},
        {{"LC_CTYPE=xx_XX.ISO-8859-1", "LANG=C.UTF-8"}, shiftJisOnTerminal},
    };
    for (const Case& c : cases) {
        std::string locale;
        for (const std::string& variable : c.locale) locale += variable + " ";
        SCOPED_TRACE("locale: " + locale);
        TestHost host;
        PrepareFolder(host);
        const HostRun run = host.RunOnTerminal({"ignored.nc"}, c.locale);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, c.shown);
        // The program is written as through a pipe, under the name from the drawing.
        EXPECT_EQ(run.files, throughPipe.files);
    }
}

TEST(TerminalConsole, ControlCharactersOfTheDrawingsTextsAreShownWrittenOut) {
    // A window title and a colour in the name of a _OUT text.
    const std::string name = "\x1b]0;owned\a\x1b[31mred.nc";
    auto prepare = [&](TestHost& host) {
        PrepareFolder(host);
        host.WriteFile("jwc_temp.txt",
                       DosLines("hq\nhp1 0 0\nhp2 0 0\nhp3 0 0\ncn1\nch 0 0 10 0 \"_OUT=" + name +
                                "\nlt1\nlc1\n 0 0 10 0\n"));
    };
    // "  出力ファイル名を変更します： %s \n"
    const std::string renamed =
        "  \x8Fo\x97\xCD\x83t\x83@\x83"
        "C\x83\x8B\x96\xBC\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xDC\x82\xB7\x81"
        "F ";
    TestHost piped;
    prepare(piped);
    const HostRun throughPipe = piped.RunProgram({"ignored.nc"});
    ASSERT_EQ(throughPipe.status, 0) << ReadableShiftJis(throughPipe.console);
    EXPECT_NE(throughPipe.console.find(renamed + name + " \n"), std::string::npos);

    struct Case {
        std::vector<std::string> locale;
        std::string line;
    };
    const Case cases[] = {
        {{"LC_ALL=C.UTF-8"}, "  出力ファイル名を変更します： ^[]0;owned^G^[[31mred.nc \n"},
        {{"LC_ALL=C"}, renamed + "^[]0;owned^G^[[31mred.nc \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale[0]);
        TestHost host;
        prepare(host);
        const HostRun run = host.RunOnTerminal({"ignored.nc"}, c.locale);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.console.find(c.line), std::string::npos) << run.console;
        EXPECT_EQ(run.console.find('\x1b'), std::string::npos) << run.console;
        EXPECT_EQ(run.files, throughPipe.files);
    }
}

}  // namespace
}  // namespace kopa::testing

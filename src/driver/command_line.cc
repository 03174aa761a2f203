#include "driver/command_line.h"

#include "base/stop.h"
#include "kopa_version.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

bool IsLetter(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

char CharacterAt(const std::string& text, std::size_t index) {
    return index < text.size() ? text[index] : '\0';
}

// Applies one switch; false when its letter is not in the table (-D without 1 or 2 included).
bool ApplySwitch(Run& run, const std::string& argument) {
    RunOptions& options = run.options;
    const char letter = CharacterAt(argument, 1);
    const char parameter = CharacterAt(argument, 2);
    if (IsLetter(letter, 'C')) {
        options.configSource = 1;
        options.configFileName =
            argument.size() > 2 ? argument.substr(2, kConfigSwitchNameLimit) : std::string();
        return true;
    }
    if (IsLetter(letter, 'D')) {
        if (parameter == '1') {
            options.delimiterMode = 1;
            options.delimiter = ";";
            return true;
        }
        if (parameter == '2') {
            options.delimiterMode = 2;
            options.delimiter = ";\n";
            return true;
        }
        return false;  // no later letter can match a D
    }
    if (IsLetter(letter, 'E')) {
        options.noBreakMark = 1;
    } else if (IsLetter(letter, 'G')) {
        options.lathe = 1;
    } else if (IsLetter(letter, 'I')) {
        options.incremental = 1;
    } else if (IsLetter(letter, 'J')) {
        options.decimalPoint = 1;
    } else if (IsLetter(letter, 'K')) {
        options.noNotes = 1;
    } else if (IsLetter(letter, 'M')) {
        options.mCode = (parameter >= '1' && parameter <= '3') ? parameter - '0' : 0;
    } else if (IsLetter(letter, 'N')) {
        options.sequenceNumber = 2;
    } else if (IsLetter(letter, 'S')) {
        options.forceJoin = parameter == '0' ? 0 : parameter == '2' ? 2 : 1;
    } else if (IsLetter(letter, 'T')) {
        options.testMode = 1;
        run.console.Write("\nTEST MODE  Ver0.40 -69\n");
    } else if (IsLetter(letter, 'Z')) {
        options.depthMode = 1;
    } else {
        return false;
    }
    return true;
}

[[noreturn]] void RefuseCombination(Run& run, const char* line) {
    StopWithError(run.console, kErrorSwitch, line);
}

}  // namespace

void ParseCommandLine(Run& run, const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (CharacterAt(argument, 0) != '-') {
            StopWithError(run.console, kErrorSwitchForm, UsageText());
        }
        if (!ApplySwitch(run, argument)) {
            // "-%s オプションはありません\n"
            StopWithError(run.console, kErrorSwitch,
                          platform::FormatText("-%s \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x82\xA0"
                                               "\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
                                               argument.c_str() + 1) +
                              UsageText());
        }
    }
    const RunOptions& options = run.options;
    if (options.incremental == 1 && options.lathe != 0) {
        // "-I と -G オプションは併用出来ません\n"
        RefuseCombination(run,
                          "-I \x82\xC6 -G \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p"
                          "\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n");
    }
    if (options.depthMode == 1 && options.incremental == 1) {
        // "-Z と -I オプションは併用出来ません\n"
        RefuseCombination(run,
                          "-Z \x82\xC6 -I \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p"
                          "\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n");
    }
    if (options.depthMode == 1 && options.lathe != 0) {
        // "-Z と -G オプションは併用出来ません\n"
        RefuseCombination(run,
                          "-Z \x82\xC6 -G \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p"
                          "\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n");
    }
    // Under -D the depth expansion would read the file its own blocks go into.
    if (options.depthMode == 1 && options.delimiterMode != 0) {
        // "-Z と -D オプションは併用出来ません\n"
        RefuseCombination(run,
                          "-Z \x82\xC6 -D \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p"
                          "\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n");
    }
}

bool AnswerHelpOrVersion(Run& run, const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return false;
    if (arguments[0] == "--help") {
        run.console.Write(UsageText());
        return true;
    }
    if (arguments[0] == "--version") {
        run.console.Write(platform::FormatText("kopa %s\n", kVersion));
        return true;
    }
    return false;
}

std::string UsageText() {
    // The usage text as it reads:
    //   JW_CADの外部変形からBAT起動して下さい
    //   書式：KOPA (ｵﾌﾟｼｮﾝ) 出力ﾌｧｲﾙ名
    //      ｵﾌﾟｼｮﾝ
    //   -N :Ｎ番号付きで出力する  ( N0002 G01X0Y0...)
    //   -S :線が離れていても無理矢理繋げる
    //   -I :インクレメンタル(G91)で出力
    //   -M :G00の前後にM01-3を出力
    //   -J :実数（小数点）形式で出力
    //   -G :旋盤用出力
    //   -D?:デリミタを変更 (D1 ;) (D2 ; + \n)
    //   -C :CFGファイルの指定
    //   -Z :深さ(Z方向)を付加
    static const char* const kUsageLines[] = {
        "\n  JW_CAD\x82\xCC\x8AO\x95\x94\x95\xCF\x8C`\x82\xA9\x82\xE7"
        "BAT\x8BN\x93\xAE\x82\xB5"
        "\x82\xC4\x89\xBA\x82\xB3\x82\xA2\n",
        "  \x8F\x91\x8E\xAE\x81"
        "FKOPA (\xB5\xCC\xDF\xBC\xAE\xDD) \x8Fo\x97\xCD\xCC\xA7\xB2\xD9"
        "\x96\xBC \n",
        "     \xB5\xCC\xDF\xBC\xAE\xDD\n",
        "\t -N :\x82m\x94\xD4\x8D\x86\x95t\x82\xAB\x82\xC5\x8Fo\x97\xCD\x82\xB7\x82\xE9  ( N0002 "
        "G01X0Y0...)\n",
        "\t -S :\x90\xFC\x82\xAA\x97\xA3\x82\xEA\x82\xC4\x82\xA2\x82\xC4\x82\xE0\x96\xB3\x97\x9D"
        "\x96\xEE\x97\x9D\x8Cq\x82\xB0\x82\xE9 \n",
        "\t -I :\x83"
        "C\x83\x93\x83N\x83\x8C\x83\x81\x83\x93\x83^\x83\x8B(G91)\x82\xC5\x8Fo\x97"
        "\xCD\n",
        "\t -M :G00\x82\xCC\x91O\x8C\xE3\x82\xC9M01-3\x82\xF0\x8Fo\x97\xCD\n",
        "\t -J "
        ":\x8E\xC0\x90\x94\x81i\x8F\xAC\x90\x94\x93_\x81j\x8C`\x8E\xAE\x82\xC5\x8Fo\x97\xCD\n",
        "\t -G :\x90\xF9\x94\xD5\x97p\x8Fo\x97\xCD \n",
        "\t -D?:\x83"
        "f\x83\x8A\x83~\x83^\x82\xF0\x95\xCF\x8DX (D1 ;) (D2 ; + \\n)\n",
        "\t -C :CFG\x83t\x83@\x83"
        "C\x83\x8B\x82\xCC\x8Ew\x92\xE8\n",
        "\t -Z :\x90[\x82\xB3(Z\x95\xFB\x8C\xFC)\x82\xF0\x95t\x89\xC1 \n",
    };
    std::string text;
    for (const char* line : kUsageLines) text += line;
    return text;
}

}  // namespace kopa

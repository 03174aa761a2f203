/*
 * Runs ReportError over a table of codes and compares the whole console output, decoded from
 * Shift-JIS, with the expected text.
 */
#include "base/stop.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "support/test_host.h"

namespace kopa {
namespace {

// Every message as the user reads it, so a wrong Shift-JIS byte shows here.
TEST(ReportError, PrintsTheBannerAndTheMessageOfEveryCode) {
    struct Case {
        int code;
        const char* message;
    };
    // The rows for 16, 99 and 6 cover the fallback: none has a case of its own, and 6 is not even
    // an ErrorCode value.
    const Case cases[] = {
        {1, "線が余ってしまいました。入力データに間違いが無いかチェックして下さい。"},
        {2, "出力ファイルがオープン出来ません"},
        {3, "入力ファイルの形式が定が違います"},
        {4, "要素数オーバーです (出力量は1000要素迄です)"},
        {5, "ファイル名が見つかりません 又はオープン出来ません"},
        {10, "オプションの形式が正しくありません"},
        {11, "オプションエラー"},
        {14, "tmpファイルがオープン出来ません"},
        {16, "その他のエラーです???\n作者までご連絡下さい"},
        {19, "加工情報ファイルがオープン出来ません"},
        {20, "加工情報ファイルに誤りがあります"},
        {21, "##1## 許容誤差の指定が正しくありません"},
        {22, "FILE ERROR!!"},
        {23, "出力ファイル名は別の名前を使用して下さい"},
        {30, "Ｚ方向データが入力されていません"},
        {31, "加工開始高さよりもＺ深さが浅いか、等しいので作成不可です"},
        {99, "その他のエラーです???\n作者までご連絡下さい"},
        {6, "その他のエラーです???\n作者までご連絡下さい"},
    };
    for (const Case& c : cases) {
        // A new console for each code keeps earlier reports out of the bytes compared.
        platform::CapturingConsole console;
        ReportError(console, c.code);
        // For code 22 the banner reads "### エラー 22 ###", then comes FILE ERROR!! and a newline. A
        // mismatch prints its code and the loop goes on.
        EXPECT_EQ(testing::FromShiftJis(console.Bytes()),
                  "\a\n ### エラー " + std::to_string(c.code) + " ### \n\n" + c.message + "\n")
            << c.code;
    }
}

}  // namespace
}  // namespace kopa

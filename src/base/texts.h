// Every text the program writes for a person to read: on the console, in the write-back of
// the exchange file, and the labels of the intermediate file's marker lines. The bytes are
// Shift-JIS, as the console and the host take them; the comment above each shows the text in
// UTF-8 with the escapes of the literal (texts_test.cc holds the two to each other). Texts
// with a % are formats for platform::FormatText. The words and records of the files (G01,
// "ci", "lt5") belong to their writers.
#pragma once

namespace kopa::texts {

// Each literal stays on one line, so that it reads as one text beside its comment.
// clang-format off

// The banner.
// "   ＫＯＰＡ   Ver. 0.40  \n\n "
inline constexpr char kBannerTitle[] = "   \x82j\x82n\x82o\x82`   Ver. 0.40  \n\n ";
// "NC converter for JW_CAD drawings (GPL-2.0-or-later)\n"
inline constexpr char kBannerLicence[] = "NC converter for JW_CAD drawings (GPL-2.0-or-later)\n";
// "kopa %s\n"
inline constexpr char kVersionLine[] = "kopa %s\n";
// "\nTEST MODE  Ver0.40 -69\n"
inline constexpr char kTestModeLine[] = "\nTEST MODE  Ver0.40 -69\n";

// The usage text, line by line.
// "\n  JW_CADの外部変形からBAT起動して下さい\n"
inline constexpr char kUsageStart[] = "\n  JW_CAD\x82\xCC\x8AO\x95\x94\x95\xCF\x8C`\x82\xA9\x82\xE7" "BAT\x8BN\x93\xAE\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\n";
// "  書式：KOPA (ｵﾌﾟｼｮﾝ) 出力ﾌｧｲﾙ名 \n"
inline constexpr char kUsageForm[] = "  \x8F\x91\x8E\xAE\x81" "FKOPA (\xB5\xCC\xDF\xBC\xAE\xDD) \x8Fo\x97\xCD\xCC\xA7\xB2\xD9\x96\xBC \n";
// "     ｵﾌﾟｼｮﾝ\n"
inline constexpr char kUsageSwitches[] = "     \xB5\xCC\xDF\xBC\xAE\xDD\n";
// "\t -N :Ｎ番号付きで出力する  ( N0002 G01X0Y0...)\n"
inline constexpr char kUsageN[] = "\t -N :\x82m\x94\xD4\x8D\x86\x95t\x82\xAB\x82\xC5\x8Fo\x97\xCD\x82\xB7\x82\xE9  ( N0002 G01X0Y0...)\n";
// "\t -S :線が離れていても無理矢理繋げる \n"
inline constexpr char kUsageS[] = "\t -S :\x90\xFC\x82\xAA\x97\xA3\x82\xEA\x82\xC4\x82\xA2\x82\xC4\x82\xE0\x96\xB3\x97\x9D\x96\xEE\x97\x9D\x8Cq\x82\xB0\x82\xE9 \n";
// "\t -I :インクレメンタル(G91)で出力\n"
inline constexpr char kUsageI[] = "\t -I :\x83" "C\x83\x93\x83N\x83\x8C\x83\x81\x83\x93\x83^\x83\x8B(G91)\x82\xC5\x8Fo\x97\xCD\n";
// "\t -M :G00の前後にM01-3を出力\n"
inline constexpr char kUsageM[] = "\t -M :G00\x82\xCC\x91O\x8C\xE3\x82\xC9M01-3\x82\xF0\x8Fo\x97\xCD\n";
// "\t -J :実数（小数点）形式で出力\n"
inline constexpr char kUsageJ[] = "\t -J :\x8E\xC0\x90\x94\x81i\x8F\xAC\x90\x94\x93_\x81j\x8C`\x8E\xAE\x82\xC5\x8Fo\x97\xCD\n";
// "\t -G :旋盤用出力 \n"
inline constexpr char kUsageG[] = "\t -G :\x90\xF9\x94\xD5\x97p\x8Fo\x97\xCD \n";
// "\t -D?:デリミタを変更 (D1 ;) (D2 ; + \\n)\n"
inline constexpr char kUsageD[] = "\t -D?:\x83" "f\x83\x8A\x83~\x83^\x82\xF0\x95\xCF\x8DX (D1 ;) (D2 ; + \\n)\n";
// "\t -C :CFGファイルの指定\n"
inline constexpr char kUsageC[] = "\t -C :CFG\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8Ew\x92\xE8\n";
// "\t -Z :深さ(Z方向)を付加 \n"
inline constexpr char kUsageZ[] = "\t -Z :\x90[\x82\xB3(Z\x95\xFB\x8C\xFC)\x82\xF0\x95t\x89\xC1 \n";

// Error reports: the banner with the code, then the message of the code.
// "\a\n ### エラー %d ### \n\n"
inline constexpr char kErrorBanner[] = "\a\n ### \x83G\x83\x89\x81[ %d ### \n\n";
// "線が余ってしまいました。入力データに間違いが無いかチェックして下さい。"
inline constexpr char kMessagePathBroken[] = "\x90\xFC\x82\xAA\x97]\x82\xC1\x82\xC4\x82\xB5\x82\xDC\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81" "B\x93\xFC\x97\xCD\x83" "f\x81[\x83^\x82\xC9\x8A\xD4\x88\xE1\x82\xA2\x82\xAA\x96\xB3\x82\xA2\x82\xA9\x83`\x83" "F\x83" "b\x83N\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B";
// "出力ファイルがオープン出来ません"
inline constexpr char kMessageOutputOpen[] = "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x83I\x81[\x83v\x83\x93\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1";
// "入力ファイルの形式が定が違います"
inline constexpr char kMessageInputFormat[] = "\x93\xFC\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8C`\x8E\xAE\x82\xAA\x92\xE8\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7";
// With the capacity of the run's table, 1000 in the kopa program.
// "要素数オーバーです (出力量は%d要素迄です)"
inline constexpr char kMessageTooManyElements[] = "\x97v\x91" "f\x90\x94\x83I\x81[\x83o\x81[\x82\xC5\x82\xB7 (\x8Fo\x97\xCD\x97\xCA\x82\xCD" "%d\x97v\x91" "f\x96\x98\x82\xC5\x82\xB7)";
// "ファイル名が見つかりません 又はオープン出来ません"
inline constexpr char kMessageFileName[] = "\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1 \x96\x94\x82\xCD\x83I\x81[\x83v\x83\x93\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1";
// "オプションの形式が正しくありません"
inline constexpr char kMessageSwitchForm[] = "\x83I\x83v\x83V\x83\x87\x83\x93\x82\xCC\x8C`\x8E\xAE\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "オプションエラー"
inline constexpr char kMessageSwitch[] = "\x83I\x83v\x83V\x83\x87\x83\x93\x83G\x83\x89\x81[";
// "tmpファイルがオープン出来ません"
inline constexpr char kMessageTemporaryFile[] = "tmp\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x83I\x81[\x83v\x83\x93\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1";
// "加工情報ファイルがオープン出来ません"
inline constexpr char kMessageConfigOpen[] = "\x89\xC1\x8DH\x8F\xEE\x95\xF1\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x83I\x81[\x83v\x83\x93\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1";
// "加工情報ファイルに誤りがあります"
inline constexpr char kMessageConfigContent[] = "\x89\xC1\x8DH\x8F\xEE\x95\xF1\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x8C\xEB\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
// "##1## 許容誤差の指定が正しくありません"
inline constexpr char kMessageTolerance[] = "##1## \x8B\x96\x97" "e\x8C\xEB\x8D\xB7\x82\xCC\x8Ew\x92\xE8\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "FILE ERROR!!"
inline constexpr char kMessageFile[] = "FILE ERROR!!";
// "出力ファイル名は別の名前を使用して下さい"
inline constexpr char kMessageOutputName[] = "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xCD\x95\xCA\x82\xCC\x96\xBC\x91O\x82\xF0\x8Eg\x97p\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";
// "Ｚ方向データが入力されていません"
inline constexpr char kMessageNoDepthNote[] = "\x82y\x95\xFB\x8C\xFC\x83" "f\x81[\x83^\x82\xAA\x93\xFC\x97\xCD\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// "加工開始高さよりもＺ深さが浅いか、等しいので作成不可です"
inline constexpr char kMessageDepthNotBelowStart[] = "\x89\xC1\x8DH\x8AJ\x8En\x8D\x82\x82\xB3\x82\xE6\x82\xE8\x82\xE0\x82y\x90[\x82\xB3\x82\xAA\x90\xF3\x82\xA2\x82\xA9\x81" "A\x93\x99\x82\xB5\x82\xA2\x82\xCC\x82\xC5\x8D\xEC\x90\xAC\x95s\x89\xC2\x82\xC5\x82\xB7";
// "その他のエラーです???\n作者までご連絡下さい"
inline constexpr char kMessageOther[] = "\x82\xBB\x82\xCC\x91\xBC\x82\xCC\x83G\x83\x89\x81[\x82\xC5\x82\xB7???\n\x8D\xEC\x8E\xD2\x82\xDC\x82\xC5\x82\xB2\x98" "A\x97\x8D\x89\xBA\x82\xB3\x82\xA2";

// The lines that follow a report.
// "-%s オプションはありません\n"
inline constexpr char kUnknownSwitch[] = "-%s \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
// "-I と -G オプションは併用出来ません\n"
inline constexpr char kRefusedIncrementalLathe[] = "-I \x82\xC6 -G \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n";
// "-Z と -I オプションは併用出来ません\n"
inline constexpr char kRefusedDepthIncremental[] = "-Z \x82\xC6 -I \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n";
// "-Z と -G オプションは併用出来ません\n"
inline constexpr char kRefusedDepthLathe[] = "-Z \x82\xC6 -G \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n";
// "-Z と -D オプションは併用出来ません\n"
inline constexpr char kRefusedDepthDelimiter[] = "-Z \x82\xC6 -D \x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x95\xB9\x97p\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\n";
// "cfg コードは%dです\n"
inline constexpr char kSectionCode[] = "cfg \x83R\x81[\x83h\x82\xCD%d\x82\xC5\x82\xB7\n";
// "\n????? %s\n"
inline constexpr char kUnknownIntermediateLine[] = "\n????? %s\n";

// The console while a run reads and writes.
// "\n出力ファイル名を入力して下さい　\n"
inline constexpr char kAskForOutputName[] = "\n\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81@\n";
// "＊＊ しばらくお待ち下さい ＊＊\r"
inline constexpr char kWaitMessage[] = "\x81\x96\x81\x96 \x82\xB5\x82\xCE\x82\xE7\x82\xAD\x82\xA8\x91\xD2\x82\xBF\x89\xBA\x82\xB3\x82\xA2 \x81\x96\x81\x96\r";
// "   CFGファイルは %sを使用します \n"
inline constexpr char kConfigFromDrawing[] = "   CFG\x83t\x83@\x83" "C\x83\x8B\x82\xCD %s\x82\xF0\x8Eg\x97p\x82\xB5\x82\xDC\x82\xB7 \n";
// "  出力ファイル名を変更します： %s \n"
inline constexpr char kOutputNameFromDrawing[] = "  \x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xDC\x82\xB7\x81" "F %s \n";
// "  出力ファイル名： %s \n"
inline constexpr char kOutputNameNotOpened[] = "  \x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x81" "F %s \n";
// "\x1B[>5h"
inline constexpr char kCursorOff[] = "\x1B[>5h";
// "                                   \n"
inline constexpr char kProgressLineClear[] = "                                   \n";
// "出力中： %d / %d\r"
inline constexpr char kChainProgress[] = "\x8Fo\x97\xCD\x92\x86\x81" "F %d / %d\r";
// "( %d / %d 出力)\n"
inline constexpr char kBreakCount[] = "( %d / %d \x8Fo\x97\xCD)\n";
// " 線と線が繋がっていない可能性大です\n\n"
inline constexpr char kBreakHint[] = " \x90\xFC\x82\xC6\x90\xFC\x82\xAA\x8Cq\x82\xAA\x82\xC1\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x89\xC2\x94\\\x90\xAB\x91\xE5\x82\xC5\x82\xB7\n\n";
// "座標：X %.3f  Y %.3f を調べて下さい\n"
inline constexpr char kBreakPoint[] = "\x8D\xC0\x95W\x81" "FX %.3f  Y %.3f \x82\xF0\x92\xB2\x82\xD7\x82\xC4\x89\xBA\x82\xB3\x82\xA2\n";
// "\n開始高さ: %.3f      深さ :%.3f\n"
inline constexpr char kContourDepths[] = "\n\x8AJ\x8En\x8D\x82\x82\xB3: %.3f      \x90[\x82\xB3 :%.3f\n";

// What the host reads back in its exchange file.
// "h# エラー 1  丸印部分の接続チェック\n"
inline constexpr char kBreakNote[] = "h# \x83G\x83\x89\x81[ 1  \x8A\xDB\x88\xF3\x95\x94\x95\xAA\x82\xCC\x90\xDA\x91\xB1\x83`\x83" "F\x83" "b\x83N\n";
// "h# エラー 30  加工深さ入力チェック\n"
inline constexpr char kDepthNoteMissingNote[] = "h# \x83G\x83\x89\x81[ 30  \x89\xC1\x8DH\x90[\x82\xB3\x93\xFC\x97\xCD\x83`\x83" "F\x83" "b\x83N\n";
// "**周長 ： (早送り) =%.1f mm  ： (加工部) =%.1f mm \n"
inline constexpr char kPathLengthNote[] = "**\x8E\xFC\x92\xB7 \x81" "F (\x91\x81\x91\x97\x82\xE8) =%.1f mm  \x81" "F (\x89\xC1\x8DH\x95\x94) =%.1f mm \n";
// "**開始点座標 X= %.3f ： Y= %.3f\n"
inline constexpr char kStartPointNote[] = "**\x8AJ\x8En\x93_\x8D\xC0\x95W X= %.3f \x81" "F Y= %.3f\n";

// The marker lines of the intermediate file: 16 bytes before each number.
// "##1 pen変更   : %d\n"
inline constexpr char kPenChangeMarker[] = "##1 pen\x95\xCF\x8DX   : %d\n";
// "##2 開始高さ  : %f\n"
inline constexpr char kStartHeightMarker[] = "##2 \x8AJ\x8En\x8D\x82\x82\xB3  : %f\n";
// "##3 Ｚ深さ    : %f\n"
inline constexpr char kDepthMarker[] = "##3 \x82y\x90[\x82\xB3    : %f\n";
// "##8 終了 : \n"
inline constexpr char kPathEndMarker[] = "##8 \x8FI\x97\xB9 : \n";

// clang-format on

}  // namespace kopa::texts

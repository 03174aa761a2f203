@echo off
REM KOPA  深さ加工 (-Z)：輪郭ごとに切込みを重ねる NC プログラムに変換します
goto KOPA_RUN
REM #jww
REM #cd
REM #h1
REM #hc 加工経路の線と円弧と深さの 2.5D 文字を範囲選択して下さい
REM #1 プログラム原点を指示して下さい
REM #2 加工の開始点を指示して下さい
REM #3 注記を書く位置を指示して下さい
REM #c 出力ファイル名を入力して下さい : /_
REM #e
:KOPA_RUN
REM ===========================================================================
REM  JW_CAD の外部変形から起動する KOPA の深さ加工用バッチファイルです。
REM  輪郭ごとに、その最後の線の終点（円弧なら中心）に 2.5D の文字で
REM  「開始高さ,深さ」（例 0,-4）を書いておきます。切込み量と高さは
REM  加工情報ファイル kopa.cfg の ##5##、##6## と、ペンごとの
REM  切込みの項目 ##n4##～##n6## で決めます。
REM
REM  スイッチ: 使うものの行の先頭の REM と空白を消して下さい。
REM  -I、-G、-D1、-D2 は深さ加工 (-Z) と併用できません（-M は働きません）。
REM  保存するときは文字コードを ANSI（シフト JIS）のままにして下さい。
REM ===========================================================================
setlocal
set "KOPA_SWITCHES=-Z"
set "KOPA_CONFIG="

REM   -N   N 番号付きで出力する (N0002 G01X0Y0...)
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -N"

REM   -S   線が離れていても無理矢理つなげる（離れた所に丸印を付けます）
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -S"

REM   -J   実数（小数点付き）の形式で出力する
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -J"

REM   -C   別の加工情報ファイルを使う（-C の直後にファイル名）
REM set "KOPA_CONFIG=-Ckopa2.cfg"

REM   -E   線が離れた所に丸印を付けない
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -E"

REM   -K   周長と開始点の注記を図面に書かない
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -K"

REM   -T   テストモード（作業ファイルを残し、最後にキー入力を待つ）
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -T"

set "KOPA_OUTPUT=%~1"
if "%KOPA_OUTPUT%"=="" goto KOPA_NO_NAME

REM ファイル名は引用符で囲んで渡します（& や ( ) を含む名前のため）。
if not defined KOPA_CONFIG goto KOPA_DEFAULT_CONFIG
"%~dp0kopa.exe" %KOPA_SWITCHES% "%KOPA_CONFIG%" "%KOPA_OUTPUT%"
goto KOPA_CONVERTED
:KOPA_DEFAULT_CONFIG
"%~dp0kopa.exe" %KOPA_SWITCHES% "%KOPA_OUTPUT%"
:KOPA_CONVERTED
set "KOPA_STATUS=%ERRORLEVEL%"
REM 変換できなかったときは、メッセージを読めるようにウィンドウを止めます。
REM （異常終了の負の終了コードも止まるように 0 と比べています）
if not "%KOPA_STATUS%"=="0" pause
exit /b %KOPA_STATUS%

:KOPA_NO_NAME
echo.
echo  出力ファイル名が入力されていません。
echo.
pause
exit /b 2

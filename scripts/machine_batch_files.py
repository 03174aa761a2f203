"""The batch files of the Windows release, one per machine profile: KOPA-GRBL.BAT runs kopa.exe
with the switches the profile's ' kopa-host: line names and -C with the profile, since kopa.exe
reads no switches from a file.

    python3 scripts/machine_batch_files.py PROFILE_FOLDER OUTPUT_FOLDER
"""
import pathlib
import sys

PROFILE_MARK = "' kopa-host:"

# The CAD host's directives and the prompts, as KOPA.BAT has them; then the run, which stops
# the window where kopa.exe fails so that its message can be read.
TEMPLATE = """@echo off
REM KOPA  {name}: {title}
goto KOPA_RUN
REM #jww
REM #cd
REM #h1
REM #hc 加工経路の線と円弧を範囲選択して下さい
REM #1 プログラム原点を指示して下さい
REM #2 加工の開始点を指示して下さい
REM #3 注記を書く位置を指示して下さい
REM #c 出力ファイル名を入力して下さい : /_
REM #e
:KOPA_RUN
REM ===========================================================================
REM  加工情報ファイル {profile} の機械用に KOPA を起動するバッチファイルです。
REM  This batch file runs kopa.exe for the machine of {profile},
REM  with the switches its first comment lines name: {shown}
REM  保存するときは文字コードを ANSI（シフト JIS）のままにして下さい。
REM ===========================================================================
setlocal
set "KOPA_SWITCHES={switches}"
{depth}
set "KOPA_OUTPUT=%~1"
if "%KOPA_OUTPUT%"=="" goto KOPA_NO_NAME

REM ファイル名は引用符で囲んで渡します（& や ( ) を含む名前のため）。
"%~dp0kopa.exe" %KOPA_SWITCHES% "-C{profile}" "%KOPA_OUTPUT%"
set "KOPA_STATUS=%ERRORLEVEL%"
REM 変換できなかったときは、メッセージを読めるようにウィンドウを止めます。
if not "%KOPA_STATUS%"=="0" pause
exit /b %KOPA_STATUS%

:KOPA_NO_NAME
echo.
echo  出力ファイル名が入力されていません。
echo.
pause
exit /b 2
"""

DEPTH = """REM   -Z   深さ加工（輪郭ごとに 2.5D の文字「開始高さ,深さ」で）
REM set "KOPA_SWITCHES=%KOPA_SWITCHES% -Z"
"""


def profile_line(text):
    """The dialect and the switches of the profile line among the comments after the signature."""
    for line in text.splitlines()[1:]:
        if not line.startswith("'"):
            break
        if line.startswith(PROFILE_MARK):
            fields = line[len(PROFILE_MARK):].split()
            dialect = next(f[len("dialect="):] for f in fields if f.startswith("dialect="))
            at = next(i for i, f in enumerate(fields) if f.startswith("switches="))
            switches = [fields[at][len("switches="):]] + fields[at + 1:]
            return dialect, [s for s in switches if s]
    raise ValueError("no profile line")


def batch_file(profile):
    text = profile.read_bytes().decode("cp932")
    dialect, switches = profile_line(text)
    title = text.splitlines()[0].split(":", 1)[-1].strip()
    has_depth = any(line.startswith("##5##") for line in text.splitlines())
    shown = " ".join(switches + ["-C" + profile.name])
    batch = TEMPLATE.format(name=dialect, title=title, profile=profile.name, shown=shown,
                            switches=" ".join(switches), depth=DEPTH if has_depth else "")
    return "KOPA-" + dialect.upper() + ".BAT", batch.replace("\n", "\r\n").encode("cp932")


def main(profiles, output):
    for profile in sorted(pathlib.Path(profiles).glob("*.cfg")):
        name, data = batch_file(profile)
        (pathlib.Path(output) / name).write_bytes(data)


if __name__ == "__main__":
    main(*sys.argv[1:3])

"""kopa.exe under Wine, started as the CAD host starts it: through its batch file and cmd in
the folder that holds jwc_temp.txt. Also the Windows sides of the platform layer that the
end-to-end cases cannot reach: output names that Windows resolves to an input file, the key
wait of -T in a console and without one, and a console, which gets no PC-9800 cursor sequence.

Environment: KOPA_WINDOWS_EXE (kopa.exe), KOPA_NATIVE_BINARY (the Linux build, to compare
with), and a Wine set up by run-under-wine.sh."""
import os
import pty
import re
import select
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_folder import (DIST, SOURCE, HostFolder, expected_file, native_binary,  # noqa: E402
                         shared_fixture)

sys.path.insert(0, str(SOURCE / "scripts"))
import machine_batch_files  # noqa: E402

EXE = os.environ.get("KOPA_WINDOWS_EXE", "")
JAPANESE = os.environ.get("LANG", "").startswith("ja_JP")


def exe_bytes():
    with open(EXE, "rb") as file:
        return file.read()


def batch_folder(batch, drawing, config):
    files = {batch: (DIST / batch).read_bytes(), "kopa.exe": exe_bytes(),
             "jwc_temp.txt": drawing}
    if config is not None:
        files["kopa.cfg"] = config
    return HostFolder(files)


def outputs(files, batch):
    """What a run left besides the programs and the machining information file it was given."""
    return {name: data for name, data in files.items()
            if name not in (batch, "kopa.exe", "kopa.cfg")}


def drain_until_exit(terminal, process, seconds):
    """Reads what the program writes to its console until it ends or the time is up, so that
    a full pseudo-terminal never holds it up; returns what was read."""
    shown = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.poll() is None:
        if select.select([terminal], [], [], 0.2)[0]:
            try:
                shown += os.read(terminal, 4096)
            except OSError:
                break
    return shown


@unittest.skipUnless(EXE, "KOPA_WINDOWS_EXE is not set")
class BatchFileRuns(unittest.TestCase):
    def test_plain_batch_writes_the_program_and_the_write_back(self):
        drawing = shared_fixture("worked-example.jwc")
        with batch_folder("KOPA.BAT", drawing, shared_fixture("milling.cfg")) as folder:
            status, console = folder.run(["wine", "cmd", "/c", "KOPA.BAT", "out.nc"])
            self.assertEqual(status, 0, console)
            self.assertEqual(outputs(folder.files(), "KOPA.BAT"), {
                "out.nc": expected_file("worked-example-plain", "out.nc"),
                "jwc_temp.txt": expected_file("worked-example-plain", "jwc_temp.txt"),
            })
        with batch_folder("KOPA.BAT", drawing, shared_fixture("milling.cfg")) as folder:
            _, direct_console = folder.run(["wine", "kopa.exe", "out.nc"])
        # The batch adds nothing to a successful run, and cmd passes the bytes unchanged.
        self.assertEqual(console, direct_console)

    @unittest.skipUnless(native_binary(), "KOPA_NATIVE_BINARY is not set")
    def test_machine_batches_give_the_program_of_their_profile(self):
        # Each profile's batch file runs kopa.exe with the profile's switches and file, as
        # the Linux build does with them.
        for profile in sorted((DIST / "machines").glob("*.cfg")):
            name, batch = machine_batch_files.batch_file(profile)
            _, switches = machine_batch_files.profile_line(profile.read_text(encoding="cp932"))
            files = {name: batch, "kopa.exe": exe_bytes(), profile.name: profile.read_bytes(),
                     "jwc_temp.txt": shared_fixture("worked-example.jwc")}
            with self.subTest(batch=name), HostFolder(files) as folder:
                status, console = folder.run(["wine", "cmd", "/c", name, "out.nc"])
                self.assertEqual(status, 0, console)
                windows_program = folder.files()["out.nc"]
            with HostFolder({profile.name: profile.read_bytes(),
                             "jwc_temp.txt": shared_fixture("worked-example.jwc")}) as folder:
                folder.run([native_binary(), *switches, "-C" + profile.name, "out.nc"])
                self.assertEqual(windows_program, folder.files()["out.nc"])

    @unittest.skipUnless(native_binary(), "KOPA_NATIVE_BINARY is not set")
    def test_depth_batch_with_the_example_config_matches_the_linux_build(self):
        drawing = shared_fixture("depth-example.jwc")
        config = (DIST / "kopa.cfg").read_bytes()
        with batch_folder("KOPAZ.BAT", drawing, config) as folder:
            status, console = folder.run(["wine", "cmd", "/c", "KOPAZ.BAT", "out.nc"])
            windows_files = outputs(folder.files(), "KOPAZ.BAT")
        with HostFolder({"jwc_temp.txt": drawing, "kopa.cfg": config}) as folder:
            native_status, native_console = folder.run([native_binary(), "-Z", "out.nc"])
            native_files = outputs(folder.files(), "")
        self.assertEqual(native_status, 0, native_console)
        self.assertEqual((status, console), (native_status, native_console))
        self.assertEqual(windows_files, native_files)
        self.assertIn(b"G01Z-4000", windows_files["out.nc"])

    def test_failed_run_keeps_the_console_open_and_returns_the_status(self):
        drawing = shared_fixture("worked-example.jwc")
        with batch_folder("KOPA.BAT", drawing, None) as folder:
            status, console = folder.run(["wine", "cmd", "/c", "KOPA.BAT", "out.nc"])
            files = folder.files()
            _, direct_console = folder.run(["wine", "kopa.exe", "out.nc"])
        self.assertEqual(status, 19)  # the machining information file is missing
        self.assertEqual(files["jwc_temp.txt"], drawing, "the host must find its own file back")
        self.assertTrue(console.startswith(direct_console), console)
        self.assertNotEqual(console[len(direct_console):].strip(), b"",
                            "no pause prompt after the message")

    def test_batch_without_an_output_name_does_not_start_the_converter(self):
        drawing = shared_fixture("worked-example.jwc")
        with batch_folder("KOPA.BAT", drawing, shared_fixture("milling.cfg")) as folder:
            status, console = folder.run(["wine", "cmd", "/c", "KOPA.BAT"])
            files = outputs(folder.files(), "KOPA.BAT")
        self.assertEqual(status, 2)
        self.assertEqual(files, {"jwc_temp.txt": drawing})
        self.assertNotIn("ＫＯＰＡ".encode("cp932"), console)

    @unittest.skipUnless(JAPANESE, "needs Wine with the Japanese code page 932")
    def test_japanese_output_name_reaches_the_file_system(self):
        drawing = shared_fixture("worked-example.jwc")
        with batch_folder("KOPA.BAT", drawing, shared_fixture("milling.cfg")) as folder:
            status, console = folder.run(["wine", "cmd", "/c", "KOPA.BAT", "加工1.nc"])
            files = outputs(folder.files(), "KOPA.BAT")
        self.assertEqual(status, 0, console)
        self.assertEqual(files.get("加工1.nc"), expected_file("worked-example-plain", "out.nc"),
                         sorted(files))


def host_batch(batch, name):
    """A batch file that starts `batch` with the output name between quotes, as the host's
    command line does; % is doubled, as a batch file line needs it to stay."""
    line = batch + ' "' + name.replace("%", "%%") + '"'
    return b"@echo off\r\n" + line.encode("cp932") + b"\r\n"


@unittest.skipUnless(EXE, "KOPA_WINDOWS_EXE is not set")
class BatchFileNames(unittest.TestCase):
    """Names holding characters cmd gives a meaning of its own reach kopa.exe unchanged, from
    both batch files: no part of one is run as a command, taken as an escape or expanded."""

    # Wine's cmd scans the text a parameter brings in once more for % signs (that of Windows
    # does not), so a name holding % cannot reach kopa.exe through any batch file there; the
    # batch files take it as they take these.
    NAMES = ["R&D.nc", "a^b.nc", "x!y!.nc", "(1).nc", "left side (2) & right^.nc"]
    RUNS = [("KOPA.BAT", "worked-example.jwc", None),
            ("KOPAZ.BAT", "depth-example.jwc", DIST / "kopa.cfg")]

    @staticmethod
    def config_bytes(config):
        return config.read_bytes() if config else shared_fixture("milling.cfg")

    def run_batch(self, batch, drawing, config_bytes, name, batch_bytes=None, extra=None):
        with batch_folder(batch, shared_fixture(drawing), config_bytes) as folder:
            if batch_bytes is not None:
                (folder.path / batch).write_bytes(batch_bytes)
            for extra_name, data in (extra or {}).items():
                (folder.path / extra_name).write_bytes(data)
            # What the unquoted name would have run: the part after the &.
            (folder.path / "D.nc.bat").write_bytes(b"@echo ran> ran.txt\r\n")
            (folder.path / "host.bat").write_bytes(host_batch(batch, name))
            status, console = folder.run(["wine", "cmd", "/c", "host.bat"])
            files = outputs(folder.files(), batch)
        for helper in ("host.bat", "D.nc.bat", *(extra or {})):
            files.pop(helper, None)
        return status, console, files

    def test_output_names_reach_kopa_unchanged(self):
        for batch, drawing, config in self.RUNS:
            with HostFolder({"jwc_temp.txt": shared_fixture(drawing),
                             "kopa.cfg": self.config_bytes(config)}) as folder:
                switches = ["-Z"] if batch == "KOPAZ.BAT" else []
                expected_status, _ = folder.run(["wine", EXE, *switches, "out.nc"])
                program = folder.files()["out.nc"]
            for name in self.NAMES:
                with self.subTest(batch=batch, name=name):
                    status, console, files = self.run_batch(
                        batch, drawing, self.config_bytes(config), name)
                    self.assertEqual(status, expected_status, console)
                    self.assertEqual(sorted(files), sorted([name, "jwc_temp.txt"]))
                    self.assertEqual(files[name], program)

    def test_config_name_of_the_switch_line_reaches_kopa_unchanged(self):
        config_name = "R&D (2)^.cfg"
        for batch, drawing, config in self.RUNS:
            with self.subTest(batch=batch):
                original = (DIST / batch).read_bytes()
                edited = original.replace(b'REM set "KOPA_CONFIG=-Ckopa2.cfg"',
                                          b'set "KOPA_CONFIG=-C' + config_name.encode() + b'"')
                self.assertNotEqual(edited, original)
                # No kopa.cfg in the folder: only the named file can be read.
                status, console, files = self.run_batch(
                    batch, drawing, None, "out.nc", edited, {config_name: self.config_bytes(config)})
                self.assertEqual(status, 0, console)
                self.assertEqual(sorted(files), ["jwc_temp.txt", "out.nc"])


@unittest.skipUnless(EXE, "KOPA_WINDOWS_EXE is not set")
class OutputNamesWindowsResolvesToAnInput(unittest.TestCase):
    def test_names_of_the_exchange_and_config_files_are_refused(self):
        drawing = shared_fixture("worked-example.jwc")
        config = shared_fixture("milling.cfg")
        with HostFolder({"jwc_temp.txt": drawing, "kopa.cfg": config}) as folder:
            windows_folder = "Z:" + str(folder.path).replace("/", "\\")
            names = [
                ".\\JWC_TEMP.TXT",
                "sub\\..\\Jwc_Temp.txt",
                "jwc_temp.txt.",  # Windows drops trailing dots and blanks
                "jwc_temp.txt  ",
                windows_folder + "\\JWC_TEMP.TXT",
                windows_folder.lower() + "\\kopa.CFG",
            ]
            for name in names:
                with self.subTest(name=name):
                    status, console = folder.run(["wine", EXE, name])
                    self.assertEqual(status, 23, console)
                    self.assertEqual(folder.files(), {"jwc_temp.txt": drawing, "kopa.cfg": config})
            status, console = folder.run(["wine", EXE, "jwc_temp.nc"])
            self.assertEqual(status, 0, console)

    @unittest.skipUnless(JAPANESE, "needs Wine with the Japanese code page 932")
    def test_japanese_names_compare_as_windows_resolves_them(self):
        drawing = shared_fixture("worked-example.jwc")
        config = shared_fixture("milling.cfg")
        cases = [
            # Full-width letters differ only in case: one file, whose emptying would lose
            # the machining information.
            ("ＡＢＣ.cfg", "ａｂｃ.cfg", 23),
            # The second byte of ア is the letter A and that of ヂ the letter a; folding the
            # case of bytes would make two different names one.
            ("ア.cfg", "ヂ.cfg", 0),
        ]
        for config_name, output_name, expected in cases:
            with self.subTest(config=config_name, output=output_name), \
                    HostFolder({"jwc_temp.txt": drawing, config_name: config}) as folder:
                status, console = folder.run(["wine", EXE, "-C" + config_name, output_name])
                self.assertEqual(status, expected, console)
                self.assertEqual(folder.files()[config_name], config)


OLD_PROGRAM = b"%\r\nO0815 (the program of an earlier run)\r\nM30\r\n%\r\n"


@unittest.skipUnless(EXE, "KOPA_WINDOWS_EXE is not set")
class OutputFileReplacedByMoveFileEx(unittest.TestCase):
    """The program is written beside the output file and moved over it at the end; where a new
    file cannot stand in for it, it is written into a file of the temporary folder and copied
    into the output at the end; a device is written as the program is made."""

    def test_failed_run_keeps_the_old_program_and_a_complete_one_replaces_it(self):
        name = "加工1.nc" if JAPANESE else "PART1.NC"
        drawing = shared_fixture("worked-example.jwc")
        with HostFolder({"jwc_temp.txt": drawing, name: OLD_PROGRAM}) as folder:
            status, console = folder.run(["wine", EXE, name])
            self.assertEqual(status, 19, console)  # no machining information file
            self.assertEqual(folder.files(), {"jwc_temp.txt": drawing, name: OLD_PROGRAM})
            (folder.path / "kopa.cfg").write_bytes(shared_fixture("milling.cfg"))
            status, console = folder.run(["wine", EXE, name])
            self.assertEqual(status, 0, console)
            files = folder.files()
            self.assertEqual(files[name], expected_file("worked-example-plain", "out.nc"))
            self.assertEqual(sorted(files), sorted(["jwc_temp.txt", "kopa.cfg", name]))

    def test_hard_link_gets_the_whole_program_or_stays_and_a_device_is_written(self):
        drawing = shared_fixture("worked-example.jwc")
        program = expected_file("worked-example-plain", "out.nc")
        with HostFolder({"jwc_temp.txt": drawing, "out.nc": OLD_PROGRAM}) as folder:
            os.link(folder.path / "out.nc", folder.path / "other.nc")
            status, console = folder.run(["wine", EXE, "out.nc"])
            self.assertEqual(status, 19, console)  # no machining information file
            self.assertEqual(folder.files(), {"jwc_temp.txt": drawing, "out.nc": OLD_PROGRAM,
                                              "other.nc": OLD_PROGRAM})
            (folder.path / "kopa.cfg").write_bytes(shared_fixture("milling.cfg"))
            status, console = folder.run(["wine", EXE, "out.nc"])
            self.assertEqual(status, 0, console)
            self.assertTrue(os.path.samefile(folder.path / "out.nc", folder.path / "other.nc"))
            self.assertEqual(folder.files()["other.nc"], program)
        with HostFolder({"jwc_temp.txt": drawing,
                         "kopa.cfg": shared_fixture("milling.cfg")}) as folder:
            status, console = folder.run(["wine", EXE, "NUL"])
            self.assertEqual(status, 0, console)
            self.assertEqual(sorted(folder.files()), ["jwc_temp.txt", "kopa.cfg"])


@unittest.skipUnless(EXE, "KOPA_WINDOWS_EXE is not set")
class KeyWaitOfTestMode(unittest.TestCase):
    def folder(self):
        return HostFolder({"jwc_temp.txt": shared_fixture("worked-example.jwc"),
                           "kopa.cfg": shared_fixture("milling.cfg")})

    def test_waits_for_a_key_in_a_console(self):
        expected_write_back = expected_file("worked-example-plain", "jwc_temp.txt")
        with self.folder() as folder:
            # Wine gives a program whose input is a terminal a console, as a batch window is.
            terminal, program_side = pty.openpty()
            process = subprocess.Popen(["wine", EXE, "-T", "out.nc"], cwd=folder.path,
                                       stdin=program_side, stdout=program_side,
                                       stderr=program_side, start_new_session=True)
            os.close(program_side)
            try:
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline and process.poll() is None:
                    if select.select([terminal], [], [], 0.2)[0]:
                        os.read(terminal, 4096)
                    if folder.files().get("jwc_temp.txt") == expected_write_back:
                        break
                self.assertEqual(folder.files().get("jwc_temp.txt"), expected_write_back)
                time.sleep(1)
                self.assertIsNone(process.poll(), "did not wait for a key")
                os.write(terminal, b"x")
                drain_until_exit(terminal, process, 30)
                self.assertEqual(process.wait(timeout=30), 0)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                os.close(terminal)

    def test_does_not_wait_when_input_is_a_pipe(self):
        with self.folder() as folder:
            # Output goes to a console, so one is there to read a key from; but the input
            # is an open, empty pipe, as in a batch run fed from a file, and nobody types.
            terminal, program_side = pty.openpty()
            process = subprocess.Popen(["wine", EXE, "-T", "out.nc"], cwd=folder.path,
                                       stdin=subprocess.PIPE, stdout=program_side,
                                       stderr=program_side, start_new_session=True)
            os.close(program_side)
            try:
                drain_until_exit(terminal, process, 60)
                self.assertEqual(process.poll(), 0, "waited for a key")
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                process.stdin.close()
                os.close(terminal)

@unittest.skipUnless(EXE, "KOPA_WINDOWS_EXE is not set")
class CursorSequenceOfThePc9800(unittest.TestCase):
    CURSOR_OFF = b"\x1b[>5h"

    def folder(self):
        return HostFolder({"jwc_temp.txt": shared_fixture("worked-example.jwc"),
                           "kopa.cfg": shared_fixture("milling.cfg")})

    def test_left_out_in_a_console_and_kept_in_a_pipe(self):
        with self.folder() as folder:
            status, piped = folder.run(["wine", EXE, "out.nc"])
            self.assertEqual(status, 0, piped)
            self.assertIn(self.CURSOR_OFF, piped)
        with self.folder() as folder:
            terminal, program_side = pty.openpty()
            process = subprocess.Popen(["wine", EXE, "out.nc"], cwd=folder.path,
                                       stdin=program_side, stdout=program_side,
                                       stderr=program_side, start_new_session=True)
            os.close(program_side)
            try:
                shown = drain_until_exit(terminal, process, 60)
                self.assertEqual(process.wait(timeout=30), 0, shown)
                # Wine draws the console one character at a time between sequences of its own
                # (none of them with a ">"); without those, what the program wrote remains.
                visible = re.sub(rb"\x1b\[[?0-9;]*[A-Za-z]", b"", shown)
                self.assertIn(b"(GPL-2.0-or-later)", visible)
                self.assertNotIn(self.CURSOR_OFF, visible)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                os.close(terminal)


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The release files: the batch files and the example machining information file as the CAD
host and the converter read their bytes, the README, and the zip that ships them.

Environment: KOPA_ZIP (the release zip, for its checks), KOPA_VERSION (the version of the
build), KOPA_NATIVE_BINARY (a converter build, to run the example machining information file)."""
import os
import re
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_folder import DIST, SOURCE, HostFolder, native_binary, shared_fixture  # noqa: E402

sys.path.insert(0, str(SOURCE / "scripts"))
import machine_batch_files  # noqa: E402

BATCH_FILES = ["KOPA.BAT", "KOPAZ.BAT"]
PROFILES = sorted((DIST / "machines").glob("*.cfg"))
# Each machine profile with the batch file that passes its switches.
MACHINE_FILES = {profile.name: profile.read_bytes() for profile in PROFILES}
MACHINE_FILES.update(machine_batch_files.batch_file(profile) for profile in PROFILES)
RELEASE_FILES = ["kopa.exe", "KOPA.BAT", "KOPAZ.BAT", "kopa.cfg", "README.txt",
                 *MACHINE_FILES]
DIRECTIVES = ["#jww", "#cd", "#h1", "#hc", "#1", "#2", "#3", "#c", "#e"]


def dos_lines(data):
    """The lines of a file whose every line must end in CR LF; fails on any other line end."""
    if not data.endswith(b"\r\n"):
        raise AssertionError("the last line does not end in CR LF")
    lines = data[:-2].split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            raise AssertionError(f"line {number} holds a lone CR or LF")
    return lines


def batch_bytes():
    """The batch files of the release: those of dist/, and one per machine profile."""
    return [*((name, (DIST / name).read_bytes()) for name in BATCH_FILES),
            *((name, data) for name, data in MACHINE_FILES.items() if name.endswith(".BAT"))]


def double_byte_characters(line):
    return [ch.encode("cp932") for ch in line.decode("cp932") if len(ch.encode("cp932")) == 2]


def host_directives(lines):
    """The directive lines as the host finds them: REM lines with '#' in their first 10 bytes."""
    return [line[line.index(b"#"):].decode("cp932") for line in lines
            if line[:3].upper() == b"REM" and b"#" in line[:10]]


class BatchFileBytes(unittest.TestCase):
    def test_batch_files_are_shift_jis_with_the_directives_the_host_reads(self):
        for name, data in batch_bytes():
            with self.subTest(batch=name):
                lines = dos_lines(data)
                for line in lines:
                    line.decode("cp932")  # strict: raises on bytes that are not Shift-JIS
                directives = host_directives(lines)
                self.assertEqual([d.split()[0] for d in directives], DIRECTIVES)
                for directive in directives:
                    if directive.split()[0] in ("#hc", "#1", "#2", "#3", "#c"):
                        self.assertGreater(len(directive.split()), 1, "no prompt: " + directive)
                self.assertTrue(directives[DIRECTIVES.index("#c")].endswith(": /_"))
                memo = next(line for line in lines if line[:3].upper() == b"REM")
                self.assertNotIn(b"#", memo[:10], "the memo line must not be a directive")
                self.assertIn(b"KOPA", memo)

    def test_no_second_byte_is_a_cmd_control_character(self):
        # A console in a code page other than 932 reads the second byte of a double-byte
        # character on its own: ^ escapes the line end (and so joins a REM line with the
        # next), | starts a pipe.
        for name, data in batch_bytes():
            with self.subTest(batch=name):
                for number, line in enumerate(dos_lines(data), 1):
                    for character in double_byte_characters(line):
                        self.assertNotIn(character[1:], (b"^", b"|"),
                                         f"line {number}: {character.decode('cp932')}")


class MachineBatchFiles(unittest.TestCase):
    def test_each_profile_batch_runs_kopa_with_its_switches_and_its_file(self):
        for profile in PROFILES:
            with self.subTest(profile=profile.name):
                name, data = machine_batch_files.batch_file(profile)
                dialect, switches = machine_batch_files.profile_line(
                    profile.read_text(encoding="cp932"))
                self.assertEqual(name, "KOPA-" + dialect.upper() + ".BAT")
                lines = dos_lines(data)
                self.assertIn(f'set "KOPA_SWITCHES={" ".join(switches)}"'.encode(), lines)
                self.assertIn(b'"%~dp0kopa.exe" %KOPA_SWITCHES% "-C' + profile.name.encode() +
                              b'" "%KOPA_OUTPUT%"', lines)

    @unittest.skipUnless(native_binary(), "KOPA_NATIVE_BINARY is not set")
    def test_each_profile_converts_the_worked_example_with_its_switches(self):
        for profile in PROFILES:
            with self.subTest(profile=profile.name), HostFolder(
                    {"jwc_temp.txt": shared_fixture("worked-example.jwc"),
                     profile.name: profile.read_bytes()}) as folder:
                _, switches = machine_batch_files.profile_line(profile.read_text(encoding="cp932"))
                status, console = folder.run(
                    [native_binary(), *switches, "-C" + profile.name, "out.nc"])
                self.assertEqual(status, 0, console.decode("cp932", "replace"))
                self.assertIn(b"G21 G17 G90", folder.files()["out.nc"])


class ExampleConfig(unittest.TestCase):
    def test_signature_and_section_texts_the_converter_reads_whole(self):
        lines = dos_lines((DIST / "kopa.cfg").read_bytes())
        self.assertIn(b"KOPA", lines[0])
        for number, line in enumerate(lines, 1):
            line.decode("cp932")
            if line.startswith(b"'"):
                continue
            # A brace byte ends a section text wherever it stands, also as a second byte.
            for character in double_byte_characters(line):
                self.assertNotIn(character[1:], (b"{", b"}"), f"line {number}")

    @unittest.skipUnless(native_binary(), "KOPA_NATIVE_BINARY is not set")
    def test_example_config_converts_the_example_drawings(self):
        config = (DIST / "kopa.cfg").read_bytes()
        for drawing, switches in (("worked-example.jwc", []), ("depth-example.jwc", ["-Z"])):
            with self.subTest(drawing=drawing), HostFolder(
                    {"jwc_temp.txt": shared_fixture(drawing), "kopa.cfg": config}) as folder:
                status, console = folder.run([native_binary(), *switches, "out.nc"])
                self.assertEqual(status, 0, console.decode("cp932", "replace"))
                program = folder.files()["out.nc"]
                self.assertTrue(program.startswith(b"%\r\nO0001\r\nG00X"), program)
                self.assertTrue(program.endswith(b"M30\r\n%\r\n"), program)


class Readme(unittest.TestCase):
    def test_readme_is_utf8_with_a_byte_order_mark_and_crlf(self):
        data = (DIST / "README.txt").read_bytes()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        text = b"\n".join(dos_lines(data[3:])).decode("utf-8")
        self.assertIn("インストール", text)
        self.assertIn("Installing", text)

    @unittest.skipUnless(os.environ.get("KOPA_VERSION"), "KOPA_VERSION is not set")
    def test_readme_titles_name_the_version_of_the_build(self):
        text = (DIST / "README.txt").read_bytes()[3:].decode("utf-8")
        titles = re.findall(r"^KOPA (\S+) for Windows", text, re.MULTILINE)
        self.assertEqual(titles, [os.environ["KOPA_VERSION"]] * 2)


@unittest.skipUnless(os.environ.get("KOPA_ZIP"), "KOPA_ZIP is not set")
class ReleaseZip(unittest.TestCase):
    def setUp(self):
        self.path = os.environ["KOPA_ZIP"]

    def test_zip_holds_the_release_files_in_one_folder(self):
        listing = subprocess.run(["unzip", "-l", self.path], capture_output=True, check=True)
        with zipfile.ZipFile(self.path) as archive:
            self.assertIsNone(archive.testzip())
            names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
            self.assertEqual(names, sorted("KOPA/" + name for name in RELEASE_FILES))
            for name in RELEASE_FILES:
                self.assertIn(("KOPA/" + name).encode(), listing.stdout)
            for name in RELEASE_FILES[1:]:
                expected = MACHINE_FILES[name] if name in MACHINE_FILES else (DIST / name).read_bytes()
                self.assertEqual(archive.read("KOPA/" + name), expected, name)
            program = archive.read("KOPA/kopa.exe")
        self.assertEqual(program[:2], b"MZ")
        # Linked statically: none of the MinGW runtime DLLs has to lie beside it.
        for runtime in (b"libstdc++-6.dll", b"libgcc_s_seh-1.dll", b"libwinpthread-1.dll"):
            self.assertNotIn(runtime, program.lower())


if __name__ == "__main__":
    unittest.main(verbosity=2)

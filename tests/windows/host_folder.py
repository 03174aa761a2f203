"""A folder set up as the CAD host leaves it for an external transformation, and the
fixtures of the end-to-end cases in the bytes the host and the converter write."""
import os
import pathlib
import shutil
import subprocess
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CASES = SOURCE / "tests" / "e2e"
DIST = SOURCE / "dist"


def host_bytes(text):
    """A fixture text kept in UTF-8 with LF line ends, as Shift-JIS with CR LF."""
    return text.encode("cp932").replace(b"\n", b"\r\n")


def shared_fixture(name):
    return host_bytes((CASES / "shared" / name).read_text(encoding="utf-8"))


def expected_file(case, name):
    return host_bytes((CASES / case / "out" / name).read_text(encoding="utf-8"))


class HostFolder:
    """A fresh folder with the given files (name -> bytes), removed afterwards."""

    def __init__(self, files):
        self.path = pathlib.Path(tempfile.mkdtemp(prefix="kopa-windows-"))
        for name, data in files.items():
            (self.path / name).write_bytes(data)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def run(self, command, timeout=120, stdin=subprocess.DEVNULL):
        """Runs the command in the folder; returns (exit status, console bytes)."""
        done = subprocess.run(command, cwd=self.path, stdin=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=timeout)
        return done.returncode, done.stdout

    def files(self):
        return {entry.name: entry.read_bytes() for entry in self.path.iterdir()
                if entry.is_file()}


def native_binary():
    return os.environ.get("KOPA_NATIVE_BINARY") or None

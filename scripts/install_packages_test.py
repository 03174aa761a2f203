#!/usr/bin/env python3
"""What scripts/install-packages.sh decides, against fake id, dpkg-query, apt-cache, apt-get and
sudo on PATH: who installs (root, anyone under CI through sudo, nobody else), when the package
lists are read first, the command printed instead, and the record of what is still missing."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent / "install-packages.sh"
PACKAGE_LIST = SCRIPT.parent.parent / ".ci" / "apt-packages"

# The fakes keep their state in FAKE_STATE: installed (one package a line), known (what apt's
# package lists hold, all of them after an update), fail-apt-get, stale (lists that name
# versions gone: every install fails until an update), and log (every apt-get and
# sudo call, with the DEBIAN_FRONTEND apt-get saw).
FAKES = {
    "id": """[ "$1" = -u ] && echo "$FAKE_UID"
""",
    "dpkg-query": """for package; do :; done
grep -qx "$package" "$FAKE_STATE/installed" || exit 1
printf 'install ok installed'
""",
    "apt-cache": """for package; do :; done
[ -f "$FAKE_STATE/updated" ] || grep -qx "$package" "$FAKE_STATE/known" || exit 100
echo "Package: $package"
""",
    "apt-get": """echo "${DEBIAN_FRONTEND:--} apt-get $*" >> "$FAKE_STATE/log"
[ -f "$FAKE_STATE/fail-apt-get" ] && exit 100
case " $* " in
*" install "*) [ -f "$FAKE_STATE/stale" ] && [ ! -f "$FAKE_STATE/updated" ] && exit 100 ;;
esac
case " $* " in
*" update "*) touch "$FAKE_STATE/updated" ;;
*" install "*)
    for package; do
        [ -f "$FAKE_STATE/updated" ] || grep -qx -- "$package" "$FAKE_STATE/known" ||
            case $package in -*|install|DPkg*) ;; *) exit 100 ;; esac
        echo "$package" >> "$FAKE_STATE/installed"
    done ;;
esac
""",
    "sudo": """echo "sudo $*" >> "$FAKE_STATE/log"
[ "$1" = -n ] && shift
exec "$@"
""",
}
# The real programs the script and the fakes use; nothing else of the machine is on PATH.
REAL_PROGRAMS = ["sh", "grep", "cat", "dirname", "env", "touch"]

INSTALL = "noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq"
UPDATE = "noninteractive apt-get -o DPkg::Lock::Timeout=300 update -qq"
TWO = ["libdxflib-dev", "hyperfine"]


def advice(command, who=""):
    return ("Missing Debian packages: libdxflib-dev hyperfine\n"
            "The build goes on without what needs them. To install them, run" + who + "\n"
            "    " + command + "\n"
            "and then make again.\n")


# name, user id, CI, programs left out, packages apt knows before an update, apt-get fails,
# expected status, stdout, log, record.
CASES = [
    ("nothing missing: nothing run, nothing said", 1000, "", [], TWO, False, 0, "", "", "\n"),
    ("root installs without asking; apt knows the packages, no update", 0, "", [], TWO, False, 0,
     "installing: libdxflib-dev hyperfine\n",
     INSTALL + " libdxflib-dev hyperfine\n", "\n"),
    ("root on a fresh image: the package lists read once, first", 0, "", [], ["hyperfine"],
     False, 0, "installing: libdxflib-dev hyperfine\n",
     UPDATE + "\n" + INSTALL + " libdxflib-dev hyperfine\n", "\n"),
    ("root with old lists: installing fails, lists read anew, installed", 0, "", [], TWO,
     "stale", 0, "installing: libdxflib-dev hyperfine\n",
     INSTALL + " libdxflib-dev hyperfine\n" + UPDATE + "\n" + INSTALL +
     " libdxflib-dev hyperfine\n", "\n"),
    ("CI as another user: through sudo -n, which never asks", 1000, "true", [], TWO, False, 0,
     "installing: libdxflib-dev hyperfine\n",
     "sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y "
     "-qq libdxflib-dev hyperfine\n" + INSTALL + " libdxflib-dev hyperfine\n", "\n"),
    ("a user with sudo: the sudo command printed, nothing run", 1000, "", [], TWO, False, 0,
     advice("sudo apt-get install -y libdxflib-dev hyperfine"), "",
     "libdxflib-dev hyperfine\n"),
    ("a user with sudo on a fresh image: the update in the same line", 1000, "", [], [], False,
     0, advice("sudo apt-get update && sudo apt-get install -y libdxflib-dev hyperfine"), "",
     "libdxflib-dev hyperfine\n"),
    ("a user without sudo: the command for root", 1000, "", ["sudo"], TWO, False, 0,
     advice("apt-get install -y libdxflib-dev hyperfine", " as root"), "",
     "libdxflib-dev hyperfine\n"),
    ("CI as another user without sudo: the command, the build goes on", 1000, "true", ["sudo"],
     TWO, False, 0,
     "CI is set, but this user is not root and there is no sudo.\n" +
     advice("apt-get install -y libdxflib-dev hyperfine", " as root"), "", "libdxflib-dev hyperfine\n"),
    ("root, installing fails: the command, the build goes on", 0, "", [], TWO, True, 0,
     "installing: libdxflib-dev hyperfine\nInstalling failed.\n" +
     advice("apt-get install -y libdxflib-dev hyperfine"),
     INSTALL + " libdxflib-dev hyperfine\n" + UPDATE + "\n", "libdxflib-dev hyperfine\n"),
    ("CI, installing fails: status 1", 0, "true", [], TWO, True, 1,
     "installing: libdxflib-dev hyperfine\nInstalling failed.\n",
     INSTALL + " libdxflib-dev hyperfine\n" + UPDATE + "\n", ""),
    ("root without apt-get: the command", 0, "", ["apt-get"], TWO, False, 0,
     "There is no apt-get to install with.\n" +
     advice("apt-get install -y libdxflib-dev hyperfine"), "", "libdxflib-dev hyperfine\n"),
    ("no dpkg-query: not Debian, every package named", 0, "", ["dpkg-query"], TWO, False, 0,
     "No dpkg-query: not a Debian system. The build needs these Debian packages or their\n"
     "counterparts, and goes on with what can be built without them: cmake libdxflib-dev "
     "hyperfine\n", "", "cmake libdxflib-dev hyperfine\n"),
]


class InstallPackagesTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="install-packages-test-"))
        self.addCleanup(shutil.rmtree, self.folder)
        self.state = self.folder / "state"
        self.state.mkdir()
        self.bin = self.folder / "bin"
        self.bin.mkdir()
        for program in REAL_PROGRAMS:
            (self.bin / program).symlink_to(shutil.which(program))

    def lay_fakes(self, left_out):
        for name, body in FAKES.items():
            path = self.bin / name
            if path.exists():
                path.unlink()
            if name not in left_out:
                path.write_text("#!/bin/sh\n" + body)
                path.chmod(0o755)

    def run_script(self, user_id, ci, arguments):
        environment = {"PATH": str(self.bin), "FAKE_STATE": str(self.state),
                       "FAKE_UID": str(user_id)}
        if ci:
            environment["CI"] = ci
        return subprocess.run(["/bin/sh", str(SCRIPT)] + arguments, env=environment,
                              capture_output=True, text=True, cwd=self.folder)

    def read_state(self, name):
        path = self.state / name
        return path.read_text() if path.exists() else ""

    def test_decisions(self):
        for (name, user_id, ci, left_out, known, apt_fails, status, stdout, log,
             record) in CASES:
            with self.subTest(name):
                for leftover in self.state.iterdir():
                    leftover.unlink()
                self.lay_fakes(left_out)
                installed = ["cmake"] + (TWO if name.startswith("nothing missing") else [])
                (self.state / "installed").write_text("".join(p + "\n" for p in installed))
                (self.state / "known").write_text("".join(p + "\n" for p in known))
                if apt_fails:
                    (self.state / ("stale" if apt_fails == "stale" else "fail-apt-get")).touch()
                result = self.run_script(user_id, ci, ["--record", str(self.state / "record"),
                                                       "cmake"] + TWO)
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.returncode, status)
                self.assertEqual(self.read_state("log"), log)
                self.assertEqual(self.read_state("record"), record)

    def test_packages_of_the_ci_list_without_its_comments(self):
        self.lay_fakes([])
        listed = [line for line in PACKAGE_LIST.read_text().split("\n")
                  if line and not line.startswith("#")]
        self.assertIn("libdxflib-dev", listed)
        self.assertIn("hyperfine", listed)
        installed = [p for p in listed if p not in TWO]
        (self.state / "installed").write_text("".join(p + "\n" for p in installed))
        (self.state / "known").write_text("")
        result = self.run_script(1000, "", [])
        self.assertEqual(result.stdout, advice(
            "sudo apt-get update && sudo apt-get install -y libdxflib-dev hyperfine"))

    def test_record_left_alone_while_the_same(self):
        self.lay_fakes([])
        (self.state / "installed").write_text("cmake\n")
        (self.state / "known").write_text("libdxflib-dev\nhyperfine\n")
        record = self.state / "record"
        record.write_text("libdxflib-dev hyperfine\n")
        os.utime(record, (1000000000, 1000000000))
        result = self.run_script(1000, "", ["--record", str(record), "cmake"] + TWO)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(record.stat().st_mtime, 1000000000)
        (self.state / "installed").write_text("cmake\nhyperfine\n")
        self.run_script(1000, "", ["--record", str(record), "cmake"] + TWO)
        self.assertEqual(record.read_text(), "libdxflib-dev\n")


if __name__ == "__main__":
    unittest.main()

"""The release's notices step (cmake/third-party-notices.sh) over source trees
and installed package versions that the test sets: today's Debian revisions,
a newer Debian revision (a security update), a newer upstream version, and
a build folder holding two trees of one library.

    notices_test.py SOURCE-DIR WORK-DIR
"""
import os
import shutil
import subprocess
import sys
import unittest

SOURCE, WORK = sys.argv[1], os.path.abspath(sys.argv[2])
SCRIPT = os.path.join(SOURCE, "cmake", "third-party-notices.sh")

# Stands in for dpkg-query where the test pretends another installed version.
DPKG_QUERY = """#!/bin/sh
pkg=$(eval echo \\$$#)
var=PRETEND_$(echo "$pkg" | tr -c 'a-zA-Z0-9\\n' _)
eval v=\\${$var:-}
if [ -n "$v" ]; then printf '%s' "$v"; exit 0; fi
exec /usr/bin/dpkg-query "$@"
"""


def tree(src, pkg, upstream, version, licence):
    debian = os.path.join(src, "%s-%s" % (pkg, upstream), "debian")
    os.makedirs(debian)
    with open(os.path.join(debian, "changelog"), "w") as f:
        f.write("%s (%s) bookworm-security; urgency=medium\n\n  * Update.\n\n"
                " -- A Maintainer <a@example.org>  Mon, 04 Jan 2027 10:00:00 +0000\n" % (pkg, version))
    with open(os.path.join(debian, "copyright"), "w") as f:
        f.write(licence + "\n")


class Notices(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(WORK, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        self.src = os.path.join(self.dir, "deps-src")
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        shim = os.path.join(bin_dir, "dpkg-query")
        with open(shim, "w") as f:
            f.write(DPKG_QUERY)
        os.chmod(shim, 0o755)
        self.env = dict(os.environ, QUORVATH_DEPS_SRC=self.src, PATH=bin_dir + os.pathsep + os.environ["PATH"])

    def run_step(self, **pretend):
        env = dict(self.env)
        for pkg, version in pretend.items():
            env["PRETEND_" + pkg] = version
        out = os.path.join(self.dir, "notices.txt")
        done = subprocess.run(["bash", SCRIPT, out], env=env, capture_output=True, text=True, timeout=120)
        text = ""
        if os.path.exists(out):
            with open(out) as f:
                text = f.read()
        return done.returncode, text, done.stderr

    def test_debian_revisions_old_and_new_are_taken_as_they_are(self):
        cases = [
            ("today", "1.7.3-1", "2.5.0-1+deb12u6", {}),
            ("security update", "1.7.3-1+deb12u1", "2.5.0-1+deb12u7",
             {"libz_mingw_w64_dev": "1.2.13+dfsg-1+deb12u1",
              "gcc_mingw_w64_x86_64_posix_runtime": "12.2.0-14+deb12u2+25.3"}),
        ]
        for name, libzip, expat, pretend in cases:
            with self.subTest(name):
                shutil.rmtree(self.src, ignore_errors=True)
                tree(self.src, "libzip", "1.7.3", libzip, "libzip licence text")
                tree(self.src, "expat", "2.5.0", expat, "expat licence text")
                rc, text, err = self.run_step(**pretend)
                self.assertEqual(rc, 0, err)
                self.assertEqual(err, "")
                self.assertIn("\nlibzip %s (Debian source package libzip)\n" % libzip, text)
                self.assertIn("\nexpat %s (Debian source package expat)\n" % expat, text)
                self.assertIn("\nexpat licence text\n", text)
                self.assertIn("GCC RUNTIME LIBRARY EXCEPTION", text)
                self.assertIn("GNU GENERAL PUBLIC LICENSE", text)
                for version in pretend.values():
                    self.assertIn(" %s " % version, text)

    def test_a_newer_upstream_version_is_reported_not_refused(self):
        tree(self.src, "libzip", "1.7.3", "1.7.3-1", "libzip licence text")
        tree(self.src, "expat", "2.6.2", "2.6.2-1", "expat 2.6 licence text")
        rc, text, err = self.run_step(mingw_w64_x86_64_dev="11.0.1-2")
        self.assertEqual(rc, 0, err)
        self.assertIn("\nexpat 2.6.2-1 (Debian source package expat)\n", text)
        self.assertIn("\nexpat 2.6 licence text\n", text)
        self.assertIn("MinGW-w64 runtime and winpthreads 11.0.1-2 ", text)
        self.assertIn("review: expat 2.6.2 is newer than 2.5.0", err)
        self.assertIn("review: mingw-w64 11.0.1 is newer than 10.0.0", err)
        self.assertNotIn("libzip", err)

    def test_two_trees_of_one_library_take_the_one_the_build_recorded(self):
        tree(self.src, "libzip", "1.7.3", "1.7.3-1", "libzip licence text")
        tree(self.src, "expat", "2.5.0", "2.5.0-1+deb12u6", "expat 2.5 licence text")
        tree(self.src, "expat", "2.6.2", "2.6.2-1", "expat 2.6 licence text")
        rc, _, err = self.run_step()
        self.assertNotEqual(rc, 0)
        self.assertIn("2 source trees of expat", err)
        with open(os.path.join(self.src, "used-mingw.txt"), "w") as f:
            f.write("libzip libzip-1.7.3\nexpat expat-2.5.0\n")
        rc, text, err = self.run_step()
        self.assertEqual(rc, 0, err)
        self.assertIn("\nexpat 2.5.0-1+deb12u6 (Debian source package expat)\n", text)
        self.assertNotIn("expat 2.6 licence text", text)

    def test_a_reshaped_gcc_copyright_file_is_carried_whole(self):
        # A package update that moves the headings the excerpt is cut at must
        # not drop the runtime exception from the notices.
        tree(self.src, "libzip", "1.7.3", "1.7.3-1", "libzip licence text")
        tree(self.src, "expat", "2.5.0", "2.5.0-1+deb12u6", "expat licence text")
        doc = os.path.join(self.dir, "doc")
        for pkg in ("libz-mingw-w64-dev", "mingw-w64-x86-64-dev"):
            os.makedirs(os.path.join(doc, pkg))
            shutil.copy("/usr/share/doc/%s/copyright" % pkg, os.path.join(doc, pkg))
        gcc = os.path.join(doc, "gcc-mingw-w64-x86-64-posix-runtime")
        os.makedirs(gcc)
        with open(os.path.join(gcc, "copyright"), "w") as f:
            f.write("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                    "The following is reproduced from the upstream sources.\n\n"
                    "Files: libgcc/*\nLicense: GPL-3+ with GCC-exception-3.1\n\n"
                    "License: GCC-exception-3.1\n GCC RUNTIME LIBRARY EXCEPTION\n"
                    " Version 3.1, 31 March 2009\n")
        self.env["QUORVATH_DOC_DIR"] = doc
        rc, text, err = self.run_step()
        self.assertEqual(rc, 0, err)
        self.assertIn("License: GPL-3+ with GCC-exception-3.1\n", text)
        self.assertIn(" GCC RUNTIME LIBRARY EXCEPTION\n Version 3.1, 31 March 2009\n", text)

    def test_a_missing_source_tree_fails_with_what_to_run(self):
        tree(self.src, "libzip", "1.7.3", "1.7.3-1", "libzip licence text")
        rc, _, err = self.run_step()
        self.assertNotEqual(rc, 0)
        self.assertIn("0 source trees of expat", err)
        self.assertIn("cmake/static-deps.sh mingw", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

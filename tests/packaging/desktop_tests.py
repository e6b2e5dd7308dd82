#!/usr/bin/env python3
"""The installed tree, the desktop entry, the AppStream metadata and the Debian package.

Usage: desktop_tests.py CHECK --build DIR --source DIR --version X.Y.Z
CHECK is install_tree, desktop_entry, appstream or deb_lintian. Exit 77 when a tool is missing.
"""
import argparse
import configparser
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "com.koravex.lintora"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
# Subtitle types only: claiming text/plain made the program the default for every text file.
MIME_TYPES = {"application/x-subrip", "text/vtt", "text/x-ssa", "text/x-ass"}
SKIP = 77


def need(tool, package):
    if shutil.which(tool) is None:
        print(f"SKIP: {tool} is missing (Debian package {package}; scripts/setup.sh installs it)")
        sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def check(cond, message):
    if not cond:
        fail(message)


def programs(build):
    with open(os.path.join(build, "packaging", "installed-programs.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def libraries(build):
    with open(os.path.join(build, "packaging", "installed-libraries.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def read_desktop(path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def expected_files(args, progs):
    man = ["lintora.1.gz", "lintora-cmd.1.gz"]
    if os.path.exists(os.path.join(args.source, "packaging", "lintora-check.1.in")):
        man.append("lintora-check.1.gz")
    files = {f"bin/{p}" for p in progs}
    files |= set(libraries(args.build))
    files |= {f"share/man/man1/{m}" for m in man}
    files |= {f"share/applications/{APP_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml",
              f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
              "share/doc/lintora/copyright", "share/doc/lintora/changelog.gz"}
    files |= {f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}
    return files


def tree_files(root):
    out = set()
    for dirpath, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(dirpath, n), root))
    return out


def check_tree(root, args, progs):
    """Every file in place and nothing else; icons, entry, metadata and pages consistent."""
    want = expected_files(args, progs)
    have = tree_files(root)
    check(not (want - have), f"missing from the installed tree: {sorted(want - have)}")
    check(not (have - want), f"unexpected files in the installed tree: {sorted(have - want)}")
    for p in progs:
        check(os.access(os.path.join(root, "bin", p), os.X_OK), f"bin/{p} is not executable")
    for s in ICON_SIZES:
        got = png_size(os.path.join(root, f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png"))
        check(got == (s, s), f"the {s}x{s} icon is {got[0]}x{got[1]}")
    entry = read_desktop(os.path.join(root, f"share/applications/{APP_ID}.desktop"))
    check(entry.get("Exec") == "lintora %F", f"Exec line is {entry.get('Exec')!r}, not 'lintora %F'")
    check(entry.get("Exec").split()[0] in progs, "the Exec program is not installed")
    check(entry.get("Icon") == APP_ID, f"Icon is {entry.get('Icon')!r}")
    check(entry.get("Name") == "砚川·校对字幕", f"Name is {entry.get('Name')!r}")
    mimes = {m for m in entry.get("MimeType", "").split(";") if m}
    check(MIME_TYPES <= mimes, f"MimeType lacks {sorted(MIME_TYPES - mimes)}")
    check(mimes <= MIME_TYPES, f"MimeType claims more than subtitles: {sorted(mimes - MIME_TYPES)}")
    meta = ET.parse(os.path.join(root, f"share/metainfo/{APP_ID}.metainfo.xml")).getroot()
    check(meta.findtext("id") == APP_ID, "metainfo id")
    check(meta.find("launchable").text == f"{APP_ID}.desktop", "metainfo launchable")
    releases = [r.get("version") for r in meta.iter("release")]
    check(releases[:1] == [args.version], f"metainfo's latest release is {releases[:1]}, not {args.version}")
    binaries = sorted(b.text for b in meta.iter("binary"))
    check(binaries == sorted(progs), f"metainfo provides {binaries}, installed {sorted(progs)}")
    for page in [f for f in want if f.startswith("share/man/")]:
        with gzip.open(os.path.join(root, page), "rt", encoding="utf-8") as f:
            th = next(line for line in f if line.startswith(".TH"))
        check(args.version in th, f"{page} does not name version {args.version}: {th.strip()}")
    with gzip.open(os.path.join(root, "share/doc/lintora/changelog.gz"), "rt", encoding="utf-8") as f:
        first = f.readline()
    check(first.startswith(f"lintora ({args.version})"), f"changelog starts with {first.strip()!r}")


def install_tree(args):
    progs = programs(args.build)
    for p in ("lintora", "lintora-cmd"):
        check(p in progs, f"{p} is not among the installed programs {progs}")
    with tempfile.TemporaryDirectory(prefix="lintora-install-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        r = subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], capture_output=True, text=True)
        check(r.returncode == 0, f"cmake --install failed:\n{r.stdout}{r.stderr}")
        check_tree(prefix, args, progs)
        # The installed runner answers the version of the build.
        r = subprocess.run([os.path.join(prefix, "bin", "lintora-cmd"), "kv_app_version"], input="",
                           capture_output=True, text=True)
        check(r.returncode == 0 and r.stdout.strip() == f'"{args.version}"',
              f"installed lintora-cmd kv_app_version answered {r.stdout.strip()!r} {r.stderr.strip()!r}")
        # The window program refuses unknown options with a message, without a display.
        r = subprocess.run([os.path.join(prefix, "bin", "lintora"), "--no-such-option"], capture_output=True,
                           text=True, env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
        check(r.returncode == 2 and "unknown option --no-such-option" in r.stderr,
              f"lintora --no-such-option: exit {r.returncode}, {r.stderr.strip()!r}")
    print(f"installed tree of {len(expected_files(args, progs))} files is complete")


def desktop_entry(args):
    need("desktop-file-validate", "desktop-file-utils")
    path = os.path.join(args.source, "packaging", f"{APP_ID}.desktop")
    r = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
    print(r.stdout + r.stderr or "desktop-file-validate: no remarks")
    check(r.returncode == 0 and "error:" not in r.stdout + r.stderr, "desktop-file-validate reports errors")


def appstream(args):
    need("appstreamcli", "appstream")
    path = os.path.join(args.build, "packaging", f"{APP_ID}.metainfo.xml")
    r = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", path], capture_output=True, text=True)
    print(r.stdout + r.stderr)
    check(r.returncode == 0, "appstreamcli validate reports errors or warnings")


def deb_lintian(args):
    need("dpkg-shlibdeps", "dpkg-dev")
    need("lintian", "lintian")
    with tempfile.TemporaryDirectory(prefix="lintora-deb-") as tmp:
        r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", tmp],
                           capture_output=True, text=True)
        check(r.returncode == 0, f"cpack failed:\n{r.stdout}{r.stderr}")
        deb = os.path.join(tmp, f"lintora_{args.version}_amd64.deb")
        check(os.path.exists(deb), f"no {os.path.basename(deb)} in {os.listdir(tmp)}")
        fields = {}
        for name in ("Package", "Version", "Section", "Maintainer", "Depends", "Description"):
            fields[name] = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()
        print("\n".join(f"{k}: {v}" for k, v in fields.items()))
        check(fields["Version"] == args.version, "package version")
        check(fields["Section"] == "video", "package section")
        # From dpkg-shlibdeps: the libraries the programs link, with versions.
        libs = ["libc6", "libzip4", "libcurl4"]  # libcurl4: opened at run time, named by hand
        if "lintora" in programs(args.build):
            libs += ["libwebkit2gtk-4.1-0", "libgtk-3-0"]
        for lib in libs:
            check(lib in fields["Depends"], f"Depends lacks {lib}")
        r = subprocess.run(["lintian", "--fail-on", "error", "--display-info", deb], capture_output=True, text=True)
        print(r.stdout + r.stderr or "lintian: no tags")
        check(r.returncode == 0, "lintian reports errors")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("check", choices=["install_tree", "desktop_entry", "appstream", "deb_lintian"])
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--version", required=True)
    args = ap.parse_args()
    globals()[args.check](args)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Tests of the Windows host (korvane.exe) under Wine, against the recording stand-ins.

One group of cases per run:  wine_host_test.py [options] GROUP
  prefix    creates the Wine prefix the other groups share (once per test run)
  binary    exports, manifest, version block and icon, read with objdump
  startup   arguments, paths, plugin order, hidden until the first frame, exit code 0
  window    the rectangle at several DPIs, WM_DPICHANGED, WM_SIZE, WM_FONTCHANGE, the hook
  theme     the title-bar attribute for the AppsUseLightTheme values
  failure   exit code 1 without a message loop when the engine does not come up

Wine groups run under xvfb-run; the stand-in engine writes what the host did to a log.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

PLUGIN_DLLS = ["connectivity_plugin.dll", "file_selector_plugin.dll", "media_player_plugin.dll",
               "video_output_plugin.dll"]
PERSONALIZE_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
WM_FONTCHANGE = 0x001D
WM_DPICHANGED = 0x02E0
WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320
# A program that keeps a message loop without a window never exits; this bounds the wait.
RUN_TIMEOUT_S = 60
PREFIX_TIMEOUT_S = 180


class Checks:
    """Collects failed expectations so one run reports all of them."""

    def __init__(self):
        self.passed = 0
        self.failed = []

    def expect(self, condition, what, context=""):
        if condition:
            self.passed += 1
        else:
            self.failed.append(what + ("\n    " + context.replace("\n", "\n    ") if context else ""))

    def equal(self, actual, expected, what, context=""):
        self.expect(actual == expected, f"{what}: got {actual!r}, want {expected!r}", context)

    def finish(self):
        for failure in self.failed:
            print("FAILED: " + failure)
        print(f"{self.passed} passed, {len(self.failed)} failed")
        return 1 if self.failed else 0


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Wine:
    def __init__(self, options):
        self.wine = options.wine
        self.wineserver = options.wineserver
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": options.prefix,
            "WINEDEBUG": "-all",
            # No prompts to install Mono or Gecko in a fresh prefix.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            # Wine turns Linux arguments into UTF-16 through the locale's character set.
            "LC_ALL": "C.UTF-8",
        })
        for name in [n for n in self.env if n.startswith("KV_STANDIN_")]:
            del self.env[name]

    def run(self, command, env=None, cwd=None, timeout=RUN_TIMEOUT_S):
        full_env = dict(self.env)
        full_env.update(env or {})
        started = time.monotonic()
        try:
            done = subprocess.run([self.wine] + command, env=full_env, cwd=cwd, timeout=timeout,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            print("%5.1f s  wine %s" % (time.monotonic() - started,
                                        " ".join(os.path.basename(c) for c in command)))
            return done.returncode, done.stdout.decode("utf-8", "replace"), \
                done.stderr.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            self.stop()
            return None, "", f"timed out after {timeout} s"

    def start(self):
        """Starts the session once: a persistent server and the prefix's services (creating
        the prefix if needed). The services would otherwise start with every program, holding
        its output pipes open until they exit, seconds after the program."""
        subprocess.run([self.wineserver, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.wine, "wineboot"], env=self.env, timeout=PREFIX_TIMEOUT_S,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def reg(self, *arguments):
        return self.run(["reg"] + list(arguments))[0]

    def stop(self):
        subprocess.run([self.wineserver, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run([self.wineserver, "-w"], env=self.env, stderr=subprocess.DEVNULL)


class Run:
    def __init__(self, code, log, stdout, stderr):
        self.code = code
        self.log = log
        self.stdout = stdout
        self.stderr = stderr

    def lines(self, prefix):
        return [line for line in self.log if line.startswith(prefix)]

    def line(self, prefix):
        found = self.lines(prefix)
        return found[0] if found else None

    def value(self, prefix, key):
        """The value of `key=` in the first line that starts with `prefix`."""
        line = self.line(prefix) or ""
        for part in line.split(" "):
            if part.startswith(key + "="):
                return part[len(key) + 1:]
        return None

    def context(self):
        return "exit code: %r\nlog:\n  %s\nstderr: %s" % (
            self.code, "\n  ".join(self.log), self.stderr.strip()[-2000:])


class ProgramFolder:
    """A folder laid out as the program ships, under a path with a space, started from a
    working directory elsewhere so that only the program's own folder can hold data\\."""

    def __init__(self, wine, bin_dir, app_library=True, seams=False):
        self.wine = wine
        self.bin_dir = bin_dir
        self.root = tempfile.mkdtemp(prefix="korvane-win-")
        self.folder = os.path.join(self.root, "program folder")
        self.elsewhere = os.path.join(self.root, "elsewhere")
        os.makedirs(os.path.join(self.folder, "data"))
        os.makedirs(self.elsewhere)
        for name in ["korvane.exe", "engine.dll", "launcher.exe"] + PLUGIN_DLLS:
            shutil.copy(os.path.join(bin_dir, name), self.folder)
        if app_library:
            open(os.path.join(self.folder, "data", "app.so"), "wb").close()
        self.seams = seams
        if seams:
            shutil.copy(os.path.join(bin_dir, "seams", "dwmapi.dll"), self.folder)
        self.log_path = os.path.join(self.root, "standin.log")

    def windows_folder(self):
        return windows_path(self.folder)

    def run(self, arguments=(), env=None, through_launcher=False, timeout=RUN_TIMEOUT_S):
        if os.path.exists(self.log_path):
            os.remove(self.log_path)
        program = os.path.join(self.folder, "korvane.exe")
        if through_launcher:
            command = [os.path.join(self.folder, "launcher.exe"), windows_path(program)]
        else:
            command = [program]
        full_env = {"KV_STANDIN_LOG": windows_path(self.log_path)}
        if self.seams:
            full_env["WINEDLLOVERRIDES"] = self.wine.env["WINEDLLOVERRIDES"] + ";dwmapi=n"
        full_env.update(env or {})
        code, out, err = self.wine.run(command + list(arguments), env=full_env,
                                       cwd=self.elsewhere, timeout=timeout)
        log = []
        if os.path.exists(self.log_path):
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                log = f.read().splitlines()
        return Run(code, log, out, err)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def utf8_hex(text):
    return text.encode("utf-8").hex()


# ---------------------------------------------------------------------------------------------
# prefix

def group_prefix(options, checks):
    shutil.rmtree(options.prefix, ignore_errors=True)
    os.makedirs(os.path.dirname(options.prefix), exist_ok=True)
    wine = Wine(options)
    try:
        # Creating the prefix is the slow part (about 10 s); start() runs wineboot for it.
        wine.start()
        # Without a window manager, Wine waits 2 s for each managed window to unmap.
        checks.equal(wine.reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t",
                              "REG_SZ", "/d", "N", "/f"), 0, "unmanaged windows")
    finally:
        wine.stop()
    # The server writes the registry out when it stops.
    checks.expect(os.path.isfile(os.path.join(options.prefix, "user.reg")),
                  "the prefix holds a registry")


# ---------------------------------------------------------------------------------------------
# binary

class PeImage:
    """What objdump tells of a PE file: its exports and its resources' bytes."""

    def __init__(self, objdump, path):
        self.private = subprocess.run([objdump, "-p", path], check=True, stdout=subprocess.PIPE,
                                      text=True).stdout
        sections = subprocess.run([objdump, "-s", "-j", ".rsrc", path], check=True,
                                  stdout=subprocess.PIPE, text=True).stdout
        self.image_base = 0
        for line in self.private.splitlines():
            if line.startswith("ImageBase"):
                self.image_base = int(line.split()[1], 16)
        self.rsrc_start = None
        data = bytearray()
        # " <address> <four groups of 8 hex digits>  <text>": the hex part has fixed columns.
        for line in sections.splitlines():
            match = re.match(r"^ ([0-9a-f]+) (.{35})", line)
            if not match:
                continue
            if self.rsrc_start is None:
                self.rsrc_start = int(match.group(1), 16) - self.image_base
            data += bytes.fromhex(match.group(2).replace(" ", ""))
        self.rsrc = bytes(data)

    def exports(self):
        names = []
        lines = self.private.splitlines()
        for i, line in enumerate(lines):
            if line.startswith("[Ordinal/Name Pointer] Table"):
                for entry in lines[i + 1:]:
                    if not entry.strip().startswith("["):
                        break
                    names.append(entry.split("]", 1)[1].strip())
        return names

    def resources(self):
        """{(type, id): bytes} from objdump's walk of the resource directory."""
        found = {}
        kind = name = None
        # "<offset><indent>Entry: ID: 0x..": two more spaces of indent per level.
        listing = self.private.split("The .rsrc Resource Directory section:", 1)[-1]
        for line in listing.splitlines():
            match = re.match(r"^[0-9a-f]+( +)(Entry: ID: 0x([0-9a-f]+)|Leaf: Addr: 0x([0-9a-f]+), "
                             r"Size: 0x([0-9a-f]+))", line)
            if not match:
                continue
            if match.group(3):
                level = (len(match.group(1)) - 3) // 2
                if level == 0:
                    kind, name = int(match.group(3), 16), None
                elif level == 1:
                    name = int(match.group(3), 16)
            else:
                offset = int(match.group(4), 16) - self.rsrc_start
                found[(kind, name)] = self.rsrc[offset:offset + int(match.group(5), 16)]
        return found


def version_tree(data):
    """Parses a VS_VERSIONINFO block into (key, value, children) nodes."""

    def align(offset):
        return (offset + 3) & ~3

    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        end = offset + length
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        cursor = align(key_end + 2)
        if kind == 1:  # text, counted in characters
            raw = data[cursor:cursor + value_length * 2]
            value = raw.decode("utf-16-le").rstrip("\0")
            cursor += value_length * 2
        else:
            value = data[cursor:cursor + value_length]
            cursor += value_length
        children = []
        cursor = align(cursor)
        while cursor < end:
            child, next_cursor = node(cursor)
            children.append(child)
            cursor = align(next_cursor)
        return (key, value, children), end

    return node(0)[0]


def group_binary(options, checks):
    image = PeImage(options.objdump, os.path.join(options.bin, "korvane.exe"))
    checks.equal(sorted(image.exports()), ["kv_register_authentication_plugin",
                                           "kv_register_document_database_plugin",
                                           "kv_register_firebase_core_plugin"],
                 "the program exports exactly the three Firebase registration entries")

    resources = image.resources()
    RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

    group = resources.get((RT_GROUP_ICON, 101), b"")
    checks.expect(len(group) >= 6, "icon group 101 exists", repr(sorted(resources)))
    if len(group) >= 20:
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        width, height, _, _, _, bits = struct.unpack_from("<BBBBHH", group, 6)
        checks.equal((kind, count, width, height, bits), (1, 1, 48, 48, 32),
                     "icon group 101: one 48x48 icon of 32 bits per pixel")
        icon_id = struct.unpack_from("<H", group, 18)[0]
        header = resources.get((RT_ICON, icon_id), b"")
        if len(header) >= 16:
            checks.equal(struct.unpack_from("<Iiih", header, 0)[:3] + (header[14],),
                         (40, 48, 96, 32), "the icon image is 48x48 at 32 bits per pixel")

    manifest = resources.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
    for needle in ['level="asInvoker"', 'uiAccess="false"', ">PerMonitorV2<",
                   "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                   "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]:
        checks.expect(needle in manifest, f"the manifest holds {needle}", manifest[:400])

    block = resources.get((RT_VERSION, 1), b"")
    checks.expect(len(block) > 92, "the version block exists")
    if len(block) <= 92:
        return
    key, fixed, children = version_tree(block)
    checks.equal(key, "VS_VERSION_INFO", "version block key")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    checks.equal(signature, 0xFEEF04BD, "fixed file info signature")
    unpack = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    checks.equal(unpack(file_ms, file_ls), (1, 0, 1, 4), "file version")
    checks.equal(unpack(product_ms, product_ls), (1, 0, 1, 4), "product version")
    strings = {}
    translation = None
    for child_key, _, grandchildren in children:
        if child_key == "StringFileInfo":
            for table_key, _, values in grandchildren:
                strings[table_key.lower()] = {k: v for k, v, _ in values}
        if child_key == "VarFileInfo":
            for var_key, value, _ in grandchildren:
                if var_key == "Translation":
                    translation = struct.unpack_from("<HH", value, 0)
    table = strings.get("040904e4", {})
    checks.expect(bool(table), "a string table for 0409 / 04E4", repr(sorted(strings)))
    for field, expected in [("FileVersion", "1.0.1+4"), ("ProductVersion", "1.0.1+4"),
                            ("FileDescription", "korvane"), ("InternalName", "korvane"),
                            ("ProductName", "korvane"), ("OriginalFilename", "korvane.exe")]:
        checks.equal(table.get(field), expected, f"version string {field}")
    checks.equal(translation, (0x0409, 0x04E4), "translation U.S. English, Western code page")


# ---------------------------------------------------------------------------------------------
# startup

def expected_registrations():
    lines = []
    for name, outside in [("document_database", False), ("network_connectivity", True),
                          ("file_selector", True), ("authentication", False),
                          ("firebase_core", False), ("media_player", True),
                          ("video_output", True)]:
        lines.append("registrar " + name)
        if outside:
            lines.append(f"plugin {name} registrar={name}")
    return lines


def group_startup(options, checks):
    wine = Wine(options)
    folder = ProgramFolder(wine, options.bin)
    wine.start()
    try:
        # A full start and close: what the engine gets, the plugin order, the window.
        arguments = ["a", "ü", "two words", "", "€𝄞"]
        run = folder.run(arguments, env={"KV_STANDIN_SCRIPT": "close"})
        context = run.context()
        checks.equal(run.code, 0, "closing the window exits with 0", context)
        data = folder.windows_folder() + "\\data"
        checks.equal(run.line("engine assets="), "engine assets=" + data + "\\assets",
                     "asset folder beside the program, not in the working directory", context)
        checks.equal(run.line("engine i18n="), "engine i18n=" + data + "\\icudtl.dat",
                     "internationalisation data path", context)
        checks.equal(run.line("engine app="), "engine app=" + data + "\\app.so",
                     "app library path", context)
        checks.equal(run.line("engine entry="), "engine entry=[] options=0,0",
                     "default entry point and options", context)
        checks.equal(run.line("args="),
                     "args=5 [%s]" % " ".join(utf8_hex(a) for a in arguments),
                     "arguments after the program name arrive as UTF-8", context)
        checks.equal([l for l in run.log if l.startswith(("registrar ", "plugin "))],
                     expected_registrations(), "the seven registrations in order", context)

        window = run.line("window ") or ""
        checks.expect("class=HOST_WIN32_WINDOW title=Korvane rect=10,10 1280x720" in window
                      and "overlapped=1" in window and "icon=none" not in window,
                      "a Korvane window of 1280x720 at (10, 10) with the program's icon", context)
        client = run.value("window ", "client")
        checks.equal(run.value("view create", "size"), client,
                     "the view is created at the client size", context)
        checks.equal(run.line("view parent="), f"view parent=host size={client}",
                     "the view is embedded over the whole client area", context)

        # Hidden when the first frame is drawn; shown by the frame callback, focus on the view.
        order = [l for l in run.log
                 if l.startswith(("registrar video_output", "redraw", "frame", "shown", "view destroyed",
                                  "exit"))]
        checks.equal(order, ["registrar video_output", "redraw", "frame visible=0",
                             "shown visible=1 focus=view", "view destroyed",
                             "exit class_registered=0"],
                     "hidden until the first frame, then shown; released and unregistered on close",
                     context)

        # The argument list itself, through a launcher that can build any command line.
        cases = [
            ("no arguments", [], "args=0 []"),
            ("a lone surrogate arrives empty", ["x", "{lone}", "y"], "args=3 [78  79]"),
        ]
        for name, arguments, expected in cases:
            run = folder.run(arguments, env={"KV_STANDIN_SCRIPT": "close"}, through_launcher=True)
            checks.equal(run.code, 0, f"{name}: exit code", run.context())
            checks.equal(run.line("args="), expected, name, run.context())
    finally:
        wine.stop()
        folder.remove()


# ---------------------------------------------------------------------------------------------
# window

def group_window(options, checks):
    wine = Wine(options)
    folder = ProgramFolder(wine, options.bin)
    wine.start()
    try:
        # Origin and size scale by DPI / 96, truncated toward zero (12.5 -> 12). The 96 DPI run
        # also sends the messages the window handles once it runs.
        messages = "dpichanged=100,50,900,600;resize=800,600;font;close"
        runs = {}
        for dpi, rect, script in [(96, "10,10 1280x720", messages),
                                  (120, "12,12 1600x900", "close"),
                                  (144, "15,15 1920x1080", "close")]:
            run = runs[dpi] = folder.run(env={"KV_STANDIN_DPI": str(dpi),
                                              "KV_STANDIN_SCRIPT": script})
            context = run.context()
            checks.equal(run.code, 0, f"{dpi} DPI: exit code", context)
            checks.expect(f"rect={rect} " in (run.line("window ") or ""),
                          f"{dpi} DPI: the window is {rect}", context)
            checks.equal(run.line("dpi monitor="), "dpi monitor=origin",
                         f"{dpi} DPI: asked for the monitor at the origin", context)
            checks.equal(run.value("view create", "size"), run.value("window ", "client"),
                         f"{dpi} DPI: the view is created at the client size", context)

        run = runs[96]
        context = run.context()
        checks.expect((run.line("dpichanged ") or "").startswith(
            "dpichanged result=0 rect=100,50 800x550 "),
            "WM_DPICHANGED applies the suggested rectangle", context)
        client = run.value("resized ", "client")
        checks.expect(client is not None and (run.line("resized ") or "").endswith(f"view={client}"),
                      "WM_SIZE keeps the view over the client area", context)
        fonts = [l for l in run.log if l.startswith(("hook message=%d" % WM_FONTCHANGE,
                                                      "fonts reloaded", "fontchange"))]
        checks.equal(fonts, ["hook message=%d" % WM_FONTCHANGE, "fonts reloaded",
                             "fontchange result=0"],
                     "WM_FONTCHANGE goes to the hook, then reloads the engine's fonts", context)

        # A message the engine's hook handles returns the hook's result and nothing else runs.
        run = folder.run(env={"KV_STANDIN_SCRIPT": "dpichanged=100,50,900,600;close",
                              "KV_STANDIN_CLAIM": "%d=7" % WM_DPICHANGED})
        checks.expect((run.line("dpichanged ") or "").startswith(
            "dpichanged result=7 rect=10,10 1280x720 "),
            "a message the hook handled returns its result and is not handled again",
            run.context())
    finally:
        wine.stop()
        folder.remove()


# ---------------------------------------------------------------------------------------------
# theme

def group_theme(options, checks):
    wine = Wine(options)
    folder = ProgramFolder(wine, options.bin, seams=True)
    wine.start()
    try:
        checks.equal(wine.reg("add", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD",
                              "/d", "0", "/f"), 0, "reg add AppsUseLightTheme")
        # Each step changes the value, then sends WM_DWMCOLORIZATIONCOLORCHANGED.
        run = folder.run(env={"KV_STANDIN_SCRIPT": "light=1;light=text;light=none;light=0;close"})
        context = run.context()
        checks.equal(run.code, 0, "exit code", context)
        dark = "dwm attribute=20 size=4 value=1 window=host"
        light = "dwm attribute=20 size=4 value=0 window=host"
        changed = "hook message=%d" % WM_DWMCOLORIZATIONCOLORCHANGED
        checks.equal([l for l in run.log if l.startswith(("dwm ", changed))],
                     [dark,              # 0 at start: dark
                      changed, light,    # 1: light
                      changed,           # not a DWORD: left as it is
                      changed,           # missing: left as it is
                      changed, dark],    # 0 again
                     "the title-bar attribute follows AppsUseLightTheme", context)
        # Set on the new window before the engine starts in it.
        checks.expect(dark in run.log and run.line("view create") in run.log and
                      run.log.index(dark) < run.log.index(run.line("view create")),
                      "applied before the view is created", context)
    finally:
        wine.stop()
        folder.remove()


# ---------------------------------------------------------------------------------------------
# failure

def group_failure(options, checks):
    wine = Wine(options)
    folder = ProgramFolder(wine, options.bin)
    bare = ProgramFolder(wine, options.bin, app_library=False)
    wine.start()
    try:
        # No close is ever posted: a message loop after the failure would never end.
        message = "Failed to create view controller."
        cases = [
            ("the engine cannot be created", folder, {"KV_STANDIN_FAIL": "engine"}, message),
            ("the view controller cannot be created", folder, {"KV_STANDIN_FAIL": "view"}, message),
            ("the controller has no view", folder, {"KV_STANDIN_FAIL": "noview"}, None),
            ("no app library beside the program", bare, {}, message),
        ]
        # The working directory holds data\app.so, which must not be taken for the program's.
        os.makedirs(os.path.join(bare.elsewhere, "data"))
        open(os.path.join(bare.elsewhere, "data", "app.so"), "wb").close()
        for name, program, env, stderr_text in cases:
            run = program.run(env=env, timeout=30)
            context = run.context()
            checks.equal(run.code, 1, f"{name}: exit code 1 at once", context)
            checks.equal(run.lines("registrar ") + run.lines("frame") + run.lines("shown"), [],
                         f"{name}: no plugins, no frame, never shown", context)
            checks.equal(run.line("exit "), "exit class_registered=0",
                         f"{name}: the window class is gone at exit", context)
            if stderr_text:
                checks.expect(stderr_text in run.stderr, f"{name}: says {stderr_text!r}", context)
    finally:
        wine.stop()
        folder.remove()
        bare.remove()


GROUPS = {
    "prefix": group_prefix,
    "binary": group_binary,
    "startup": group_startup,
    "window": group_window,
    "theme": group_theme,
    "failure": group_failure,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the cross build's bin folder")
    parser.add_argument("--prefix", required=True, help="the Wine prefix to use")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--wineserver", default="wineserver")
    parser.add_argument("group", choices=sorted(GROUPS))
    options = parser.parse_args()
    checks = Checks()
    GROUPS[options.group](options, checks)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

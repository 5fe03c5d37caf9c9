"""scripts/run and scripts/package as a newcomer meets them, on a fresh clone.

A clone of the repository's HEAD in build/script-tests follows the README: its
scripts/run with no DISPLAY comes up on a private display (the VNC port
answers), a capture works with the pointer inside the selection (Shift draws,
Enter saves), Ctrl+C ends everything and a run after a kill -9 of the one
before ends what it left. A second clone with no build/ at all packs the zip.
To keep the time down, the first clone is given the already built
third-party libraries, which scripts/setup would otherwise build.

Every wait is on a condition with a generous timeout; none measures speed.
"""
import ctypes
import os
import shutil
import signal
import socket
import struct
import subprocess
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = os.path.join(ROOT, "build", "script-tests")
LONG = 1800  # a build from nothing on a busy shared machine


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def fresh_clone(name):
    path = os.path.join(WORK, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(WORK, exist_ok=True)
    subprocess.run(["git", "clone", "-q", ROOT, path], check=True)
    return path


def clean_env():
    """The environment of a user's shell: no display, no test prefix."""
    env = dict(os.environ)
    for name in ["DISPLAY", "WINEPREFIX", "KADRIX_WINEPREFIX", "XAUTHORITY"]:
        env.pop(name, None)
    return env


def session_processes(sid):
    """The processes of a session (scripts/run is started as a session's leader)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == sid and fields[0] != "Z":
            found.append(int(entry))
    return found


def prefix_processes(clone):
    """The processes that run with the clone's Wine prefix in their environment:
    all that its scripts/run started, the wineserver (a session of its own) too."""
    wanted = b"WINEPREFIX=" + os.path.join(clone, "build", "wineprefix").encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != os.getpid():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if wanted in f.read() + b"\0":
                        found.append(int(entry))
            except OSError:
                pass
    return found


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """The X root window of a display: with a compositing manager, what it
    painted, which is what a person sees (not what Wine thinks it shows)."""

    def __init__(self, display):
        x = self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open {display}")
        self.root = x.XDefaultRootWindow(self.display)

    def grab(self):
        """The screen's 1920x1080 pixels as BGRX bytes, rows from the top."""
        p = self.x.XGetImage(self.display, self.root, 0, 0, 1920, 1080, 0xFFFFFFFF, 2)  # ZPixmap
        image = ctypes.cast(p, ctypes.POINTER(XImage)).contents
        self.assert_format(image)
        data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        self.x.XFree(ctypes.c_void_p(ctypes.addressof(image.data.contents)))
        self.x.XFree(ctypes.c_void_p(p))
        return data

    @staticmethod
    def assert_format(image):
        if image.bits_per_pixel != 32 or image.bytes_per_line != 1920 * 4:
            raise AssertionError(f"unexpected screen format {image.bits_per_pixel} bpp")

    @staticmethod
    def pixel(data, x, y):
        i = (y * 1920 + x) * 4
        return data[i + 2], data[i + 1], data[i]

    def close(self):
        self.x.XCloseDisplay(self.display)


# Wine's tray window and its frame lie inside this top left corner.
TRAY_CORNER = (320, 120)


def is_red(rgb):
    r, g, b = rgb
    return r > 180 and g < 80 and b < 80


def read_bmp(path):
    """(width, height, rows of (r, g, b) tuples from the top) of a 24-bit BMP."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, width * 3, 3)])
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


class Run:
    """One scripts/run of a clone, in a session of its own as a terminal gives it."""

    def __init__(self, test, clone, name):
        self.clone = clone
        self.log = os.path.join(WORK, f"{name}.log")
        self.out = open(self.log, "w")
        self.proc = subprocess.Popen([os.path.join(clone, "scripts", "run")], cwd=clone, env=clean_env(),
                                     stdout=self.out, stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.sid = self.proc.pid
        test.addCleanup(self.end)

    def text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def line_after(self, marker):
        for line in self.text().splitlines():
            if marker in line:
                return line.split(marker, 1)[1].strip().rstrip(".")
        return None

    def wait_until_up(self):
        def up():
            if self.proc.poll() is not None:
                raise AssertionError(f"scripts/run ended with {self.proc.returncode}:\n{self.text()[-3000:]}")
            return "Ctrl+C here ends Kadrix" in self.text()
        wait_for(up, LONG, "scripts/run to start Kadrix")
        self.display = self.line_after("runs on the private display ")
        self.port = int(self.line_after("vncviewer 127.0.0.1:"))

    def x(self, *args):
        env = clean_env()
        env["DISPLAY"] = self.display
        return subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)

    def end(self):
        """After a failure: ends whatever the run left, as a second run would."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.sid, signal.SIGKILL)
            except OSError:
                pass
            self.proc.wait()
        env = clean_env()
        env["WINEPREFIX"] = os.path.join(self.clone, "build", "wineprefix")
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        for pid in session_processes(self.sid):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if not self.out.closed:
            self.out.close()

    def interrupt(self):
        """Ctrl+C in the terminal: SIGINT to the whole foreground process group."""
        os.killpg(self.sid, signal.SIGINT)
        code = self.proc.wait(timeout=120)
        self.out.close()
        return code


class RunCommand(unittest.TestCase):
    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clone, ignore_errors=True)

    @classmethod
    def setUpClass(cls):
        cls.clone = fresh_clone("run-clone")
        shutil.copytree(os.path.join(ROOT, "build", "third_party"), os.path.join(cls.clone, "build", "third_party"),
                        symlinks=True)
        # The user's settings: Alt+K, and screenshots as BMP files with uploading off.
        cls.install = os.path.join(cls.clone, "build", "install", "Kadrix")
        os.makedirs(cls.install)
        with open(os.path.join(cls.install, "Settings.ini"), "wb") as f:
            f.write(b"\xef\xbb\xbf[Main]\r\nHotKey1=1\r\nHotKey2=75\r\nShowHint=0\r\n"
                    b"[Screenshot]\r\nSaveInFile=1\r\nUploadOnServer=0\r\nFormatSaveInFile=1\r\n")

    def assert_all_ended(self, run, code):
        self.assertEqual(code, 130, run.text()[-2000:])
        wait_for(lambda: not session_processes(run.sid) and not prefix_processes(self.clone), 60,
                 "every process of the run to end")
        build = os.path.join(self.clone, "build")
        self.assertFalse(os.path.exists(os.path.join(build, "run.pids")))
        self.assertEqual([f for f in os.listdir(build) if f.startswith("xvfb-")], [])

    def capture(self, run, screen, blank):
        """A click on the tray icon, a drag, a line drawn with Shift inside the
        selection, Enter: a BMP with the line, and the screen as it was."""
        before = set(os.listdir(self.install))
        # With no system tray on the display, Wine shows the icon in a small
        # window of its own; a left click on the icon opens a capture.
        def tray():
            out = run.x("xdotool", "search", "--onlyvisible", "--name", "^Wine System Tray$").stdout.split()
            return out[0] if out else None
        window = wait_for(tray, 120, "Kadrix's tray icon")
        run.x("xdotool", "mousemove", "--window", window, "5", "5", "click", "1")

        self.wait_for_overlay(run)
        self.drag(run, screen)
        run.x("xdotool", "mousemove", "600", "500", "keydown", "shift")
        for x in range(600, 820, 20):
            run.x("xdotool", "mousemove", str(x), "500")
            time.sleep(0.05)  # pacing for the drawing ticks, not a wait for a state
        run.x("xdotool", "keyup", "shift", "key", "Return")

        def saved():
            new = [f for f in set(os.listdir(self.install)) - before if f.endswith(".bmp")]
            return new[0] if new else None
        name = wait_for(saved, 60, "the screenshot file")
        path = os.path.join(self.install, name)
        wait_for(lambda: os.path.getsize(path) > 0, 30, "the file to be written")
        self.wait_for_screen(screen, blank, "the screen as it was after Enter")
        width, height, rows = read_bmp(path)
        # The selection less the frame's pen.
        self.assertLessEqual(abs(width - 600) + abs(height - 400), 6, (width, height))
        red = max(sum(1 for rgb in rows[y] if is_red(rgb)) for y in range(190, 210))
        self.assertGreater(red, 100, "the line drawn with Shift inside the selection is in the file")

    def wait_for_overlay(self, run):
        def overlay():
            for w in run.x("xdotool", "search", "--onlyvisible", "--class", "kadrix.exe").stdout.split():
                if "1920x1080" in run.x("xdotool", "getwindowgeometry", w).stdout:
                    return w
            return None
        wait_for(overlay, 60, "the overlay")

    def drag(self, run, screen):
        """A drag through an earlier frame to 400,300-1000,700: on the
        composited screen only the last frame shows, nothing of the ones before."""
        run.x("xdotool", "mousemove", "400", "300", "mousedown", "1")
        for x, y in [(500, 360), (600, 420), (700, 480), (850, 600)]:
            run.x("xdotool", "mousemove", str(x), str(y))
            time.sleep(0.05)  # pacing for the frames, not a wait for a state
        run.x("xdotool", "mousemove", "1000", "700", "mouseup", "1")
        def trails(data):
            found = []
            for x, y in [(500, 360), (600, 420), (700, 480), (850, 600)]:
                found += [(x, v) for v in range(310, y - 2) if is_red(Screen.pixel(data, x, v))]
                found += [(h, y) for h in range(410, x - 2) if is_red(Screen.pixel(data, h, y))]
            return found
        # The screen may be caught between two updates; what must come is the
        # last frame alone.
        last = [None]

        def last_frame_alone():
            last[0] = screen.grab()
            return is_red(Screen.pixel(last[0], 1000, 500)) and not trails(last[0])
        try:
            wait_for(last_frame_alone, 30, "the last frame alone on the composited screen")
        except AssertionError:
            raise AssertionError(f"earlier frames stay on the screen: red at {trails(last[0])[:5]}, "
                                 f"the last frame {'shown' if is_red(Screen.pixel(last[0], 1000, 500)) else 'missing'}")

    def wait_for_screen(self, screen, blank, what):
        """Waits until the screen is as it was, but for the tray window's frame
        in the top left corner, whose title bar shows whether it has the focus."""
        def outside_tray(data):
            return data[TRAY_CORNER[1] * 1920 * 4:] + b"".join(
                data[y * 1920 * 4 + TRAY_CORNER[0] * 4:(y + 1) * 1920 * 4] for y in range(TRAY_CORNER[1]))
        wanted = outside_tray(blank)
        try:
            wait_for(lambda: outside_tray(screen.grab()) == wanted or None, 30, what)
        except AssertionError:
            now = screen.grab()
            differ = [(i // 4 % 1920, i // 4 // 1920) for i in range(0, len(now), 4)
                      if now[i:i + 3] != blank[i:i + 3] and not (i // 4 % 1920 < TRAY_CORNER[0] and i // 4 // 1920 < TRAY_CORNER[1])]
            raise AssertionError(f"{what}: {len(differ)} pixels differ, such as {differ[:5]}")

    def cancel(self, run, screen, blank):
        """A capture ended with Esc leaves the composited screen as it was."""
        tray = run.x("xdotool", "search", "--onlyvisible", "--name", "^Wine System Tray$").stdout.split()[0]
        run.x("xdotool", "mousemove", "--window", tray, "5", "5", "click", "1")
        self.wait_for_overlay(run)
        self.drag(run, screen)
        run.x("xdotool", "key", "Escape")
        run.x("xdotool", "mousemove", "1500", "900")
        self.wait_for_screen(screen, blank, "the screen as it was after Esc")

    def test_run_capture_ctrl_c_and_a_run_after_kill_9(self):
        first = Run(self, self.clone, "run-1")
        first.wait_until_up()
        with socket.create_connection(("127.0.0.1", first.port), timeout=30) as s:
            self.assertTrue(s.recv(12).startswith(b"RFB "))
        self.assertIn("Alt+K opens a capture", first.text())
        self.assertIn("a Wine window has the keyboard focus", first.text())
        # The screen with nothing of Kadrix's but the tray window, the pointer away from it.
        first.x("xdotool", "mousemove", "1500", "900")
        # Xlib ends the program when its display goes: closed before Ctrl+C.
        screen = Screen(first.display)
        try:
            blank = screen.grab()
            self.capture(first, screen, blank)
            self.cancel(first, screen, blank)
        finally:
            screen.close()
        self.assert_all_ended(first, first.interrupt())

        second = Run(self, self.clone, "run-2")
        second.wait_until_up()
        with open(os.path.join(self.clone, "build", "run.pids")) as f:
            remembered = [int(line.split()[1]) for line in f if line.startswith("process ")]
        os.kill(second.proc.pid, signal.SIGKILL)
        second.proc.wait()
        self.assertTrue(session_processes(second.sid), "kill -9 of the script leaves its processes")
        # A process that only has the number of a remembered one, not its
        # start time, is not ended.
        stranger = subprocess.Popen(["sleep", "600"])
        try:
            with open(os.path.join(self.clone, "build", "run.pids"), "a") as f:
                f.write(f"process {stranger.pid} 1 sleep\n")
            third = Run(self, self.clone, "run-3")
            third.wait_until_up()
            self.assertIn("ended what an earlier run left running", third.text())
            self.assertEqual(session_processes(second.sid), [])
            self.assertTrue(set(remembered).isdisjoint(prefix_processes(self.clone)))
            self.assertIsNone(stranger.poll())
            with socket.create_connection(("127.0.0.1", third.port), timeout=30) as s:
                self.assertTrue(s.recv(12).startswith(b"RFB "))
            self.assert_all_ended(third, third.interrupt())
        finally:
            stranger.kill()
            stranger.wait()


class PackageCommand(unittest.TestCase):
    def test_package_from_a_clone_with_no_build_folder(self):
        clone = fresh_clone("package-clone")
        self.assertFalse(os.path.exists(os.path.join(clone, "build")))
        out = subprocess.run([os.path.join(clone, "scripts", "package")], cwd=clone, env=clean_env(),
                             capture_output=True, text=True, timeout=LONG)
        self.assertEqual(out.returncode, 0, (out.stdout + out.stderr)[-3000:])
        zips = [line for line in out.stdout.splitlines() if line.endswith(".zip")]
        self.assertEqual(len(zips), 1, out.stdout)
        self.assertTrue(zips[0].startswith(os.path.join(clone, "build", "package")))
        self.assertTrue(os.path.getsize(zips[0]) > 0)
        shutil.rmtree(clone, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()

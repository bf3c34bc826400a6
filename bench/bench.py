#!/usr/bin/env python3
"""Runs the benchmark of setup.exe against an NSIS installer and prints it.

Called by bench/run.sh, which has built everything (the benchmark tree with
the stored package, and inside it DEFLATE_DIR and LZMA_DIR, the same source
with PACKAGE_COMPRESSION=deflate and lzma) and started the Wine environment (WINEPREFIX,
DISPLAY and a persistent wineserver). Every case is run RUNS times,
interleaved (one run of every case, then the next round, the order reversed
every other round), after one warm-up round that is not counted; medians are
printed. A ratio target is judged on the median over
the rounds of the two cases' values from the same round (compared cases run
next to each other), which the machine's slow and fast phases cannot tilt.

How each number is taken:
- sizes: bytes of the files; payload = French.dic + licence.txt as packed;
  stub overhead = executable - payload (the uninstaller and every page count).
- working memory: peak memory minus the bare dialog with setup.exe's imports
  minus the package's bytes. Wine reads the whole image, package included,
  into the process's memory, and the package is read where it lies; what is
  left is what the installer itself takes (pages, buffers, zlib's window).
- first window: bench/xmap selects SubstructureNotifyMask on the X root
  window, forks "wine PROGRAM" and reports the first MapNotify of a window
  whose _NET_WM_PID is that process.
- install step: drive.exe (a Win32 program in the same prefix, started by
  xmap once the first window is mapped) clicks through the pages and takes
  QueryPerformanceCounter just before posting the click that starts
  installing and when it first finds the finish page (1 ms polling).
- peak memory: the kernel's high-water mark of the process that ran the
  .exe: the larger of ru_maxrss from wait4 (taken at its end, so no short
  peak escapes it) and VmHWM sampled from /proc every 2 ms (the kernel's
  per-CPU page counts make either one alone come out a little low).
- extraction: extract_bench.exe (the package library's ExtractEntry),
  extract_bench_lzma.exe (the lzma build's), copy_baseline.exe (CopyFileA),
  inflate_baseline.exe (zlib raw inflate loop, same zlib) and
  lzma_baseline.exe (LzmaDec loop, same decoder and flags, same 256 KiB
  steps), each timed inside the process with QueryPerformanceCounter.
"""

import os
import re
import shlex
import statistics
import struct
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ["BUILD_DIR"]
DEFLATE_BUILD = os.environ["DEFLATE_DIR"]
LZMA_BUILD = os.environ["LZMA_DIR"]
RUNS = int(os.environ.get("RUNS", "7"))
WORK = os.path.join(BUILD, "bench", "work")
PROGRAMS = os.path.join(BUILD, "bench")
MIB = 1024 * 1024
BIG_SIZE = 64 * MIB
SMALL_SIZE = 1 * MIB


def cache_value(name, default):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return default


def windows_path(path):
    """The Unix path as Wine's Z: drive sees it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def program(name):
    return os.path.join(PROGRAMS, name + ".exe")


def run(command, check=True):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and result.returncode != 0:
        sys.stderr.write(result.stdout + result.stderr)
        raise SystemExit("bench: failed: %s" % " ".join(command))
    return result


def values(text):
    """key=value pairs of a tool's output, numbers as floats."""
    found = {}
    for key, value in re.findall(r"(\w+)=(-?[0-9.]+)", text):
        found[key] = float(value)
    return found


# --- inputs ---------------------------------------------------------------

def sized_copy(source, size):
    """The source's bytes repeated and cut to size: text that deflates like
    the dictionary itself."""
    with open(source, "rb") as f:
        data = f.read()
    return (data * (size // len(data) + 1))[:size]


def make_package(output, entries):
    command = [sys.executable, os.path.join(ROOT, "scripts", "make_package.py"), "-o", output,
               "--lzma-tool", LZMA_PACK]
    command += ["%s=%s:%s" % entry for entry in entries]
    run(command)


LZMA_PACK = os.path.join(BUILD, "host", "lzma_pack")


def lzma_entry_data(source, output):
    """The method-14 entry data of a file with the lzma build's settings,
    through the benchmark tree's LZMA cache."""
    settings = cache_value("LZMA_ENTRY_SETTINGS", "").split(";")
    run([sys.executable, os.path.join(ROOT, "scripts", "lzma_cached.py"), "--cache", os.path.join(BUILD, "lzma-cache"),
         "--tool", LZMA_PACK, "--settings"] + settings + [source, output])


def raw_deflate_stream(package, name, output):
    """Copies the raw deflate bytes of one entry out of a package."""
    with zipfile.ZipFile(package) as archive:
        info = archive.getinfo(name)
    with open(package, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        data = f.read(info.compress_size)
    with open(output, "wb") as f:
        f.write(data)


def repack(setup, package, output):
    run(["wine", os.path.join(BUILD, "tests", "tools", "repack", "repack.exe"),
         windows_path(setup), windows_path(package), windows_path(output)])


def makensis(output, payload, *defines):
    command = ["makensis", "-V2", "-DOUTFILE=" + output, "-DPAYLOAD=" + payload,
               "-DHELP_LINK=" + cache_value("HELP_LINK", "dictionaries@example.com"),
               "-DURL_INFO_ABOUT=" + cache_value("URL_INFO_ABOUT", "http://www.example.com/dict.html"),
               "-DPRODUCT_VERSION=" + cache_value("PRODUCT_VERSION", "1.0.0")]
    command += ["-D" + d for d in defines]
    run(command + [os.path.join(ROOT, "bench", "nsis", "dictionary.nsi")])


def prepare():
    os.makedirs(WORK, exist_ok=True)
    setup = os.path.join(BUILD, "resources", "setup.exe")
    uninstaller = os.path.join(BUILD, "uninstall", "Uninstall.exe")
    licence = os.path.join(BUILD, "resources", "licence.txt")
    dictionary = cache_value("DICTIONARY_SOURCE", "/usr/share/dict/french")
    inputs = {"setup": setup, "uninstaller": uninstaller, "licence": licence, "dictionary": dictionary}

    payloads = {"real": None, "big": BIG_SIZE, "small": SMALL_SIZE}
    for name, size in payloads.items():
        folder = os.path.join(WORK, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "French.dic"), "wb") as f:
            f.write(sized_copy(dictionary, size) if size else open(dictionary, "rb").read())
        for source, target in ((licence, "licence.txt"), (uninstaller, "Uninstall.exe")):
            with open(source, "rb") as s, open(os.path.join(folder, target), "wb") as t:
                t.write(s.read())
        with open(os.path.join(folder, "empty.txt"), "wb"):
            pass
        inputs[name] = folder

    inputs["package-real-stored"] = os.path.join(BUILD, "resources", "package.zip")
    inputs["package-real-deflate"] = os.path.join(DEFLATE_BUILD, "resources", "package.zip")
    inputs["package-real-lzma"] = os.path.join(LZMA_BUILD, "resources", "package.zip")
    exes = {"setup-real": setup, "setup-real-deflate": os.path.join(DEFLATE_BUILD, "resources", "setup.exe"),
            "setup-real-lzma": os.path.join(LZMA_BUILD, "resources", "setup.exe")}
    for name in ("big", "small"):
        folder = inputs[name]
        for method in ("stored", "deflated"):
            package = os.path.join(WORK, "package-%s-%s.zip" % (name, method))
            make_package(package, [("licence.txt", os.path.join(folder, "licence.txt"), "stored"),
                                   ("French.dic", os.path.join(folder, "French.dic"), method),
                                   ("Uninstall.exe", os.path.join(folder, "Uninstall.exe"), method)])
            exe = os.path.join(WORK, "setup-%s-%s.exe" % (name, method))
            repack(setup, package, exe)
            exes["setup-%s-%s" % (name, method)] = exe
            inputs["package-%s-%s" % (name, method)] = package
    raw_deflate_stream(inputs["package-big-deflated"], "French.dic", os.path.join(WORK, "big-french.deflate"))
    # The 64 MiB dictionary as an LZMA entry (encoded once, then cached), in
    # a package of its own for ExtractEntry and as it is for the bare loop.
    big_lzma = os.path.join(WORK, "big-french.lzma")
    lzma_entry_data(os.path.join(inputs["big"], "French.dic"), big_lzma)
    inputs["big-lzma-data"] = big_lzma
    inputs["package-big-lzma"] = os.path.join(WORK, "package-big-lzma.zip")
    make_package(inputs["package-big-lzma"], [("French.dic", os.path.join(inputs["big"], "French.dic"),
                                               "lzma:" + big_lzma)])
    # A program that ends at once but carries the 64 MiB package: what the
    # loader alone charges for a large resource.
    exes["exit-big"] = os.path.join(WORK, "exit-now-big.exe")
    repack(program("exit_now"), inputs["package-big-stored"], exes["exit-big"])

    nsis = {"nsis-real": ("real",), "nsis-real-stored": ("real", "STORED"), "nsis-empty": ("real", "EMPTY"),
            "nsis-empty-stored": ("real", "EMPTY", "STORED"),
            "nsis-big-stored": ("big", "STORED"), "nsis-big-zlib": ("big",), "nsis-real-lzma": ("real", "LZMA")}
    for name, (payload, *defines) in nsis.items():
        exe = os.path.join(WORK, name + ".exe")
        makensis(exe, inputs[payload], *defines)
        exes[name] = exe
    return inputs, exes


# --- cases ----------------------------------------------------------------

def xmap(command, after=None):
    line = [os.path.join(PROGRAMS, "xmap"), "-t", "300"]
    if after:
        line += ["-a", after]
    result = run(line + ["--"] + command, check=False)
    found = values(result.stdout)
    if result.returncode != 0:
        found["failed"] = 1
        sys.stderr.write("bench: %s ended with %d\n%s" % (command, result.returncode, result.stderr))
    return found


def installer_case(kind, exe):
    def case():
        driver = "wine %s %s" % (shlex.quote(program("drive")), kind)
        found = xmap(["wine", exe], after=driver)
        if found.get("install_ms", -1) < 0:
            found["failed"] = 1
        return found
    return case


def plain_case(path):
    return lambda: xmap(["wine", path])


def tool_case(name, *arguments):
    def case():
        result = run(["wine", program(name)] + list(arguments), check=False)
        found = values(result.stdout)
        if result.returncode != 0 or "ms" not in found:
            found["failed"] = 1
            sys.stderr.write("bench: %s failed\n%s" % (name, result.stderr))
        return found
    return case


def cases(inputs, exes):
    out = "C:\\benchout"
    big = inputs["big"]
    return [
        ("exit", plain_case(program("exit_now"))),
        ("exit-big", plain_case(exes["exit-big"])),
        ("bare", plain_case(program("bare_dialog"))),
        ("setup-real", installer_case("setup", exes["setup-real"])),
        ("nsis-real", installer_case("nsis", exes["nsis-real"])),
        ("setup-real-deflate", installer_case("setup", exes["setup-real-deflate"])),
        ("bare-imports", plain_case(program("bare_dialog_imports"))),
        ("setup-big-stored", installer_case("setup", exes["setup-big-stored"])),
        ("nsis-big-stored", installer_case("nsis", exes["nsis-big-stored"])),
        ("setup-big-deflated", installer_case("setup", exes["setup-big-deflated"])),
        ("nsis-big-zlib", installer_case("nsis", exes["nsis-big-zlib"])),
        ("setup-small-stored", installer_case("setup", exes["setup-small-stored"])),
        ("setup-small-deflated", installer_case("setup", exes["setup-small-deflated"])),
        ("copy", tool_case("copy_baseline", windows_path(os.path.join(big, "French.dic")), out + "\\French.copy")),
        ("extract-stored", tool_case("extract_bench", windows_path(inputs["package-big-stored"]), "French.dic", out)),
        ("inflate", tool_case("inflate_baseline", windows_path(os.path.join(WORK, "big-french.deflate")),
                              out + "\\French.inflate")),
        ("extract-deflated",
         tool_case("extract_bench", windows_path(inputs["package-big-deflated"]), "French.dic", out)),
        ("inflate-1m", tool_case("inflate_baseline", windows_path(os.path.join(WORK, "big-french.deflate")),
                                 out + "\\French.inflate", str(MIB))),
        ("setup-real-lzma", installer_case("setup", exes["setup-real-lzma"])),
        ("nsis-real-lzma", installer_case("nsis", exes["nsis-real-lzma"])),
        ("lzma", tool_case("lzma_baseline", windows_path(inputs["big-lzma-data"]), str(BIG_SIZE),
                           out + "\\French.lzma")),
        ("extract-lzma", tool_case("extract_bench_lzma", windows_path(inputs["package-big-lzma"]), "French.dic", out)),
    ]


# --- report ---------------------------------------------------------------

class Results:
    """Samples by (case, key), and by round, so that two cases that ran side
    by side in one round can be compared run against run."""

    def __init__(self):
        self.samples = {}
        self.rounds = {}
        self.failures = {}

    def add(self, round_number, case, found):
        if found.get("failed"):
            self.failures[case] = self.failures.get(case, 0) + 1
            return
        for key, value in found.items():
            self.samples.setdefault((case, key), []).append(value)
            self.rounds[(round_number, case, key)] = value

    def median(self, case, key):
        data = self.samples.get((case, key))
        return statistics.median(data) if data else float("nan")

    def spread(self, case, key):
        data = self.samples.get((case, key))
        return (min(data), max(data)) if data else (float("nan"), float("nan"))

    def paired(self, a, b, key, combine):
        """Median over the rounds of combine(a's value, b's value) for the
        same round: slow phases of the machine hit both sides alike."""
        values = []
        for (round_number, case, k), value in self.rounds.items():
            if case == a and k == key and (round_number, b, key) in self.rounds:
                values.append(combine(value, self.rounds[(round_number, b, key)]))
        return statistics.median(values) if values else float("nan")


def main():
    inputs, exes = prepare()
    os.makedirs(os.path.join(os.environ["WINEPREFIX"], "drive_c", "benchout"), exist_ok=True)
    # One hidden window for the whole run keeps Wine's desktop up between
    # programs; wineserver -k at the end of run.sh ends it.
    subprocess.Popen(["wine", program("keepalive")], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
    run(["wine", program("drive"), "clean"])

    table = cases(inputs, exes)
    results = Results()
    for round_number in range(RUNS + 1):
        order = table if round_number % 2 == 0 else list(reversed(table))
        for name, case in order:
            os.sync()  # earlier writes reach the disk outside every timing
            found = case()
            if round_number > 0:
                results.add(round_number, name, found)
            elif found.get("failed"):
                sys.stderr.write("bench: warm-up of %s failed\n" % name)
        sys.stderr.write("bench: round %d of %d done\n" % (round_number, RUNS))
    report(inputs, exes, results)


def report(inputs, exes, r):
    size = os.path.getsize
    payload = size(os.path.join(inputs["real"], "French.dic")) + size(os.path.join(inputs["real"], "licence.txt"))
    uninstaller = size(inputs["uninstaller"])
    setup_size = size(exes["setup-real"])
    deflate_size = size(exes["setup-real-deflate"])
    with zipfile.ZipFile(inputs["package-real-deflate"]) as archive:
        deflate_payload = sum(archive.getinfo(n).compress_size for n in ("French.dic", "licence.txt"))
    lzma_size = size(exes["setup-real-lzma"])
    with zipfile.ZipFile(inputs["package-real-lzma"]) as archive:
        lzma_payload = sum(archive.getinfo(n).compress_size for n in ("French.dic", "licence.txt"))
    nsis_stored = size(exes["nsis-real-stored"])
    setup_overhead = setup_size - payload
    nsis_overhead = nsis_stored - payload
    m = r.median
    wine_version = run(["wine", "--version"]).stdout.strip()
    nsis_version = run(["makensis", "-VERSION"]).stdout.strip()
    kib = lambda kb: kb / 1024.0

    print("Benchmark: setup.exe against NSIS %s (Modern UI), %s, %d runs per case, medians" %
          (nsis_version, wine_version, RUNS))
    print("(min-max over the runs in brackets)")
    print()
    print("Sizes (bytes)                     setup.exe   NSIS stored   NSIS zlib   NSIS, no payload")
    print("  executable                    %11d %13d %11d %12d" %
          (setup_size, nsis_stored, size(exes["nsis-real"]), size(exes["nsis-empty"])))
    print("  payload (French.dic+licence)  %11d %13d" % (payload, payload))
    print("  stub overhead (exe - payload) %11d %13d" % (setup_overhead, nsis_overhead))
    print("  of which Uninstall.exe        %11d %13d" % (uninstaller, uninstaller))
    print("  setup.exe, deflate package: %d (payload as packed %d, package %d)" %
          (deflate_size, deflate_payload, size(inputs["package-real-deflate"])))
    print("  setup.exe, lzma package: %d (payload as packed %d, package %d)" %
          (lzma_size, lzma_payload, size(inputs["package-real-lzma"])))
    print("  NSIS with no payload, stored: %d; NSIS SetCompressor /SOLID lzma: %d" %
          (size(exes["nsis-empty-stored"]), size(exes["nsis-real-lzma"])))
    print()

    def line(label, case, key, unit="ms", scale=1.0):
        low, high = r.spread(case, key)
        print("  %-40s %9.1f %s  [%.1f-%.1f]" % (label, m(case, key) * scale, unit, low * scale, high * scale))

    print("First window (process start to X MapNotify; exit_now: to process end)")
    line("exit at once (process end)", "exit", "exit_ms")
    line("exit at once, 64 MiB resource (process end)", "exit-big", "exit_ms")
    line("bare dialog", "bare", "map_ms")
    line("bare dialog with setup.exe's imports", "bare-imports", "map_ms")
    line("setup.exe, first page", "setup-real", "map_ms")
    line("NSIS (zlib), first page", "nsis-real", "map_ms")
    line("setup.exe deflate, first page", "setup-real-deflate", "map_ms")
    line("setup.exe lzma, first page", "setup-real-lzma", "map_ms")
    line("NSIS (/SOLID lzma), first page", "nsis-real-lzma", "map_ms")
    line("setup.exe 64 MiB stored, first page", "setup-big-stored", "map_ms")
    line("NSIS 64 MiB stored, first page", "nsis-big-stored", "map_ms")
    print()
    print("Install step (click that starts installing to finish page)")
    line("setup.exe, real payload", "setup-real", "install_ms")
    line("NSIS (zlib), real payload", "nsis-real", "install_ms")
    line("setup.exe deflate, real payload", "setup-real-deflate", "install_ms")
    line("setup.exe lzma, real payload", "setup-real-lzma", "install_ms")
    line("NSIS (/SOLID lzma), real payload", "nsis-real-lzma", "install_ms")
    line("setup.exe, 64 MiB stored", "setup-big-stored", "install_ms")
    line("NSIS, 64 MiB SetCompress off", "nsis-big-stored", "install_ms")
    line("setup.exe, 64 MiB deflated", "setup-big-deflated", "install_ms")
    line("NSIS, 64 MiB SetCompressor zlib", "nsis-big-zlib", "install_ms")
    print()
    print("Extraction of one 64 MiB entry (in-process, QueryPerformanceCounter)")
    line("CopyFileA of the same bytes", "copy", "ms")
    line("ExtractEntry, stored", "extract-stored", "ms")
    line("bare raw-inflate loop, 32 KiB chunks", "inflate", "ms")
    line("ExtractEntry, deflated", "extract-deflated", "ms")
    line("bare raw-inflate loop, 1 MiB chunks", "inflate-1m", "ms")
    line("bare LzmaDec loop, 256 KiB steps", "lzma", "ms")
    line("ExtractEntry, LZMA (lzma build)", "extract-lzma", "ms")
    print()
    print("Peak memory (high-water mark of the process running the .exe: max of ru_maxrss and sampled VmHWM)")
    for label, case in (("exit at once", "exit"), ("exit at once, 64 MiB resource", "exit-big"),
                        ("bare dialog", "bare"), ("bare dialog with setup.exe's imports", "bare-imports"),
                        ("setup.exe, real payload", "setup-real"),
                        ("NSIS (zlib), real payload", "nsis-real"),
                        ("setup.exe deflate, real payload", "setup-real-deflate"),
                        ("setup.exe lzma, real payload", "setup-real-lzma"),
                        ("NSIS (/SOLID lzma), real payload", "nsis-real-lzma"),
                        ("setup.exe, 1 MiB stored", "setup-small-stored"),
                        ("setup.exe, 64 MiB stored", "setup-big-stored"),
                        ("setup.exe, 1 MiB deflated", "setup-small-deflated"),
                        ("setup.exe, 64 MiB deflated", "setup-big-deflated"),
                        ("NSIS, 64 MiB stored", "nsis-big-stored"), ("NSIS, 64 MiB zlib", "nsis-big-zlib")):
        print("  %-40s %9.2f MiB  (ru_maxrss %.2f, VmHWM %.2f)" %
              (label, kib(m(case, "peak_kb")), kib(m(case, "maxrss_kb")), kib(m(case, "hwm_kb"))))
    print()

    installs = [c for c in ("setup-real", "nsis-real", "setup-real-deflate", "setup-big-stored", "nsis-big-stored",
                            "setup-big-deflated", "nsis-big-zlib", "setup-small-stored", "setup-small-deflated",
                            "setup-real-lzma", "nsis-real-lzma")]
    wrong = []
    for case in installs:
        expected = {"real": os.path.getsize(inputs["dictionary"]), "big": BIG_SIZE, "small": SMALL_SIZE}
        want = expected[case.split("-")[1]]
        got = r.samples.get((case, "installed_bytes"), [])
        if any(g != want for g in got) or any(v != 1 for v in r.samples.get((case, "location_set"), [])):
            wrong.append(case)
    pid = [c for c in ("bare", "setup-real", "nsis-real", "setup-real-deflate", "setup-real-lzma", "nsis-real-lzma")
           if any(v != 1 for v in r.samples.get((c, "pid_match"), []))]
    print("Checks: every install wrote French.dic of the payload's size and the install location: %s" %
          ("yes" if not wrong else "NO for " + ", ".join(wrong)))
    print("        first maps carried the started process's _NET_WM_PID: %s" %
          ("yes" if not pid else "no for " + ", ".join(pid)))
    if r.failures:
        print("        failed runs (left out of the medians): %s" %
              ", ".join("%s x%d" % item for item in sorted(r.failures.items())))
    print()

    targets = []
    def target(label, value, limit, of_medians, better_low=True, fmt="%.3f"):
        met = value <= limit if better_low else value >= limit
        targets.append(met)
        relation = "<=" if better_low else ">="
        print("  %-6s %-56s %s (%s %s)  [of medians: %s]" %
              ("MET" if met else "MISSED", label, fmt % value, relation, fmt % limit, fmt % of_medians))

    ratio = lambda a, b: a / b
    speed = lambda a, b: b / a
    above = lambda a, b: (a - b) / 1024.0
    apart = lambda a, b: abs(a - b) / 1024.0
    def paired(label, a, b, key, combine, limit, better_low=True, fmt="%.3f"):
        target(label, r.paired(a, b, key, combine), limit, combine(m(a, key), m(b, key)), better_low, fmt)

    print("Ratios and targets (median over the rounds of the two cases run side by side;")
    print("the same from the medians above in brackets)")
    overhead = setup_overhead / nsis_overhead
    target("stub overhead, setup.exe / NSIS", overhead, 0.5, overhead)
    print("  (info) against NSIS's zlib installer without payload plus Uninstall.exe: %.3f" %
          (setup_overhead / (size(exes["nsis-empty"]) + uninstaller)))
    deflate_ratio = deflate_size / size(exes["nsis-real"])
    target("size, setup.exe deflate / NSIS zlib installer", deflate_ratio, 0.85, deflate_ratio)
    paired("first page, setup.exe / bare dialog", "setup-real", "bare", "map_ms", ratio, 1.05)
    print("  (info) first page, NSIS / bare dialog: %.3f; setup.exe / bare dialog with its imports: %.3f" %
          (r.paired("nsis-real", "bare", "map_ms", ratio), r.paired("setup-real", "bare-imports", "map_ms", ratio)))
    paired("install real payload, setup.exe deflate / NSIS zlib", "setup-real-deflate", "nsis-real", "install_ms",
           ratio, 0.5)
    paired("install 64 MiB stored, setup.exe / NSIS", "setup-big-stored", "nsis-big-stored", "install_ms", ratio, 1.0)
    paired("install 64 MiB deflated, setup.exe / NSIS zlib", "setup-big-deflated", "nsis-big-zlib", "install_ms",
           ratio, 0.8)
    paired("stored extraction speed, ExtractEntry / CopyFileA", "extract-stored", "copy", "ms", speed, 0.9,
           better_low=False)
    paired("deflated extraction speed, ExtractEntry / inflate loop", "extract-deflated", "inflate", "ms", speed, 0.9,
           better_low=False)
    print("  (info) deflated speed against the 1 MiB-chunk loop: %.3f" %
          r.paired("extract-deflated", "inflate-1m", "ms", speed))
    paired("peak memory real payload, setup.exe / NSIS zlib", "setup-real", "nsis-real", "peak_kb", ratio, 1.0)
    paired("peak memory real payload, setup.exe deflate / NSIS zlib", "setup-real-deflate", "nsis-real", "peak_kb",
           ratio, 1.0)
    lzma_ratio = lzma_size / size(exes["nsis-real-lzma"])
    target("size, setup.exe lzma / NSIS /SOLID lzma installer", lzma_ratio, 0.88, lzma_ratio)
    paired("install real payload, setup.exe lzma / NSIS /SOLID lzma", "setup-real-lzma", "nsis-real-lzma",
           "install_ms", ratio, 0.5)
    paired("LZMA extraction speed, ExtractEntry / LzmaDec loop", "extract-lzma", "lzma", "ms", speed, 0.9,
           better_low=False)
    paired("peak memory real payload, setup.exe lzma / NSIS /SOLID lzma", "setup-real-lzma", "nsis-real-lzma",
           "peak_kb", ratio, 1.0)
    # What the installer takes beyond its imports and the package that Wine
    # has read into memory with the image: no copy of the package, and
    # working memory that does not grow with it.
    for label, case, package in (("real payload, stored", "setup-real", "package-real-stored"),
                                 ("real payload, deflate", "setup-real-deflate", "package-real-deflate"),
                                 ("1 MiB stored", "setup-small-stored", "package-small-stored"),
                                 ("1 MiB deflated", "setup-small-deflated", "package-small-deflated"),
                                 ("64 MiB stored", "setup-big-stored", "package-big-stored"),
                                 ("64 MiB deflated", "setup-big-deflated", "package-big-deflated")):
        package_kb = size(inputs[package]) / 1024.0
        working = lambda a, b, package_kb=package_kb: (a - b - package_kb) / 1024.0
        paired("working memory %s (MiB)" % label, case, "bare-imports", "peak_kb", working, 2.0, fmt="%.2f")
    lzma_package_kb = size(inputs["package-real-lzma"]) / 1024.0
    print("  (info) working memory real payload, lzma (MiB): %.2f" %
          r.paired("setup-real-lzma", "bare-imports", "peak_kb", lambda a, b: (a - b - lzma_package_kb) / 1024.0))
    print("  (info) peak memory, NSIS - exit at once: %.2f MiB; setup.exe - bare dialog: %.2f MiB;"
          " flat memory, 64 MiB - 1 MiB, stored %.2f MiB, deflated %.2f MiB" %
          (r.paired("nsis-real", "exit", "peak_kb", above), r.paired("setup-real", "bare", "peak_kb", above),
           r.paired("setup-big-stored", "setup-small-stored", "peak_kb", apart),
           r.paired("setup-big-deflated", "setup-small-deflated", "peak_kb", apart)))
    print()
    print("%d of %d targets met" % (sum(targets), len(targets)))


if __name__ == "__main__":
    main()

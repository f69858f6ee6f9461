#!/usr/bin/env python3
"""Times the thumbnail tool against the JPEG and WebP decode floors and against the
thumbnailers a user would pick instead, each single-threaded and in its batch
form (one process for many pictures), on the corpus of make_corpus.py; then
the whole corpus once more with every processor: the tool with -j, the
others with their own threading as they come (the "-j" column).

Per class, each program runs over the class's files (repeated up to at least
--batch pictures) --rounds times, the programs taking turns; a round's time less the program's start-up
(its run on one tiny picture), divided by the pictures, is its time per
picture, and the median over the rounds is reported. Time is the processor
time of the process (user and system, all its threads), which other work on
a shared machine disturbs far less than the wall clock; --clock wall uses the
wall clock instead. The whole corpus is
timed the same way in one batch. Peak resident memory is the largest
ru_maxrss of any of the program's runs. Page faults per picture in steady
state (ru_minflt of a run over the batch twice less that of the batch once,
divided by the batch, so what a program touches once for its first pictures
does not count) show what fresh memory costs: a fault is a page the system
had to find and clear.

Pillow resizes palette pictures by nearest neighbour, a cheaper rule with a
different picture; "pillow-rgb" converts them to RGB first, the like-for-like
figure for palette classes.

With every processor the wall clock is what the user waits for (processor
time adds the threads up), so that table is timed by the wall clock.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

SINGLE_THREAD = {
    "VIPS_CONCURRENCY": "1",
    "OMP_NUM_THREADS": "1",
    "MAGICK_THREAD_LIMIT": "1",
    "MAGICK_THROTTLE": "0",
}

PILLOW_BATCH = r"""
import os, sys
from PIL import Image
out, rgb = sys.argv[1], sys.argv[2] == "rgb"
for path in sys.argv[3:]:
    with Image.open(path) as picture:
        if rgb and picture.mode in ("P", "1"):
            picture = picture.convert("RGB")
        picture.thumbnail((128, 128))
        picture.save(os.path.join(out, os.path.basename(path) + ".bmp"))
"""


def programs(args):
    """name -> (command for a list of files and an output folder, which classes it runs on)"""
    every = lambda c: True
    jpeg = lambda c: c.startswith("jpeg")
    webp = lambda c: c.startswith("webp")
    floors = lambda c: jpeg(c) or webp(c)
    palette = lambda c: c.startswith(("png_palette", "bmp8", "gif")) or c == "whole corpus"
    return {
        "korvane": (lambda files, out: [args.tool, "--box", "128x128", "-j", "1", "-o", out] + files, every),
        # Against the floor, which writes nothing, the tool writes nothing either.
        "korvane-no-output": (lambda files, out: [args.tool, "--box", "128x128", "-j", "1"] + files, floors),
        # One decoder per processor; run only with every processor.
        "korvane -j": (lambda files, out: [args.tool, "--box", "128x128", "-j", "0", "-o", out] + files,
                       lambda c: False),
        "floor": (lambda files, out: [args.floor] + files, jpeg),
        # libwebp's own scaled decode, as dwebp -scale makes it, in one process.
        "webp-floor": (lambda files, out: [args.webp_floor] + files, webp),
        "vips": (lambda files, out: ["vipsthumbnail", "-s", "128", "-o", os.path.join(out, "%s.v")] + files, every),
        "imagemagick": (lambda files, out: ["/usr/bin/mogrify", "-path", out, "-format", "bmp",
                                            "-define", "jpeg:size=256x256", "-thumbnail", "128x128"] + files, every),
        "graphicsmagick": (lambda files, out: ["gm", "mogrify", "-output-directory", out, "-create-directories", "-format", "bmp",
                                               "-size", "256x256", "-thumbnail", "128x128"] + files, every),
        "pillow": (lambda files, out: ["/usr/bin/python3", "-c", PILLOW_BATCH, out, "as-is"] + files, every),
        "pillow-rgb": (lambda files, out: ["/usr/bin/python3", "-c", PILLOW_BATCH, out, "rgb"] + files, palette),
    }


def run(command, cwd, env, clock, fatal=True):
    """Seconds, peak resident memory in KiB and minor page faults of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if clock == "cpu":
        elapsed = usage.ru_utime + usage.ru_stime
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        # A peer that cannot read a format is left out of that class; Korvane's own programs must not fail.
        if not fatal:
            print("bench: %s failed (%d), left out: %s" % (command[0], process.returncode, error[-200:].strip()),
                  file=sys.stderr, flush=True)
            return None
        sys.exit("bench: %s failed (%d): %s" % (command[0], process.returncode, error[-400:]))
    return elapsed, usage.ru_maxrss, usage.ru_minflt


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--webp-floor", required=True)
    parser.add_argument("--classes", default="", help="comma-separated class prefixes to run (default all)")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--batch", type=int, default=48, help="pictures per timed batch at least")
    parser.add_argument("--only", default="", help="comma-separated programs to run")
    parser.add_argument("--clock", choices=["cpu", "wall"], default="cpu")
    parser.add_argument("--threaded-only", action="store_true", help="only the whole corpus with every processor")
    args = parser.parse_args()

    env = dict(os.environ, **SINGLE_THREAD)
    table = programs(args)
    names = [n for n in table if (not args.only or n in args.only.split(",") or n.startswith("korvane"))
             and n != "korvane -j"]
    classes = sorted(d for d in os.listdir(args.corpus) if os.path.isdir(os.path.join(args.corpus, d)))
    if args.classes:
        classes = [c for c in classes if any(c.startswith(p) for p in args.classes.split(","))]
    # Paths relative to the corpus, where the programs run: GraphicsMagick
    # puts the input's path under its output folder.
    files = {c: sorted(os.path.join(c, f) for f in os.listdir(os.path.join(args.corpus, c))) for c in classes}
    out = os.path.join(args.scratch, "out")

    # Start-up: each program on one tiny picture of the format it is timed on.
    tiny = fresh_folder(os.path.join(args.scratch, "tiny"))
    subprocess.run(["/usr/bin/python3", "-c",
                    "from PIL import Image; p = Image.new('RGB', (16, 12), (9, 99, 199)); "
                    "p.save('%s/tiny.jpg'); p.save('%s/tiny.webp')" % (tiny, tiny)],
                   check=True)
    startup = {}
    peak = {n: 0 for n in names}
    for name in names:
        times = []
        for _ in range(args.rounds):
            # The WebP floor reads nothing else.
            tiny_file = "tiny.webp" if name == "webp-floor" else "tiny.jpg"
            elapsed, _, _ = run(table[name][0]([tiny_file], fresh_folder(out)), tiny, env, args.clock)
            times.append(elapsed)
        startup[name] = statistics.median(times)

    def time_batches(jobs, env=env, clock=args.clock, startup=startup, results=None, fault_results=None):
        """jobs: (key, name, batch). The rounds go round-robin over the jobs,
        so a disturbance from outside falls on all programs alike."""
        results = all_results if results is None else results
        fault_results = all_faults if fault_results is None else fault_results
        times = {key: [] for key, _, _ in jobs}
        faults = {key: [] for key, _, _ in jobs}
        failed = set()
        ours = lambda name: name.startswith("korvane") or name.endswith("floor")
        for _ in range(args.rounds):
            for key, name, batch in jobs:
                if key in failed:
                    continue
                timed = run(table[name][0](batch, fresh_folder(out)), args.corpus, env, clock, ours(name))
                if timed is None:
                    failed.add(key)
                    continue
                elapsed, rss, minflt = timed
                peak[name] = max(peak[name], rss)
                times[key].append(max(elapsed - startup[name], 0) / len(batch))
                faults[key].append(minflt)
        for key, name, batch in jobs:
            if key in failed:
                continue
            results[key] = statistics.median(times[key]) * 1000
            _, rss, twice = run(table[name][0](batch + batch, fresh_folder(out)), args.corpus, env, clock)
            peak[name] = max(peak[name], rss)
            fault_results[key] = max(twice - statistics.median(faults[key]), 0) / len(batch)
            print("bench: %-24s %-18s %8.2f ms" % (key[0], key[1], results[key]), file=sys.stderr, flush=True)

    all_results = {}
    all_faults = {}
    results, fault_results = all_results, all_faults
    everything = [f for c in classes for f in files[c]]
    if not args.threaded_only:
        for c in classes:
            batch = files[c] * -(-args.batch // len(files[c]))
            time_batches([((c, n), n, batch) for n in names if table[n][1](c)])
        time_batches([(("whole corpus", n), n, everything) for n in names if table[n][1]("whole corpus")])

    # The whole corpus with every processor: the wall clock, the peers'
    # threading as they come.
    threaded = [n for n in ("korvane -j", "korvane", "vips", "imagemagick", "graphicsmagick")
                if n == "korvane -j" or n in names]
    threaded_env = {k: v for k, v in os.environ.items() if k not in SINGLE_THREAD}
    threaded_startup = {}
    for name in threaded:
        times = [run(table[name][0](["tiny.jpg"], fresh_folder(out)), tiny, threaded_env, "wall")[0]
                 for _ in range(args.rounds)]
        threaded_startup[name] = statistics.median(times)
    threaded_results, threaded_faults = {}, {}
    peak["korvane -j"] = 0
    time_batches([(("every processor", n), n, everything) for n in threaded], threaded_env, "wall",
                 threaded_startup, threaded_results, threaded_faults)

    peers = [n for n in names if n not in ("korvane", "korvane-no-output", "floor", "webp-floor")]
    print()
    if "floor" in names:
        print("JPEG against libjpeg-turbo's in-process 1/8 decode (the floor), median ms per picture:")
        for c in classes:
            if (c, "floor") in results:
                ours, floor = results[(c, "korvane-no-output")], results[(c, "floor")]
                print("%-24s korvane %7.2f  floor %7.2f  ratio %.3f   faults a picture: korvane %.0f  floor %.0f"
                      % (c, ours, floor, ours / floor, fault_results[(c, "korvane-no-output")],
                         fault_results[(c, "floor")]))
        print()
    if "webp-floor" in names:
        print("WebP against libwebp's own scaled decode to the fitted size (dwebp -scale), median ms per picture:")
        for c in classes:
            if (c, "webp-floor") in results:
                ours, floor = results[(c, "korvane-no-output")], results[(c, "webp-floor")]
                print("%-32s korvane %7.2f  libwebp %7.2f  ratio %.3f" % (c, ours, floor, ours / floor))
        print()
    print("Thumbnails at the 128 x 128 box, single-threaded, median %s ms per picture "
          "(%d rounds, start-up subtracted):" % ("processor" if args.clock == "cpu" else "wall-clock", args.rounds))
    header = "%-24s %9s" % ("class", "korvane") + "".join(" %14s" % p for p in peers)
    print(header)
    for c in classes + ["whole corpus"]:
        if (c, "korvane") not in results:
            continue
        ours = results[(c, "korvane")]
        row = "%-24s %9.2f" % (c, ours)
        for p in peers:
            theirs = results.get((c, p))
            row += " %14s" % ("%.2f (%.2fx)" % (theirs, ours / theirs) if theirs else "-")
        print(row)
    print("(in brackets: korvane / that program; below 1 is faster)")
    print()
    cores = os.cpu_count() or 1
    print("Whole corpus with every processor (%d here), median wall-clock ms per picture; "
          "korvane -j %d against the others' own threading:" % (cores, cores))
    ours = threaded_results.get(("every processor", "korvane -j"))
    row = "%-24s %9s" % ("whole corpus", "%.2f" % ours if ours else "-")
    others = ["korvane"] + [p for p in peers if p in threaded]
    for p in others:
        theirs = threaded_results.get(("every processor", p))
        row += " %14s" % ("%.2f (%.2fx)" % (theirs, ours / theirs) if theirs and ours else "-")
    print("%-24s %9s" % ("class", "-j") + "".join(" %14s" % ("-j 1" if p == "korvane" else p) for p in others))
    print(row)
    print("(in brackets: korvane -j / that program; below 1 is faster)")
    print()
    print("Page faults per picture in steady state:")
    print(header)
    for c in classes + ["whole corpus"]:
        if (c, "korvane") not in fault_results:
            continue
        row = "%-24s %9.0f" % (c, fault_results[(c, "korvane")])
        for p in peers:
            theirs = fault_results.get((c, p))
            row += " %14s" % ("%.0f" % theirs if theirs is not None else "-")
        print(row)
    print()
    print("start-up, ms:      " + "  ".join("%s %.1f" % (n, startup[n] * 1000) for n in names))
    print("peak resident, MB: " + "  ".join("%s %.1f" % (n, peak[n] / 1024) for n in names))


if __name__ == "__main__":
    main()

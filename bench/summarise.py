#!/usr/bin/env python3
"""Turns the raw results of run-benchmarks.sh into a Markdown summary.

    summarise.py RESULTS_DIR
"""

import csv
import glob
import json
import os
import re
import statistics
import subprocess
import sys

# The size the repaint goal is measured at, and its reference drawing.
REPAINT_PIXELS = 810 * 650
FRAME_GOAL = 1.00
SETTLED_GOAL = 1.05
CLOSE_GOAL = 1.10
FONTS_GOAL = 1.02
# "Little more than" a copy and a fill, read as at most a quarter more.
REPAINT_GOAL = 1.25
ORCA_GOAL = 1.50
MEMORY_SLACK_KIB = 1024


def read_keys(path):
    values = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                key, sep, value = line.partition(":")
                if sep:
                    values[key.strip()] = value.strip()
    return values


def read_artwork(path):
    values = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts:
                values[parts[0]] = parts[1:]
    return values


def read_runs(path):
    with open(path) as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["warmup"] == "0"]
    by_label = {}
    failed = {}
    for r in rows:
        if r["status"] != "ok":
            failed[r["label"]] = failed.get(r["label"], 0) + 1
            continue
        by_label.setdefault(r["label"], []).append(r)
    return by_label, failed


def stats(values):
    values = sorted(values)
    if len(values) >= 2:
        q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    else:
        q1 = q3 = values[0]
    return {"n": len(values), "median": statistics.median(values), "q1": q1, "q3": q3,
            "min": values[0], "max": values[-1]}


def column(rows, name):
    return [float(r[name]) for r in rows]


def fmt(s, digits=1):
    f = "{:.%df}" % digits
    return "%s (IQR %s–%s, min %s, max %s, n %d)" % (
        f.format(s["median"]), f.format(s["q1"]), f.format(s["q3"]), f.format(s["min"]),
        f.format(s["max"]), s["n"])


def verdict(ok):
    return "met" if ok else "**missed**"


def callgrind_parts(directory):
    parts = {}
    for path in glob.glob(os.path.join(directory, "repaint.out.*")):
        name = total = None
        with open(path) as f:
            for line in f:
                m = re.match(r"^desc: Trigger: Client Request: (.*)$", line)
                if m:
                    name = m.group(1).strip()
                elif line.startswith("totals: "):
                    total = int(line.split()[1])
        if name is not None and total is not None:
            parts[name] = (total, path)
    return parts


def annotate(path):
    """Inclusive instruction counts by function name, from callgrind_annotate."""
    try:
        out = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", path],
                             capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    costs = {}
    for line in out.splitlines():
        m = re.match(r"^\s*([\d,]+) \([ \d.]+%\)\s+(.*)$", line)
        if not m:
            continue
        cost = int(m.group(1).replace(",", ""))
        where = m.group(2)
        # "file:function [binary]"; keep the largest entry of each function.
        where = re.sub(r" \[[^\]]*\]$", "", where)
        function = where.split(":", 1)[1] if ":" in where and not where.startswith("???:") else where
        if where.startswith("???:"):
            function = where[4:]
        costs[function] = max(costs.get(function, 0), cost)
    return costs


def find_cost(costs, pattern):
    rx = re.compile(pattern)
    best = 0
    for name, cost in costs.items():
        if rx.search(name):
            best = max(best, cost)
    return best


def millions(n):
    return "%.2f M" % (n / 1e6)


def startup_table(p, goals, path, where, memory, artwork_kib):
    runs, failed = read_runs(path)
    v, b = runs.get("veltrane", []), runs.get("baseline", [])
    p("## Start-up, close and peak memory (from outside, %s)" % where)
    p("")
    if failed:
        p("Failed runs (left out): %s" % ", ".join("%s %d" % kv for kv in failed.items()))
        p("")
    if not (v and b):
        return
    p("| | veltrane | baseline | ratio of medians |")
    p("|---|---|---|---|")
    for name, col, digits in (("start to map (ms)", "map_ms", 1), ("start to first complete frame (ms)", "frame_ms", 1),
                              ("start to settled (ms)", "settled_ms", 1), ("close request to exit (ms)", "close_ms", 2),
                              ("drawing requests until settled", "draw_requests", 0),
                              ("pixels drawn until settled", "drawn_pixels", 0),
                              ("events sent after the close request", "send_events_after_close", 0),
                              ("VmHWM before close (KiB)", "hwm_kib", 0), ("ru_maxrss (KiB)", "maxrss_kib", 0),
                              ("  RssAnon before close (KiB)", "rss_anon_kib", 0),
                              ("  RssFile before close (KiB)", "rss_file_kib", 0),
                              ("  RssShmem before close (KiB)", "rss_shmem_kib", 0)):
        if col not in v[0]:
            continue  # a watcher older than the column
        sv, sb = stats(column(v, col)), stats(column(b, col))
        ratio_text = "%.3f" % (sv["median"] / sb["median"]) if sb["median"] else "–"
        p("| %s | %s | %s | %s |" % (name, fmt(sv, digits), fmt(sb, digits), ratio_text))
        if col == "frame_ms":
            sv = stats([float(r["frame_ms"]) - float(r["map_ms"]) for r in v])
            sb = stats([float(r["frame_ms"]) - float(r["map_ms"]) for r in b])
            p("| map to first complete frame (ms) | %s | %s | %.3f |" % (fmt(sv), fmt(sb), sv["median"] / sb["median"]))
    p("")
    draws_v = column(v, "draw_requests")
    p("Runs of veltrane by drawing requests until settled: %s." % ", ".join(
        "%d: %d" % (n, draws_v.count(n)) for n in sorted(set(draws_v))))
    p("")

    def ratio(col):
        return stats(column(v, col))["median"] / stats(column(b, col))["median"]

    frame, settled, close = ratio("frame_ms"), ratio("settled_ms"), ratio("close_ms")
    draws = stats(draws_v)["median"]
    goals.append(("first complete frame <= %.2f x baseline (%s)" % (FRAME_GOAL, where), "%.3f x" % frame,
                  frame <= FRAME_GOAL))
    goals.append(("settled <= %.2f x baseline (%s)" % (SETTLED_GOAL, where), "%.3f x" % settled,
                  settled <= SETTLED_GOAL))
    goals.append(("drawing requests until settled = baseline's (%s, median)" % where,
                  "%.0f vs %.0f" % (draws, stats(column(b, "draw_requests"))["median"]),
                  draws <= stats(column(b, "draw_requests"))["median"]))
    goals.append(("close to exit <= %.2f x baseline (%s)" % (CLOSE_GOAL, where), "%.3f x" % close,
                  close <= CLOSE_GOAL))
    if memory:
        hwm_v = stats(column(v, "hwm_kib"))["median"]
        hwm_b = stats(column(b, "hwm_kib"))["median"]
        budget = hwm_b + artwork_kib + MEMORY_SLACK_KIB
        goals.append(("peak memory <= baseline + artwork + 1 MiB = %.0f KiB" % budget,
                      "%.0f KiB (baseline + %.0f KiB)" % (hwm_v, hwm_v - hwm_b), hwm_v <= budget))


def main():
    results = sys.argv[1]
    out = []
    p = out.append

    machine = read_keys(os.path.join(results, "machine.txt"))
    artwork = read_artwork(os.path.join(results, "artwork.txt"))
    artwork_bytes = int(artwork["artwork_bytes"][0])
    artwork_kib = artwork_bytes / 1024.0

    p("# Benchmark results")
    p("")
    p("Machine: %s, %s cores (%s guest), %s RAM; %s, kernel %s; %s; %s; build %s; commit %s (%s uncommitted changes to build inputs); run %s, load at start %s." % (
        machine.get("cpu"), machine.get("cores"), machine.get("hypervisor") or "no", machine.get("memory"),
        machine.get("os"), machine.get("kernel"), machine.get("compiler"), machine.get("framework"),
        machine.get("build_type"), machine.get("commit"), machine.get("uncommitted_build_inputs"),
        machine.get("date"), machine.get("load_at_start")))
    p("")
    p("Artwork: resources/veltrane.png, %s bytes, sha256 %s, modified %s; embedded %s bytes, decoded %s x %s %s, "
      "line stride %s bytes: %d bytes (%.1f KiB) as the framework stores it." % (
          machine.get("artwork_file_bytes"), machine.get("artwork_file_sha256", "")[:16],
          machine.get("artwork_file_mtime"), artwork["artwork_png_bytes"][0], artwork["artwork_size"][0],
          artwork["artwork_size"][1], artwork["artwork_format"][0], artwork["artwork_line_stride"][0],
          artwork_bytes, artwork_kib))
    p("")
    if "resting_pictures" in artwork:
        p("The widgets at rest are drawn from %s pictures of %s bytes (%.1f KiB) after one full repaint at 1 x." % (
            artwork["resting_pictures"][0], artwork["resting_picture_bytes"][0],
            int(artwork["resting_picture_bytes"][0]) / 1024.0))
        p("")
    if "default_typeface" in artwork:
        p("The framework's default sans-serif typeface here: %s." % " ".join(artwork["default_typeface"]))
        p("")

    goals = []

    # Start-up, close, memory: with openbox, and without a window manager.
    for name, where, memory in (("startup.tsv", "Xvfb + openbox", True),
                                ("startup-nowm.tsv", "Xvfb, no window manager", False)):
        path = os.path.join(results, name)
        if os.path.exists(path):
            startup_table(p, goals, path, where, memory, artwork_kib)

    # Fonts.
    runs, failed = read_runs(os.path.join(results, "fonts.tsv"))
    p("## Start-up with many fonts")
    p("")
    p("Font files the framework scans: %s by default, %s with fonts-noto-core %s (unpacked privately; "
      "fontconfig's sans-serif: %s by default, %s in the many-fonts configuration)." % (
          machine.get("fonts_default_files"), machine.get("fonts_many_files"), machine.get("fonts_noto_version"),
          machine.get("fc_match_sans_serif_default"), machine.get("fc_match_sans_serif_many")))
    p("")
    if failed:
        p("Failed runs (left out): %s" % ", ".join("%s %d" % kv for kv in failed.items()))
        p("")
    p("| program | fonts | first complete frame (ms) | close to exit (ms) | VmHWM (KiB) |")
    p("|---|---|---|---|---|")
    medians = {}
    for label in ("veltrane-default-fonts", "veltrane-many-fonts", "baseline-default-fonts", "baseline-many-fonts"):
        rows = runs.get(label, [])
        if not rows:
            continue
        sf = stats(column(rows, "frame_ms"))
        medians[label] = sf["median"]
        program, _, fonts = label.partition("-")
        p("| %s | %s | %s | %s | %s |" % (program, fonts, fmt(sf), fmt(stats(column(rows, "close_ms")), 2),
                                          fmt(stats(column(rows, "hwm_kib")), 0)))
    p("")
    if "veltrane-many-fonts" in medians and "veltrane-default-fonts" in medians:
        ratio = medians["veltrane-many-fonts"] / medians["veltrane-default-fonts"]
        p("veltrane many / default fonts: %.3f; many-fonts veltrane / many-fonts baseline: %.3f." % (
            ratio, medians["veltrane-many-fonts"] / medians.get("baseline-many-fonts", float("nan"))))
        p("")
        goals.append(("start-up with many fonts <= %.2f x default fonts" % FONTS_GOAL, "%.3f x" % ratio,
                      ratio <= FONTS_GOAL))

    path = os.path.join(results, "fonts-opened.txt")
    if os.path.exists(path):
        opened = read_keys(path)
        p("Font files veltrane opens from start to close (strace): %s with the machine's fonts, %s with many." % (
            opened.get("default"), opened.get("many")))
        p("")
        counts = [int(opened.get(k, -1)) for k in ("default", "many")]
        goals.append(("no font file opened from start to first frame (strace, whole run)",
                      "%d / %d files (machine's / many fonts)" % tuple(counts), counts == [0, 0]))

    # Phases.
    path = os.path.join(results, "phases.txt")
    if os.path.exists(path):
        phases = {}
        order = []
        families = {}
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and parts[2] == "families":
                    families.setdefault(parts[0], []).append(int(parts[3]))
                if len(parts) != 7 or parts[2] != "phase":
                    continue
                variant, _, _, name, ms, rss, hwm = parts
                key = (variant, name)
                if key not in phases:
                    order.append(key)
                phases.setdefault(key, []).append((float(ms), int(rss), int(hwm)))
        p("## Start-up phases inside one process (median of fresh processes)")
        p("")
        p("| variant | phase | wall ms | VmRSS after (KiB) | VmHWM after (KiB) |")
        p("|---|---|---|---|---|")
        for key in order:
            values = phases[key]
            p("| %s | %s | %.2f | %d | %d |" % (key[0], key[1], statistics.median(x[0] for x in values),
                                                statistics.median(x[1] for x in values),
                                                statistics.median(x[2] for x in values)))
        p("")
        for variant, counts in sorted(families.items()):
            p("Font families the framework found (%s): %d." % (variant, statistics.median(counts)))
        if families:
            p("")

    # Deleting a shown window.
    path = os.path.join(results, "teardown.txt")
    if os.path.exists(path):
        p("## Deleting the shown main window (in-process, Xvfb + openbox)")
        p("")
        p("| case | median ms | min | max | n |")
        p("|---|---|---|---|---|")
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 11 and parts[0] == "teardown":
                    p("| %s | %s | %s | %s | %s |" % (parts[1], parts[3], parts[6], parts[8], parts[10]))
        p("")

    # Micro-benchmarks.
    path = os.path.join(results, "micro.json")
    if os.path.exists(path):
        with open(path) as f:
            data = json.load(f)
        p("## Micro-benchmarks (Google Benchmark, 7 repetitions)")
        p("")
        p("| benchmark | median | coefficient of variation |")
        p("|---|---|---|")
        cvs = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "cv"}
        for bm in data["benchmarks"]:
            if bm.get("aggregate_name") != "median":
                continue
            cv = cvs.get(bm["run_name"])
            label = bm["run_name"] + ((" " + bm["label"]) if bm.get("label") else "")
            p("| %s | %.2f %s | %s |" % (label, bm["real_time"], bm["time_unit"],
                                         ("%.1f %%" % (100 * cv["real_time"])) if cv else "-"))
        p("")

    # Instructions per repaint.
    parts = callgrind_parts(os.path.join(results, "callgrind"))
    if parts:
        p("## Instructions per repaint (callgrind, one call after warm-up)")
        p("")
        p("| case | instructions | per pixel of the target |")
        p("|---|---|---|")
        for name in sorted(parts):
            m = re.search(r"(\d+)x(\d+)", name)
            pixels = int(m.group(1)) * int(m.group(2)) if m else REPAINT_PIXELS
            p("| %s | %d | %.2f |" % (name, parts[name][0], parts[name][0] / pixels))
        p("")
        for fmt_name in ("argb", "rgb"):
            full = parts.get("panel-full-810x650-" + fmt_name)
            ref = parts.get("reference-copy-fill-810x650-" + fmt_name)
            own = parts.get("panel-own-paint-810x650-" + fmt_name)
            if not (full and ref):
                continue
            ratio = full[0] / ref[0]
            p("810 x 650 into %s: full repaint %.2f instructions per pixel, copy + fill %.2f, ratio %.2f; "
              "the panel's own paint %.2f per pixel, its 68 widgets %.2f." % (
                  fmt_name.upper(), full[0] / REPAINT_PIXELS, ref[0] / REPAINT_PIXELS, ratio,
                  own[0] / REPAINT_PIXELS if own else float("nan"),
                  (full[0] - own[0]) / REPAINT_PIXELS if own else float("nan")))
            p("")
            taking = parts.get("panel-full-taking-pictures-810x650-" + fmt_name)
            if taking:
                p("The same repaint taking every widget's picture again, as the first frame does: %.2f "
                  "instructions per pixel, %.2f x copy + fill." % (taking[0] / REPAINT_PIXELS, taking[0] / ref[0]))
                p("")
            if fmt_name == "argb":
                goals.append(("full 810 x 650 repaint <= %.2f x copy + fill (ARGB, as the window renders)" % REPAINT_GOAL,
                              "%.2f x (%.1f vs %.1f instructions/pixel)" % (ratio, full[0] / REPAINT_PIXELS,
                                                                             ref[0] / REPAINT_PIXELS),
                              ratio <= REPAINT_GOAL))
                costs = annotate(full[1])
                if costs:
                    p("Where the ARGB 810 x 650 repaint goes (inclusive instructions):")
                    p("")
                    for title, pattern in (("GUI::paint (fill + artwork)", r"veltrane::GUI::paint\("),
                                           ("  of which the artwork draw", r"^juce::Graphics::drawImage\(juce::Image const&, int"),
                                           ("  of which the fill", r"^juce::Graphics::(fillAll\(juce::Colour\)|fillRectList\()"),
                                           ("the widgets drawn from their pictures (67)", r"veltrane::RestingLooks::Look::paint\("),
                                           ("TextButton::paintButton (30 buttons)", r"juce::TextButton::paintButton\("),
                                           ("  of which LookAndFeel_V4::drawButtonBackground", r"^juce::LookAndFeel_V4::drawButtonBackground\("),
                                           ("  of which LookAndFeel_V2::drawButtonText", r"^juce::LookAndFeel_V2::drawButtonText\("),
                                           ("the links' paintButton (37 links)", r"(juce::HyperlinkButton|veltrane::BrowserLink)::paintButton\("),
                                           ("the build label's paint", r"^(juce::Label|veltrane::SingleLineLabel)::paint\(")):
                        p("- %s: %s" % (title, millions(find_cost(costs, pattern))))
                    p("")

    # Whole-program profiles.
    profiles = {}
    for who in ("veltrane", "baseline"):
        path = os.path.join(results, "callgrind", "startup-%s.out" % who)
        if os.path.exists(path):
            profiles[who] = annotate(path)
    if profiles:
        p("## Whole start-up and close under callgrind (inclusive instructions)")
        p("")
        rows = (("whole process", r"^PROGRAM TOTALS$"),
                ("framework's initialiseApp (window, panel)", r"^juce::JUCEApplicationBase::initialiseApp\(\)"),
                ("GUI constructor", r"^veltrane::GUI::GUI\(void const\*"),
                ("  PNG decode", r"^juce::PNGImageFormat::decodeImage\("),
                ("LinuxSizeHints constructor", r"^veltrane::LinuxSizeHints::LinuxSizeHints\("),
                ("event loop (includes the frames)", r"^juce::MessageManager::runDispatchLoop\(\)"),
                ("painting a frame into the window image", r"performAnyPendingRepaintsNow\(\)"),
                ("  font scan (FTTypefaceList)", r"^juce::FTTypefaceList::scanFontPaths\("),
                ("framework's shutdownApp (deletes the window)", r"^juce::JUCEApplicationBase::shutdownApp\(\)"),
                ("framework singletons at shutdown (DeletedAtShutdown)", r"^juce::DeletedAtShutdown::deleteAll\(\)"),
                ("exit handlers and static destructors", r"__run_exit_handlers|^exit$"))
        p("| | veltrane | baseline |")
        p("|---|---|---|")
        for title, pattern in rows:
            if pattern == r"^PROGRAM TOTALS$":
                cells = [millions(c.get("PROGRAM TOTALS", 0)) for c in (profiles.get("veltrane", {}), profiles.get("baseline", {}))]
            else:
                cells = [millions(find_cost(profiles.get(w, {}), pattern)) for w in ("veltrane", "baseline")]
            p("| %s | %s | %s |" % (title, cells[0], cells[1]))
        p("")

    # Orca's time per Tab, beside a GTK 3 window's.
    path = os.path.join(results, "orca-response.txt")
    if os.path.exists(path):
        figures = {}
        with open(path) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if line.startswith("#") or len(fields) < 2:
                    continue
                figures[fields[0]] = fields[1:]
        p("## Orca's time per Tab")
        p("")
        p("Orca's own time for the focus events of one Tab, from its debug log (`bench/orca-response.py`):")
        p("")
        p("| program | milliseconds |")
        p("|---|---|")
        for name in ("veltrane", "gtk"):
            if name in figures:
                p("| %s | %s |" % ("Veltrane" if name == "veltrane" else "GTK 3 window", ", ".join(figures[name])))
        p("")
        if "ratio" in figures:
            ratio = float(figures["ratio"][0])
            goals.append(("Orca's time per Tab <= %.2f x a GTK 3 window's" % ORCA_GOAL, "%.2f x" % ratio,
                          ratio <= ORCA_GOAL))

    p("## Goals")
    p("")
    p("| goal | measured | verdict |")
    p("|---|---|---|")
    for goal, measured, ok in goals:
        p("| %s | %s | %s |" % (goal, measured, verdict(ok)))
    p("")

    print("\n".join(out))


if __name__ == "__main__":
    main()

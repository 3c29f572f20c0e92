#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Measures what parmoden costs per log byte, against a floor program that makes the same system calls.

Builds the Release binaries in build-bench (and, to compare, linked with the runtime static in
build-bench-static-runtime and build-bench-static), generates activity logs of about 4 KiB (one
mail run's log) and 1, 16 and 256 MiB in a temporary directory, runs parmoden and the floor on each
in pairs, checks with cmp that both wrote the same bulletin, counts their system calls with strace
on the smallest and the 1 MiB log and lists each call that only one of them makes, counts their
user-space instructions with callgrind on the smallest and the largest log, function by function,
and prints the figures. With --record the results also go to bench/RESULTS.md.
"""

import argparse
import datetime
import difflib
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

import toss_log

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# How both programs are linked; only the first is the packaged build's. The others are measured
# in build folders of their own, so that nothing of them reaches the package.
LINKS = {
    "dynamic": ("build-bench", ""),
    "static-runtime": ("build-bench-static-runtime", "-static-libstdc++ -static-libgcc"),
    "static": ("build-bench-static", "-static"),
}
CONFIG = "toss.log\r\nbulletin.bbs\r\n9\r\nE\r\nB\r\nF\r\nE\r\nB\r\nB\r\nF\r\nB\r\nF\r\nB\r\nF\r\nA\r\n"
# An old bulletin with its end marker, so that every run searches it and writes over it.
OLD_BULLETIN = b"@X0F    @X0EToss/Scan Summary:\r\n" * 3 + b"\x1a"
# The calls whose number grows with the log; every other call is made a fixed number of times.
CALLS_PER_LOG_BYTE = ("read", "lseek", "write")
TARGET_WALL_RATIO = 1.03
TARGET_USER_RATIO = 1.05
TARGET_EXTRA_CALLS = 2
TARGET_MEMORY_GROWTH_KIB = 64
# The smaller logs take milliseconds a run, so they get more pairs for a stable median.
MOST_PAIRS = 101
# From this size one run takes seconds, so the fewest pairs are run without a trial run first.
LEAST_PAIRS_FROM = 64 << 20
# Turns of all the linked programs on the smallest log (a fifth of them on the larger one).
LINK_ROUNDS = 51
# The kernel may charge user and system time by the clock tick, so shorter times tell nothing.
LEAST_CPU_SECONDS = 0.05


def fail(message):
    sys.exit(f"run_benchmark: {message}")


def require(tool, package):
    if shutil.which(tool) is None:
        fail(f"'{tool}' is missing; install it with: sudo apt-get install {package}")


def optional_tool(tool, package, purpose):
    if shutil.which(tool) is not None:
        return True
    print(f"NOTE: '{tool}' is missing, so {purpose} are not measured; "
          f"install it with: sudo apt-get install {package}", file=sys.stderr)
    return False


def build_folder(link):
    return os.path.join(ROOT, LINKS[link][0])


def programs_of(link):
    folder = build_folder(link)
    return {"parmoden": os.path.join(folder, "parmoden"),
            "floor": os.path.join(folder, "bench", "parmoden_floor")}


PROGRAMS = programs_of("dynamic")
# Linked statically in every build, so the same one measures all of them.
MEASURE = os.path.join(build_folder("dynamic"), "bench", "parmoden_measure")


def build(link):
    folder, flags = LINKS[link]
    folder = os.path.join(ROOT, folder)
    subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DPARMODEN_TESTS=OFF", "-DPARMODEN_BENCH=ON", f"-DCMAKE_EXE_LINKER_FLAGS={flags}"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", folder, "-j2", "parmoden", "parmoden_floor", "parmoden_measure"],
                   check=True, stdout=subprocess.DEVNULL)


def reset_bulletin(directory, exists=True):
    """An old bulletin for the next run, or none, so that the run creates it."""
    path = os.path.join(directory, "bulletin.bbs")
    if exists:
        with open(path, "wb") as bulletin:
            bulletin.write(OLD_BULLETIN)
    elif os.path.exists(path):
        os.remove(path)


def run_checked(command, directory):
    with tempfile.TemporaryFile() as errors:
        # A session of its own has no controlling terminal, so no screen is cleared.
        child = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=errors, start_new_session=True)
        if child.returncode != 0:
            errors.seek(0)
            fail(f"{' '.join(command)} failed: {errors.read().decode()}")
    return child.stdout.decode()


def run_measured(binary, directory):
    """One run with a fresh bulletin: wall, user and system seconds and peak memory in KiB."""
    reset_bulletin(directory)
    wall, user, system, peak, status = run_checked([MEASURE, binary], directory).split()
    if status != "0":
        fail(f"{binary} ended with status {status}")
    return {"wall": float(wall), "user": float(user), "sys": float(system), "peak": int(peak)}


def disk_use(directory):
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(directory) for name in names)


def paired_ratio(ours, floor, key):
    """Median over the pairs of the first figure over the second; None for times too short."""
    if key != "wall" and statistics.median(run[key] for run in floor) < LEAST_CPU_SECONDS:
        return None
    return statistics.median(mine[key] / theirs[key] for mine, theirs in zip(ours, floor))


def medians_of(runs):
    return {key: statistics.median(run[key] for run in runs)
            for key in ("wall", "user", "sys", "peak")}


def measure_size(directory, pairs, reference):
    """Runs both programs in pairs, each pair in the other order than the last.

    The ratios are medians of the pairs' ratios, so that a slow moment of the machine weighs on
    both programs alike; times and peaks are each program's medians. Each pair also runs
    parmoden on the reference log, since most of the peak is pages of the shared libraries, whose
    number moves with the state of the page cache: only peaks measured side by side tell whether
    the program's own memory grows with the log.
    """
    runs = {name: [] for name in PROGRAMS}
    reference_peaks = []
    peak_disk = 0
    for pair in range(pairs):
        order = list(PROGRAMS) if pair % 2 == 0 else list(reversed(PROGRAMS))
        for name in order:
            runs[name].append(run_measured(PROGRAMS[name], directory))
            if pair == 0:
                os.rename(os.path.join(directory, "bulletin.bbs"),
                          os.path.join(directory, f"bulletin.{name}"))
        reference_peaks.append(run_measured(PROGRAMS["parmoden"], reference)["peak"])
        if pair == 0:
            peak_disk = disk_use(directory)
            run_checked(["cmp", "bulletin.parmoden", "bulletin.floor"], directory)
            for name in PROGRAMS:
                os.remove(os.path.join(directory, f"bulletin.{name}"))
    medians = {name: medians_of(measured) for name, measured in runs.items()}
    ratios = {key: paired_ratio(runs["parmoden"], runs["floor"], key)
              for key in ("wall", "user", "sys")}
    return {"runs": medians, "ratios": ratios, "pairs": pairs,
            "reference peak": statistics.median(reference_peaks)}, peak_disk


def pairs_for(directory, log_bytes, seconds, fewest):
    """As many pairs as fit in about the given seconds, judged by one run of each program."""
    if log_bytes >= LEAST_PAIRS_FROM:
        return fewest
    took = sum(run_measured(binary, directory)["wall"] for binary in PROGRAMS.values())
    return max(fewest, min(MOST_PAIRS, int(seconds / max(took, 1e-6))))


def count_system_calls(binary, directory):
    """Calls per system call name, from strace -c -f."""
    reset_bulletin(directory)
    summary = os.path.join(directory, "strace.txt")
    run_checked(["strace", "-c", "-f", "-o", summary, binary], directory)
    calls = {}
    with open(summary) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
    os.remove(summary)
    return calls


def normalised_call(line):
    """A line of strace -f without what differs between any two runs: addresses, the program's
    path, the bytes of random numbers and of reads and writes, the process id."""
    line = re.sub(r"^\d+\s+", "", line.strip())
    if not line or line.startswith("+++") or line.startswith("---"):
        return None
    if line.startswith("execve("):
        return "execve(PROGRAM, ...)"
    line = re.sub(r"\s+=", " =", line)
    line = re.sub(r"0x[0-9a-f]+", "0x...", line)
    line = re.sub(r'"(?:[^"\\]|\\.)*\\(?:[^"\\]|\\.)*"(?:\.\.\.)?', '"..."', line)
    return re.sub(r"^(set_tid_address\(.*\)) = \d+", r"\1 = PID", line)


def trace_calls(binary, directory, bulletin_exists):
    """Every system call of a run, in order, from strace -f."""
    reset_bulletin(directory, bulletin_exists)
    trace = os.path.join(directory, "strace.txt")
    run_checked(["strace", "-f", "-o", trace, binary], directory)
    with open(trace) as lines:
        calls = [call for call in map(normalised_call, lines) if call]
    os.remove(trace)
    return calls


def calls_only_in(ours, floor):
    """The calls of parmoden's run that the floor's run does not make, and the other way round."""
    matcher = difflib.SequenceMatcher(None, floor, ours, autojunk=False)
    extra, missing = [], []
    for tag, first, last, our_first, our_last in matcher.get_opcodes():
        if tag in ("replace", "insert"):
            extra += ours[our_first:our_last]
        if tag in ("replace", "delete"):
            missing += floor[first:last]
    return extra, missing


def short_name(function):
    """The function without its source folder and with the standard strings' short names."""
    source, _, name = function.partition(":")
    for long, short in (("std::__cxx11::basic_string<char, std::char_traits<char>, "
                         "std::allocator<char> >", "std::string"),
                        ("std::basic_string_view<char, std::char_traits<char> >",
                         "std::string_view")):
        name = name.replace(long, short)
    return name if source == "???" else f"{os.path.basename(source)}:{name}"


def profile_instructions(binary, directory):
    """Total user-space instructions and every function's own (self) instructions."""
    reset_bulletin(directory)
    profile = os.path.join(directory, "callgrind.out")
    run_checked(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", binary],
                directory)
    annotated = subprocess.run(["callgrind_annotate", "--threshold=100", profile], check=True,
                               capture_output=True, text=True).stdout
    os.remove(profile)
    total = None
    functions = {}
    for line in annotated.splitlines():
        match = re.match(r"\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?(PROGRAM TOTALS|\S.*)$", line)
        if not match:
            continue
        count = int(match.group(1).replace(",", ""))
        if match.group(2) == "PROGRAM TOTALS":
            total = count
        else:
            function = short_name(re.sub(r"\s*\[[^\]]*\]$", "", match.group(2)))
            functions[function] = functions.get(function, 0) + count
    return total, functions


def stripped_size(binary):
    """Bytes of the program as a package ships it, without its symbols."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "stripped")
        subprocess.run(["strip", "-o", copy, binary], check=True)
        return os.path.getsize(copy)


def measure_links(links, directories, rounds, with_valgrind, with_strace):
    """Both programs of every link, run in turn on each log: medians of wall time and peak, the
    paired ratio of each to the same program linked dynamically, and on the first log the
    instructions and system calls of a whole run."""
    binaries = {(link, name): path for link in links for name, path in programs_of(link).items()}
    figures = {key: {"size": stripped_size(path)} for key, path in binaries.items()}
    for directory, log_bytes in directories:
        runs = {key: [] for key in binaries}
        for turn in range(rounds[log_bytes]):
            order = list(binaries) if turn % 2 == 0 else list(reversed(binaries))
            for key in order:
                runs[key].append(run_measured(binaries[key], directory))
        for key, measured in runs.items():
            figures[key][log_bytes] = medians_of(measured)
            figures[key][log_bytes]["vs dynamic"] = paired_ratio(
                measured, runs[("dynamic", key[1])], "wall")
    directory, _ = directories[0]
    for key, path in binaries.items():
        if with_valgrind:
            figures[key]["instructions"], _ = profile_instructions(path, directory)
        if with_strace:
            figures[key]["calls"] = sum(count_system_calls(path, directory).values())
    return figures


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return {"nproc": os.cpu_count(), "cpu": model, "kernel": platform.release(),
            "date": datetime.date.today().isoformat()}


def parse_size(text):
    """Bytes of a log size: a number of MiB, or of KiB with a K behind it."""
    if text.upper().endswith("K"):
        return int(text[:-1]) << 10
    return int(text) << 20


def human(size):
    if size < 1 << 20:
        return f"{size / (1 << 10):.1f} KiB"
    return f"{size / (1 << 20):.1f} MiB"


def results_table(sizes, measured):
    header = ("| program | log size | lines | pairs | wall s | user s | sys s | peak KiB "
              "| log MB/s |\n|---|---|---|---|---|---|---|---|---|\n")
    rows = []
    for name in PROGRAMS:
        for size in sizes:
            log_bytes, lines = measured[size]["log"]
            run = measured[size]["runs"][name]
            rows.append(f"| {name} | {human(log_bytes)} | {lines} | {measured[size]['pairs']} "
                        f"| {run['wall']:.4f} | {run['user']:.4f} | {run['sys']:.4f} "
                        f"| {run['peak']:.0f} | {log_bytes / run['wall'] / 1e6:.1f} |")
    return header + "\n".join(rows) + "\n"


def ratio_cell(ratio):
    return f"{ratio:.3f}" if ratio is not None else "-"


def reference_size(sizes):
    """The smallest log that holds the longest line, against which memory growth is measured."""
    return next((size for size in sizes if size >= toss_log.LONGEST_LINE_FROM), sizes[0])


def ratio_table(sizes, measured):
    reference = human(measured[reference_size(sizes)]["log"][0])
    header = ("| log size | wall | user | sys | peak memory (parmoden - floor) "
              f"| parmoden's peak - its peak on the {reference} log, "
              "run in turn |\n|---|---|---|---|---|---|\n")
    rows = []
    for size in sizes:
        ours, floor = measured[size]["runs"]["parmoden"], measured[size]["runs"]["floor"]
        cells = [ratio_cell(measured[size]["ratios"][key]) for key in ("wall", "user", "sys")]
        rows.append(f"| {human(measured[size]['log'][0])} | " + " | ".join(cells)
                    + f" | {ours['peak'] - floor['peak']:+.0f} KiB | "
                    + (f"{ours['peak'] - measured[size]['reference peak']:+.0f} KiB |"
                       if size >= reference_size(sizes) else "- |"))
    return header + "\n".join(rows) + "\n"


def calls_table(calls):
    names = sorted(set(calls["parmoden"]) | set(calls["floor"]))
    rows = ["| system call | parmoden | floor | difference |", "|---|---|---|---|"]
    for name in names:
        ours, floor = calls["parmoden"].get(name, 0), calls["floor"].get(name, 0)
        rows.append(f"| {name} | {ours} | {floor} | {ours - floor:+d} |")
    totals = [sum(calls[name].values()) for name in PROGRAMS]
    rows.append(f"| **total** | {totals[0]} | {totals[1]} | {totals[0] - totals[1]:+d} |")
    return "\n".join(rows) + "\n"


def calls_per_line_table(counted, measured):
    """Calls per log line on each counted log, and between the two: what one more line costs."""
    rows = ["| program | log size | lines | calls | per line | read, lseek, write per line "
            "| each further line (between the logs) | calls that differ from the floor's |",
            "|---|---|---|---|---|---|---|---|"]
    sizes = sorted(counted)
    for name in PROGRAMS:
        for size in sizes:
            _, lines = measured[size]["log"]
            calls = counted[size][name]
            total = sum(calls.values())
            scaling = sum(calls.get(call, 0) for call in CALLS_PER_LOG_BYTE)
            further = "-"
            if size != sizes[0]:
                _, fewer_lines = measured[sizes[0]]["log"]
                fewer = sum(counted[sizes[0]][name].values())
                further = f"{(total - fewer) / (lines - fewer_lines):.4f}"
            floor = counted[size]["floor"]
            differ = ", ".join(f"{call} {calls.get(call, 0) - floor.get(call, 0):+d}"
                               for call in sorted(set(calls) | set(floor))
                               if calls.get(call, 0) != floor.get(call, 0))
            rows.append(f"| {name} | {human(measured[size]['log'][0])} | {lines} | {total} "
                        f"| {total / lines:.4f} | {scaling / lines:.4f} | {further} "
                        f"| {(differ or 'none') if name != 'floor' else '-'} |")
    return "\n".join(rows) + "\n"


def call_list(calls):
    if not calls:
        return "none\n"
    return "```\n" + "\n".join(calls) + "\n```\n"


def extra_calls_section(traces):
    parts = []
    for title, (extra, missing) in traces.items():
        parts += [f"{title}, calls of parmoden's run that the floor's does not make:\n",
                  call_list(extra)]
        if missing:
            parts += [f"{title}, calls of the floor's run that parmoden's does not make:\n",
                      call_list(missing)]
    return "\n".join(parts)


def function_difference_table(ours, floor, log_bytes, top):
    """The functions in which parmoden executes most more instructions than the floor."""
    names = set(ours) | set(floor)
    differences = sorted(((ours.get(name, 0) - floor.get(name, 0), name) for name in names),
                         reverse=True)
    shown = [row for row in differences[:top] if row[0] > 0]
    fewer = [row for row in differences if row[0] < 0][-3:]
    per_byte = log_bytes is not None and log_bytes > 0
    rows = ["| parmoden | floor | difference | " + ("per log byte | " if per_byte else "")
            + "function |", "|---|---|---|---|" + ("---|" if per_byte else "")]
    for difference, name in shown + fewer:
        rows.append(f"| {ours.get(name, 0):,} | {floor.get(name, 0):,} | {difference:+,} | "
                    + (f"{difference / log_bytes:+.2f} | " if per_byte else "") + f"`{name}` |")
    rest = sum(difference for difference, _ in differences) - sum(
        difference for difference, _ in shown + fewer)
    rows.append("| | | " + f"{rest:+,} | " + (f"{rest / log_bytes:+.2f} | " if per_byte else "")
                + "all other functions |")
    return "\n".join(rows) + "\n"


def profile_section(profiles, start_ups, top):
    lines = ["| program | log size | instructions | per log byte | start-up (empty log) "
             "| per log byte, net of start-up |", "|---|---|---|---|---|---|"]
    for name in PROGRAMS:
        for log_bytes, (total, _) in sorted(profiles[name].items()):
            start_up = start_ups[name][0]
            lines.append(f"| {name} | {human(log_bytes)} | {total:,} | {total / log_bytes:.2f} "
                         f"| {start_up:,} | {(total - start_up) / log_bytes:.2f} |")
    lines += ["", "Where parmoden's extra instructions go, function by function (self "
              "instructions, parmoden's minus the floor's; the floor's own code is mostly "
              "inlined into its `main`), at start-up (the empty log):", "",
              function_difference_table(start_ups["parmoden"][1], start_ups["floor"][1], None,
                                        top)]
    for log_bytes in sorted(profiles["parmoden"]):
        lines += [f"On the {human(log_bytes)} log:", "",
                  function_difference_table(profiles["parmoden"][log_bytes][1],
                                            profiles["floor"][log_bytes][1], log_bytes, top)]
    return "\n".join(lines)


def links_section(links, figures, sizes_measured):
    logs = [log_bytes for _, log_bytes in sizes_measured]
    header = ["link", "program", "stripped bytes"]
    for log_bytes in logs:
        header += [f"wall ms, {human(log_bytes)} log", "vs dynamic", f"peak KiB, {human(log_bytes)}"]
    header += [f"instructions, {human(logs[0])} log", f"system calls, {human(logs[0])} log"]
    rows = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for link in links:
        for name in PROGRAMS:
            figure = figures[(link, name)]
            cells = [link, name, f"{figure['size']:,}"]
            for log_bytes in logs:
                run = figure[log_bytes]
                cells += [f"{1000 * run['wall']:.2f}", ratio_cell(run["vs dynamic"]),
                          f"{run['peak']:.0f}"]
            cells += [f"{figure['instructions']:,}" if "instructions" in figure else "-",
                      f"{figure['calls']}" if "calls" in figure else "-"]
            rows.append("| " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


def met(condition):
    return "met" if condition else "not met"


def targets_section(sizes, measured, calls):
    largest, smallest = sizes[-1], sizes[0]
    reference = reference_size(sizes)
    lines = []
    walls = [measured[size]["ratios"]["wall"] for size in sizes]
    lines.append(f"- wall time within {TARGET_WALL_RATIO} of the floor's at every size: "
                 + ", ".join(ratio_cell(wall) for wall in walls)
                 + f" ({met(all(wall is not None and wall <= TARGET_WALL_RATIO for wall in walls))})")
    user = measured[largest]["ratios"]["user"]
    lines.append(f"- user time on the {human(measured[largest]['log'][0])} log within "
                 f"{TARGET_USER_RATIO} of the floor's: {ratio_cell(user)} "
                 f"({met(user is not None and user <= TARGET_USER_RATIO)})")
    if calls:
        totals = {name: sum(counted.values()) for name, counted in calls.items()}
        extra = totals["parmoden"] - totals["floor"]
        scaling = all(calls["parmoden"].get(name, 0) == calls["floor"].get(name, 0)
                      for name in CALLS_PER_LOG_BYTE)
        fixed = {name: calls["parmoden"].get(name, 0) - calls["floor"].get(name, 0)
                 for name in set(calls["parmoden"]) | set(calls["floor"])}
        fixed = ", ".join(f"{name} {count:+d}" for name, count in sorted(fixed.items()) if count)
        lines.append(f"- system calls of a whole run on the {human(measured[smallest]['log'][0])} "
                     f"log at most {TARGET_EXTRA_CALLS} more than the floor's: {extra:+d} "
                     f"({met(extra <= TARGET_EXTRA_CALLS)}){f': {fixed}' if fixed else ''}; "
                     f"{', '.join(CALLS_PER_LOG_BYTE)} {'equal' if scaling else 'differ'}")
    growth = measured[largest]["runs"]["parmoden"]["peak"] - measured[largest]["reference peak"]
    lines.append(f"- peak memory on the {human(measured[largest]['log'][0])} log within "
                 f"{TARGET_MEMORY_GROWTH_KIB} KiB of the {human(measured[reference]['log'][0])} "
                 f"log's (run in turn): {growth:+.0f} KiB "
                 f"({met(growth <= TARGET_MEMORY_GROWTH_KIB)})")
    return "\n".join(lines) + "\n"


def report(args, about, sizes, results, peak_disk):
    measured = results["measured"]
    smallest = human(measured[sizes[0]]["log"][0])
    calls = results["calls"].get(sizes[0], {})
    parts = [
        "# Benchmark results\n",
        f"Machine: {about['nproc']} processors, {about['cpu']}, Linux {about['kernel']}; "
        f"{about['date']}. Release build, linked dynamically as packaged; each log run by both "
        f"programs in pairs, in turn which goes first, for about {args.seconds:g} s or at least "
        f"{args.repeat} pairs; times and peaks are medians, ratios the median of the pairs' "
        "ratios (user and system ratios only where the floor's median is at least "
        f"{LEAST_CPU_SECONDS} s, since the kernel charges them by the clock tick); logs in "
        f"{args.tmpdir or tempfile.gettempdir()}, {peak_disk / (1 << 20):.0f} MiB of disk at "
        "most. Peak memory is the peak resident set (ru_maxrss, address space not randomised); "
        "most of it is pages of the shared libraries.\n",
        "## Runs\n", results_table(sizes, measured),
        "## parmoden / floor\n", ratio_table(sizes, measured),
    ]
    if calls:
        parts += [f"## System calls of a whole run on the {smallest} log (strace -c -f)\n",
                  calls_table(calls), "Per log line (strace -c -f):\n",
                  calls_per_line_table(results["calls"], measured),
                  "### Each call that one program makes and the other does not (strace -f)\n",
                  f"On the {smallest} log; addresses, bytes and the process id left out.\n",
                  extra_calls_section(results["traces"])]
    if results["profiles"]["parmoden"]:
        parts += ["## User-space instructions (callgrind)\n",
                  profile_section(results["profiles"], results["start-ups"], args.top)]
    if results["links"]:
        parts += ["## Linking the runtime statically\n",
                  "The same sources linked three ways: dynamic (as packaged), `static-runtime` "
                  "(`-static-libstdc++ -static-libgcc`: the C++ runtime in the program, the C "
                  "library still shared) and `static` (`-static`: nothing loaded at start). All "
                  "six programs run in turn; `vs dynamic` is the median of the paired ratios to "
                  "the same program linked dynamically.\n",
                  links_section(args.links.split(","), results["links"], results["link logs"])]
    parts += ["## Targets\n", targets_section(sizes, measured, calls)]
    return "\n".join(parts)


def write_config(directory):
    with open(os.path.join(directory, "PARMODEN.CFG"), "w", newline="") as config:
        config.write(CONFIG)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="4K,1,16,256",
                        help="log sizes in MiB, or in KiB with a K behind (default 4K,1,16,256)")
    parser.add_argument("--repeat", type=int, default=3, help="fewest pairs of runs per log")
    parser.add_argument("--seconds", type=float, default=10,
                        help="about how long each log is run (default 10)")
    parser.add_argument("--profile-size",
                        help="the larger log that callgrind also runs on, one of --sizes "
                        "(default the largest; 0 for none)")
    parser.add_argument("--links", default=",".join(LINKS),
                        help="the links compared on the smallest and the reference log "
                        f"(default {','.join(LINKS)}; 'dynamic' alone for no comparison)")
    parser.add_argument("--tmpdir", help="where the temporary directory goes")
    parser.add_argument("--top", type=int, default=15, help="functions shown per profile")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--record", action="store_true", help="also write bench/RESULTS.md")
    parser.add_argument("--parmoden", help="measure this parmoden binary instead of the build's")
    args = parser.parse_args()
    # Started in the background, the runner inherits Ctrl+C ignored and would hand that on to the
    # programs; they are measured as started from a terminal.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    links = args.links.split(",")
    if "dynamic" not in links or any(link not in LINKS for link in links):
        fail(f"--links names some of {', '.join(LINKS)}, dynamic among them")

    for tool, package in (("cmake", "cmake"), ("ninja", "ninja-build"), ("cmp", "diffutils"),
                          ("strip", "binutils")):
        require(tool, package)
    with_strace = optional_tool("strace", "strace", "system calls")
    with_valgrind = optional_tool("valgrind", "valgrind", "instructions per byte")
    for link in links:
        build(link)
    if args.parmoden:
        PROGRAMS["parmoden"] = os.path.abspath(args.parmoden)

    sizes = sorted(parse_size(size) for size in args.sizes.split(","))
    profile_size = max(sizes) if args.profile_size is None else (
        parse_size(args.profile_size) if args.profile_size != "0" else None)
    if profile_size is not None and profile_size not in sizes:
        fail(f"--profile-size {args.profile_size} is not one of --sizes {args.sizes}")
    reference = reference_size(sizes)
    work = tempfile.mkdtemp(prefix="parmoden-bench-", dir=args.tmpdir)
    results = {"measured": {}, "calls": {}, "traces": {}, "links": {}, "link logs": [],
               "profiles": {name: {} for name in PROGRAMS}, "start-ups": {}}
    peak_disk = 0
    try:
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        write_config(empty)
        open(os.path.join(empty, "toss.log"), "wb").close()
        if with_valgrind:
            results["start-ups"] = {name: profile_instructions(binary, empty)
                                    for name, binary in PROGRAMS.items()}
        for size in sizes:
            directory = os.path.join(work, f"{size}")
            os.mkdir(directory)
            write_config(directory)
            print(f"generating {human(size)} log ...", file=sys.stderr)
            log = toss_log.write_log(os.path.join(directory, "toss.log"), size)
            pairs = pairs_for(directory, log[0], args.seconds, args.repeat)
            print(f"running on {human(size)} log, {pairs} pairs ...", file=sys.stderr)
            measured, disk = measure_size(directory, pairs,
                                          os.path.join(work, f"{min(size, reference)}"))
            measured["log"] = log
            results["measured"][size] = measured
            peak_disk = max(peak_disk, disk)
            if with_strace and size in (sizes[0], reference):
                results["calls"][size] = {name: count_system_calls(binary, directory)
                                          for name, binary in PROGRAMS.items()}
            if with_strace and size == sizes[0]:
                for title, exists in (("With the old bulletin", True),
                                      ("Without a bulletin", False)):
                    traced = {name: trace_calls(binary, directory, exists)
                              for name, binary in PROGRAMS.items()}
                    results["traces"][title] = calls_only_in(traced["parmoden"], traced["floor"])
            if with_valgrind and size in (sizes[0], profile_size):
                print(f"profiling on {human(size)} log ...", file=sys.stderr)
                for name, binary in PROGRAMS.items():
                    results["profiles"][name][log[0]] = profile_instructions(binary, directory)
            if size in (sizes[0], reference):
                results["link logs"].append((directory, log[0]))
            else:
                os.remove(os.path.join(directory, "toss.log"))
        if len(links) > 1:
            print(f"comparing the links {', '.join(links)} ...", file=sys.stderr)
            rounds = {log_bytes: LINK_ROUNDS if log_bytes < toss_log.LONGEST_LINE_FROM
                      else max(args.repeat, LINK_ROUNDS // 5)
                      for _, log_bytes in results["link logs"]}
            results["links"] = measure_links(links, results["link logs"], rounds,
                                             with_valgrind, with_strace)
    finally:
        if args.keep:
            print(f"kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work)

    text = report(args, machine(), sizes, results, peak_disk)
    print(text)
    if args.record:
        record(text)


def record(text):
    """Writes bench/RESULTS.md anew, keeping its hand-written notes from '## Notes' on."""
    path = os.path.join(ROOT, "bench", "RESULTS.md")
    notes = ""
    if os.path.exists(path):
        with open(path) as old:
            earlier = old.read()
        if "\n## Notes" in earlier:
            notes = "\n" + earlier[earlier.index("\n## Notes") + 1:]
    with open(path, "w") as results:
        results.write(text + notes)


if __name__ == "__main__":
    main()

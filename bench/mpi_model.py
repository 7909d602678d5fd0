#!/usr/bin/env python3
"""The model of scale of hypervolume-mpi, from task_sizes' measurements.

Usage: bench/mpi_model.py CSV [CSV ...]   (each from build-bench/bench/task_sizes FILE THREADS)

A run hands out its top-level tasks in index order to whichever worker
(rank x thread) is free first; it ends when the last task ends, so it takes
at least as long as its largest task. Over R ranks, hypervolume-mpi splits
the R largest bits (by point count) into their own exclusive volumes; a
split task's parts are modelled on the measured parts of the largest tasks
(task_sizes times the parts of the three largest): each split task of time t
becomes parts of t times the measured shares. Threads of one rank sharing a
bit one level deeper are left out, so the model is conservative for ranks
of several threads. Simulated by list scheduling; prints per front the
measured task distribution and the predicted speed-up over one worker for
15, 16, 64 and 256 workers, with and without the split, and the run time
for a front that takes an hour on one machine of 15 cores.
"""
import heapq
import sys


def makespan(tasks, workers):
    free = [0.0] * workers
    heapq.heapify(free)
    end = 0.0
    for t in tasks:
        start = heapq.heappop(free)
        heapq.heappush(free, start + t)
        end = max(end, start + t)
    return end


def load(path):
    tasks, bits, parts = [], [], {}
    for line in open(path):
        fields = line.strip().split(",")
        if fields[0] == "task":
            tasks.append(float(fields[2]))
            bits.append(int(fields[3]) if len(fields) > 3 else 0)
        elif fields[0] == "subtask":
            parts.setdefault(int(fields[1]), []).append(float(fields[3]))
    return tasks, bits, parts


def split_tasks(tasks, bits, parts, ranks):
    # The measured parts' shares of their own sum, in their order.
    shares = []
    for p in parts.values():
        total = sum(p)
        shares.append([x / total for x in p])
    chosen = sorted(range(len(tasks)), key=lambda i: (-bits[i], i))[:ranks]
    out = []
    for i, t in enumerate(tasks):
        if i in chosen and bits[i] >= 2 and shares:
            out.extend(t * s for s in shares[i % len(shares)])
        else:
            out.append(t)
    return out


def main():
    for path in sys.argv[1:]:
        tasks, bits, parts = load(path)
        work = sum(tasks)
        largest = sorted(tasks, reverse=True)
        print("%s: %d tasks, work %.1f s; largest %.2f%% of it (%s), median %.3f%%; the 10%% largest hold %.0f%%"
              % (path, len(tasks), work, 100 * largest[0] / work,
                 ", ".join("%.1f%%" % (100 * x / work) for x in largest[1:5]),
                 100 * sorted(tasks)[len(tasks) // 2] / work, 100 * sum(largest[: len(tasks) // 10]) / work))
        for i, p in parts.items():
            share = 100 * max(p) / sum(p) * tasks[i] / work
            print("  task %d in %d parts: largest part %.2f%% of the work" % (i, len(p), share))
        one_machine = makespan(tasks, 15)
        print("  | workers | speed-up, top level only | speed-up, R largest bits split | largest task left"
              " | hour on 15 cores takes |")
        print("  |---|---|---|---|---|")
        for workers in (15, 16, 64, 256):
            plain = makespan(tasks, workers)
            pieces = split_tasks(tasks, bits, parts, workers)
            split = makespan(pieces, workers)
            print("  | %d | %.1f | %.1f | %.2f%% | %.1f min |" % (workers, work / plain, work / split,
                                                          100 * max(pieces) / work, 60 * split / one_machine))


main()

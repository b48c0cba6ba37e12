#!/usr/bin/env python3
"""Runs a compile or link command and appends its CPU time to $RUNEL_CPU_LOG.

Used by scripts/build-cost.sh as the compiler and linker launcher: the child's own user and
system time, unlike wall time, does not grow when other work shares the machine.
"""
import os
import sys

args = sys.argv[1:]
pid = os.fork()
if pid == 0:
    try:
        os.execvp(args[0], args)
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
output = args[args.index("-o") + 1] if "-o" in args else args[-1]
with open(os.environ["RUNEL_CPU_LOG"], "a") as log:
    log.write(f"{output}\t{usage.ru_utime + usage.ru_stime:.3f}\n")
sys.exit(os.waitstatus_to_exitcode(status))

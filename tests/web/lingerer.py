#!/usr/bin/python3
# A stand-in for a desktop service that the session bus starts on demand and
# that outlives the bus, as a portal backend may: it takes its name, writes its
# pid to a file, says so on the output it got from the bus daemon, and stays.
# Usage: lingerer.py <bus name> <pid file>
import os
import sys
import time

import dbus

bus = dbus.SessionBus()
bus.request_name(sys.argv[1])
with open(sys.argv[2], 'w', encoding='utf-8') as pid_file:
    pid_file.write(str(os.getpid()))
print(f'{sys.argv[1]} lingers', flush=True)
while True:
    time.sleep(60)

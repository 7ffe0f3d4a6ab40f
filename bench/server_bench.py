"""Measures the deck server from outside: wrk against the running app, action
round trips, one broadcast reaching many streams, idle CPU and memory, and
how other requests fare while volume taps wait on a sound server that never
answers (the app is pointed at a silent one of the bench's own).

The app itself (bench/server_bench.sh starts it in folders of its own) serves
the wrk runs, the idle measurements and the memory check; the test deck (the
same server over fake desktop backends, with a control channel) serves the
action runs and the broadcast, which need a no-op action and a way to cause
an event."""
import argparse
import datetime
import hashlib
import json
import os
import random
import re
import secrets
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

REFERENCE = datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone.utc)
CLK_TCK = os.sysconf('SC_CLK_TCK')


def token():
    return secrets.token_urlsafe(32)


class App:
    """The real brimtile executable with a home and XDG folders of its own and
    one paired device seeded into its data folder."""

    def __init__(self, exe, pulse_server):
        self.root = tempfile.mkdtemp(prefix='brimtile-bench-')
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'QT_QPA_PLATFORM': 'offscreen',
               'AVAHI_COMPAT_NOWARN': '1', 'HOME': f'{self.root}/home'}
        for name in ('data', 'config', 'cache', 'runtime'):
            os.makedirs(f'{self.root}/{name}', mode=0o700)
        os.makedirs(env['HOME'])
        env.update(XDG_DATA_HOME=f'{self.root}/data', XDG_CONFIG_HOME=f'{self.root}/config',
                   XDG_CACHE_HOME=f'{self.root}/cache', XDG_RUNTIME_DIR=f'{self.root}/runtime',
                   BRIMTILE_FIRST_PORT=str(random.randint(20000, 60000)), PULSE_SERVER=pulse_server)
        self.token = token()
        now = (datetime.datetime.now(datetime.timezone.utc) - REFERENCE).total_seconds()
        device = {'id': 'bench-phone', 'name': 'Bench', 'platform': 'web',
                  'tokenHash': hashlib.sha256(self.token.encode()).hexdigest(), 'pairedAt': now, 'lastSeen': now}
        os.makedirs(f'{self.root}/data/Brimtile')
        with open(f'{self.root}/data/Brimtile/devices.json', 'w') as f:
            json.dump([device], f)
        self.proc = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        self.log = []
        self.port = None
        ready = threading.Event()

        def drain():
            for line in self.proc.stderr:
                self.log.append(line)
                m = re.search(r'listening on port (\d+)', line)
                if m:
                    self.port = int(m.group(1))
                    ready.set()
        threading.Thread(target=drain, daemon=True).start()
        if not ready.wait(20):
            self.stop()
            sys.exit('server_bench: the app did not start:\n' + ''.join(self.log))

    def cpu_seconds(self):
        with open(f'/proc/{self.proc.pid}/stat') as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK

    def rss_kib(self):
        with open(f'/proc/{self.proc.pid}/status') as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        shutil.rmtree(self.root, ignore_errors=True)


class Deck:
    """brimtile-testdeck and its JSON-lines control channel."""

    def __init__(self, exe, web):
        self.data = tempfile.mkdtemp(prefix='brimtile-bench-deck-')
        self.proc = subprocess.Popen([exe, '--web', web, '--data', self.data, '--port', '0'],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        first = json.loads(self.proc.stdout.readline())
        self.port = first['port']
        self.next_id = 1

    def send(self, cmd, **args):
        msg = {'id': self.next_id, 'cmd': cmd, **args}
        self.next_id += 1
        self.proc.stdin.write(json.dumps(msg) + '\n')
        self.proc.stdin.flush()
        while True:
            reply = json.loads(self.proc.stdout.readline())
            if reply.get('id') == msg['id']:
                if not reply.get('ok'):
                    raise RuntimeError(f'{cmd}: {reply.get("error")}')
                return reply

    def pair(self, device='bench', source='127.0.0.1'):
        code = self.send('code')['code']
        body = json.dumps({'deviceId': device, 'deviceName': 'Bench', 'platform': 'web', 'secret': code})
        out = subprocess.run(['curl', '-sS', '--interface', source, '-H', 'Content-Type: application/json',
                              '--data-binary', body, f'http://127.0.0.1:{self.port}/api/v1/pair'],
                             capture_output=True, text=True, check=True)
        return json.loads(out.stdout)['token']

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)
        shutil.rmtree(self.data, ignore_errors=True)


def wrk(url, seconds, headers=()):
    args = ['wrk', '-t2', '-c16', f'-d{seconds}s', '--latency', '-H', 'Connection: close']
    for h in headers:
        args += ['-H', h]
    out = subprocess.run(args + [url], capture_output=True, text=True, check=True).stdout
    requests = int(re.search(r'(\d+) requests in', out).group(1))
    rate = float(re.search(r'Requests/sec:\s+([\d.]+)', out).group(1))
    lat = dict(re.findall(r'^\s+(50|99)%\s+(\S+)$', out, re.M))
    errors = re.search(r'Socket errors:.*', out)
    non2xx = re.search(r'Non-2xx or 3xx responses: (\d+)', out)
    return {'requests': requests, 'rate': rate, 'p50': lat.get('50'), 'p99': lat.get('99'),
            'errors': errors.group(0) if errors else 'none', 'non2xx': int(non2xx.group(1)) if non2xx else 0}


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def timed_requests(url, method, tok, runs):
    """runs sequential requests, each on a new connection, timed by curl from
    connect to last byte."""
    with tempfile.NamedTemporaryFile('w', suffix='.curl', delete=False) as cfg:
        for _ in range(runs):
            cfg.write(f'url = "{url}"\nrequest = "{method}"\noutput = "/dev/null"\n')
    try:
        out = subprocess.run(['curl', '-sS', '-H', f'Authorization: Bearer {tok}', '-w', '%{http_code} %{time_total}\n',
                              '-K', cfg.name], capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(cfg.name)
    lines = [line.split() for line in out.splitlines() if line.strip()]
    bad = [code for code, _ in lines if code != '200']
    times = [float(t) * 1000 for _, t in lines]
    return {'runs': len(times), 'failed': len(bad), 'p50': percentile(times, 50), 'p99': percentile(times, 99)}


def action_round_trips(deck, tok, runs=1000):
    """Sequential runs of a no-op action (a media key on the fake player)."""
    return timed_requests(f'http://127.0.0.1:{deck.port}/api/v1/actions/media-play-pause/run', 'POST', tok, runs)


class SilentSoundServer:
    """A PulseAudio socket that takes connections and never answers, as a hung
    sound server; the app finds it through PULSE_SERVER."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix='brimtile-bench-pulse-')
        self.address = f'unix:{self.root}/native'
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.bind(f'{self.root}/native')
        self.sock.listen(64)
        self.peers = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.peers.append(self.sock.accept()[0])
            except OSError:
                return

    def stop(self):
        self.sock.close()
        for peer in self.peers:
            peer.close()
        shutil.rmtree(self.root, ignore_errors=True)


def requests_while_volume_hangs(app, runs=500):
    """Authorised action lists while volume taps wait on the silent sound
    server, one tap after another for the whole measurement."""
    base = f'http://127.0.0.1:{app.port}'
    stop = threading.Event()
    taps = []

    def tap():
        while not stop.is_set():
            started = time.monotonic()
            out = subprocess.run(['curl', '-sS', '-o', '/dev/null', '-w', '%{http_code}', '-X', 'POST',
                                  '-H', f'Authorization: Bearer {app.token}', f'{base}/api/v1/actions/volume-up/run'],
                                 capture_output=True, text=True)
            taps.append((out.stdout, time.monotonic() - started))
    tapper = threading.Thread(target=tap)
    tapper.start()
    time.sleep(0.3)
    try:
        r = timed_requests(f'{base}/api/v1/actions', 'GET', app.token, runs)
    finally:
        stop.set()
        tapper.join()
    r['taps'] = len(taps)
    r['tapCodes'] = sorted({code for code, _ in taps})
    r['tapSeconds'] = statistics.median(seconds for _, seconds in taps) if taps else 0
    return r


def broadcast_fan_out(deck, devices=48, per_device=4, addresses=6):
    """Opens as many event streams as the server keeps (48 decks with 4
    streams each, from 6 loopback addresses, 32 each), then switches
    keep-awake and waits until every stream has the state event."""
    # Pairing counts its attempts per address: at most 4 from each.
    tokens = [deck.pair(f'bench-{i}', f'127.0.0.{10 + i // 4}') for i in range(devices)]
    sel = selectors.DefaultSelector()
    socks = []
    for i in range(devices * per_device):
        request = (f'GET /api/v1/events?token={tokens[i % devices]} HTTP/1.1\r\nHost: 127.0.0.1:{deck.port}\r\n'
                   'Accept: text/event-stream\r\n\r\n').encode()
        s = socket.create_connection(('127.0.0.1', deck.port), source_address=(f'127.0.0.{2 + i % addresses}', 0))
        s.sendall(request)
        socks.append(s)
    buffers = {s: b'' for s in socks}
    for s in socks:
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)

    def pump(until, needle, deadline):
        waiting = {s for s in socks if needle not in buffers[s]}
        while waiting and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=0.5):
                try:
                    data = key.fileobj.recv(65536)
                except BlockingIOError:
                    continue
                buffers[key.fileobj] += data
                if needle in buffers[key.fileobj]:
                    waiting.discard(key.fileobj)
        return not waiting

    opened = pump(None, b'text/event-stream', time.monotonic() + 20)
    count = deck.send('streams')['count']
    start = time.monotonic()
    active = deck.send('keepAwake', active=True)['active']
    reached = pump(None, b'event: state', time.monotonic() + 20)
    elapsed = (time.monotonic() - start) * 1000
    deck.send('keepAwake', active=False)
    for s in socks:
        sel.unregister(s)
        s.close()
    return {'streams': count, 'opened': opened, 'active': active, 'reached': reached, 'ms': elapsed}


def idle_cpu(app, seconds, with_deck):
    sock = None
    received = bytearray()
    if with_deck:
        sock = socket.create_connection(('127.0.0.1', app.port))
        sock.sendall((f'GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n'
                      f'Authorization: Bearer {app.token}\r\n\r\n').encode())
        sock.settimeout(5)
        head = sock.recv(65536)
        if b'200 OK' not in head:
            sys.exit(f'server_bench: no event stream: {head[:200]!r}')
        sock.settimeout(None)
        threading.Thread(target=read_events, args=(sock, received), daemon=True).start()
    time.sleep(2)  # let the stream settle (first reading after 1 s)
    before = app.cpu_seconds()
    stats_before = received.count(b'event: stats')
    time.sleep(seconds)
    used = app.cpu_seconds() - before
    stats = received.count(b'event: stats') - stats_before
    if sock:
        sock.shutdown(socket.SHUT_RDWR)
        sock.close()
    return used, used / seconds * 100, stats


def read_events(sock, received):
    try:
        while data := sock.recv(65536):
            received += data
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--app', required=True)
    parser.add_argument('--deck', required=True)
    parser.add_argument('--web', required=True)
    opts = parser.parse_args()
    idle_seconds = int(os.environ.get('BENCH_IDLE_SECONDS', '60'))
    wrk_seconds = int(os.environ.get('BENCH_WRK_SECONDS', '10'))

    print(f'server_bench  {datetime.datetime.now().isoformat(timespec="seconds")}  {os.cpu_count()} CPUs')
    deck = Deck(opts.deck, opts.web)
    try:
        tok = deck.pair()
        rt = action_round_trips(deck, tok)
        print(f'action run round trip (no-op, {rt["runs"]} sequential, new connection each): '
              f'p50 {rt["p50"]:.3f} ms  p99 {rt["p99"]:.3f} ms  non-200 {rt["failed"]}')
        fan = broadcast_fan_out(deck)
        print(f'state broadcast to {fan["streams"]} open streams: all reached {fan["reached"]} '
              f'in {fan["ms"]:.2f} ms (control command included)')
    finally:
        deck.stop()

    sound = SilentSoundServer()
    app = App(opts.app, sound.address)
    try:
        # Idle first, on a fresh app: the load below leaves work behind for a
        # while (connection timers), which is not what idle means.
        cpu, pct, _ = idle_cpu(app, idle_seconds, with_deck=False)
        print(f'idle CPU over {idle_seconds} s, no deck: {cpu:.3f} s ({pct:.3f} % of one core)')
        cpu, pct, stats = idle_cpu(app, idle_seconds, with_deck=True)
        print(f'idle CPU over {idle_seconds} s, one deck listening: {cpu:.3f} s ({pct:.3f} % of one core), '
              f'{stats} stats events received')
        total = 0
        base = f'http://127.0.0.1:{app.port}'
        r = wrk(f'{base}/api/v1/info', wrk_seconds)
        total += r['requests']
        print(f'wrk GET /api/v1/info: {r["rate"]:.0f} req/s  p50 {r["p50"]}  p99 {r["p99"]}  '
              f'non-2xx {r["non2xx"]}  socket errors: {r["errors"]}')
        r = wrk(f'{base}/api/v1/actions', wrk_seconds, [f'Authorization: Bearer {app.token}'])
        total += r['requests']
        print(f'wrk GET /api/v1/actions (authorised): {r["rate"]:.0f} req/s  p50 {r["p50"]}  p99 {r["p99"]}  '
              f'non-2xx {r["non2xx"]}  socket errors: {r["errors"]}')
        r = requests_while_volume_hangs(app)
        print(f'GET /api/v1/actions while volume taps hang ({r["runs"]} sequential, new connection each): '
              f'p50 {r["p50"]:.3f} ms  p99 {r["p99"]:.3f} ms  non-200 {r["failed"]}; '
              f'{r["taps"]} taps answered {",".join(r["tapCodes"])} after {r["tapSeconds"]:.2f} s (median)')
        rss = {}
        for mark in (100_000, 200_000):
            while total < mark:
                total += wrk(f'{base}/api/v1/info', 3)['requests']
            time.sleep(1)
            rss[mark] = (total, app.rss_kib())
        (n1, r1), (n2, r2) = rss[100_000], rss[200_000]
        print(f'RSS after {n1} requests: {r1} KiB; after {n2}: {r2} KiB; growth {r2 - r1:+d} KiB')
        before = app.cpu_seconds()
        time.sleep(10)
        print(f'CPU in the 10 s after the load stopped: {app.cpu_seconds() - before:.3f} s')
        time.sleep(2)
        print(f'RSS 12 s after the load stopped: {app.rss_kib()} KiB')
    finally:
        app.stop()
        sound.stop()


if __name__ == '__main__':
    main()

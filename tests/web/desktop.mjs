// The real brimtile program on a desktop of the test's own: a private Xvfb, a session
// message bus with the accessibility bus on it, and the app with home and XDG folders
// under a temporary folder. Stopping the desktop ends everything it started, the
// programs its bus started on demand included. The test reaches its windows as assistive tools do, over
// AT-SPI (atspi_press.py), and its windows' mapping through xdotool.
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { tempDir } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const PYTHON = '/usr/bin/python3';

// BRIMTILE_APP names the brimtile program (ctest sets it).
export function appProgram() {
  const exe = process.env.BRIMTILE_APP;
  if (!exe) throw new Error('BRIMTILE_APP must name the brimtile program (run the suite through ctest)');
  return exe;
}

// Resolves with the first line that `matcher` accepts (its match), or rejects when the
// stream ends or after `timeout` ms.
function firstLine(stream, matcher, timeout, what) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: stream });
    const timer = setTimeout(() => { lines.close(); reject(new Error(`${what}: nothing in ${timeout} ms`)); }, timeout);
    lines.on('line', (line) => {
      const match = matcher(line);
      if (match) { clearTimeout(timer); lines.removeAllListeners('close'); resolve(match); }
    });
    lines.on('close', () => { clearTimeout(timer); reject(new Error(`${what}: ended first`)); });
  });
}

function run(program, args, env) {
  return new Promise((resolve) => {
    execFile(program, args, { env, timeout: 60000 }, (error, stdout, stderr) => {
      resolve({ code: error ? (typeof error.code === 'number' ? error.code : -1) : 0, stdout, stderr });
    });
  });
}

function ended(child) {
  return child.exitCode !== null || child.signalCode !== null;
}

async function stopChild(child) {
  if (!child || ended(child)) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
  await exited;
  clearTimeout(timer);
}

// Whether a process runs (one that has ended but not been reaped is no longer running).
export function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Ends processes by pid: SIGTERM, then SIGKILL for any still there after 3 s.
async function endProcesses(pids) {
  for (const pid of pids) {
    try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ }
  }
  const deadline = Date.now() + 3000;
  while (pids.some(alive) && Date.now() < deadline) await sleep(50);
  for (const pid of pids.filter(alive)) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
}

// The pids of every connection to the bus at that address but the daemon's
// own: the programs it started on demand (portals and their backends, the
// document portal, dconf...) as much as those the test started.
async function busPeers(address, busPid) {
  const call = (method, ...args) => run('dbus-send', [`--bus=${address}`, '--print-reply', '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus', `org.freedesktop.DBus.${method}`, ...args], process.env);
  const names = await call('ListNames');
  const pids = new Set();
  for (const [, name] of names.stdout.matchAll(/string "(:[^"]+)"/g)) {
    const reply = await call('GetConnectionUnixProcessID', `string:${name}`);
    const match = /uint32 (\d+)/.exec(reply.stdout);
    if (match && Number(match[1]) !== busPid && Number(match[1]) !== process.pid) pids.add(Number(match[1]));
  }
  return [...pids];
}

// The processes whose environment names this runtime folder: whatever the
// desktop's session started, however it was started (the bus and everything
// it starts get the session's environment).
function processesOfSession(runtime) {
  const marker = `XDG_RUNTIME_DIR=${runtime}`;
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid) || pid === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(marker)) pids.push(pid);
    } catch { /* gone, or not ours to read */ }
  }
  return pids;
}

// The mount points inside folder (the document portal's, gvfs's: FUSE folders in the
// runtime folder), deepest first.
function mountsUnder(folder) {
  return fs.readFileSync('/proc/self/mounts', 'utf8').split('\n').map((line) => line.split(' ')[1] ?? '')
    .filter((point) => point.startsWith(`${folder}/`)).sort((a, b) => b.length - a.length);
}

// Starts Xvfb, the session bus and the accessibility bus, with home and XDG folders
// under a temporary folder. stop() ends all of it: every peer of the bus by pid,
// whatever else runs in the session, the FUSE mounts in its runtime folder.
export async function startDesktop() {
  const children = [];
  const root = tempDir('desktop');
  const runtime = path.join(root, 'runtime');
  const desktop = {
    async stop() {
      const bus = desktop.bus;
      const others = children.filter((child) => child !== bus && child !== desktop.xvfb).reverse();
      for (const child of others) await stopChild(child);
      if (bus && !ended(bus) && desktop.env) await endProcesses(await busPeers(desktop.env.DBUS_SESSION_BUS_ADDRESS, bus.pid));
      await stopChild(bus);
      await stopChild(desktop.xvfb);
      await endProcesses(processesOfSession(runtime));
      for (const mount of mountsUnder(runtime)) await run('fusermount3', ['-uz', mount], process.env);
    },
  };
  try {
    for (const sub of ['home', 'config', 'data', 'cache', 'runtime']) fs.mkdirSync(path.join(root, sub));
    fs.chmodSync(runtime, 0o700);
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x800x24'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    children.push(xvfb);
    desktop.xvfb = xvfb;
    const display = await firstLine(xvfb.stdio[3], (line) => /^\d+$/.test(line) && `:${line}`, 15000, 'Xvfb');
    xvfb.stdio[3].destroy();

    const env = {
      PATH: process.env.PATH,
      DISPLAY: display,
      HOME: path.join(root, 'home'),
      XDG_CONFIG_HOME: path.join(root, 'config'),
      XDG_DATA_HOME: path.join(root, 'data'),
      XDG_CACHE_HOME: path.join(root, 'cache'),
      XDG_RUNTIME_DIR: runtime,
      AVAHI_COMPAT_NOWARN: '1',
      // A desktop session's UTF-8 locale: window titles are written and read in it.
      LANG: 'C.UTF-8',
    };
    // The bus runs in the session, and so does what it starts on demand. It prints
    // its address on a pipe of its own, read once; what it and the programs it
    // starts say goes to a file, so that no one of them can hold this process's
    // reading open (a portal backend that outlives the bus would).
    const busLog = fs.openSync(path.join(root, 'bus.log'), 'a');
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nosyslog', '--print-address=3'],
      { env, stdio: ['ignore', busLog, busLog, 'pipe'] });
    fs.closeSync(busLog);
    children.push(bus);
    desktop.bus = bus;
    const address = await firstLine(bus.stdio[3], (line) => line.trim(), 10000, 'dbus-daemon');
    bus.stdio[3].destroy();
    env.DBUS_SESSION_BUS_ADDRESS = address;
    desktop.env = env;

    const a11y = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'],
      { env, stdio: 'ignore' });
    children.push(a11y);
    // Starts a program in the session; it is ended with the desktop.
    desktop.spawn = (program, args, options = {}) => {
      const child = spawn(program, args, { env, ...options });
      children.push(child);
      return child;
    };
    return desktop;
  } catch (error) {
    await desktop.stop();
    throw error;
  }
}

// Starts a desktop (startDesktop) and the app on it; resolves once the app's deck
// server listens.
export async function startDesktopApp() {
  const desktop = await startDesktop();
  const { env } = desktop;
  try {
    const firstPort = 20000 + Math.floor(Math.random() * 40000);
    const app = desktop.spawn(appProgram(), [], {
      env: { ...env, QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1', BRIMTILE_FIRST_PORT: String(firstPort) },
      cwd: env.HOME,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    desktop.log = '';
    app.stderr.on('data', (chunk) => { desktop.log += chunk; });
    desktop.pid = app.pid;
    const port = await firstLine(app.stderr, (line) => {
      const match = /deck server listening on port (\d+)/.exec(line);
      return match && Number(match[1]);
    }, 30000, 'brimtile');
    desktop.port = port;
    desktop.url = `http://127.0.0.1:${port}/`;
    return Object.assign(desktop, {
      // Presses the button of that name in the showing window of that title through
      // AT-SPI; resolves with the window's texts.
      async press(windowTitle, buttonName) {
        const result = await run(PYTHON, [path.join(here, 'atspi_press.py'), 'Brimtile', windowTitle, buttonName, '30'], env);
        let reply = {};
        try { reply = JSON.parse(result.stdout); } catch { /* reported below */ }
        if (result.code !== 0 || !reply.texts) {
          throw new Error(`could not press ${buttonName} in ${windowTitle}: ${result.stdout} ${result.stderr}\n${desktop.log}`);
        }
        return reply.texts;
      },
      // The X ids of the app's mapped windows of exactly that title.
      async shownWindows(title) {
        const escaped = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        const result = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(app.pid), '--name', `^${escaped}$`], env);
        return result.code === 0 ? result.stdout.split('\n').filter((id) => id.trim()) : [];
      },
      async windowShown(title) {
        return (await desktop.shownWindows(title)).length > 0;
      },
      // Types a key on the keyboard (XTEST) into the shown window of that title.
      async key(title, key) {
        const [id] = await desktop.shownWindows(title);
        if (!id) throw new Error(`no window ${title} to type ${key} into`);
        const result = await run('xdotool', ['windowfocus', '--sync', id, 'key', '--clearmodifiers', key], env);
        if (result.code !== 0) throw new Error(`xdotool key ${key}: ${result.stderr}`);
      },
    });
  } catch (error) {
    await desktop.stop();
    throw error;
  }
}

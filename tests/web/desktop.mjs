// The real brimtile program on a desktop of the test's own: a private Xvfb, a session
// message bus with the accessibility bus on it, and the app with home and XDG folders
// under a temporary folder. The test reaches its windows as assistive tools do, over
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

// Starts Xvfb, the session bus, the accessibility bus and the app; resolves once the
// app's deck server listens.
export async function startDesktopApp() {
  const children = [];
  const desktop = {
    async stop() {
      for (const child of children.reverse()) await stopChild(child);
    },
  };
  try {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x800x24'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    children.push(xvfb);
    const display = await firstLine(xvfb.stdio[3], (line) => /^\d+$/.test(line) && `:${line}`, 15000, 'Xvfb');

    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    const address = await firstLine(bus.stdout, (line) => line.trim(), 10000, 'dbus-daemon');

    const root = tempDir('desktop');
    for (const sub of ['home', 'config', 'data', 'cache', 'runtime']) fs.mkdirSync(path.join(root, sub));
    fs.chmodSync(path.join(root, 'runtime'), 0o700);
    const env = {
      PATH: process.env.PATH,
      DISPLAY: display,
      DBUS_SESSION_BUS_ADDRESS: address,
      HOME: path.join(root, 'home'),
      XDG_CONFIG_HOME: path.join(root, 'config'),
      XDG_DATA_HOME: path.join(root, 'data'),
      XDG_CACHE_HOME: path.join(root, 'cache'),
      XDG_RUNTIME_DIR: path.join(root, 'runtime'),
      AVAHI_COMPAT_NOWARN: '1',
      // A desktop session's UTF-8 locale: window titles are written and read in it.
      LANG: 'C.UTF-8',
    };
    desktop.env = env;

    const a11y = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'],
      { env, stdio: 'ignore' });
    children.push(a11y);

    const firstPort = 20000 + Math.floor(Math.random() * 40000);
    const app = spawn(appProgram(), [], {
      env: { ...env, QT_QPA_PLATFORM: 'xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1', BRIMTILE_FIRST_PORT: String(firstPort) },
      cwd: env.HOME,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    children.push(app);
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

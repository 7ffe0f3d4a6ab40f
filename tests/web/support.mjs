// Shared helpers of the browser tests: the deck server as a child process driven over its
// standard input, Debian's chromium through playwright-core, and screenshots.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const webRoot = path.resolve(here, '../../resources/web');
export const screenshotsDir = path.join(here, 'screenshots');
export const CHROMIUM = process.env.BRIMTILE_CHROMIUM || '/usr/bin/chromium';

// The server program: BRIMTILE_TEST_SERVER names brimtile-testdeck, the real deck
// server over fake desktop backends (ctest sets it). It takes
// --web <folder> --data <folder> --port <n> and speaks the line protocol of README.md.
export function serverCommand() {
  const exe = process.env.BRIMTILE_TEST_SERVER;
  if (!exe) throw new Error('BRIMTILE_TEST_SERVER must name the brimtile-testdeck program (run the suites through ctest)');
  return [exe];
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `brimtile-web-${prefix}-`));
}

// Starts the server and resolves once it listens. `port` 0 takes a free one; giving the port
// and data folder of a stopped server restarts "the same Mac". `args`: more program arguments.
export async function startServer({ command = serverCommand(), dataDir = tempDir('data'), port = 0, args = [] } = {}) {
  const [exe, ...pre] = command;
  const child = spawn(exe, [...pre, '--web', webRoot, '--data', dataDir, '--port', String(port), ...args], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const pending = new Map();
  let nextId = 1;
  let resolveListening;
  let rejectListening;
  const listening = new Promise((resolve, reject) => { resolveListening = resolve; rejectListening = reject; });
  const lines = readline.createInterface({ input: child.stdout });
  lines.on('line', (line) => {
    let msg;
    try { msg = JSON.parse(line); } catch { return; }
    if (msg.event === 'listening') { resolveListening(msg.port); return; }
    const waiter = pending.get(msg.id);
    if (waiter) { pending.delete(msg.id); waiter(msg); }
  });
  child.on('exit', (code) => {
    rejectListening(new Error(`server exited early with ${code}`));
    for (const waiter of pending.values()) waiter({ ok: false, error: 'server exited' });
    pending.clear();
  });
  const timer = setTimeout(() => rejectListening(new Error('server did not start in 10 s')), 10000);
  const actualPort = await listening.finally(() => clearTimeout(timer));
  const server = {
    port: actualPort,
    dataDir,
    url: `http://127.0.0.1:${actualPort}/`,
    // Sends one control command and resolves with the reply; rejects on an error reply.
    send(cmd, args = {}) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, (msg) => (msg.ok ? resolve(msg) : reject(new Error(`${cmd}: ${msg.error}`))));
        child.stdin.write(`${JSON.stringify({ id, cmd, ...args })}\n`);
      });
    },
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
  return server;
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A fresh phone-sized page (own storage) that records every request the deck makes.
export async function phonePage(browser, { width = 390, height = 844, colorScheme = 'light' } = {}) {
  const context = await browser.newContext({
    viewport: { width, height }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    locale: 'pt-BR', colorScheme,
  });
  const page = await context.newPage();
  page.requests = [];
  page.on('request', (req) => page.requests.push(req.url()));
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(err));
  return page;
}

// Saves what the viewport shows, after scrolling `scrollTo` (a locator) into view when given.
export async function screenshot(page, name, scrollTo = null) {
  fs.mkdirSync(screenshotsDir, { recursive: true });
  if (scrollTo) await scrollTo.scrollIntoViewIfNeeded();
  await page.screenshot({ path: path.join(screenshotsDir, `${name}.png`) });
}

// Pairs a page through a one-time code and waits for the deck and its event stream.
export async function pairWithCode(server, page) {
  const { code } = await server.send('code');
  await page.goto(`${server.url}#pair=${encodeURIComponent(code)}`);
  await page.locator('.grid .tile:not(.placeholder)').first().waitFor();
  await liveStream(page);
}

// Waits until the deck's event stream is open.
export async function liveStream(page) {
  await page.locator('body[data-live="open"]').waitFor({ state: 'attached' });
}

// Polls until fn() returns a truthy value (for state that lives in the server).
export async function eventually(fn, { timeout = 15000, interval = 50 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await fn();
    if (last) return last;
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, interval));
  }
}

// Reads a PNG of 8-bit RGB or RGBA (as chromium's screenshots are) into its pixels:
// { width, height, at(x, y) → [r, g, b] } in image pixels.
export function readPng(buffer) {
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('only 8-bit RGB(A) PNGs without interlacing');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i += 1) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      let v;
      if (filter === 0) v = x;
      else if (filter === 1) v = x + a;
      else if (filter === 2) v = x + b;
      else if (filter === 3) v = x + Math.floor((a + b) / 2);
      else {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      pixels[y * stride + i] = v & 0xff;
    }
  }
  return {
    width,
    height,
    at(x, y) {
      const i = Math.floor(y) * stride + Math.floor(x) * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

// What the viewport shows now, as pixels addressed in CSS pixels (of a page at any scale).
export async function viewportPixels(page, name) {
  const buffer = await page.screenshot();
  if (name) {
    fs.mkdirSync(screenshotsDir, { recursive: true });
    fs.writeFileSync(path.join(screenshotsDir, `${name}.png`), buffer);
  }
  const png = readPng(buffer);
  const scale = png.width / page.viewportSize().width;
  return { at: (x, y) => png.at(x * scale, y * scale), png, scale };
}

// A stats reading of the test deck's fake Mac, with some parts replaced.
const GiB = 1024 ** 3;
export function reading(overrides = {}) {
  return {
    cpu: { usage: 12.5 },
    memory: { total: 16 * GiB, used: 9 * GiB, apps: 6 * GiB, wired: 2 * GiB, compressed: 1 * GiB },
    disk: { total: 500e9, used: 312e9 },
    network: { down: 1250000, up: 125000 },
    battery: { level: 76, charging: false, plugged: false, minutesLeft: 190 },
    gpu: { usage: 8 },
    ...overrides,
  };
}

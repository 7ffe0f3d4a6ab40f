// Shared helpers of the browser tests: the deck server as a child process driven over its
// standard input, Debian's chromium through playwright-core, and screenshots.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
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
// and data folder of a stopped server restarts "the same Mac".
export async function startServer({ command = serverCommand(), dataDir = tempDir('data'), port = 0 } = {}) {
  const [exe, ...pre] = command;
  const child = spawn(exe, [...pre, '--web', webRoot, '--data', dataDir, '--port', String(port)], {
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
  await page.locator('.grid .tile').first().waitFor();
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

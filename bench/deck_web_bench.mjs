// Figures of the deck web app in Debian's chromium, against the browser tests' server.
// A plain program, not a test: `node bench/deck_web_bench.mjs` (after `npm ci` in tests/web)
// and compare the printed figures. It prints:
//  - the bytes of the first load besides icons, the deck's fonts included (target: at most 150 KiB);
//  - the time from touch-down to the first frame that shows the pressed tile (target: one frame);
//  - what 50 stats events cost the page: layouts, style recalculations and script time
//    (target: at most one layout per event, none forced by script), and the layout shift they
//    cause (target: 0, the tiles keep their size and place).
import { startServer, launchBrowser, phonePage, pairWithCode } from '../tests/web/support.mjs';

const GiB = 1024 ** 3;
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await phonePage(browser);
  const sizes = [];
  page.on('response', async (res) => {
    const path = new URL(res.url()).pathname;
    if (!path.startsWith('/api/') && !path.startsWith('/icons/')) sizes.push([path, (await res.body()).length]);
  });
  await pairWithCode(server, page);
  await page.evaluate(() => document.fonts.ready);
  const total = sizes.reduce((sum, [, n]) => sum + n, 0);
  const fonts = sizes.filter(([path]) => path.startsWith('/fonts/')).reduce((sum, [, n]) => sum + n, 0);
  console.log(`first load besides icons: ${total} bytes (${(total / 1024).toFixed(1)} KiB) in ${sizes.length} files, `
    + `of which fonts ${fonts} bytes (${(fonts / 1024).toFixed(1)} KiB)`);

  const feedback = await page.locator('[data-action="media-next"]').evaluate((el) => new Promise((resolve) => {
    const start = performance.now();
    el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'touch', isPrimary: true }));
    requestAnimationFrame(() => {
      const shown = getComputedStyle(el).backgroundColor === 'rgb(255, 255, 255)';
      resolve({ ms: performance.now() - start, shown });
      el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, pointerType: 'touch' }));
    });
  }));
  console.log(`touch feedback: pressed look in the next frame: ${feedback.shown}, after ${feedback.ms.toFixed(1)} ms`);

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const events = 50;
  await page.evaluate(() => {
    window.shift = 0;
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.shift += e.value; }).observe({ type: 'layout-shift' });
  });
  const before = await metrics();
  for (let i = 0; i < events; i += 1) {
    await server.send('stats', {
      stats: {
        cpu: { usage: (i * 7) % 100 }, gpu: { usage: (i * 3) % 100 },
        memory: { total: 16 * GiB, used: (8 + (i % 4)) * GiB, apps: 6 * GiB, wired: 2 * GiB, compressed: (i % 4) * GiB },
        disk: { total: 500e9, used: 312e9 + i * 1e6 }, network: { down: 1000 * i, up: 100 * i },
        battery: { level: 80 - (i % 10), charging: false, plugged: false, minutesLeft: 200 - i },
      },
    });
    await new Promise((r) => setTimeout(r, 40)); // about one event per frame or two, as in life
  }
  await page.locator('.tile[data-key="cpu"] .w-value', { hasText: `${((events - 1) * 7) % 100}%` }).waitFor();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const after = await metrics();
  const delta = (name) => after[name] - before[name];
  console.log(`${events} stats events: ${delta('LayoutCount')} layouts, ${delta('RecalcStyleCount')} style recalculations, `
    + `layout ${(delta('LayoutDuration') * 1000).toFixed(1)} ms, script ${(delta('ScriptDuration') * 1000).toFixed(1)} ms in all, `
    + `layout shift ${(await page.evaluate(() => window.shift)).toFixed(4)}`);
} finally {
  await browser.close();
  await server.stop();
}

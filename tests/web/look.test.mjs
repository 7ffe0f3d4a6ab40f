// The deck's own dark look in a real browser, read back from screenshots at a phone's size and
// in landscape: the stage with its glow, tiles at rest and pressed, a chart from its first
// sample, no empty cell for a tile hidden right now, big numbers kept inside their tiles, the
// deck's own fonts and the pairing screen on the same stage.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, phonePage, screenshot, pairWithCode, viewportPixels, reading } from './support.mjs';


const STAGE = [11, 11, 12];
const VIOLET = [110, 86, 255];
const WHITE = [255, 255, 255];
const YELLOW = [255, 214, 10];
const mix = (under, over, alpha) => under.map((c, i) => c + (over[i] - c) * alpha);

// The stage at a point of the viewport: the dark colour under the violet glow, an ellipse fitted
// to the screen with its centre a tenth of the height above the top, fading out at 0.9 of it.
function stageAt(viewport, x, y) {
  const dx = (x - viewport.width / 2) / (viewport.width / 2);
  const dy = (y + viewport.height / 10) / (viewport.height / 2);
  const t = Math.min(1, Math.hypot(dx, dy) / 0.9);
  return mix(STAGE, VIOLET, 0.3 * (1 - t));
}

function assertColor(actual, expected, tolerance, what) {
  const off = Math.max(...actual.map((c, i) => Math.abs(c - expected[i])));
  assert.ok(off <= tolerance, `${what}: got rgb(${actual}), expected about rgb(${expected.map(Math.round)})`);
}

const shapes = [
  { name: 'portrait', width: 390, height: 844, cols: 3 },
  { name: 'landscape', width: 844, height: 390, cols: 7 },
];

describe('deck look', () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });

  for (const shape of shapes) {
    it(`draws the stage, a resting and a pressed tile and a chart from its first sample (${shape.name})`, async () => {
      const server = await startServer();
      const page = await phonePage(browser, shape);
      try {
        await server.send('setSpan', { key: 'cpu', value: 2 });
        await server.send('stats', { stats: reading({ cpu: { usage: 30 } }) });
        await pairWithCode(server, page);
        const cpu = page.locator('.tile[data-key="cpu"]');
        await cpu.locator('.w-value', { hasText: '30%' }).waitFor();
        await page.evaluate(() => document.fonts.ready);
        const viewport = page.viewportSize();

        const [first, second] = await page.locator('.grid > .tile.action').evaluateAll((els) => els.slice(0, 2).map((e) => {
          const r = e.getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };
        }));
        await page.locator('.grid > .tile.action').nth(1).evaluate((el) => {
          el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'touch', isPrimary: true }));
        });
        const shot = await viewportPixels(page, `look-tiles-${shape.name}`);
        await page.locator('.grid > .tile.action').nth(1).evaluate((el) => {
          el.dispatchEvent(new PointerEvent('pointercancel', { bubbles: true, pointerType: 'touch' }));
        });

        // The stage, seen in the gap under the first tile (away from the pressed one's glow).
        const rowGap = await page.locator('.grid').evaluate((g) => parseFloat(getComputedStyle(g).rowGap));
        const gap = { x: first.x + first.width / 2, y: first.y + first.height + rowGap / 2 };
        assertColor(shot.at(gap.x, gap.y), stageAt(viewport, gap.x, gap.y), 5, 'stage');
        // A tile at rest: translucent white (about 0.107 at 45 % of its height) over the stage.
        const rest = { x: first.x + first.width * 0.8, y: first.y + first.height * 0.45 };
        assertColor(shot.at(rest.x, rest.y), mix(stageAt(viewport, rest.x, rest.y), WHITE, 0.107), 5, 'resting tile');
        // The pressed tile: white, with a yellow border that glows onto the stage beside it.
        assertColor(shot.at(second.x + second.width * 0.8, second.y + second.height * 0.45), WHITE, 3, 'pressed tile');
        assertColor(shot.at(second.x + second.width / 2, second.y + 1), YELLOW, 8, 'pressed border');
        const glowAt = { x: second.x - 3, y: second.y + second.height / 2 };
        const glow = shot.at(glowAt.x, glowAt.y);
        const plain = stageAt(viewport, glowAt.x, glowAt.y);
        assert.ok((glow[0] - glow[2]) - (plain[0] - plain[2]) >= 15, `the pressed border glows yellow: rgb(${glow}) on the stage`);

        // The chart after one sample (30 %): a flat white line across the whole width at 70 %
        // of its height, the area under it lighter than the tile above it.
        await cpu.scrollIntoViewIfNeeded();
        const box = await cpu.locator('.chart').boundingBox();
        const chart = await viewportPixels(page, `look-chart-${shape.name}`);
        for (const at of [0.05, 0.5, 0.95]) {
          const x = box.x + box.width * at;
          let line = null;
          for (let y = box.y - 2; y <= box.y + box.height + 2; y += 0.5) {
            if (Math.min(...chart.at(x, y)) >= 200) { line = y; break; }
          }
          assert.ok(line !== null, `the chart's line is drawn at ${at} of its width`);
          assert.ok(Math.abs(line - (box.y + box.height * 0.7)) <= 2.5, `the line stands at 30 %: ${line} in ${JSON.stringify(box)}`);
          const above = chart.at(x, box.y + box.height * 0.3);
          const under = chart.at(x, box.y + box.height * 0.88);
          assert.ok(under[0] - above[0] >= 15, `the area under the line is filled: rgb(${under}) below, rgb(${above}) above`);
        }
        assert.deepEqual(page.errors.map(String), []);
      } finally {
        await page.context().close();
        await server.stop();
      }
    });

    it(`gives no cell to a button hidden right now, and shows it dimmed in its place in edit mode (${shape.name})`, async () => {
      const server = await startServer();
      const page = await phonePage(browser, shape);
      try {
        await server.send('setShow', { key: 'action:calculator', value: 'whenAvailable' });
        await pairWithCode(server, page);
        await server.send('setInstalled', { app: 'com.apple.calculator', installed: false });
        const hidden = page.locator('.tile.placeholder[data-key="action:calculator"]');
        await hidden.waitFor({ state: 'attached' });
        const cells = () => page.locator('.grid').evaluate((grid) => {
          const g = grid.getBoundingClientRect();
          const step = (g.width + parseFloat(getComputedStyle(grid).columnGap)) / getComputedStyle(grid).gridTemplateColumns.split(' ').length;
          return [...grid.children].filter((t) => t.getClientRects().length).slice(0, 4).map((t) => {
            const r = t.getBoundingClientRect();
            return { key: t.dataset.key, column: Math.round((r.x - g.x) / step), top: Math.round(r.y - g.y), opacity: getComputedStyle(t).opacity };
          });
        });

        const use = await cells();
        assert.equal(await hidden.isVisible(), false);
        assert.deepEqual(use.map((c) => [c.key, c.column, c.top]).slice(0, 3),
          [['action:notes', 0, 0], [use[1].key, 1, 0], [use[2].key, 2, 0]], 'the first row starts at the first cell, with no hole');
        await screenshot(page, `hidden-use-${shape.name}`);

        await page.getByRole('button', { name: 'Editar' }).click();
        await hidden.waitFor();
        const edit = await cells();
        assert.deepEqual(edit.slice(0, 2).map((c) => [c.key, c.column, c.top]), [['action:calculator', 0, 0], ['action:notes', 1, 0]],
          'in edit mode the hidden button keeps its place');
        assert.ok(Number(edit[0].opacity) < 0.6, `the placeholder is dimmed (opacity ${edit[0].opacity})`);
        assert.equal(await hidden.locator('.placeholder-label').innerText(), 'Calculadora · Indisponível agora');
        await screenshot(page, `hidden-edit-${shape.name}`);
      } finally {
        await page.context().close();
        await server.stop();
      }
    });

    it(`ends a long button name with an ellipsis after two lines, in a tile of one cell (${shape.name})`, async () => {
      const server = await startServer();
      const page = await phonePage(browser, shape);
      try {
        await pairWithCode(server, page);
        const name = 'Abrir as notas da reunião de planejamento semanal da equipe inteira';
        assert.equal((await server.send('renameAction', { actionId: 'notes', label: name })).renamed, true);
        const tile = page.locator('[data-action="notes"]');
        await tile.locator('.label', { hasText: name }).waitFor();
        const m = await tile.evaluate((el) => {
          const label = el.querySelector('.label');
          const t = el.getBoundingClientRect();
          const r = label.getBoundingClientRect();
          const style = getComputedStyle(label);
          return {
            lines: (r.height - parseFloat(style.paddingTop)) / parseFloat(style.lineHeight),
            cut: label.scrollHeight > label.clientHeight + 1,
            clamp: style.webkitLineClamp,
            inside: r.left >= t.left && r.right <= t.right && r.bottom <= t.bottom,
            square: Math.abs(t.height - t.width) < 1,
          };
        });
        assert.ok(Math.abs(m.lines - 2) < 0.1, `the name shows two lines (${m.lines})`);
        assert.equal(m.cut && m.clamp === '2', true, 'the rest is cut with an ellipsis');
        assert.equal(m.inside && m.square, true, 'the name stays inside its one-cell tile, which keeps its size');
        await screenshot(page, `long-name-${shape.name}`, tile);
      } finally {
        await page.context().close();
        await server.stop();
      }
    });

    it(`keeps long big numbers inside their one-cell tiles (${shape.name})`, async () => {
      const server = await startServer();
      const page = await phonePage(browser, shape);
      try {
        await pairWithCode(server, page);
        const cases = [
          { disk: { total: 500e9, used: 416.5e9 }, text: '83,5 GB' },
          { disk: { total: 2000e9, used: 1000.1e9 }, text: '1.000 GB' },
        ];
        const disk = page.locator('.tile[data-key="disk"]');
        for (const c of cases) {
          await server.send('stats', { stats: reading({ disk: c.disk }) });
          await disk.locator('.w-value', { hasText: c.text }).waitFor();
          await page.evaluate(() => document.fonts.ready);
          const fit = await disk.evaluate((tile) => {
            const t = tile.getBoundingClientRect();
            const pad = parseFloat(getComputedStyle(tile).paddingRight);
            const text = document.createRange();
            text.selectNodeContents(tile.querySelector('.w-value'));
            const r = text.getBoundingClientRect();
            return { width: r.width, right: r.right, bottom: r.bottom, inner: t.right - pad, tileBottom: t.bottom, span: tile.classList.contains('span-2') };
          });
          assert.equal(fit.span, false, 'disk takes one cell');
          assert.ok(fit.width > 20, `${c.text} was measured`);
          assert.ok(fit.right <= fit.inner + 0.5, `${c.text} ends at ${fit.right}, inside the tile's edge at ${fit.inner}`);
          assert.ok(fit.bottom <= fit.tileBottom, `${c.text} stays above the tile's bottom`);
        }
        await screenshot(page, `long-value-${shape.name}`, disk);
      } finally {
        await page.context().close();
        await server.stop();
      }
    });
  }

  it('draws with the fonts it ships, and the pairing screen stands on the same stage', async () => {
    const server = await startServer();
    const page = await phonePage(browser);
    try {
      await page.goto(server.url);
      await page.locator('.pair-card button.primary').waitFor();
      await page.evaluate(() => document.fonts.ready);
      const shot = await viewportPixels(page, 'look-pairing');
      const corner = { x: 4, y: 840 };
      assertColor(shot.at(corner.x, corner.y), stageAt(page.viewportSize(), corner.x, corner.y), 5, 'pairing stage');
      const button = await page.locator('.pair-card button.primary').boundingBox();
      assertColor(shot.at(button.x + 12, button.y + button.height / 2), YELLOW, 3, 'main button');

      await pairWithCode(server, page);
      await page.evaluate(() => document.fonts.ready);
      const fonts = await page.evaluate(() => ({
        text: document.fonts.check('600 11px "Deck Text"'),
        rounded: document.fonts.check('600 30px "Deck Rounded"'),
        big: getComputedStyle(document.querySelector('.big')).fontFamily,
        body: getComputedStyle(document.body).fontFamily,
      }));
      assert.equal(fonts.text && fonts.rounded, true, 'both faces are loaded');
      assert.match(fonts.big, /^"Deck Rounded"/);
      assert.match(fonts.body, /^"Deck Text"/);
      const served = page.requests.filter((u) => u.includes('/fonts/')).map((u) => new URL(u).pathname).sort();
      assert.deepEqual([...new Set(served)], ['/fonts/inter.woff2', '/fonts/nunito-600.woff2']);
      for (const licence of ['Inter-OFL.txt', 'Nunito-OFL.txt']) {
        const res = await page.request.get(`${server.url}fonts/${licence}`);
        assert.equal(res.status(), 200, licence);
        assert.match(await res.text(), /SIL Open Font License/);
      }
    } finally {
      await page.context().close();
      await server.stop();
    }
  });
});

// The per-device layout and the deck's shape in a real browser: edit mode, saving and
// restoring, new tiles at the end, first-load size, and the phone, landscape and tablet forms.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, phonePage, screenshot, pairWithCode, eventually } from './support.mjs';

const tileKeys = (page) => page.locator('.grid > .tile').evaluateAll((els) => els.map((e) => e.dataset.key));

describe('deck layout', () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });

  it('reorders and hides tiles on this device, saves the layout and restores it after a reload', async () => {
    const server = await startServer();
    const page = await phonePage(browser);
    try {
      await pairWithCode(server, page);
      const start = await tileKeys(page);
      assert.deepEqual(start.slice(0, 2), ['action:calculator', 'action:notes']);

      await page.getByRole('button', { name: 'Editar' }).click();
      await page.getByRole('button', { name: 'Mover para trás: Notas' }).click();
      await page.getByRole('button', { name: 'Ocultar neste aparelho: YouTube' }).click();
      await page.locator('[data-hidden-key="action:youtube"]').waitFor();
      await screenshot(page, 'edit-mode');
      assert.equal(await server.send('layout', { deviceId: (await server.send('devices')).devices[0].id }).then((r) => r.layout), null,
        'nothing is saved before "Concluído"');
      await page.getByRole('button', { name: 'Concluído' }).click();

      const expected = ['action:notes', 'action:calculator', ...start.slice(2).filter((k) => k !== 'action:youtube')];
      assert.deepEqual(await tileKeys(page), expected);
      const deviceId = (await server.send('devices')).devices[0].id;
      const { layout } = await eventually(async () => {
        const reply = await server.send('layout', { deviceId });
        return reply.layout && reply;
      });
      const saved = JSON.parse(layout);
      assert.deepEqual(saved.order.slice(0, 2), ['action:notes', 'action:calculator']);
      assert.deepEqual(saved.hidden, ['action:youtube']);

      await page.reload();
      await page.locator('.grid .tile').first().waitFor();
      assert.deepEqual(await tileKeys(page), expected);

      // A tile the layout does not name appears at the end.
      await server.send('feed', { post: { source: 'build', title: 'Build', items: [{ id: 'tests', kind: 'percent', label: 'Testes', value: 40 }] } });
      await page.locator('.tile[data-key="feed:build:tests"]').waitFor();
      const after = await tileKeys(page);
      assert.equal(after.at(-1), 'feed:build:tests');
      assert.deepEqual(after.slice(0, -1), expected);

      // Showing the hidden tile again puts it at the end as well.
      await page.getByRole('button', { name: 'Editar' }).click();
      await page.locator('[data-hidden-key="action:youtube"]').getByRole('button', { name: 'Mostrar de novo' }).click();
      await page.getByRole('button', { name: 'Concluído' }).click();
      assert.equal((await tileKeys(page)).at(-1), 'action:youtube');
    } finally {
      await page.context().close();
      await server.stop();
    }
  });

  it('moves a tile by dragging it in edit mode', async () => {
    const server = await startServer();
    const page = await phonePage(browser);
    try {
      await pairWithCode(server, page);
      await page.getByRole('button', { name: 'Editar' }).click();
      const from = await page.locator('.tile[data-key="action:music"]').boundingBox();
      const to = await page.locator('.tile[data-key="action:calculator"]').boundingBox();
      await page.mouse.move(from.x + from.width / 2, from.y + 20);
      await page.mouse.down();
      for (let i = 1; i <= 10; i += 1) {
        await page.mouse.move(from.x + from.width / 2 + ((to.x + 10) - (from.x + from.width / 2)) * (i / 10), from.y + 20);
      }
      await page.mouse.up();
      await page.getByRole('button', { name: 'Concluído' }).click();
      assert.deepEqual((await tileKeys(page)).slice(0, 3), ['action:music', 'action:calculator', 'action:notes']);
      const deviceId = (await server.send('devices')).devices[0].id;
      const { layout } = await eventually(async () => {
        const reply = await server.send('layout', { deviceId });
        return reply.layout && reply;
      });
      assert.deepEqual(JSON.parse(layout).order.slice(0, 3), ['action:music', 'action:calculator', 'action:notes']);
    } finally {
      await page.context().close();
      await server.stop();
    }
  });

  it('loads under 150 KiB besides icons, fonts included, and asks no other host', async () => {
    const server = await startServer();
    const page = await phonePage(browser);
    try {
      const sizes = [];
      page.on('response', async (res) => {
        const url = new URL(res.url());
        if (url.pathname.startsWith('/api/') || url.pathname.startsWith('/icons/')) return;
        sizes.push([url.pathname, (await res.body()).length]);
      });
      await pairWithCode(server, page);
      await page.evaluate(() => document.fonts.ready);
      const total = sizes.reduce((sum, [, n]) => sum + n, 0);
      const paths = sizes.map(([p]) => p);
      for (const part of ['/', '/app.css', '/js/main.js', '/fonts/inter.woff2', '/fonts/nunito-600.woff2']) {
        assert.ok(paths.includes(part), `${part} was counted`);
      }
      assert.ok(total <= 150 * 1024, `first load is ${total} bytes`);
      const foreign = page.requests.filter((u) => !u.startsWith(server.url));
      assert.deepEqual(foreign, []);
      assert.deepEqual(page.errors.map(String), []);
    } finally {
      await page.context().close();
      await server.stop();
    }
  });

  const shapes = [
    { name: 'phone-portrait', width: 390, height: 844, cols: 3 },
    { name: 'phone-landscape', width: 844, height: 390, cols: 7 },
    { name: 'tablet', width: 1024, height: 1366, cols: 6 },
    { name: 'phone-dark', width: 390, height: 844, cols: 3, colorScheme: 'dark' },
  ];
  for (const shape of shapes) {
    it(`lays the deck out for ${shape.name}`, async () => {
      const server = await startServer();
      const page = await phonePage(browser, shape);
      try {
        await pairWithCode(server, page);
        const columns = await page.locator('.grid').evaluate((g) => getComputedStyle(g).gridTemplateColumns.split(' ').length);
        assert.equal(columns, shape.cols, shape.name);
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.equal(overflow, 0, `${shape.name} has no sideways scrolling`);
        const memory = page.locator('.tile[data-key="memory"]');
        const one = await page.locator('.tile[data-key="cpu"]').boundingBox();
        const two = await memory.boundingBox();
        assert.ok(two.width > one.width * 1.9, `${shape.name}: memory spans two cells`);
        await screenshot(page, `shape-${shape.name}`);
      } finally {
        await page.context().close();
        await server.stop();
      }
    });
  }
});

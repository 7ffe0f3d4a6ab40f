// Live updates in a real browser: stats, feeds, list changes, revocation and reconnection.
import { describe, it, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, phonePage, screenshot, pairWithCode, liveStream, eventually, reading } from './support.mjs';


function claudePost({ source = 'principal', name = 'Conta principal', five = 62, week = 85, compare = false, activity } = {}) {
  const now = Math.floor(Date.now() / 1000);
  return {
    source,
    title: name,
    group: { id: 'claude-code', title: 'Claude Code', icon: 'smart_toy' },
    items: [
      { id: 'five-hour', kind: 'percent', label: 'Uso em 5h', value: five, until: now + 7200, ...(compare ? { compare: true } : {}) },
      { id: 'week', kind: 'percent', label: 'Uso semanal', short: 'Semana', value: week, until: now + 3 * 86400 },
      { id: 'context', kind: 'text', label: 'Contexto', lines: ['41% usado'] },
    ],
    ...(activity ? { activity } : {}),
  };
}

describe('live deck', () => {
  let browser;
  let server;
  let page;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });
  beforeEach(async () => {
    server = await startServer();
    page = await phonePage(browser);
    await pairWithCode(server, page);
  });
  afterEach(async () => {
    await page.context().close();
    await server.stop();
  });

  const widget = (key) => page.locator(`.tile[data-key="${key}"]`);

  it('updates the stats widgets from stats events, as their options ask', async () => {
    await server.send('stats', { stats: reading({ cpu: { usage: 71.4 }, battery: { level: 15, charging: false, plugged: false, minutesLeft: 50 } }) });
    await widget('cpu').locator('.w-value', { hasText: '71%' }).waitFor();
    assert.equal(await widget('memory').locator('.w-sub').innerText(), '9 GB de 16 GB');
    assert.equal(await widget('memory').locator('[data-legend] li').count(), 3, 'memory legend on two cells');
    assert.equal(await widget('disk').locator('.w-value').innerText(), '188 GB');
    assert.match(await widget('disk').locator('.w-sub').innerText(), /^livres de 500 GB$/);
    assert.equal(await widget('network').locator('[data-down]').innerText(), '1,3 MB/s');
    assert.equal(await widget('battery').locator('.w-value').innerText(), '15%');
    assert.equal(await widget('battery').locator('.bar').getAttribute('data-level'), 'level-high', 'below warnBelow 20');
    assert.equal(await widget('battery').locator('.w-sub').innerText(), 'Na bateria · 50 min restantes');

    const cases = [
      { setting: 'networkInBits', value: true, key: 'network', locator: '[data-down]', text: '10 Mbit/s' },
      { setting: 'diskShowsUsed', value: true, key: 'disk', locator: '.w-sub', text: 'usados de 500 GB' },
      { setting: 'batteryWarning', value: 10, key: 'battery', locator: '.bar[data-level="level-ok"]', text: '' },
      { setting: 'memoryLegend', value: false, key: 'memory', locator: '.w-sub', text: '9 GB de 16 GB' },
    ];
    for (const c of cases) {
      await server.send('setSetting', { name: c.setting, value: c.value });
      await server.send('stats', { stats: reading({ cpu: { usage: 71.4 }, battery: { level: 15, charging: false, plugged: false, minutesLeft: 50 } }) });
      const target = widget(c.key).locator(c.locator, { hasText: c.text || undefined });
      await target.waitFor({ state: 'attached' });
      assert.equal(await target.count(), 1, c.setting);
    }
    assert.equal(await widget('memory').locator('[data-legend]').count(), 0, 'legend off');
    await screenshot(page, 'stats', widget('cpu'));
  });

  it('draws a feed group when posts arrive, and follows later posts', async () => {
    await server.send('feed', { post: claudePost({ activity: { id: 'sess-1', state: 'working', label: 'brimtile' } }) });
    const group = widget('group:claude-code');
    await group.waitFor();
    assert.equal(await group.locator('.w-title').innerText(), 'Claude Code');
    const five = group.locator('[data-item="five-hour"]');
    assert.equal(await five.locator('.line-value').innerText(), '62%');
    assert.equal(await five.locator('.bar').getAttribute('data-level'), 'level-warn', 'yellow from 50');
    assert.match(await five.locator('.line-reset').innerText(), /^renova em (2 h 00 min|1 h 59 min)$/);
    assert.equal(await group.locator('[data-item="week"] .bar').getAttribute('data-level'), 'level-high', 'red from 80');
    assert.equal(await group.locator('[data-item="context"] .line-text').innerText(), '41% usado');
    const sessions = widget('sessions:claude-code');
    assert.equal(await sessions.locator('.session-label').innerText(), 'brimtile');
    assert.equal(await sessions.locator('.session-state').innerText(), 'Trabalhando');

    await server.send('feed', { post: claudePost({ five: 91, activity: { id: 'sess-1', state: 'waiting', label: 'brimtile' } }) });
    await five.locator('.line-value', { hasText: '91%' }).waitFor();
    assert.equal(await group.locator('[data-item="five-hour"] .bar').getAttribute('data-level'), 'level-high');
    await sessions.locator('.session-state', { hasText: 'Esperando você' }).waitFor();
    await screenshot(page, 'feed-group', group);
  });

  it('compares sources and shows a stale group', async () => {
    await server.send('feed', { post: claudePost({ compare: true }) });
    await server.send('feed', { post: claudePost({ source: 'trabalho', name: 'Trabalho', five: 20, compare: true }) });
    const compare = widget('feed-compare');
    await compare.waitFor();
    assert.deepEqual(await compare.locator('.line-label').allInnerTexts(), ['Conta principal', 'Trabalho']);
    assert.deepEqual(await compare.locator('.line-value').allInnerTexts(), ['62%', '20%']);

    await server.send('setGroupOptions', { group: 'claude-code', options: { compare: true, yellow: 50, red: 80, staleMinutes: 30 } });
    const group = widget('group:claude-code');
    await group.locator('.compare-head').first().waitFor();
    assert.deepEqual(await group.locator('[data-item="five-hour"] .line-label').allInnerTexts(), ['Conta principal', 'Trabalho']);

    // Past its stale time the group keeps its place (set to always) and looks stale.
    await server.send('setShow', { key: 'group:claude-code', value: 'always' });
    await server.send('advanceClock', { seconds: 31 * 60 });
    await server.send('setSpan', { key: 'group:claude-code', value: 2 }); // a widgets event: fresh ages
    await page.locator('.tile.stale[data-key="group:claude-code"]').waitFor();
    assert.match(await group.locator('.stale-note').innerText(), /^Sem notícias há 3\d min$/);
    await screenshot(page, 'feed-compare-stale', group);
  });

  it('leaves out what is off and keeps what is hidden in the order, without a cell', async () => {
    const before = await page.locator('.grid > .tile').count();
    await server.send('setShow', { key: 'action:notes', value: 'never' });
    await page.locator('[data-action="notes"]').waitFor({ state: 'detached' });
    await server.send('setShow', { key: 'cpu', value: 'never' });
    await widget('cpu').waitFor({ state: 'detached' });
    await server.send('stats', { stats: reading({ battery: { level: 90, charging: false, plugged: true } }) });
    await page.locator('.tile.placeholder[data-key="battery"]').waitFor({ state: 'attached' });
    assert.equal(await widget('battery').isVisible(), false);
    assert.equal(await page.locator('.grid > .tile').count(), before - 2, 'the hidden battery stays in the order');
    assert.equal(await page.locator('.tile.placeholder[data-key="battery"]').boundingBox(), null, 'but takes no cell');
  });

  it('returns to pairing when the computer revokes the device', async () => {
    const { devices } = await server.send('devices');
    await server.send('removeDevice', { deviceId: devices[0].id });
    const message = page.locator('[data-pair-message]');
    await message.waitFor();
    assert.equal(await message.innerText(), 'Este aparelho foi desconectado no computador. Conecte de novo para usar o deck.');
    assert.equal(await page.evaluate(() => localStorage.getItem('brimtile.token')), null);
    await screenshot(page, 'revoked');
  });

  it('returns to pairing when the computer no longer knows the token', async () => {
    await page.evaluate(() => localStorage.setItem('brimtile.token', 'not-a-token-of-this-mac'));
    await page.reload();
    const message = page.locator('[data-pair-message]');
    await message.waitFor();
    assert.equal(await message.innerText(), 'Este aparelho não está mais conectado a este computador. Conecte de novo.');
    assert.equal(await page.evaluate(() => localStorage.getItem('brimtile.token')), null);
    assert.ok(await page.evaluate(() => localStorage.getItem('brimtile.deviceId')), 'the device id is kept');
  });

  it('shows the offline banner while the computer is away and resynchronises when it is back', async () => {
    await server.send('keepAwake', { active: true });
    await page.locator('[data-action="keep-awake"][aria-pressed="true"]').waitFor();
    const { port, dataDir } = server;
    await server.stop();
    const banner = page.locator('#offline');
    await banner.waitFor();
    assert.equal(await banner.innerText(), 'Sem conexão com o computador. Tentando de novo…');
    await screenshot(page, 'offline');

    server = await startServer({ port, dataDir });
    await banner.waitFor({ state: 'hidden', timeout: 30000 });
    await liveStream(page);
    // The new server process has keep-awake off: the list was read again.
    await page.locator('[data-action="keep-awake"][aria-pressed="false"]').waitFor();
    await server.send('stats', { stats: reading({ cpu: { usage: 44 } }) });
    await widget('cpu').locator('.w-value', { hasText: '44%' }).waitFor();
  });

  it('reconnects and reads the lists again when the page becomes visible', async () => {
    const count = (part) => page.requests.filter((u) => u.includes(part)).length;
    const streams = count('/api/v1/events');
    const lists = count('/api/v1/actions');
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await eventually(() => count('/api/v1/events') > streams);
    await liveStream(page);
    assert.equal(count('/api/v1/actions'), lists + 1);
    assert.equal(count('/api/v1/events'), streams + 1);
  });
});

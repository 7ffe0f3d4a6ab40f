// Pairing in a real browser: by request (approved, denied, expired) and by one-time code.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, phonePage, screenshot, eventually } from './support.mjs';

describe('pairing', () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });

  async function askToPair(server, page, name) {
    await page.goto(server.url);
    await page.locator('#pair-name').fill(name);
    await page.getByRole('button', { name: 'Pedir conexão' }).click();
    await page.getByRole('heading', { name: 'Esperando a aprovação no computador' }).waitFor();
    const { requests } = await eventually(async () => {
      const reply = await server.send('requests');
      return reply.requests.some((r) => r.status === 'pending') && reply;
    });
    return requests.find((r) => r.status === 'pending');
  }

  it('pairs by request once the computer approves, and keeps the device id and token', async () => {
    const server = await startServer();
    const page = await phonePage(browser);
    try {
      const request = await askToPair(server, page, '  Telefone da Ana  ');
      assert.equal(request.deviceName, 'Telefone da Ana');
      assert.equal(request.platform, 'web');
      assert.match(await page.locator('[data-time-left]').innerText(), /^O pedido vence em (2:00|1:5\d)\.$/);
      await screenshot(page, 'pair-waiting');

      await server.send('approve', { requestId: request.id });
      await page.getByRole('button', { name: 'Manter acordado' }).waitFor();
      const stored = await page.evaluate(() => ({
        id: localStorage.getItem('brimtile.deviceId'), token: localStorage.getItem('brimtile.token'),
      }));
      assert.equal(stored.id, request.deviceId);
      assert.match(stored.token, /^[A-Za-z0-9_-]{43}$/);
      const { devices } = await server.send('devices');
      assert.deepEqual(devices.map((d) => d.id), [request.deviceId]);

      // A reload goes straight to the deck with the kept token.
      await page.reload();
      await page.getByRole('button', { name: 'Manter acordado' }).waitFor();
      assert.equal(await page.locator('#pair-name').count(), 0);
    } finally {
      await page.context().close();
      await server.stop();
    }
  });

  const endings = [
    { name: 'denied', decide: (server, r) => server.send('deny', { requestId: r.id }), text: 'O computador recusou a conexão. Peça de novo se foi engano.' },
    { name: 'expired', decide: (server) => server.send('advanceClock', { seconds: 121 }), text: 'O pedido venceu antes de ser aprovado no computador. Peça de novo.' },
  ];
  for (const ending of endings) {
    it(`tells a ${ending.name} request apart and offers to ask again`, async () => {
      const server = await startServer();
      const page = await phonePage(browser);
      try {
        const request = await askToPair(server, page, 'Tablet');
        await ending.decide(server, request);
        const message = page.locator('[data-pair-message]');
        await message.filter({ hasText: ending.text }).waitFor();
        assert.equal(await message.innerText(), ending.text, ending.name);
        assert.equal(await page.getByRole('button', { name: 'Pedir conexão' }).isVisible(), true, ending.name);
        assert.equal(await page.evaluate(() => localStorage.getItem('brimtile.token')), null, ending.name);
        await screenshot(page, `pair-${ending.name}`);
      } finally {
        await page.context().close();
        await server.stop();
      }
    });
  }

  it('pairs at once with the code of the QR link, and refuses the used code', async () => {
    const server = await startServer();
    const first = await phonePage(browser);
    const second = await phonePage(browser);
    try {
      const { code } = await server.send('code');
      await first.goto(`${server.url}#pair=${encodeURIComponent(code)}`);
      await first.getByRole('button', { name: 'Manter acordado' }).waitFor();
      assert.equal(new URL(first.url()).hash, '', 'the code leaves the address once used');
      assert.equal((await server.send('requests')).requests.length, 0, 'no approval request is made');

      await second.goto(`${server.url}#pair=${encodeURIComponent(code)}`);
      const message = second.locator('[data-pair-message]');
      await message.filter({ hasText: 'Este código já foi usado ou venceu.' }).waitFor();
      assert.match(await message.innerText(), /^Este código já foi usado ou venceu\. Abra um novo no computador\./);
      assert.equal(await second.evaluate(() => localStorage.getItem('brimtile.token')), null);
      assert.equal((await server.send('devices')).devices.length, 1);
      await screenshot(second, 'pair-code-used');
    } finally {
      await first.context().close();
      await second.context().close();
      await server.stop();
    }
  });
});

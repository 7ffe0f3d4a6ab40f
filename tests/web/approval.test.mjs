// Pairing against the real app: the deck in a real browser asks to pair, the app's
// approval window opens on the desktop, and the user's "Permitir" or "Recusar", pressed
// there through the accessibility bus, decides what the deck shows.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, phonePage, screenshot, eventually, liveStream } from './support.mjs';
import { startDesktopApp } from './desktop.mjs';

const APPROVAL = 'Pedido de conexão';

describe('pairing approved on the desktop', () => {
  let browser;
  let desktop;
  before(async () => {
    browser = await launchBrowser();
    desktop = await startDesktopApp();
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  async function askToPair(page, name) {
    await page.goto(desktop.url);
    await page.locator('#pair-name').fill(name);
    await page.getByRole('button', { name: 'Pedir conexão' }).click();
    await page.getByRole('heading', { name: 'Esperando a aprovação no computador' }).waitFor();
  }

  const paired = async (page) => {
    await page.getByRole('button', { name: 'Manter acordado' }).waitFor();
    const stored = await page.evaluate(() => ({
      id: localStorage.getItem('brimtile.deviceId'), token: localStorage.getItem('brimtile.token'),
    }));
    assert.match(stored.id ?? '', /.+/);
    assert.match(stored.token ?? '', /^[A-Za-z0-9_-]{43}$/);
    await page.locator('.grid .tile:not(.placeholder)').first().waitFor();
    await liveStream(page);
    await screenshot(page, 'approval-paired');
  };
  const refused = async (page) => {
    const text = 'O computador recusou a conexão. Peça de novo se foi engano.';
    const message = page.locator('[data-pair-message]');
    await message.filter({ hasText: text }).waitFor();
    assert.equal(await message.innerText(), text);
    assert.equal(await page.evaluate(() => localStorage.getItem('brimtile.token')), null);
    assert.equal(await page.getByRole('button', { name: 'Pedir conexão' }).isVisible(), true);
  };
  // Each decision, made as the user would: a button pressed through the accessibility
  // bus (which reads the window's texts too), or Escape typed on the keyboard.
  const decisions = [
    { name: '"Permitir"', device: 'Telefone da Ana', decide: () => desktop.press(APPROVAL, 'Permitir'), check: paired },
    { name: '"Recusar"', device: 'Tablet', decide: () => desktop.press(APPROVAL, 'Recusar'), check: refused },
    { name: 'Escape', device: 'Notebook', decide: () => desktop.key(APPROVAL, 'Escape'), check: refused },
  ];
  for (const decision of decisions) {
    it(`${decision.name} in the approval window decides the deck's request`, async () => {
      const page = await phonePage(browser);
      try {
        await askToPair(page, decision.device);
        // The request brings the approval window forward by itself.
        await eventually(() => desktop.windowShown(APPROVAL));
        const texts = await decision.decide();
        if (texts) {
          assert.ok(texts.includes(`Permitir que “${decision.device}” use o Brimtile?`), JSON.stringify(texts));
          assert.ok(texts.some((t) => t.endsWith('O pedido veio deste computador.')), JSON.stringify(texts));
        }
        await decision.check(page);
        // With nothing left waiting, the approval window closes.
        await eventually(async () => !(await desktop.windowShown(APPROVAL)));
      } finally {
        await page.context().close();
      }
    });
  }
});

// Buttons in a real browser: touch feedback, results, failures, confirmation and the keep-awake toggle.
import { describe, it, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, phonePage, screenshot, pairWithCode, eventually } from './support.mjs';

describe('buttons', () => {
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

  const tile = (id) => page.locator(`[data-action="${id}"]`);
  const runsOf = async (id) => (await server.send('runs')).runs.filter((r) => r === id).length;

  it('shows feedback on touch-down before the computer answers, then the result', async () => {
    await server.send('actionResult', { actionId: 'media-play-pause', delayMs: 700 });
    // Touch-down marks the tile in the same task, with no round trip in between.
    const pressedAtOnce = await tile('media-play-pause').evaluate((el) => {
      el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'touch', isPrimary: true }));
      return el.classList.contains('pressed');
    });
    assert.equal(pressedAtOnce, true);
    await tile('media-play-pause').evaluate((el) => el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, pointerType: 'touch' })));

    await tile('media-play-pause').tap();
    await page.locator('[data-action="media-play-pause"].running').waitFor();
    assert.equal(await runsOf('media-play-pause'), 0, 'still running on the computer');
    await page.locator('[data-action="media-play-pause"].ok').waitFor();
    assert.equal(await runsOf('media-play-pause'), 1);
    assert.equal(await page.locator('#toast').isVisible(), false);
    await screenshot(page, 'button-ok');
  });

  const failures = [
    { kind: 'unavailable', message: 'O Brimtile precisa da permissão de Acessibilidade para apertar teclas.', title: 'Indisponível' },
    { kind: 'failed', message: 'O computador não deixou fazer isso agora.', title: 'Não deu certo' },
  ];
  for (const failure of failures) {
    it(`shows the computer's message for a ${failure.kind} action`, async () => {
      await server.send('actionResult', { actionId: 'volume-up', failure: { kind: failure.kind, message: failure.message } });
      await tile('volume-up').tap();
      const toast = page.locator(`#toast.toast-${failure.kind}`);
      await toast.waitFor();
      assert.equal(await toast.locator('.toast-title').innerText(), failure.title, failure.kind);
      assert.equal(await toast.locator('.toast-message').innerText(), failure.message, failure.kind);
      assert.equal(await page.locator('[data-action="volume-up"].failed').count(), 1, failure.kind);
      await screenshot(page, `button-${failure.kind}`);
    });
  }

  it('shows text from the network as text, never as markup', async () => {
    const message = '<img src=x onerror="window.__owned=1"><b>negrito</b>';
    await server.send('actionResult', { actionId: 'media-next', failure: { kind: 'failed', message } });
    await tile('media-next').tap();
    await page.locator('#toast .toast-message').waitFor();
    assert.equal(await page.locator('#toast .toast-message').innerText(), message);
    assert.equal(await page.locator('#toast img, #toast b').count(), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
  });

  it('asks before a power action and runs it only when confirmed', async () => {
    await tile('power-shutdown').tap();
    const dialog = page.getByRole('alertdialog');
    await dialog.waitFor();
    assert.equal(await dialog.locator('h2').innerText(), 'Desligar o computador?');
    assert.equal(await dialog.locator('p').innerText(), 'Os apps abertos podem fechar sem pedir para salvar; se algum app impedir, o computador não desliga.');
    await screenshot(page, 'power-confirm');
    await dialog.getByRole('button', { name: 'Cancelar' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await runsOf('power-shutdown'), 0);

    await tile('power-shutdown').tap();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Desligar', exact: true }).click();
    await eventually(async () => (await runsOf('power-shutdown')) === 1);
    await page.locator('[data-action="power-shutdown"].ok').waitFor();
  });

  it('shows keep-awake as a toggle that follows the state events', async () => {
    const toggle = tile('keep-awake');
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
    assert.equal(await toggle.locator('.toggle-state').innerText(), 'Desligado');

    await server.send('keepAwake', { active: true });
    await page.locator('[data-action="keep-awake"][aria-pressed="true"]').waitFor();
    assert.equal(await toggle.locator('.toggle-state').textContent(), 'Ligado');
    await screenshot(page, 'keep-awake-on');

    // The state event arrives before the run's answer: the answer must not switch it back.
    await server.send('actionResult', { actionId: 'keep-awake', afterMs: 400 });
    await toggle.tap();
    await page.locator('[data-action="keep-awake"].ok').waitFor();
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
    assert.equal(await runsOf('keep-awake'), 1);
  });
});

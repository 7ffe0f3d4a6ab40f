// A button made, changed and deleted on the desktop's buttons page (the real Qt Quick window,
// driven by clicks and keys), seen over /api/v1 and on a phone's deck, and run against a local
// web server.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startServer, launchBrowser, phonePage, screenshot, pairWithCode, eventually } from './support.mjs';

describe('buttons made on the desktop', () => {
  let browser;
  let server;
  let page;
  let hook;
  const hits = [];
  before(async () => {
    hook = http.createServer((req, res) => {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        hits.push({ method: req.method, url: req.url, type: req.headers['content-type'], body });
        res.end('ok');
      });
    });
    await new Promise((resolve) => hook.listen(0, '127.0.0.1', resolve));
    browser = await launchBrowser();
    server = await startServer({ args: ['--desk', '1'] });
    page = await phonePage(browser);
    await pairWithCode(server, page);
  });
  after(async () => {
    await page?.context().close();
    await browser?.close();
    await server?.stop();
    hook?.close();
  });

  const desk = (op, args = {}) => server.send('desk', { op, ...args });
  const visible = async (name) => (await desk('exists', { name })).exists;
  const actions = async () => {
    const token = await page.evaluate(() => localStorage.getItem('brimtile.token'));
    const res = await fetch(`${server.url}api/v1/actions`, { headers: { Authorization: `Bearer ${token}` } });
    assert.equal(res.status, 200);
    return (await res.json()).actions;
  };
  const userIds = async () => (await actions()).map((a) => a.id);

  it('creates a webhook button, runs it, renames it and deletes it', async () => {
    await desk('open', { section: 'buttons' });
    const before = await userIds();

    // "Novo botão" opens the editor with the name field focused.
    await desk('click', { name: 'newButton' });
    await eventually(() => visible('buttonEditor'));
    assert.equal((await desk('read', { name: 'saveButton', property: 'text' })).value, 'Criar');
    assert.equal((await desk('read', { name: 'problemText' })).value, 'Dê um nome ao botão.');
    await desk('keys', { text: 'Luz da sala' });
    // The kind picker, by keyboard: app → link → text → webhook.
    await desk('tabTo', { name: 'kindPicker' });
    for (let i = 0; i < 3; i += 1) await desk('key', { key: 'Down' });
    await eventually(() => visible('webhookField'));
    assert.equal((await desk('read', { name: 'problemText' })).value,
      'Digite um endereço que comece com http:// ou https://.');
    await desk('tabTo', { name: 'webhookField' });
    await desk('keys', { text: `http://127.0.0.1:${hook.address().port}/luz` });
    // In the body, Return breaks the line; Ctrl+Return saves.
    await desk('tabTo', { name: 'bodyAreaInput' });
    await desk('keys', { text: '{"on":' });
    await desk('key', { key: 'Return' });
    await desk('keys', { text: 'true}' });
    assert.equal(await visible('buttonEditor'), true, 'Return in the body did not save');
    await desk('key', { key: 'Return', ctrl: true });
    await eventually(async () => !(await visible('buttonEditor')));

    // The new button is served, in the store's form.
    const made = (await actions()).find((a) => !before.includes(a.id));
    assert.ok(made, 'a new action');
    assert.match(made.id, /^[0-9a-f]{8}$/);
    assert.deepEqual(made, { id: made.id, label: 'Luz da sala', icon: { glyph: 'webhook' }, color: 'blue', toggle: false });

    // The phone shows it at once and runs it against the local server.
    const tile = page.locator(`[data-action="${made.id}"]`);
    await tile.waitFor();
    assert.match(await tile.innerText(), /Luz da sala/);
    await tile.tap();
    await page.locator(`[data-action="${made.id}"].ok`).waitFor();
    assert.equal(hits.length, 1);
    assert.deepEqual(hits[0], { method: 'POST', url: '/luz', type: 'application/json', body: '{"on":\ntrue}' });
    await screenshot(page, 'desk-made-button');

    // Edited on the desktop: the phone follows.
    await desk('click', { name: `buttonRow_${made.id}` });
    await eventually(() => visible('buttonEditor'));
    assert.equal((await desk('read', { name: 'saveButton', property: 'text' })).value, 'Salvar');
    await desk('key', { key: 'A', ctrl: true });
    await desk('keys', { text: 'Luz do quarto' });
    await desk('key', { key: 'Return' });
    await eventually(async () => !(await visible('buttonEditor')));
    await eventually(async () => /Luz do quarto/.test(await tile.innerText()));
    assert.equal((await actions()).find((a) => a.id === made.id).label, 'Luz do quarto');

    // Deleted from the editor, after the confirmation.
    await desk('click', { name: `buttonRow_${made.id}` });
    await eventually(() => visible('buttonEditor'));
    await desk('click', { name: 'deleteButton' });
    await eventually(() => visible('deleteConfirm'));
    await desk('click', { name: 'deleteConfirm' });
    await eventually(async () => !(await visible('buttonEditor')));
    assert.equal((await userIds()).includes(made.id), false);
    await eventually(async () => (await page.locator(`[data-action="${made.id}"]`).count()) === 0);
    assert.deepEqual(await userIds(), before);
    assert.deepEqual(page.errors, []);
  });
});

// The pairing screen: by request (approved on the Mac) or at once with the one-time code of the Mac's QR link.
import { h, clear } from './dom.js';
import { T } from './texts.js';
import * as api from './api.js';
import { clock } from './format.js';

const POLL_MS = 1500;

export class PairingScreen {
  constructor(root, { onPaired }) {
    this.root = root;
    this.onPaired = onPaired;
    this.timers = [];
    this.generation = 0;
    this.macName = '';
  }

  stop() {
    this.generation += 1;
    for (const t of this.timers) clearTimeout(t);
    this.timers = [];
  }

  later(ms, fn) {
    const gen = this.generation;
    const t = setTimeout(() => { if (gen === this.generation) fn(); }, ms);
    this.timers.push(t);
  }

  async loadInfo() {
    const res = await api.request('GET', '/api/v1/info', { auth: false });
    if (res.status === 200 && res.body && typeof res.body.name === 'string') {
      this.macName = res.body.name;
      const el = this.root.querySelector('[data-mac-name]');
      if (el) el.textContent = T.pairMacName(this.macName);
    }
  }

  // Shows the form, with an optional message (kind: 'error' or 'info').
  showForm(message, kind = 'error') {
    this.stop();
    clear(this.root);
    const input = h('input', {
      id: 'pair-name', name: 'deviceName', type: 'text', maxlength: '60', autocomplete: 'off',
      autocapitalize: 'words', spellcheck: 'false', enterkeyhint: 'go',
    });
    input.value = api.savedName() || api.suggestedName();
    const note = h('p', { class: `pair-message ${kind}`, role: 'status', 'data-pair-message': '' });
    if (message) note.textContent = message;
    const button = h('button', { type: 'submit', class: 'primary' }, T.pairButton);
    const form = h('form', { class: 'pair-form', novalidate: true },
      h('label', { for: 'pair-name' }, T.pairNameLabel),
      input,
      h('p', { class: 'hint' }, T.pairNameHint),
      button);
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      const name = input.value.trim();
      if (!name) { note.className = 'pair-message error'; note.textContent = T.pairNameMissing; input.focus(); return; }
      api.saveName(name);
      button.disabled = true;
      this.requestPairing(name).finally(() => { button.disabled = false; });
    });
    this.root.append(this.card([
      h('p', { class: 'lead' }, T.pairLead),
      note,
      form,
    ]));
    this.loadInfo();
  }

  card(children) {
    return h('section', { class: 'pair-card', 'aria-labelledby': 'pair-title' },
      h('div', { class: 'pair-logo', 'aria-hidden': 'true' }, h('img', { src: 'icons/app.svg', alt: '' })),
      h('h1', { id: 'pair-title' }, T.pairTitle),
      h('p', { class: 'mac-name', 'data-mac-name': '' }, this.macName ? T.pairMacName(this.macName) : ''),
      children);
  }

  body() {
    return {
      deviceId: api.deviceId(),
      deviceName: (api.savedName() || api.suggestedName()).trim().slice(0, 60) || 'Aparelho',
      platform: api.platform(),
    };
  }

  async requestPairing(name) {
    const body = { ...this.body(), deviceName: name };
    const res = await api.request('POST', '/api/v1/pair', { body, auth: false });
    if (res.status === 200 && res.body && res.body.status === 'approved' && res.body.token) {
      this.finish(res.body.token);
    } else if (res.status === 202 && res.body && res.body.requestId) {
      const seconds = Number.isFinite(res.body.expiresIn) ? res.body.expiresIn : 120;
      this.showWaiting(res.body.requestId, seconds);
    } else {
      this.showForm(this.failureText(res));
    }
  }

  failureText(res) {
    if (res.status === 0) return T.pairNoServer;
    if (res.error && res.error.message) return res.error.message;
    return T.pairUnexpected;
  }

  showWaiting(requestId, seconds) {
    this.stop();
    clear(this.root);
    const deadline = Date.now() + seconds * 1000;
    const left = h('p', { class: 'time-left', 'data-time-left': '' });
    const note = h('p', { class: 'pair-message', role: 'status' });
    const cancel = h('button', { type: 'button', class: 'secondary', onclick: () => this.showForm('') }, T.pairCancel);
    this.root.append(this.card([
      h('div', { class: 'waiting', role: 'status', 'aria-live': 'polite' },
        h('div', { class: 'spinner', 'aria-hidden': 'true' }),
        h('h2', { 'data-waiting': '' }, T.pairWaitingTitle),
        h('p', {}, T.pairWaitingText),
        left),
      note,
      cancel,
    ]));
    const tick = () => {
      left.textContent = T.pairTimeLeft(clock((deadline - Date.now()) / 1000));
      this.later(250, tick);
    };
    tick();
    const poll = async () => {
      const gen = this.generation;
      const res = await api.request('GET', `/api/v1/pair/${encodeURIComponent(requestId)}`, { auth: false });
      if (gen !== this.generation) return;
      if (res.status === 200 && res.body) {
        const status = res.body.status;
        if (status === 'approved' && typeof res.body.token === 'string' && res.body.token) { this.finish(res.body.token); return; }
        if (status === 'denied') { this.showForm(T.pairDenied); return; }
        if (status === 'expired') { this.showForm(T.pairExpired); return; }
        if (status === 'approved') { this.showForm(T.pairUnexpected); return; }
        note.textContent = '';
      } else if (res.status === 404) {
        this.showForm(T.pairLost);
        return;
      } else if (res.status === 0) {
        note.textContent = T.runNoServer;
      }
      this.later(POLL_MS, poll);
    };
    this.later(POLL_MS, poll);
  }

  // Pairs at once with the code from "#pair=<code>".
  async pairWithCode(code) {
    this.stop();
    clear(this.root);
    this.root.append(this.card([
      h('div', { class: 'waiting', role: 'status' },
        h('div', { class: 'spinner', 'aria-hidden': 'true' }),
        h('p', {}, T.pairCodeWorking)),
    ]));
    this.loadInfo();
    const gen = this.generation;
    const res = await api.request('POST', '/api/v1/pair', { body: { ...this.body(), secret: code }, auth: false });
    if (gen !== this.generation) return;
    if (res.status === 200 && res.body && res.body.status === 'approved' && res.body.token) {
      this.finish(res.body.token);
    } else if (res.status === 401) {
      this.showForm(`${(res.error && res.error.message) || T.pairCodeRefused} ${T.pairCodeHint}`);
    } else {
      this.showForm(this.failureText(res));
    }
  }

  finish(newToken) {
    this.stop();
    api.setToken(newToken);
    this.onPaired();
  }
}


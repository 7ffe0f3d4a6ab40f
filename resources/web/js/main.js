// Entry of the deck: pairing or the deck, the offline banner, messages and confirmations.
import { h, clear } from './dom.js';
import { T } from './texts.js';
import * as api from './api.js';
import { PairingScreen } from './pairing.js';
import { Deck } from './deck.js';

const root = document.getElementById('app');
const banner = document.getElementById('offline');
const toastRegion = document.getElementById('toast');
const dialogRoot = document.getElementById('dialog');

banner.textContent = T.offline;

let deck = null;
let pairing = null;

function setOffline(offline) {
  banner.hidden = !offline;
  document.body.classList.toggle('offline', offline);
}

let toastTimer = null;
function toast({ kind, title, message }) {
  clear(toastRegion);
  toastRegion.className = `toast toast-${kind}`;
  toastRegion.append(h('strong', { class: 'toast-title' }, title), h('span', { class: 'toast-message' }, message));
  toastRegion.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { toastRegion.hidden = true; }, 6000);
}
toastRegion.addEventListener('click', () => { toastRegion.hidden = true; });

// A modal question; resolves true when the confirming button is chosen.
function confirmDialog({ title, message, button, danger }) {
  return new Promise((resolve) => {
    const previous = document.activeElement;
    const close = (answer) => {
      document.removeEventListener('keydown', onKey);
      clear(dialogRoot);
      dialogRoot.hidden = true;
      if (previous && previous.focus) previous.focus();
      resolve(answer);
    };
    const onKey = (ev) => { if (ev.key === 'Escape') close(false); };
    const ok = h('button', { type: 'button', class: danger ? 'danger' : 'primary', 'data-confirm': '', onclick: () => close(true) }, button);
    const cancel = h('button', { type: 'button', class: 'secondary', 'data-cancel': '', onclick: () => close(false) }, T.cancel);
    clear(dialogRoot);
    dialogRoot.append(h('div', { class: 'dialog-backdrop', onclick: (ev) => { if (ev.target === ev.currentTarget) close(false); } },
      h('div', { class: 'dialog', role: 'alertdialog', 'aria-modal': 'true', 'aria-labelledby': 'dialog-title', 'aria-describedby': 'dialog-message' },
        h('h2', { id: 'dialog-title' }, title),
        h('p', { id: 'dialog-message' }, message),
        h('div', { class: 'dialog-buttons' }, cancel, ok))));
    dialogRoot.hidden = false;
    document.addEventListener('keydown', onKey);
    cancel.focus();
  });
}

function showDeck() {
  if (pairing) { pairing.stop(); pairing = null; }
  if (deck) deck.stop();
  document.body.dataset.screen = 'deck';
  deck = new Deck(root, { onUnpaired: unpaired, toast, confirm: confirmDialog, setOffline });
  deck.start();
}

function showPairing() {
  if (deck) { deck.stop(); deck = null; }
  document.body.classList.remove('editing');
  setOffline(false);
  document.body.dataset.screen = 'pair';
  clear(root);
  if (!pairing) pairing = new PairingScreen(root, { onPaired: showDeck });
  return pairing;
}

function unpaired(message, kind = 'error') {
  api.setToken(null);
  showPairing().showForm(message, kind);
}

function takePairCode() {
  const match = /^#pair=(.+)$/.exec(location.hash || '');
  if (!match) return null;
  history.replaceState(null, '', location.pathname + location.search);
  try { return decodeURIComponent(match[1]); } catch { return match[1]; }
}

function boot() {
  const code = takePairCode();
  if (code) { showPairing().pairWithCode(code); return; }
  if (api.token()) showDeck();
  else showPairing().showForm('');
}

window.addEventListener('hashchange', () => {
  if (/^#pair=/.test(location.hash)) boot();
});

boot();

// The one event stream of the deck, with reconnection: at once after a drop or a wake-up,
// then with a growing pause while the Mac cannot be reached.
import * as api from './api.js';

const EVENTS = ['stats', 'feed', 'widgets', 'actions', 'state', 'revoked'];
const BACKOFF_MS = [0, 1000, 2000, 4000, 8000, 10000];
// The Mac sends stats every 2 s to an open stream; a visible page that hears nothing for this
// long has a dead connection (a phone that changed networks, say) and starts again.
const SILENCE_MS = 30000;

export class Live {
  // resync() → 'ok' | 'unauthorized' | 'offline'; onEvent(name, payload); onOnline(bool); onUnauthorized().
  // onStatus(text) hears 'connecting', 'open' and 'offline'.
  constructor({ resync, onEvent, onOnline, onUnauthorized, onStatus = () => {} }) {
    this.resync = resync;
    this.onStatus = onStatus;
    this.onEvent = onEvent;
    this.onOnline = onOnline;
    this.onUnauthorized = onUnauthorized;
    this.source = null;
    this.timer = null;
    this.attempt = 0;
    this.running = false;
    this.busy = false;
    this.onVisible = () => { if (document.visibilityState === 'visible') this.wake(); };
    this.onNetwork = () => this.wake();
    this.heardAt = 0;
    this.watchdog = null;
  }

  start() {
    if (this.running) return;
    this.running = true;
    document.addEventListener('visibilitychange', this.onVisible);
    window.addEventListener('online', this.onNetwork);
    window.addEventListener('pageshow', this.onNetwork);
    this.watchdog = setInterval(() => {
      const open = this.source && this.source.readyState === EventSource.OPEN;
      if (open && document.visibilityState === 'visible' && Date.now() - this.heardAt > SILENCE_MS) this.wake();
    }, 5000);
    this.open();
  }

  stop() {
    this.running = false;
    document.removeEventListener('visibilitychange', this.onVisible);
    window.removeEventListener('online', this.onNetwork);
    window.removeEventListener('pageshow', this.onNetwork);
    this.closeSource();
    clearTimeout(this.timer);
    this.timer = null;
    clearInterval(this.watchdog);
    this.watchdog = null;
  }

  closeSource() {
    if (this.source) {
      this.source.onopen = null;
      this.source.onerror = null;
      this.source.close();
      this.source = null;
    }
  }

  open() {
    this.closeSource();
    if (!this.running) return;
    const es = new EventSource(api.eventsURL());
    this.source = es;
    this.onStatus('connecting');
    es.onopen = () => {
      if (this.source !== es) return;
      this.attempt = 0;
      this.heardAt = Date.now();
      this.onStatus('open');
      this.onOnline(true);
    };
    es.onerror = () => {
      if (this.source !== es) return;
      // The browser would retry on its own, but only we know to resync and to back off.
      this.closeSource();
      this.schedule();
    };
    for (const name of EVENTS) {
      es.addEventListener(name, (ev) => {
        if (this.source !== es) return;
        this.heardAt = Date.now();
        let payload = {};
        try { payload = ev.data ? JSON.parse(ev.data) : {}; } catch { payload = {}; }
        this.onEvent(name, payload);
      });
    }
  }

  schedule() {
    if (!this.running || this.timer) return;
    const delay = BACKOFF_MS[Math.min(this.attempt, BACKOFF_MS.length - 1)];
    this.attempt += 1;
    this.timer = setTimeout(() => { this.timer = null; this.reconnect(); }, delay);
  }

  // The page became visible or the network came back: reconnect now and resynchronise.
  wake() {
    if (!this.running) return;
    clearTimeout(this.timer);
    this.timer = null;
    this.attempt = 0;
    this.closeSource();
    this.reconnect();
  }

  async reconnect() {
    if (!this.running || this.busy) return;
    this.busy = true;
    let result;
    try { result = await this.resync(); } finally { this.busy = false; }
    if (!this.running) return;
    if (result === 'unauthorized') { this.stop(); this.onUnauthorized(); return; }
    if (result === 'ok') { this.open(); return; }
    this.onStatus('offline');
    this.onOnline(false);
    this.schedule();
  }
}

// The deck: buttons and widgets in one grid, the per-device layout and its edit mode.
import { h, clear, glyph } from './dom.js';
import { T } from './texts.js';
import * as api from './api.js';
import { Live } from './live.js';
import { WidgetData, createWidget, isKnownWidget, defaultSpan, isStatsWidget, fitAgain } from './widgets.js';

const PALETTE = new Set(['indigo', 'purple', 'pink', 'red', 'orange', 'yellow', 'green', 'teal', 'gray']);
const TICK_MS = 15000;

function colorClass(name) {
  return `c-${PALETTE.has(name) ? name : 'blue'}`;
}

// The stored layout: the order of tile keys and the keys hidden on this device.
function parseLayout(body) {
  const layout = { order: [], hidden: [] };
  if (!body || typeof body !== 'object' || Array.isArray(body)) return layout;
  if (Array.isArray(body.order)) layout.order = body.order.filter((k) => typeof k === 'string');
  if (Array.isArray(body.hidden)) layout.hidden = body.hidden.filter((k) => typeof k === 'string');
  return layout;
}

export class Deck {
  constructor(root, { onUnpaired, toast, confirm, setOffline }) {
    this.root = root;
    this.onUnpaired = onUnpaired;
    this.toast = toast;
    this.confirm = confirm;
    this.setOffline = setOffline;
    this.actions = [];
    this.revision = null;
    this.widgetList = null;
    this.layout = { order: [], hidden: [] };
    this.data = new WidgetData();
    this.widgets = new Map();
    this.buttons = new Map();
    this.stateEvents = new Map();
    this.editing = false;
    this.drag = null;
    this.macName = '';
    this.tickTimer = null;
    this.live = new Live({
      resync: () => this.resync(),
      onEvent: (name, payload) => this.onEvent(name, payload),
      onOnline: (online) => this.setOffline(!online),
      onUnauthorized: () => this.onUnpaired(T.pairUnauthorized),
      onStatus: (status) => { document.body.dataset.live = status; },
    });
  }

  async start() {
    this.buildFrame();
    this.grid.setAttribute('aria-busy', 'true');
    this.status.textContent = T.loading;
    this.loadInfo();
    const [first, layout] = await Promise.all([this.resync(), api.request('GET', '/api/v1/layout')]);
    if (first === 'unauthorized' || layout.status === 401) { this.onUnpaired(T.pairUnauthorized); return; }
    if (layout.status === 200) this.layout = parseLayout(layout.body);
    this.layoutRead = layout.status === 200 || layout.status === 404;
    this.grid.removeAttribute('aria-busy');
    if (first === 'offline') this.setOffline(true);
    this.render();
    this.live.start();
    this.tickTimer = setInterval(() => this.tick(), TICK_MS);
    // Big numbers are fitted with the font's metrics: measure again once the fonts are in.
    this.refit = () => fitAgain(this.grid);
    document.fonts?.addEventListener('loadingdone', this.refit);
    document.fonts?.ready.then(() => this.refit && this.refit());
  }

  stop() {
    this.live.stop();
    delete document.body.dataset.live;
    clearInterval(this.tickTimer);
    this.tickTimer = null;
    if (this.refit) document.fonts?.removeEventListener('loadingdone', this.refit);
    this.refit = null;
    clear(this.root);
  }

  async loadInfo() {
    const res = await api.request('GET', '/api/v1/info', { auth: false });
    if (res.status === 200 && res.body && typeof res.body.name === 'string') {
      this.macName = res.body.name;
      this.title.textContent = this.macName;
      document.title = `${T.appName} · ${this.macName}`;
    }
  }

  // Reads both lists again. → 'ok' | 'unauthorized' | 'offline'
  async resync() {
    const [actions, widgets] = await Promise.all([
      api.request('GET', '/api/v1/actions'),
      api.request('GET', '/api/v1/widgets'),
    ]);
    if (actions.status === 401 || widgets.status === 401) return 'unauthorized';
    if (actions.status !== 200 || widgets.status !== 200) return 'offline';
    this.applyActions(actions.body);
    this.applyWidgets(widgets.body);
    if (this.layoutRead === false) {
      // The layout could not be read at start: read it now, before anything can overwrite it.
      const layout = await api.request('GET', '/api/v1/layout');
      if (layout.status === 200) this.layout = parseLayout(layout.body);
      this.layoutRead = layout.status === 200 || layout.status === 404;
    }
    if (this.grid) this.render();
    return 'ok';
  }

  applyActions(body) {
    if (!body || !Array.isArray(body.actions)) return;
    this.revision = body.revision;
    this.actions = body.actions.filter((a) => a && typeof a.id === 'string');
  }

  applyWidgets(body) {
    if (!body || !Array.isArray(body.widgets)) return;
    this.widgetList = body;
    this.data.groups = Array.isArray(body.groups) ? body.groups : [];
    this.data.options = body.options && typeof body.options === 'object' ? body.options : {};
    this.data.setFeeds(body.feeds);
  }

  async reloadActions() {
    const res = await api.request('GET', '/api/v1/actions');
    if (res.status === 401) { this.onUnpaired(T.pairUnauthorized); return; }
    if (res.status === 200) { this.applyActions(res.body); this.render(); }
  }

  async reloadWidgets() {
    const res = await api.request('GET', '/api/v1/widgets');
    if (res.status === 401) { this.onUnpaired(T.pairUnauthorized); return; }
    if (res.status === 200) { this.applyWidgets(res.body); this.render(); }
  }

  onEvent(name, payload) {
    if (name === 'stats') {
      this.data.setStats(payload);
      for (const w of this.widgets.values()) if (isStatsWidget(w.key)) w.updateStats(this.data.stats);
    } else if (name === 'feed') {
      this.data.setFeed(payload);
      for (const w of this.widgets.values()) if (!isStatsWidget(w.key)) w.updateFeeds();
    } else if (name === 'widgets') {
      this.reloadWidgets();
    } else if (name === 'actions') {
      if (!payload || payload.revision !== this.revision) this.reloadActions();
    } else if (name === 'state') {
      if (payload && typeof payload.id === 'string') this.stateEvent(payload.id, payload.active === true);
    } else if (name === 'revoked') {
      this.onUnpaired(T.pairRevoked);
    }
  }

  tick() {
    for (const w of this.widgets.values()) if (!isStatsWidget(w.key)) w.updateFeeds();
  }

  // ---- frame and tiles

  buildFrame() {
    clear(this.root);
    this.title = h('h1', { class: 'deck-title' }, this.macName || T.appName);
    this.editButton = h('button', { type: 'button', class: 'header-button', 'data-edit': '', onclick: () => this.toggleEdit() }, T.edit);
    this.grid = h('div', { class: 'grid' });
    this.status = h('p', { class: 'deck-status', role: 'status' });
    this.hiddenList = h('div', { class: 'hidden-here' });
    this.editBar = h('div', { class: 'edit-bar' },
      h('p', { class: 'hint' }, T.editHint),
      this.hiddenList,
      h('div', { class: 'edit-actions' },
        h('button', { type: 'button', class: 'secondary', onclick: () => this.resetLayout() }, T.resetLayout),
        h('button', { type: 'button', class: 'danger-text', onclick: () => this.unpair() }, T.unpair)));
    this.root.append(
      h('header', { class: 'deck-header' }, this.title, this.editButton),
      h('main', { class: 'deck-main' }, h('div', { class: 'grid-wrap' }, this.grid), this.status, this.editBar));
  }

  // The tiles in display order: the layout's order first, then what it does not name.
  tiles() {
    const list = [];
    for (const a of this.actions) {
      if (a.off === true) continue;
      list.push({ key: `action:${a.id}`, action: a, span: 1, macHidden: a.hidden === true });
    }
    const w = this.widgetList;
    if (w) {
      const hidden = new Set(Array.isArray(w.hidden) ? w.hidden : []);
      const off = new Set(Array.isArray(w.off) ? w.off : []);
      const options = this.data.options;
      for (const key of w.widgets) {
        if (typeof key !== 'string' || off.has(key) || !isKnownWidget(key)) continue;
        const opt = options[key] || {};
        const span = Number.isFinite(opt.span) ? opt.span : defaultSpan(key);
        list.push({ key, widget: true, span: span >= 2 ? 2 : 1, options: opt, macHidden: hidden.has(key) });
      }
    }
    const byKey = new Map(list.map((t) => [t.key, t]));
    const ordered = [];
    for (const key of this.layout.order) {
      const t = byKey.get(key);
      if (t) { ordered.push(t); byKey.delete(key); }
    }
    for (const t of list) if (byKey.has(t.key)) ordered.push(t);
    return ordered;
  }

  render() {
    if (!this.grid) return;
    if (this.drag) { this.renderLater = true; return; }
    this.renderLater = false;
    const tiles = this.tiles();
    const hiddenHere = new Set(this.layout.hidden);
    clear(this.grid);
    this.widgets = new Map();
    this.buttons = new Map();
    let shown = 0;
    for (const t of tiles) {
      if (hiddenHere.has(t.key)) continue;
      const el = t.macHidden ? this.placeholder(t) : t.action ? this.buttonTile(t) : this.widgetTile(t);
      if (!el) continue;
      el.dataset.key = t.key;
      el.classList.toggle('span-2', t.span === 2);
      if (this.editing) this.addEditControls(el, t);
      this.grid.append(el);
      if (!t.macHidden) shown += 1;
    }
    this.status.textContent = shown || this.editing ? '' : this.widgetList ? T.empty : T.loading;
    this.renderHiddenHere(tiles, hiddenHere);
    for (const w of this.widgets.values()) {
      if (isStatsWidget(w.key)) w.updateStats(this.data.stats); else w.updateFeeds();
    }
  }

  placeholder(t) {
    return h('div', { class: 'tile placeholder', 'aria-hidden': this.editing ? 'false' : 'true' },
      h('span', { class: 'placeholder-label' }, this.editing ? `${this.tileName(t)} · ${T.unavailableNow}` : ''));
  }

  tileName(t) {
    if (t.action) return t.action.label;
    const map = { cpu: T.cpu, gpu: T.gpu, memory: T.memory, disk: T.disk, network: T.network, battery: T.battery, 'feed-compare': T.compareTitle };
    if (map[t.key]) return map[t.key];
    if (t.key.startsWith('group:')) { const g = this.data.groupTitle(t.key.slice(6)); return g ? g.title : t.key.slice(6); }
    if (t.key.startsWith('sessions:')) return T.sessionsTitle;
    if (t.key.startsWith('feed:')) {
      const [, src, item] = t.key.split(':');
      const entry = this.data.sources.get(src);
      const found = entry && (entry.info.items || []).find((x) => x.id === item);
      return found ? found.label : item;
    }
    return t.key;
  }

  widgetTile(t) {
    const widget = createWidget(t.key, this.data, { ...t.options, span: t.span });
    if (!widget) return null;
    this.widgets.set(t.key, widget);
    const kind = t.key.split(':')[0];
    return h('article', { class: `tile widget w-${kind}` }, widget.el);
  }

  buttonTile(t) {
    const a = t.action;
    const icon = a.icon && typeof a.icon === 'object' ? a.icon : {};
    const emoji = typeof icon.emoji === 'string' && icon.emoji ? h('span', { class: 'emoji', 'aria-hidden': 'true' }, icon.emoji) : null;
    let picture;
    if (emoji && !icon.glyph) picture = emoji;
    else if (typeof icon.glyph === 'string') picture = glyph(icon.glyph, 'button-glyph');
    else picture = emoji || glyph('radio_button_checked', 'button-glyph');
    const stateText = h('span', { class: 'toggle-state' });
    // In edit mode the tile is not a button, so that its edit controls are not nested in one.
    const btn = h(this.editing ? 'div' : 'button', { type: this.editing ? null : 'button', class: `tile action ${colorClass(a.color)}`, 'data-action': a.id },
      h('span', { class: 'chip', 'aria-hidden': 'true' }, picture),
      h('span', { class: 'label' }, String(a.label ?? '')),
      a.toggle ? stateText : null,
      h('span', { class: 'run-mark', 'aria-hidden': 'true' }));
    const entry = { action: a, el: btn, stateText, running: false };
    this.buttons.set(a.id, entry);
    if (a.toggle) this.paintToggle(entry, !!(a.state && a.state.active === true));
    const release = () => btn.classList.remove('pressed');
    btn.addEventListener('pointerdown', (ev) => {
      if (this.editing || ev.button > 0) return;
      btn.classList.add('pressed');
    });
    btn.addEventListener('pointerup', release);
    btn.addEventListener('pointercancel', release);
    btn.addEventListener('pointerleave', release);
    btn.addEventListener('contextmenu', (ev) => ev.preventDefault());
    btn.addEventListener('click', () => { if (!this.editing) this.tap(entry); });
    return btn;
  }

  paintToggle(entry, active) {
    entry.active = active;
    entry.el.classList.toggle('on', active);
    entry.el.setAttribute('aria-pressed', active ? 'true' : 'false');
    entry.stateText.textContent = active ? T.toggleOn : T.toggleOff;
  }

  // A state event for a toggle; counted so that a run's own guess never overrides it.
  stateEvent(id, active) {
    this.stateEvents.set(id, (this.stateEvents.get(id) || 0) + 1);
    this.setToggle(id, active);
  }

  setToggle(id, active) {
    const a = this.actions.find((x) => x.id === id);
    if (a && a.toggle) a.state = { active };
    const entry = this.buttons.get(id);
    if (entry && entry.action.toggle) this.paintToggle(entry, active);
  }

  async tap(entry) {
    const a = entry.action;
    if (entry.running) return;
    if (a.confirm && typeof a.confirm === 'object') {
      const ok = await this.confirm({
        title: String(a.confirm.title ?? ''),
        message: String(a.confirm.message ?? ''),
        button: String(a.confirm.button ?? a.label ?? ''),
        danger: true,
      });
      if (!ok) return;
    }
    await this.run(entry);
  }

  async run(entry) {
    const el = entry.el;
    const id = entry.action.id;
    const wasActive = entry.active === true;
    const events = this.stateEvents.get(id) || 0;
    entry.running = true;
    el.classList.remove('ok', 'failed');
    el.classList.add('running');
    el.setAttribute('aria-busy', 'true');
    const res = await api.request('POST', `/api/v1/actions/${encodeURIComponent(entry.action.id)}/run`, { timeout: 60000 });
    entry.running = false;
    el.classList.remove('running');
    el.removeAttribute('aria-busy');
    if (res.status === 200) {
      this.flash(el, 'ok');
      // Until the state event comes (it may already have), show the toggle switched.
      if (entry.action.toggle && (this.stateEvents.get(id) || 0) === events) this.setToggle(id, !wasActive);
      return;
    }
    this.flash(el, 'failed');
    if (res.status === 401) { this.onUnpaired(T.pairUnauthorized); return; }
    if (res.status === 0) { this.toast({ kind: 'failed', title: T.runFailed, message: T.runNoServer }); this.live.wake(); return; }
    if (res.status === 404 && res.error && res.error.code === 'not_found') {
      this.toast({ kind: 'failed', title: T.runFailed, message: res.error.message || T.runGone });
      this.reloadActions();
      return;
    }
    const unavailable = res.status === 503 || (res.error && res.error.code === 'unavailable');
    this.toast({
      kind: unavailable ? 'unavailable' : 'failed',
      title: unavailable ? T.runUnavailable : T.runFailed,
      message: (res.error && res.error.message) || T.pairUnexpected,
    });
  }

  flash(el, cls) {
    el.classList.add(cls);
    clearTimeout(el.flashTimer);
    el.flashTimer = setTimeout(() => el.classList.remove(cls), cls === 'ok' ? 1200 : 2500);
  }

  // ---- edit mode

  toggleEdit() {
    this.editing = !this.editing;
    document.body.classList.toggle('editing', this.editing);
    this.editButton.textContent = this.editing ? T.done : T.edit;
    this.editButton.classList.toggle('primary', this.editing);
    this.render();
    if (!this.editing) this.saveLayout();
  }

  currentOrder() {
    return this.tiles().map((t) => t.key);
  }

  addEditControls(el, t) {
    const name = this.tileName(t);
    el.classList.add('editable');
    el.append(h('div', { class: 'edit-controls' },
      h('button', { type: 'button', class: 'edit-move', 'data-move': 'back', 'aria-label': `${T.moveBack}: ${name}`, onclick: (ev) => { ev.stopPropagation(); this.move(t.key, -1); } }, '‹'),
      h('button', { type: 'button', class: 'edit-hide', 'data-hide': '', 'aria-label': `${T.hideHere}: ${name}`, onclick: (ev) => { ev.stopPropagation(); this.hide(t.key); } }, glyph('visibility_off')),
      h('button', { type: 'button', class: 'edit-move', 'data-move': 'forward', 'aria-label': `${T.moveForward}: ${name}`, onclick: (ev) => { ev.stopPropagation(); this.move(t.key, 1); } }, '›')));
    this.enableDrag(el);
  }

  // Dragging a tile in edit mode: at once with a mouse or pen, after a short hold with a finger
  // (so that a swipe still scrolls the page). The grid's DOM order is the new order.
  enableDrag(el) {
    el.addEventListener('touchmove', (ev) => { if (this.drag && this.drag.active) ev.preventDefault(); }, { passive: false });
    el.addEventListener('pointerdown', (ev) => {
      if (!this.editing || this.drag || ev.button > 0 || ev.target.closest('.edit-controls')) return;
      const drag = { el, id: ev.pointerId, x: ev.clientX, y: ev.clientY, active: false, armed: ev.pointerType !== 'touch' };
      this.drag = drag;
      if (!drag.armed) drag.timer = setTimeout(() => { drag.armed = true; el.classList.add('lifted'); }, 300);
      const move = (e) => {
        if (e.pointerId !== drag.id) return;
        const dx = e.clientX - drag.x;
        const dy = e.clientY - drag.y;
        if (!drag.active) {
          if (Math.hypot(dx, dy) < 6) return;
          if (!drag.armed) { end(false); return; }
          drag.active = true;
          el.classList.add('dragging');
        }
        e.preventDefault();
        el.style.transform = `translate(${dx}px, ${dy}px)`;
        el.style.pointerEvents = 'none';
        const under = document.elementFromPoint(e.clientX, e.clientY);
        el.style.pointerEvents = '';
        const target = under && under.closest('.grid > .tile');
        if (!target || target === el) return;
        const box = target.getBoundingClientRect();
        const after = e.clientX > box.left + box.width / 2;
        const before = { left: el.offsetLeft, top: el.offsetTop };
        this.grid.insertBefore(el, after ? target.nextSibling : target);
        drag.x += el.offsetLeft - before.left;
        drag.y += el.offsetTop - before.top;
        el.style.transform = `translate(${e.clientX - drag.x}px, ${e.clientY - drag.y}px)`;
      };
      const end = (commit) => {
        clearTimeout(drag.timer);
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', up);
        window.removeEventListener('pointercancel', cancel);
        el.classList.remove('lifted', 'dragging');
        el.style.transform = '';
        this.drag = null;
        if (commit && drag.active) {
          const shown = [...this.grid.children].map((c) => c.dataset.key).filter(Boolean);
          this.layout.order = [...shown, ...this.currentOrder().filter((k) => !shown.includes(k))];
          this.render();
        } else if (this.renderLater) {
          this.render();
        }
      };
      const up = (e) => { if (e.pointerId === drag.id) end(true); };
      const cancel = (e) => { if (e.pointerId === drag.id) end(false); };
      window.addEventListener('pointermove', move, { passive: false });
      window.addEventListener('pointerup', up);
      window.addEventListener('pointercancel', cancel);
    });
  }

  move(key, delta) {
    const hiddenHere = new Set(this.layout.hidden);
    const order = this.currentOrder();
    const visible = order.filter((k) => !hiddenHere.has(k));
    const i = visible.indexOf(key);
    const j = i + delta;
    if (i < 0 || j < 0 || j >= visible.length) return;
    const other = visible[j];
    const a = order.indexOf(key);
    const b = order.indexOf(other);
    [order[a], order[b]] = [order[b], order[a]];
    this.layout.order = order;
    this.render();
    const moved = this.grid.querySelector(`[data-key="${CSS.escape(key)}"] [data-move="${delta < 0 ? 'back' : 'forward'}"]`);
    if (moved) moved.focus();
  }

  hide(key) {
    this.layout.order = this.currentOrder();
    if (!this.layout.hidden.includes(key)) this.layout.hidden.push(key);
    this.render();
  }

  unhide(key) {
    const order = this.currentOrder().filter((k) => k !== key);
    order.push(key);
    this.layout.order = order;
    this.layout.hidden = this.layout.hidden.filter((k) => k !== key);
    this.render();
  }

  renderHiddenHere(tiles, hiddenHere) {
    clear(this.hiddenList);
    const hidden = tiles.filter((t) => hiddenHere.has(t.key));
    if (!hidden.length) return;
    this.hiddenList.append(h('h2', {}, T.hiddenHere),
      h('ul', {}, hidden.map((t) => h('li', { 'data-hidden-key': t.key },
        h('span', {}, this.tileName(t)),
        h('button', { type: 'button', class: 'secondary small', onclick: () => this.unhide(t.key) }, T.showHere)))));
  }

  resetLayout() {
    this.layout = { order: [], hidden: [] };
    this.render();
  }

  async saveLayout() {
    if (this.layoutRead === false) { this.toast({ kind: 'failed', title: T.runFailed, message: T.layoutSaveFailed }); return; }
    const body = { version: 1, order: this.currentOrder(), hidden: [...this.layout.hidden] };
    const res = await api.request('PUT', '/api/v1/layout', { body });
    if (res.status === 401) { this.onUnpaired(T.pairUnauthorized); return; }
    if (res.status !== 204 && res.status !== 200) this.toast({ kind: 'failed', title: T.runFailed, message: T.layoutSaveFailed });
  }

  async unpair() {
    const ok = await this.confirm({ title: T.unpairConfirmTitle, message: T.unpairConfirmText, button: T.unpairConfirmButton, danger: true });
    if (!ok) return;
    await api.request('DELETE', '/api/v1/pair');
    this.onUnpaired('', 'info');
  }
}

// Widget tiles: Mac statistics and feeds. Each widget builds its DOM once and then only
// updates texts, bar widths and chart paths when new data arrives.
import { h, clear, setText, svg, glyph } from './dom.js';
import { T } from './texts.js';
import * as fmt from './format.js';

const HISTORY = 40;
const SYSTEM = ['cpu', 'gpu', 'memory', 'disk', 'network', 'battery'];

export function isKnownWidget(key) {
  return SYSTEM.includes(key) || key === 'feed-compare'
    || /^group:./.test(key) || /^sessions:./.test(key) || /^feed:[^:]+:[^:]+$/.test(key);
}

export function defaultSpan(key) {
  return key === 'memory' || key.startsWith('group:') || key.startsWith('sessions:') ? 2 : 1;
}

function remember(list, value) {
  list.push(Math.max(0, value));
  if (list.length > HISTORY) list.splice(0, list.length - HISTORY);
}

// Shared data that every widget reads: the last stats reading with CPU, GPU and network history, the
// feed sources by id (with the moment each info arrived, for ages), the groups and the options.
export class WidgetData {
  constructor() {
    this.stats = null;
    this.history = { cpu: [], gpu: [], network: { down: [], up: [] } };
    this.sources = new Map();
    this.groups = [];
    this.options = {};
  }

  setStats(stats) {
    this.stats = stats && typeof stats === 'object' ? stats : null;
    for (const kind of ['cpu', 'gpu']) {
      const usage = this.stats && this.stats[kind] && this.stats[kind].usage;
      if (typeof usage === 'number' && Number.isFinite(usage)) remember(this.history[kind], Math.min(100, usage));
    }
    const n = this.stats && this.stats.network;
    if (n && Number.isFinite(n.down) && Number.isFinite(n.up)) {
      remember(this.history.network.down, n.down);
      remember(this.history.network.up, n.up);
    }
  }

  setFeeds(infos) {
    this.sources = new Map();
    for (const info of Array.isArray(infos) ? infos : []) this.setFeed(info);
  }

  setFeed(info) {
    if (!info || typeof info.id !== 'string') return;
    this.sources.set(info.id, { info, at: Date.now() });
  }

  groupTitle(id) {
    const g = this.groups.find((x) => x && x.id === id);
    return g ? g : null;
  }

  sourcesIn(groupId) {
    return [...this.sources.values()].filter((s) => s.info.group === groupId);
  }

  // Items of a group: the source with the most items first, without repeated ids.
  itemsIn(groupId, preferred) {
    const list = this.sourcesIn(groupId);
    if (!list.length) return [];
    let lead = list.find((s) => s.info.id === preferred);
    if (!lead) {
      lead = list[0];
      for (const s of list) if ((s.info.items || []).length > (lead.info.items || []).length) lead = s;
    }
    const ordered = [lead, ...list.filter((s) => s !== lead)];
    const seen = new Set();
    const out = [];
    for (const s of ordered) {
      for (const item of s.info.items || []) {
        if (!item || seen.has(item.id)) continue;
        seen.add(item.id);
        out.push({ item, source: s });
      }
    }
    return out;
  }

  // Seconds since a dated thing was received: its age at delivery plus the time since.
  age(entry, thing) {
    return (Number(thing.age) || 0) + (Date.now() - entry.at) / 1000;
  }

  thresholds(groupId) {
    const o = groupId ? this.options[`group:${groupId}`] : null;
    const yellow = o && Number.isFinite(o.yellow) ? o.yellow : 50;
    const red = o && Number.isFinite(o.red) ? o.red : 80;
    return { yellow, red };
  }
}

function levelClass(value, { yellow, red }) {
  if (value >= red) return 'level-high';
  if (value >= yellow) return 'level-warn';
  return 'level-ok';
}

// Seconds until an item's `until`, or null. `until` is a Unix time (seconds or milliseconds);
// a small number counts as seconds from when the item was posted.
function secondsUntil(item, age) {
  const u = item.until;
  if (typeof u !== 'number' || !Number.isFinite(u)) return null;
  if (u > 1e11) return (u - Date.now()) / 1000;
  if (u > 1e9) return u - Date.now() / 1000;
  return u - age;
}

function resetText(seconds) {
  if (seconds === null) return '';
  return seconds > 0 ? T.resetsIn(fmt.duration(seconds)) : T.resetsSoon;
}

const ICONS = { cpu: 'memory', gpu: 'developer_board', memory: 'sd_card', disk: 'storage', network: 'wifi', battery: 'battery_full' };

// A bar: the parts from the leading edge, each 2 px narrower than its share (the gap after it),
// then the track. One part is drawn by the style sheet from --f; several by a gradient.
function bar(extraClass = '') {
  const el = h('span', { class: `bar ${extraClass}`.trim(), role: 'presentation' });
  return { el };
}

function clamp01(x) {
  return Math.max(0, Math.min(1, Number.isFinite(x) ? x : 0));
}

function setBar(b, fraction, cls) {
  const value = clamp01(fraction).toFixed(4);
  if (b.fraction !== value) { b.el.style.setProperty('--f', value); b.fraction = value; }
  if (cls !== undefined && b.el.dataset.level !== cls) {
    b.el.classList.remove('level-ok', 'level-warn', 'level-high');
    if (cls) b.el.classList.add(cls);
    b.el.dataset.level = cls;
  }
}

function setStack(b, parts) {
  let at = '0px';
  const stops = [];
  for (const { fraction, color } of parts) {
    const end = `calc(${at} + max(0px, ${(clamp01(fraction) * 100).toFixed(3)}% - 2px))`;
    stops.push(`${color} ${at} ${end}`, `transparent ${end} calc(${end} + 2px)`);
    at = `calc(${end} + 2px)`;
  }
  stops.push(`var(--track) ${at}`);
  const background = `linear-gradient(to right, ${stops.join(', ')})`;
  if (b.background !== background) { b.el.style.background = background; b.background = background; }
}

// The big number: the value with its unit after it ("71" and "%", "188" and "GB").
const UNIT = /^(.*?\d)(\s?)(%|[^\d\s,.:].*)$/u;

export function bigNumber(extraClass = 'w-value') {
  const num = h('span', { class: 'big-num' });
  const unit = h('span', { class: 'big-unit' });
  const el = h('div', { class: `${extraClass} big`, 'data-value': '' }, num, unit);
  return { el, num, unit, text: null };
}

export function setBig(big, text) {
  const value = String(text);
  if (big.text === value) return;
  big.text = value;
  const match = UNIT.exec(value);
  const [num, space, unit] = match ? match.slice(1) : [value, '', ''];
  setText(big.num, num);
  clear(big.unit);
  // The text keeps its space (read aloud, copied); the style sheet sets the gap instead.
  if (unit) big.unit.append(space ? h('span', { class: 'sp' }, space) : '', unit);
  big.unit.classList.toggle('tight', unit.startsWith('%'));
  big.unit.hidden = !unit;
  fitBig(big.el);
}

// Width of the value and unit in ems of the value's font, from the font's own metrics (a
// canvas measures without laying the page out), so that the style sheet can shrink the row
// to the tile's width: font-size = min(34.22 points, width / ems).
// Widths are remembered per text; fitAgain() forgets them once the fonts have loaded.
let measure = null;
function emWidth(text, scale) {
  if (!text) return 0;
  if (!measure) {
    const context = document.createElement('canvas').getContext('2d');
    context.font = '600 100px "Deck Rounded", "Deck Text", sans-serif';
    measure = { context, widths: new Map() };
  }
  if (!measure.widths.has(text)) measure.widths.set(text, measure.context.measureText(text).width / 100);
  return measure.widths.get(text) * scale;
}

export function fitAgain(root) {
  measure = null;
  for (const el of root.querySelectorAll('.big')) fitBig(el);
}

export function fitBig(el) {
  const unitEl = el.querySelector('.big-unit');
  const unit = unitEl.hidden ? '' : unitEl.textContent.trim();
  const gap = unit ? (unit.startsWith('%') ? 1 : 4) / 34.22 : 0;
  const ems = (emWidth(el.querySelector('.big-num').textContent, 1) + emWidth(unit, 15 / 34.22) + gap) * 1.06;
  el.style.setProperty('--ems', Math.max(ems, 0.5).toFixed(3));
}

function head(title, icon, { source = null, count = false } = {}) {
  const titleEl = h('span', { class: 'w-title' }, title);
  const extra = count ? h('span', { class: 'w-count' }) : source !== null ? h('span', { class: 'w-source' }, source) : null;
  const el = h('div', { class: 'w-head' }, icon ? glyph(icon, 'w-icon') : null, titleEl, extra);
  return { el, title: titleEl, extra };
}

// A chart of the last samples, from the first one on: n samples spread over the whole width,
// one sample as a flat line. Values run from 0 (bottom) to `top` (top edge).
function chart(withSecond) {
  const line = svg('path', { class: 'chart-line', d: '' });
  const area = svg('path', { class: 'chart-area', d: '' });
  const second = withSecond ? svg('path', { class: 'chart-second', d: '' }) : null;
  const el = svg('svg', { class: 'chart', viewBox: '0 0 100 60', preserveAspectRatio: 'none', 'aria-hidden': 'true' });
  el.append(area, line);
  if (second) el.append(second);
  return { el, line, area, second };
}

function pathOf(values, top) {
  const list = values.length === 1 ? [values[0], values[0]] : values;
  const step = 100 / (list.length - 1);
  return `M${list.map((v, i) => `${(i * step).toFixed(2)},${(60 - (60 * v) / top).toFixed(2)}`).join('L')}`;
}

function drawChart(c, first, second, top) {
  if (!first.length || !(top > 0)) {
    for (const p of [c.line, c.area, c.second]) p?.setAttribute('d', '');
    return;
  }
  const d = pathOf(first, top);
  c.line.setAttribute('d', d);
  c.area.setAttribute('d', `${d}L100,60L0,60Z`);
  if (c.second) c.second.setAttribute('d', second.length ? pathOf(second, top) : '');
}

class Widget {
  constructor(key, data, options) {
    this.key = key;
    this.data = data;
    this.options = options || {};
    this.el = h('div', { class: 'w-body' });
  }
  get wide() { return (this.options.span || 1) >= 2; }
  updateStats() {}
  updateFeeds() {}
  tick() {}
}

class UsageWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    // No small line: a dash stands for a missing reading, so the first one moves nothing.
    this.big = bigNumber();
    const content = h('div', { class: 'w-content' });
    if (this.wide) {
      this.chart = chart(false);
      content.append(h('div', { class: 'w-row' }, this.big.el, this.chart.el));
    } else {
      this.bar = bar();
      content.append(this.big.el, this.bar.el);
    }
    this.el.append(head(T[key], ICONS[key]).el, content);
  }
  updateStats(stats) {
    const part = stats && stats[this.key];
    const usage = part && typeof part.usage === 'number' ? part.usage : null;
    setBig(this.big, usage === null ? T.noReading : fmt.percent(usage));
    this.big.el.title = usage === null ? T.waitingReading : '';
    if (this.bar) setBar(this.bar, usage === null ? 0 : usage / 100);
    if (this.chart) drawChart(this.chart, this.data.history[this.key], [], 100);
  }
}

class MemoryWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    this.big = bigNumber();
    this.sub = h('span', { class: 'w-sub' });
    this.bar = bar('stack');
    const content = h('div', { class: 'w-content' }, this.big.el, this.sub, this.bar.el);
    this.legend = null;
    if (this.options.legend && this.wide) {
      // The legend names the bar's parts by colour; their sizes are its items' titles, so that
      // changing numbers never move it.
      this.legendItems = {};
      const rows = ['apps', 'wired', 'compressed'].map((part) => {
        const label = { apps: T.memoryApps, wired: T.memoryWired, compressed: T.memoryCompressed }[part];
        this.legendItems[part] = h('li', {}, h('span', { class: `dot seg-${part}` }), h('span', { class: 'legend-label' }, label));
        return this.legendItems[part];
      });
      this.legend = h('ul', { class: 'legend', 'data-legend': '' }, rows);
      content.append(this.legend);
    }
    this.el.append(head(T.memory, ICONS.memory).el, content);
  }
  updateStats(stats) {
    const m = stats && stats.memory;
    if (!m || !(m.total > 0)) {
      setBig(this.big, T.noReading);
      setText(this.sub, T.waitingReading);
      return;
    }
    setBig(this.big, fmt.percent((m.used / m.total) * 100));
    setText(this.sub, T.memoryOf(fmt.bytes(m.used, 1024), fmt.bytes(m.total, 1024)));
    const colors = { apps: 'var(--series-1)', wired: 'var(--series-2)', compressed: 'var(--series-3)' };
    setStack(this.bar, ['apps', 'wired', 'compressed'].map((part) => ({ fraction: (Number(m[part]) || 0) / m.total, color: colors[part] })));
    if (this.legend) {
      for (const part of ['apps', 'wired', 'compressed']) this.legendItems[part].title = fmt.bytes(Number(m[part]) || 0, 1024);
    }
  }
}

class DiskWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    this.big = bigNumber();
    this.sub = h('span', { class: 'w-sub' });
    this.bar = bar();
    this.el.append(head(T.disk, ICONS.disk).el, h('div', { class: 'w-content' }, this.big.el, this.sub, this.bar.el));
  }
  updateStats(stats) {
    const d = stats && stats.disk;
    if (!d || !(d.total > 0)) { setBig(this.big, T.noReading); setText(this.sub, T.waitingReading); return; }
    const used = this.options.number === 'used';
    const amount = used ? d.used : Math.max(0, d.total - d.used);
    setBig(this.big, fmt.bytes(amount));
    setText(this.sub, `${used ? T.diskUsed : T.diskFree} ${T.diskOf(fmt.bytes(d.total))}`);
    setBar(this.bar, d.used / d.total, levelClass((d.used / d.total) * 100, { yellow: 80, red: 90 }));
  }
}

class NetworkWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    this.down = h('span', { class: 'rate', 'data-down': '' });
    this.up = h('span', { class: 'rate', 'data-up': '' });
    const rows = h('div', { class: 'net-rows' },
      h('div', { class: 'net-row' }, h('span', { class: 'arrow', 'aria-label': T.netDown, title: T.netDown }, '↓'), this.down),
      h('div', { class: 'net-row' }, h('span', { class: 'arrow', 'aria-label': T.netUp, title: T.netUp }, '↑'), this.up));
    this.chart = this.wide ? chart(true) : null;
    this.el.append(head(T.network, ICONS.network).el,
      h('div', { class: 'w-content' }, h('div', { class: 'w-row' }, rows, this.chart ? this.chart.el : null)));
  }
  updateStats(stats) {
    const n = stats && stats.network;
    const bits = this.options.unit === 'bits';
    setText(this.down, n ? fmt.rate(n.down, bits) : T.noReading);
    setText(this.up, n ? fmt.rate(n.up, bits) : T.noReading);
    if (this.chart) {
      const { down, up } = this.data.history.network;
      drawChart(this.chart, down, up, Math.max(1, ...down, ...up));
    }
  }
}

class BatteryWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    this.big = bigNumber();
    this.sub = h('span', { class: 'w-sub' });
    this.bar = bar('battery-bar');
    this.el.append(head(T.battery, ICONS.battery).el, h('div', { class: 'w-content' }, this.big.el, this.sub, this.bar.el));
  }
  updateStats(stats) {
    const b = stats && stats.battery;
    if (!b || typeof b.level !== 'number') { setBig(this.big, T.noReading); setText(this.sub, T.waitingReading); return; }
    const warn = Number.isFinite(this.options.warnBelow) ? this.options.warnBelow : 20;
    setBig(this.big, `${b.charging ? '⚡ ' : ''}${fmt.percent(b.level)}`);
    const low = b.level < warn && !b.charging;
    setBar(this.bar, b.level / 100, low ? 'level-high' : 'level-ok');
    this.el.closest?.('.tile')?.classList.toggle('warning', low);
    const state = b.charging ? T.batteryCharging : b.plugged ? T.batteryPlugged : T.batteryOnBattery;
    let time = '';
    if (Number.isFinite(b.minutesLeft) && b.minutesLeft > 0) {
      time = b.charging ? T.batteryToFull(fmt.minutes(b.minutesLeft)) : T.batteryLeft(fmt.minutes(b.minutesLeft));
    }
    setText(this.sub, time ? `${state} · ${time}` : state);
  }
}

// One line of a feed item: label, bar and value for a percentage, the lines of a text item.
function itemLine(entry, item, data, thresholds, { short = false, sourceName = null } = {}) {
  const age = data.age(entry, item);
  const label = sourceName || (short && item.short ? item.short : item.label);
  if (item.kind === 'percent') {
    const value = Number(item.value);
    const b = bar();
    setBar(b, value / 100, levelClass(value, thresholds));
    const reset = resetText(secondsUntil(item, age));
    return h('li', { class: 'feed-line percent', 'data-item': item.id },
      h('div', { class: 'line-top' },
        item.icon ? glyph(item.icon, 'line-icon') : null,
        h('span', { class: 'line-label' }, label),
        h('span', { class: 'line-value' }, Number.isFinite(value) ? fmt.percent(value) : T.noReading)),
      b.el,
      reset ? h('span', { class: 'line-reset' }, reset) : null);
  }
  const lines = Array.isArray(item.lines) ? item.lines : [];
  return h('li', { class: 'feed-line text', 'data-item': item.id },
    h('div', { class: 'line-top' },
      item.icon ? glyph(item.icon, 'line-icon') : null,
      h('span', { class: 'line-label' }, label)),
    lines.map((text) => h('span', { class: 'line-text' }, text)));
}

function newestAge(data, entries) {
  let best = Infinity;
  for (const entry of entries) {
    for (const item of entry.info.items || []) best = Math.min(best, data.age(entry, item));
    for (const act of entry.info.activity || []) best = Math.min(best, data.age(entry, act));
  }
  return best;
}

class GroupWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    this.groupId = key.slice('group:'.length);
    const g = data.groupTitle(this.groupId);
    // A wide tile names its source in the header (the one it shows first, "+N" for the others).
    const top = head(g ? g.title : this.groupId, g && g.icon, { source: this.wide ? '' : null });
    this.title = top.title;
    this.source = top.extra;
    this.list = h('ul', { class: 'feed-lines' });
    this.note = h('span', { class: 'w-sub stale-note' });
    this.el.append(top.el, this.list, this.note);
  }
  updateFeeds() {
    const data = this.data;
    const g = data.groupTitle(this.groupId);
    if (g) setText(this.title, g.title);
    const sources = data.sourcesIn(this.groupId);
    const preferred = typeof this.options.source === 'string' ? this.options.source : null;
    const all = data.itemsIn(this.groupId, preferred);
    const ids = Array.isArray(this.options.lines) ? this.options.lines : all.slice(0, 4).map((x) => x.item.id);
    const thresholds = data.thresholds(this.groupId);
    if (this.source) {
      const lead = all.length ? all[0].source.info.name : '';
      const named = lead && !(this.options.compare && sources.length > 1);
      setText(this.source, named ? `${lead}${sources.length > 1 ? ` +${sources.length - 1}` : ''}` : '');
    }
    clear(this.list);
    const short = (this.options.span || 2) < 2;
    for (const id of ids) {
      if (this.options.compare && sources.length > 1) {
        const rows = sources
          .map((entry) => ({ entry, item: (entry.info.items || []).find((x) => x.id === id) }))
          .filter((x) => x.item);
        if (!rows.length) continue;
        this.list.append(h('li', { class: 'compare-head' }, rows[0].item.short && short ? rows[0].item.short : rows[0].item.label));
        for (const row of rows) {
          this.list.append(itemLine(row.entry, row.item, data, thresholds, { sourceName: row.entry.info.name }));
        }
        continue;
      }
      const found = all.find((x) => x.item.id === id);
      if (found) this.list.append(itemLine(found.source, found.item, data, thresholds, { short }));
    }
    if (!this.list.firstChild) this.list.append(h('li', { class: 'feed-empty' }, T.noItems));
    this.tick();
  }
  tick() {
    const stale = (Number.isFinite(this.options.staleMinutes) ? this.options.staleMinutes : 30) * 60;
    const age = newestAge(this.data, this.data.sourcesIn(this.groupId));
    const isStale = Number.isFinite(age) && age >= stale;
    const tile = this.el.closest('.tile');
    if (tile) tile.classList.toggle('stale', isStale);
    setText(this.note, isStale ? T.stale(fmt.duration(age)) : '');
  }
}

const STATE_ORDER = ['waiting', 'working', 'done', 'idle'];

class SessionsWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    this.groupId = key.slice('sessions:'.length);
    const g = data.groupTitle(this.groupId);
    const top = head(T.sessionsTitle, g && g.icon, { count: true });
    this.count = top.extra;
    this.list = h('ul', { class: 'sessions' });
    this.el.append(top.el, this.list);
  }
  updateFeeds() { this.tick(); }
  tick() {
    const data = this.data;
    const sources = data.sourcesIn(this.groupId);
    const rows = [];
    for (const entry of sources) {
      for (const act of entry.info.activity || []) {
        if (!act || act.state === 'ended') continue;
        const age = data.age(entry, act);
        if (!(Number(act.ttl) > age)) continue;
        const since = (Number.isFinite(act.since) ? act.since : Number(act.age) || 0) + (Date.now() - entry.at) / 1000;
        rows.push({ act, entry, since });
      }
    }
    rows.sort((a, b) => STATE_ORDER.indexOf(a.act.state) - STATE_ORDER.indexOf(b.act.state));
    const signature = JSON.stringify(rows.map((r) => [r.act.key, r.act.state, r.act.label, Math.floor(r.since / 60)]));
    if (signature === this.signature) return;
    this.signature = signature;
    clear(this.list);
    setText(this.count, rows.length ? String(rows.length) : '');
    const many = sources.length > 1;
    for (const { act, entry, since } of rows) {
      const state = T.sessionState[act.state] || act.state;
      this.list.append(h('li', { class: `session state-${act.state}`, 'data-session': act.key || '' },
        h('span', { class: 'state-dot', 'aria-hidden': 'true' }),
        h('span', { class: 'session-label' }, act.label || T.sessionFallback,
          many ? h('span', { class: 'session-source' }, ` · ${entry.info.name}`) : null),
        h('span', { class: 'session-state' }, state),
        h('span', { class: 'session-since' }, since < 60 ? T.sinceNow : T.sinceText(fmt.duration(since)))));
    }
    if (!rows.length) this.list.append(h('li', { class: 'feed-empty' }, T.noSessions));
  }
}

// One item of a feed on its own tile: its label over the value as a big number, the source's
// name and the bar in the level's colour (or the lines of a text item).
class FeedItemWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    const [, sourceId, itemId] = key.split(':');
    this.sourceId = sourceId;
    this.itemId = itemId;
    const top = head(itemId);
    this.head = top.el;
    this.title = top.title;
    this.content = h('div', { class: 'w-content' });
    this.el.append(top.el, this.content);
  }
  updateFeeds() {
    const entry = this.data.sources.get(this.sourceId);
    const item = entry && (entry.info.items || []).find((x) => x.id === this.itemId);
    clear(this.content);
    if (!item) { this.content.append(h('span', { class: 'feed-empty' }, T.noItems)); return; }
    setText(this.title, !this.wide && item.short ? item.short : item.label);
    const icon = this.head.querySelector('.w-icon');
    if (item.icon && !icon) this.head.prepend(glyph(item.icon, 'w-icon'));
    const source = h('span', { class: 'w-sub' }, entry.info.name);
    if (item.kind === 'percent') {
      const value = Number(item.value);
      const big = bigNumber('line-value');
      const b = bar();
      setBar(b, value / 100, levelClass(value, this.data.thresholds(entry.info.group)));
      this.content.append(h('div', { class: 'feed-line percent', 'data-item': item.id }, big.el, source, b.el));
      setBig(big, Number.isFinite(value) ? fmt.percent(value) : T.noReading);
    } else {
      const lines = Array.isArray(item.lines) ? item.lines : [];
      this.content.append(h('div', { class: 'feed-line text', 'data-item': item.id },
        lines.map((text) => h('span', { class: 'line-text' }, text)), source));
    }
  }
}

class CompareWidget extends Widget {
  constructor(key, data, options) {
    super(key, data, options);
    const top = head(T.compareTitle, 'compare_arrows');
    this.list = h('ul', { class: 'feed-lines' });
    this.el.append(top.el, this.list);
  }
  updateFeeds() {
    const byId = new Map();
    for (const entry of this.data.sources.values()) {
      for (const item of entry.info.items || []) {
        if (item.compare !== true) continue;
        if (!byId.has(item.id)) byId.set(item.id, []);
        byId.get(item.id).push({ entry, item });
      }
    }
    clear(this.list);
    for (const rows of byId.values()) {
      this.list.append(h('li', { class: 'compare-head' }, rows[0].item.label));
      for (const { entry, item } of rows) {
        this.list.append(itemLine(entry, item, this.data, this.data.thresholds(entry.info.group), { sourceName: entry.info.name }));
      }
    }
    if (!this.list.firstChild) this.list.append(h('li', { class: 'feed-empty' }, T.noItems));
  }
}

export function createWidget(key, data, options) {
  if (key === 'cpu' || key === 'gpu') return new UsageWidget(key, data, options);
  if (key === 'memory') return new MemoryWidget(key, data, options);
  if (key === 'disk') return new DiskWidget(key, data, options);
  if (key === 'network') return new NetworkWidget(key, data, options);
  if (key === 'battery') return new BatteryWidget(key, data, options);
  if (key.startsWith('group:')) return new GroupWidget(key, data, options);
  if (key.startsWith('sessions:')) return new SessionsWidget(key, data, options);
  if (key.startsWith('feed:')) return new FeedItemWidget(key, data, options);
  if (key === 'feed-compare') return new CompareWidget(key, data, options);
  return null;
}

export function isStatsWidget(key) {
  return SYSTEM.includes(key);
}

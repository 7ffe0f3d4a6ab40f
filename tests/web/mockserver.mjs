// A stand-in deck server for the browser tests: the /api/v1 surface, the event stream and the
// static web files, with fake Mac backends. It is driven by JSON lines on standard input
// ({"id":1,"cmd":"approve","requestId":"…"}) and answers with JSON lines on standard output
// ({"id":1,"ok":true,…}); its first line is {"event":"listening","port":N}.
//
// Usage: node mockserver.mjs --web <folder> --data <folder> [--port N] [--host 127.0.0.1]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import readline from 'node:readline';

const args = Object.fromEntries(process.argv.slice(2).reduce((acc, v, i, all) => {
  if (v.startsWith('--')) acc.push([v.slice(2), all[i + 1]]);
  return acc;
}, []));
const webRoot = path.resolve(args.web || 'resources/web');
const dataDir = path.resolve(args.data || fs.mkdtempSync('/tmp/brimtile-mock-'));
const host = args.host || '127.0.0.1';
fs.mkdirSync(path.join(dataDir, 'layouts'), { recursive: true });

// ---- clock: wall time plus a test-controlled offset
let clockOffset = 0;
const now = () => Date.now() + clockOffset;

// ---- tokens
const randomToken = (n) => crypto.randomBytes(n).toString('base64url');
const sha256Hex = (s) => crypto.createHash('sha256').update(s, 'utf8').digest('hex');
const constantTimeEquals = (a, b) => {
  const x = Buffer.from(a, 'utf8');
  const y = Buffer.from(b, 'utf8');
  return x.length === y.length && crypto.timingSafeEqual(x, y);
};

// ---- pairing (devices kept in devices.json so that a restart keeps them)
const devicesFile = path.join(dataDir, 'devices.json');
let devices = [];
try { devices = JSON.parse(fs.readFileSync(devicesFile, 'utf8')); } catch { devices = []; }
const saveDevices = () => fs.writeFileSync(devicesFile, JSON.stringify(devices));
let requests = [];
let secret = null;
const attempts = new Map();

function expireRequests() {
  const t = now();
  for (const r of requests) if (r.status === 'pending' && t - r.createdAt > 120000) r.status = 'expired';
  requests = requests.filter((r) => r.status === 'pending' || t - r.createdAt <= 600000);
}

function addDevice(id, name, platform) {
  const token = randomToken(32);
  devices = devices.filter((d) => d.id !== id);
  devices.push({ id, name, platform, tokenHash: sha256Hex(token), pairedAt: now(), lastSeen: now() });
  saveDevices();
  return token;
}

function deviceForToken(token) {
  const hash = sha256Hex(token);
  return devices.find((d) => constantTimeEquals(d.tokenHash, hash)) || null;
}

function removeDevice(id) {
  devices = devices.filter((d) => d.id !== id);
  saveDevices();
  for (const s of streams) {
    if (s.deviceId === id) { s.res.write('event: revoked\ndata: {}\n\n'); s.res.end(); }
  }
  fs.rmSync(layoutFile(id), { force: true });
}

// ---- actions and keep-awake
const confirmations = {
  sleep: { title: 'Pôr o Mac em repouso?', message: 'O deck volta a responder quando o Mac acordar.', button: 'Repouso' },
  restart: { title: 'Reiniciar o Mac?', message: 'Os apps abertos podem pedir para salvar antes; se algum não deixar, o Mac não reinicia.', button: 'Reiniciar' },
  shutdown: { title: 'Desligar o Mac?', message: 'Os apps abertos podem pedir para salvar antes; se algum não deixar, o Mac não desliga.', button: 'Desligar' },
};
const core = new Set(['keep-awake', 'media-previous', 'media-play-pause', 'media-next', 'volume-down', 'volume-up']);
let actions = [
  ['calculator', 'Calculadora', 'calculate', 'orange', { openApp: {} }],
  ['notes', 'Notas', 'sticky_note_2', 'yellow', { openApp: {} }],
  ['music', 'Música', 'music_note', 'pink', { openApp: {} }],
  ['youtube', 'YouTube', 'smart_display', 'red', { openURL: {} }],
  ['keep-awake', 'Manter acordado', 'coffee', 'orange', { keepAwake: {} }],
  ['media-previous', 'Anterior', 'skip_previous', 'pink', { media: 'previous' }],
  ['media-play-pause', 'Tocar ou pausar', 'play_circle', 'pink', { media: 'playPause' }],
  ['media-next', 'Próxima', 'skip_next', 'pink', { media: 'next' }],
  ['volume-down', 'Diminuir o volume', 'volume_down', 'blue', { media: 'volumeDown' }],
  ['volume-up', 'Aumentar o volume', 'volume_up', 'blue', { media: 'volumeUp' }],
  ['volume-mute', 'Tirar e pôr o som', 'volume_off', 'blue', { media: 'mute' }],
  ['power-sleep', 'Repouso', 'bedtime', 'indigo', { power: 'sleep' }],
  ['power-restart', 'Reiniciar', 'restart_alt', 'orange', { power: 'restart' }],
  ['power-shutdown', 'Desligar', 'power_settings_new', 'red', { power: 'shutdown' }],
  ['monitor-input', 'Trocar o monitor', 'monitor', 'teal', { monitorInput: {} }],
].map(([id, label, glyph, color, kind]) => ({ id, label, icon: { glyph }, color, kind }));
let revision = 1;
let keepAwake = false;
const runs = [];
const results = new Map();

// ---- settings, visibility and the fake Mac's readings
const settings = { show: {}, span: {}, memoryLegend: true, diskShowsUsed: false, networkInBits: false, batteryWarning: 20, groups: {} };
let reading = {
  cpu: { usage: 12.5 },
  memory: { total: 17179869184, used: 9663676416, apps: 6442450944, wired: 2147483648, compressed: 1073741824 },
  disk: { total: 500000000000, used: 312000000000 },
  network: { down: 1250000, up: 125000 },
  battery: { level: 76, charging: false, plugged: false, minutesLeft: 190 },
  gpu: { usage: 8 },
};
let latest = null;
let lastSnapshot = null;

function defaultShow(key) {
  if (['network', 'gpu', 'battery'].includes(key) || key.startsWith('group:')) return 'whenAvailable';
  if (key.startsWith('action:')) {
    const a = actions.find((x) => x.id === key.slice(7));
    return a && (a.kind.openApp || a.kind.openFile || a.kind.monitorInput) ? 'whenAvailable' : 'always';
  }
  return 'always';
}
const show = (key) => settings.show[key] || defaultShow(key);
const spanOf = (key) => settings.span[key] ?? (key === 'memory' || key.startsWith('group:') || key.startsWith('sessions:') ? 2 : 1);
const groupOptions = (id) => ({ compare: false, yellow: 50, red: 80, staleMinutes: 30, ...(settings.groups[id] || {}) });
const kinds = () => ['cpu', 'memory', 'disk', 'network', ...(reading.battery ? ['battery'] : []), ...(reading.gpu ? ['gpu'] : [])];

function compute() {
  const snap = { hiddenWidgets: [], offWidgets: [], hiddenActions: [], offActions: [] };
  for (const key of ['cpu', 'memory', 'disk']) {
    if (show(key) === 'never') { snap.hiddenWidgets.push(key); snap.offWidgets.push(key); }
  }
  const cond = { network: () => true, battery: () => !!reading.battery && !reading.battery.plugged, gpu: () => !!reading.gpu };
  for (const key of ['network', 'battery', 'gpu']) {
    const s = show(key);
    if (s === 'never') { snap.hiddenWidgets.push(key); snap.offWidgets.push(key); } else if (s === 'whenAvailable' && !cond[key]()) snap.hiddenWidgets.push(key);
  }
  for (const g of feedGroups()) {
    const keys = [`group:${g.id}`, ...widgetIDsInGroup(g.id)];
    const s = show(`group:${g.id}`);
    if (s === 'never') { snap.hiddenWidgets.push(...keys); snap.offWidgets.push(...keys); } else if (s === 'whenAvailable' && !isFresh(g.id)) snap.hiddenWidgets.push(...keys);
  }
  for (const a of actions) {
    const s = show(`action:${a.id}`);
    if (s === 'never') { snap.hiddenActions.push(a.id); snap.offActions.push(a.id); } else if (s === 'whenAvailable' && a.kind.openApp && a.kind.openApp.missing) snap.hiddenActions.push(a.id);
  }
  return snap;
}

function refresh() {
  const snap = compute();
  if (!lastSnapshot) { lastSnapshot = snap; return; }
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  if (!same(snap.hiddenWidgets, lastSnapshot.hiddenWidgets) || !same(snap.offWidgets, lastSnapshot.offWidgets)) broadcast('widgets', {});
  if (!same(snap.hiddenActions, lastSnapshot.hiddenActions) || !same(snap.offActions, lastSnapshot.offActions)) bumpActions();
  lastSnapshot = snap;
}

function bumpActions() {
  revision += 1;
  broadcast('actions', { revision });
}

function widgetOptions() {
  const out = {};
  for (const key of ['cpu', 'gpu', 'memory', 'disk', 'network', 'battery']) out[key] = { span: spanOf(key) };
  out.memory.legend = settings.memoryLegend;
  out.disk.number = settings.diskShowsUsed ? 'used' : 'free';
  out.network.unit = settings.networkInBits ? 'bits' : 'bytes';
  out.battery.warnBelow = settings.batteryWarning;
  for (const g of feedGroups()) {
    const o = groupOptions(g.id);
    const ids = itemsInGroup(g.id).map((i) => i.id);
    const lines = o.lines ? ids.filter((id) => o.lines.includes(id)) : ids.length < 5 ? ids : ids.slice(0, 4);
    out[`group:${g.id}`] = { span: spanOf(`group:${g.id}`), lines, compare: o.compare, ...(o.source ? { source: o.source } : {}), yellow: o.yellow, red: o.red };
    if (hasSessions(g.id)) out[`sessions:${g.id}`] = { span: spanOf(`sessions:${g.id}`) };
  }
  return out;
}

// ---- feeds
let sources = [];
const clean = (s) => (typeof s === 'string' ? [...s.trim()].slice(0, 60).join('') : undefined);

function applyPost(post) {
  if (!post || typeof post.source !== 'string' || !/^[a-z0-9][a-z0-9._@-]{0,31}$/.test(post.source) || !Array.isArray(post.items)) return 'rejected';
  for (const i of post.items) if (!i || !/^[a-z0-9_-]{1,32}$/.test(i.id) || !['percent', 'text'].includes(i.kind) || typeof i.label !== 'string') return 'rejected';
  const before = JSON.stringify(widgetIDs());
  let src = sources.find((s) => s.id === post.source);
  if (!src) {
    if (sources.length >= 8) return 'tooManySources';
    src = { id: post.source, title: clean(post.title) || post.source, items: [] };
    sources.push(src);
  } else if (clean(post.title)) src.title = clean(post.title);
  if (post.group && typeof post.group.id === 'string') src.group = { id: post.group.id, title: clean(post.group.title) || post.group.id, ...(post.group.icon ? { icon: post.group.icon } : {}) };
  else delete src.group;
  const t = now();
  for (const p of post.items) {
    const item = { id: p.id, kind: p.kind, label: clean(p.label) };
    if (clean(p.short)) item.short = clean(p.short);
    if (p.icon) item.icon = p.icon;
    if (p.kind === 'percent' && typeof p.value === 'number') item.value = Math.max(0, Math.min(100, p.value));
    if (typeof p.until === 'number') item.until = p.until;
    if (p.kind === 'text' && Array.isArray(p.lines)) item.lines = p.lines.slice(0, 4).map(clean).filter(Boolean);
    if (p.compare === true) item.compare = true;
    item.receivedAt = t;
    const i = src.items.findIndex((x) => x.id === p.id);
    if (i >= 0) src.items[i] = item; else if (src.items.length < 12) src.items.push(item);
  }
  if (post.activity && typeof post.activity.id === 'string') {
    src.activity = src.activity || [];
    const a = post.activity;
    const ttl = a.state === 'ended' ? 60 : Math.max(1, Math.min(86400, typeof a.ttl === 'number' ? a.ttl : 86400));
    const old = src.activity.find((x) => x.id === a.id);
    const entry = { id: a.id, state: a.state, ttl, ...(clean(a.label) ? { label: clean(a.label) } : {}), receivedAt: t, since: old && old.state === a.state ? old.since : t };
    src.activity = src.activity.filter((x) => x.id !== a.id).concat(entry).slice(-16);
  }
  if (JSON.stringify(widgetIDs()) !== before) { broadcast('widgets', {}); }
  broadcast('feed', feedInfo(src));
  refresh();
  return 'accepted';
}

const ageOf = (t) => Math.max(0, Math.trunc((now() - t) / 1000));
function feedInfo(src) {
  const info = { id: src.id, name: src.customName || src.title };
  if (src.group) info.group = src.group.id;
  info.items = src.items.map(({ receivedAt, ...rest }) => ({ ...rest, age: ageOf(receivedAt) }));
  const live = (src.activity || []).filter((a) => a.state !== 'ended' && a.ttl > (now() - a.receivedAt) / 1000);
  if (live.length) {
    info.activity = live.map((a) => ({
      state: a.state, ...(a.label ? { label: a.label } : {}), ttl: a.ttl, age: ageOf(a.receivedAt),
      key: sha256Hex(`${src.id}|${a.id}`).slice(0, 8), since: ageOf(a.since || a.receivedAt),
    }));
  }
  return info;
}
function feedGroups() {
  const seen = new Map();
  for (const s of sources) if (s.group && !seen.has(s.group.id)) seen.set(s.group.id, s.group);
  return [...seen.values()];
}
const inGroup = (id) => sources.filter((s) => s.group && s.group.id === id);
const hasSessions = (id) => inGroup(id).some((s) => Array.isArray(s.activity));
function itemsInGroup(id) {
  const list = inGroup(id);
  if (!list.length) return [];
  let lead = list[0];
  for (const s of list) if (s.items.length > lead.items.length) lead = s;
  const seen = new Set();
  return [lead, ...list.filter((s) => s !== lead)].flatMap((s) => s.items).filter((i) => !seen.has(i.id) && seen.add(i.id));
}
function lastUpdate(id) {
  let t = -Infinity;
  for (const s of inGroup(id)) for (const x of [...s.items, ...(s.activity || [])]) t = Math.max(t, x.receivedAt);
  return t;
}
const isFresh = (id) => groupOptions(id).staleMinutes * 60 > (now() - lastUpdate(id)) / 1000;
function compareOn() { return sources.filter((s) => s.items.some((i) => i.compare)).length >= 2; }
function widgetIDs() {
  const out = sources.flatMap((s) => s.items.map((i) => `feed:${s.id}:${i.id}`));
  if (compareOn()) out.push('feed-compare');
  for (const g of feedGroups()) {
    if (inGroup(g.id).some((s) => s.items.length)) out.push(`group:${g.id}`);
    if (hasSessions(g.id)) out.push(`sessions:${g.id}`);
  }
  return out;
}
function widgetIDsInGroup(id) {
  const out = inGroup(id).flatMap((s) => s.items.map((i) => `feed:${s.id}:${i.id}`));
  if (inGroup(id).length && compareOn()) out.push('feed-compare');
  if (hasSessions(id)) out.push(`sessions:${id}`);
  return out;
}

// ---- layouts
const layoutFile = (deviceId) => path.join(dataDir, 'layouts', `${sha256Hex(deviceId)}.json`);

// ---- event streams
const streams = new Set();
function broadcast(name, payload) {
  const frame = `event: ${name}\ndata: ${JSON.stringify(payload).replace(/\//g, '\\/')}\n\n`;
  for (const s of streams) s.res.write(frame);
}
setInterval(() => { for (const s of streams) s.res.write(': ping\n\n'); }, 25000).unref();
// Readings of the fake Mac while a deck listens: the first after 1 s, then every 2 s.
let sampler = null;
function startSampler() {
  if (sampler) return;
  const tick = () => { latest = reading; broadcast('stats', reading); refresh(); sampler = setTimeout(tick, 2000); };
  sampler = setTimeout(tick, 1000);
}
function stopSampler() {
  clearTimeout(sampler);
  sampler = null;
  latest = null;
}

// ---- HTTP
const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, PUT, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type',
};
function send(res, status, body, headers = {}) {
  const data = body === undefined ? Buffer.alloc(0) : Buffer.isBuffer(body) ? body : Buffer.from(body);
  res.writeHead(status, { ...headers, 'Content-Length': data.length, Connection: 'close', ...CORS });
  res.end(data);
}
const json = (res, value, status = 200) => send(res, status, JSON.stringify(value).replace(/\//g, '\\/'), { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
const error = (res, status, code, message) => json(res, { error: { code, message } }, status);

const localHost = (h) => {
  let t = String(h || '').toLowerCase();
  if (t.startsWith('[') && t.endsWith(']')) t = t.slice(1, -1);
  t = t.split('%')[0].replace(/\.$/, '');
  if (!t) return false;
  if (/^\d+\.\d+\.\d+\.\d+$/.test(t)) return /^(10\.|127\.|169\.254\.|192\.168\.|172\.(1[6-9]|2\d|3[01])\.)/.test(t);
  if (t.includes(':')) return t === '::1' || /^fe[89ab]/.test(t) || /^f[cd]/.test(t);
  return t === 'localhost' || !t.includes('.') || ['.local', '.localhost', '.lan', '.home', '.home.arpa', '.internal'].some((s) => t.endsWith(s));
};
const hostPart = (v) => {
  const t = v.trim();
  if (t.startsWith('[') && t.includes(']')) return t.slice(1, t.indexOf(']'));
  return t.split(':').length === 2 ? t.split(':')[0] : t;
};

const TYPES = { html: 'text/html; charset=utf-8', css: 'text/css; charset=utf-8', js: 'application/javascript; charset=utf-8', json: 'application/json; charset=utf-8', webmanifest: 'application/json; charset=utf-8', svg: 'image/svg+xml', png: 'image/png', ico: 'image/x-icon' };

function staticFile(req, res, pathname) {
  const notFound = () => error(res, 404, 'not_found', 'Arquivo não encontrado.');
  if (req.method !== 'GET') return notFound();
  let name;
  try { name = pathname === '/' ? 'index.html' : decodeURIComponent(pathname.slice(1)); } catch { return notFound(); }
  const file = path.resolve(webRoot, name);
  if (!file.startsWith(webRoot + path.sep)) return notFound();
  let body;
  try { body = fs.readFileSync(file); } catch { return notFound(); }
  const ext = path.extname(file).slice(1).toLowerCase();
  send(res, 200, body, { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': name.startsWith('icons/') ? 'max-age=604800' : 'no-cache' });
}

function authorize(req, url) {
  const auth = req.headers.authorization;
  let token = null;
  if (auth && auth.startsWith('Bearer ')) token = auth.slice(7);
  else if (url.searchParams.has('token')) token = url.searchParams.get('token');
  if (token === null) return null;
  const d = deviceForToken(token);
  if (d) d.lastSeen = now();
  return d;
}

async function readBody(req) {
  const chunks = [];
  for await (const c of req) chunks.push(c);
  return Buffer.concat(chunks);
}

async function api(req, res, url, address) {
  const p = url.pathname;
  const m = req.method;
  const unauthorized = () => error(res, 401, 'unauthorized', 'Este aparelho não está conectado a este Mac.');
  if (m === 'GET' && p === '/api/v1/info') return json(res, { app: 'brimtile', proto: 1, id: 'C0FFEE00-1111-2222-3333-444455556666', name: 'Mac de Teste', os: 'macos', version: '1.0' });
  if (m === 'POST' && p === '/api/v1/pair') {
    const bad = () => error(res, 400, 'bad_request', 'Pedido de conexão inválido.');
    let body;
    try { body = JSON.parse((await readBody(req)).toString('utf8')); } catch { return bad(); }
    if (!body || typeof body.deviceId !== 'string' || typeof body.deviceName !== 'string' || typeof body.platform !== 'string') return bad();
    const name = [...body.deviceName.trim()].slice(0, 60).join('');
    if ([...body.deviceId].length < 1 || [...body.deviceId].length > 100 || !name || !['ios', 'android', 'web'].includes(body.platform)) return bad();
    if (body.secret !== undefined && body.secret !== null && typeof body.secret !== 'string') return bad();
    expireRequests();
    const recent = (attempts.get(address) || []).filter((t) => now() - t < 60000);
    if (recent.length >= 5) return error(res, 429, 'rate_limited', 'Pedidos demais. Espere um minuto.');
    attempts.set(address, [...recent, now()]);
    if (typeof body.secret === 'string') {
      if (secret && secret.expires > now() && constantTimeEquals(body.secret, secret.value)) {
        secret = null;
        return json(res, { status: 'approved', token: addDevice(body.deviceId, name, body.platform) });
      }
      return error(res, 401, 'invalid_secret', 'Este código já foi usado ou venceu. Abra um novo no Mac.');
    }
    requests = requests.filter((r) => !(r.deviceId === body.deviceId && r.status === 'pending'));
    const r = { id: randomToken(16), deviceId: body.deviceId, deviceName: name, platform: body.platform, address, createdAt: now(), status: 'pending' };
    requests.push(r);
    return json(res, { status: 'pending', requestId: r.id, expiresIn: 120 }, 202);
  }
  if (m === 'GET' && p.startsWith('/api/v1/pair/')) {
    expireRequests();
    const id = p.slice(13);
    const r = requests.find((x) => x.id === id);
    if (!r) return error(res, 404, 'not_found', 'Pedido de conexão não encontrado.');
    if (r.status !== 'pending') requests = requests.filter((x) => x !== r);
    return json(res, { status: r.status, ...(r.token ? { token: r.token } : {}) });
  }
  if (m === 'DELETE' && p === '/api/v1/pair') {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    removeDevice(d.id);
    return send(res, 204);
  }
  if (m === 'GET' && p === '/api/v1/actions') {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    const snap = compute();
    return json(res, {
      revision,
      actions: actions.map((a) => ({
        id: a.id, label: a.label, icon: a.icon, color: a.color, toggle: !!a.kind.keepAwake,
        ...(a.kind.keepAwake ? { state: { active: keepAwake } } : {}),
        ...(a.kind.power && confirmations[a.kind.power] ? { confirm: confirmations[a.kind.power] } : {}),
        ...(snap.hiddenActions.includes(a.id) ? { hidden: true } : {}),
        ...(snap.offActions.includes(a.id) ? { off: true } : {}),
        ...(!core.has(a.id) && !a.custom ? { extra: true } : {}),
      })),
    });
  }
  if (m === 'POST' && p.startsWith('/api/v1/actions/') && p.endsWith('/run')) {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    const id = p.length < 20 ? '' : p.slice(16, -4);
    const a = actions.find((x) => x.id === id);
    if (!a) return error(res, 404, 'not_found', 'Esta ação não existe mais.');
    const result = results.get(id) || {};
    if (result.delayMs) await new Promise((r) => setTimeout(r, result.delayMs));
    runs.push(id);
    if (result.failure) {
      const f = result.failure;
      return f.kind === 'unavailable' ? error(res, 503, 'unavailable', f.message) : error(res, 500, 'action_failed', f.message);
    }
    if (a.kind.keepAwake) setKeepAwake(!keepAwake);
    if (result.afterMs) await new Promise((r) => setTimeout(r, result.afterMs));
    return json(res, { ok: true });
  }
  if (m === 'GET' && p === '/api/v1/widgets') {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    const snap = compute();
    const body = { interval: 2, widgets: [...kinds(), ...widgetIDs()] };
    if (sources.length) body.feeds = sources.map(feedInfo);
    if (feedGroups().length) body.groups = feedGroups();
    if (snap.hiddenWidgets.length) body.hidden = snap.hiddenWidgets;
    if (snap.offWidgets.length) body.off = snap.offWidgets;
    body.options = widgetOptions();
    return json(res, body);
  }
  if (m === 'GET' && p === '/api/v1/events') {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-store', Connection: 'keep-alive', ...CORS });
    res.flushHeaders();
    const s = { deviceId: d.id, res };
    streams.add(s);
    if (latest) res.write(`event: stats\ndata: ${JSON.stringify(latest)}\n\n`);
    startSampler();
    const drop = () => { streams.delete(s); if (!streams.size) stopSampler(); };
    req.on('close', drop);
    res.on('close', drop);
    return undefined;
  }
  if (m === 'GET' && p === '/api/v1/layout') {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    let bytes;
    try { bytes = fs.readFileSync(layoutFile(d.id)); } catch { return error(res, 404, 'not_found', 'Este aparelho ainda não tem um deck salvo.'); }
    return send(res, 200, bytes, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
  }
  if (m === 'PUT' && p === '/api/v1/layout') {
    const d = authorize(req, url);
    if (!d) return unauthorized();
    const bytes = await readBody(req);
    let parsed;
    try { parsed = JSON.parse(bytes.toString('utf8')); } catch { parsed = null; }
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return error(res, 400, 'bad_request', 'Deck inválido.');
    fs.writeFileSync(layoutFile(d.id), bytes);
    return send(res, 204);
  }
  return error(res, 404, 'not_found', 'Endereço desconhecido.');
}

const server = http.createServer((req, res) => {
  const address = req.socket.remoteAddress ? req.socket.remoteAddress.replace(/^::ffff:/, '') : 'local';
  if (!localHost(address)) return error(res, 403, 'forbidden_network', 'O Brimtile só atende aparelhos da rede local.');
  const origin = req.headers.origin;
  if (origin !== undefined) {
    let ok = false;
    try { const u = new URL(origin); ok = (u.protocol === 'http:' || u.protocol === 'https:') && localHost(u.hostname); } catch { ok = false; }
    if (!ok) return error(res, 403, 'forbidden_origin', 'Abra o deck pelo endereço que o Brimtile mostra no Mac, com .local ou o número.');
  }
  if (req.headers.host !== undefined && !localHost(hostPart(req.headers.host))) return error(res, 403, 'forbidden_origin', 'Abra o deck pelo endereço que o Brimtile mostra no Mac, com .local ou o número.');
  if (req.method === 'OPTIONS') return send(res, 204);
  const url = new URL(req.url, 'http://localhost');
  if (url.pathname.startsWith('/api/')) return api(req, res, url, address).catch(() => error(res, 400, 'bad_request', 'Pedido de conexão inválido.'));
  return staticFile(req, res, url.pathname);
});

function setKeepAwake(active) {
  if (keepAwake === active) return;
  keepAwake = active;
  for (const a of actions) if (a.kind.keepAwake) broadcast('state', { id: a.id, active });
}

// ---- control commands
const commands = {
  requests: () => ({ requests: requests.map(({ id, deviceId, deviceName, platform, status }) => ({ id, deviceId, deviceName, platform, status })) }),
  approve: ({ requestId }) => {
    const r = requests.find((x) => x.id === requestId && x.status === 'pending');
    if (r) { r.token = addDevice(r.deviceId, r.deviceName, r.platform); r.status = 'approved'; }
    return { found: !!r };
  },
  deny: ({ requestId }) => {
    const r = requests.find((x) => x.id === requestId && x.status === 'pending');
    if (r) r.status = 'denied';
    return { found: !!r };
  },
  advanceClock: ({ seconds }) => { clockOffset += seconds * 1000; expireRequests(); return {}; },
  code: () => { secret = { value: randomToken(32), expires: now() + 600000 }; return { code: secret.value }; },
  devices: () => ({ devices: devices.map(({ id, name, platform }) => ({ id, name, platform })) }),
  removeDevice: ({ deviceId }) => { removeDevice(deviceId); return {}; },
  stats: ({ stats }) => { reading = stats; latest = stats; broadcast('stats', stats); refresh(); return {}; },
  feed: ({ post }) => ({ result: applyPost(post) }),
  // delayMs: before the action runs; afterMs: between running it and answering.
  actionResult: ({ actionId, failure = null, delayMs = 0, afterMs = 0 }) => { results.set(actionId, { failure, delayMs, afterMs }); return {}; },
  runs: () => ({ runs }),
  keepAwake: ({ active }) => { setKeepAwake(active); return {}; },
  setShow: ({ key, value }) => { settings.show[key] = value; broadcast('widgets', {}); refresh(); return {}; },
  setSetting: ({ name, value }) => { settings[name] = value; broadcast('widgets', {}); refresh(); return {}; },
  setSpan: ({ key, value }) => { settings.span[key] = value; broadcast('widgets', {}); refresh(); return {}; },
  setGroupOptions: ({ group, options }) => { settings.groups[group] = options; broadcast('widgets', {}); refresh(); return {}; },
  layout: ({ deviceId }) => { try { return { layout: fs.readFileSync(layoutFile(deviceId), 'utf8') }; } catch { return { layout: null }; } },
};

server.listen(Number(args.port || 0), host, () => {
  refresh();
  process.stdout.write(`${JSON.stringify({ event: 'listening', port: server.address().port })}\n`);
});

const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => {
  let msg;
  try { msg = JSON.parse(line); } catch { return; }
  const fn = commands[msg.cmd];
  let reply;
  try { reply = fn ? { id: msg.id, ok: true, ...fn(msg) } : { id: msg.id, ok: false, error: `unknown command ${msg.cmd}` }; } catch (e) { reply = { id: msg.id, ok: false, error: String(e) }; }
  process.stdout.write(`${JSON.stringify(reply)}\n`);
});
rl.on('close', () => process.exit(0));

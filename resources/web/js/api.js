// The deck's link to the Mac: stored identity and token, and JSON requests to /api/v1.
const KEY_DEVICE = 'brimtile.deviceId';
const KEY_TOKEN = 'brimtile.token';
const KEY_NAME = 'brimtile.deviceName';

function storageGet(key) {
  try { return localStorage.getItem(key); } catch { return null; }
}
function storageSet(key, value) {
  try {
    if (value === null || value === undefined) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch { /* private mode: the value lives for this page only */ }
}

const memory = new Map();

// The device id is made once and kept: the Mac recognises a re-pairing device by it.
export function deviceId() {
  let id = storageGet(KEY_DEVICE) || memory.get(KEY_DEVICE);
  if (!id) {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    id = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    storageSet(KEY_DEVICE, id);
    memory.set(KEY_DEVICE, id);
  }
  return id;
}

export function token() {
  return storageGet(KEY_TOKEN) || memory.get(KEY_TOKEN) || null;
}

export function setToken(value) {
  storageSet(KEY_TOKEN, value);
  if (value) memory.set(KEY_TOKEN, value); else memory.delete(KEY_TOKEN);
}

export function savedName() {
  return storageGet(KEY_NAME) || '';
}

export function saveName(name) {
  storageSet(KEY_NAME, name);
}

export function platform() {
  const ua = navigator.userAgent || '';
  if (/iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)) return 'ios';
  if (/Android/.test(ua)) return 'android';
  return 'web';
}

export function suggestedName() {
  const ua = navigator.userAgent || '';
  if (/iPad/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)) return 'iPad';
  if (/iPhone/.test(ua)) return 'iPhone';
  if (/iPod/.test(ua)) return 'iPod';
  const android = /Android[^;)]*;\s*([^;)]+?)(?:\s+Build|\))/.exec(ua);
  if (android && android[1] && !/^(K|wv)$/i.test(android[1].trim())) return android[1].trim().slice(0, 60);
  if (/Android/.test(ua)) return 'Android';
  const browser = /Edg\//.test(ua) ? 'Edge' : /Firefox\//.test(ua) ? 'Firefox'
    : /Chrome\//.test(ua) || /Chromium\//.test(ua) ? 'Chrome' : /Safari\//.test(ua) ? 'Safari' : 'Navegador';
  const system = /Windows/.test(ua) ? 'Windows' : /Mac OS X/.test(ua) ? 'Mac' : /Linux|X11/.test(ua) ? 'Linux' : '';
  return system ? `${browser} no ${system}` : browser;
}

// One request. Never throws: { status, body, error } with status 0 when the Mac could not be reached.
export async function request(method, path, { body, auth = true, raw = false, timeout = 15000 } = {}) {
  const headers = {};
  const t = token();
  if (auth && t) headers.Authorization = `Bearer ${t}`;
  let payload;
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    payload = typeof body === 'string' ? body : JSON.stringify(body);
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeout);
  try {
    const res = await fetch(path, { method, headers, body: payload, cache: 'no-store', signal: controller.signal });
    const text = await res.text();
    let json = null;
    if (text && !raw) {
      try { json = JSON.parse(text); } catch { json = null; }
    }
    const error = json && typeof json === 'object' && json.error && typeof json.error === 'object'
      ? { code: String(json.error.code || ''), message: String(json.error.message || '') }
      : null;
    return { status: res.status, body: raw ? text : json, error };
  } catch {
    return { status: 0, body: null, error: null };
  } finally {
    clearTimeout(timer);
  }
}

export function eventsURL() {
  return `/api/v1/events?token=${encodeURIComponent(token() || '')}`;
}

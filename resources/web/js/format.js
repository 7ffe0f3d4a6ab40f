// Number, size, rate and duration formatting for the deck (pt-BR).
const nf = new Map();
function numberFormat(digits) {
  if (!nf.has(digits)) {
    nf.set(digits, new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 0, maximumFractionDigits: digits }));
  }
  return nf.get(digits);
}

export function num(value, digits = 0) {
  return numberFormat(digits).format(value);
}

export function percent(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  return `${num(Math.round(value))}%`;
}

// Sizes: memory in binary units (as the Mac's own monitor shows it), disks in decimal ones.
export function bytes(value, base = 1000) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) return '—';
  const units = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'];
  let i = 0;
  let v = value;
  while (v >= base && i < units.length - 1) { v /= base; i += 1; }
  const digits = v >= 100 || i === 0 ? 0 : 1;
  return `${num(v, digits)} ${units[i]}`;
}

export function rate(bytesPerSecond, inBits) {
  if (typeof bytesPerSecond !== 'number' || !Number.isFinite(bytesPerSecond)) return '—';
  if (inBits) {
    const units = ['bit/s', 'kbit/s', 'Mbit/s', 'Gbit/s'];
    let v = bytesPerSecond * 8;
    let i = 0;
    while (v >= 1000 && i < units.length - 1) { v /= 1000; i += 1; }
    return `${num(v, v >= 100 || i === 0 ? 0 : 1)} ${units[i]}`;
  }
  return `${bytes(bytesPerSecond, 1000)}/s`;
}

// A duration in seconds as a short text: "45 s", "12 min", "2 h 05 min", "3 d 4 h".
export function duration(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `${s} s`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m} min`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h} h ${String(m % 60).padStart(2, '0')} min`;
  const d = Math.floor(h / 24);
  return h % 24 ? `${d} d ${h % 24} h` : `${d} d`;
}

export function minutes(mins) {
  return duration(mins * 60);
}

// Count-down text for m:ss.
export function clock(seconds) {
  const s = Math.max(0, Math.ceil(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

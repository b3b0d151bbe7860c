'use strict';
// Firestore REST v1 values. Documents are kept in their wire form, normalised on the way
// in: integers as canonical decimal strings, timestamps as RFC 3339 UTC text.

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

class ValueError extends Error {}

const KINDS = [
  'nullValue', 'booleanValue', 'integerValue', 'doubleValue', 'timestampValue', 'stringValue',
  'bytesValue', 'referenceValue', 'geoPointValue', 'arrayValue', 'mapValue',
];

function kindOf(value) {
  if (value === null || typeof value !== 'object') throw new ValueError('a value must be an object');
  const keys = Object.keys(value).filter((k) => KINDS.includes(k));
  if (keys.length !== 1) throw new ValueError(`a value needs exactly one kind, got ${JSON.stringify(value)}`);
  return keys[0];
}

// Parses RFC 3339 text into {seconds: BigInt, nanos: number}.
function parseTimestamp(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?([Zz]|[+-]\d{2}:\d{2})$/.exec(
    String(text));
  if (!m) throw new ValueError(`invalid timestamp: ${text}`);
  const [, y, mo, d, h, mi, s, frac, zone] = m;
  let ms = Date.UTC(+y, +mo - 1, +d, +h, +mi, +s);
  if (Number.isNaN(ms)) throw new ValueError(`invalid timestamp: ${text}`);
  if (zone !== 'Z' && zone !== 'z') {
    const sign = zone[0] === '-' ? -1 : 1;
    ms -= sign * (Number(zone.slice(1, 3)) * 60 + Number(zone.slice(4, 6))) * 60000;
  }
  const nanos = frac ? Number(frac.padEnd(9, '0')) : 0;
  return { seconds: BigInt(ms / 1000), nanos };
}

// Formats with 0, 3, 6 or 9 fractional digits, as the service does.
function formatTimestamp({ seconds, nanos }) {
  const base = new Date(Number(seconds) * 1000).toISOString().slice(0, 19);
  if (!nanos) return `${base}Z`;
  let frac = String(nanos).padStart(9, '0');
  while (frac.endsWith('000')) frac = frac.slice(0, -3);
  return `${base}.${frac}Z`;
}

function timestampFromDate(date, extraMicros = 0) {
  const ms = date.getTime();
  const seconds = BigInt(Math.floor(ms / 1000));
  const nanos = (((ms % 1000) + 1000) % 1000) * 1e6 + extraMicros * 1000;
  return formatTimestamp({ seconds, nanos });
}

function compareTimestamps(a, b) {
  const x = parseTimestamp(a);
  const y = parseTimestamp(b);
  if (x.seconds !== y.seconds) return x.seconds < y.seconds ? -1 : 1;
  return Math.sign(x.nanos - y.nanos);
}

function parseInteger(raw) {
  if (typeof raw === 'number') {
    if (!Number.isSafeInteger(raw)) throw new ValueError(`invalid integerValue: ${raw}`);
    return BigInt(raw);
  }
  if (typeof raw !== 'string' || !/^-?\d+$/.test(raw)) throw new ValueError(`invalid integerValue: ${raw}`);
  const n = BigInt(raw);
  if (n < INT64_MIN || n > INT64_MAX) throw new ValueError(`integerValue out of range: ${raw}`);
  return n;
}

function parseDouble(raw) {
  if (typeof raw === 'number') return raw;
  if (raw === 'NaN') return NaN;
  if (raw === 'Infinity') return Infinity;
  if (raw === '-Infinity') return -Infinity;
  if (typeof raw === 'string' && raw.trim() !== '' && !Number.isNaN(Number(raw))) return Number(raw);
  throw new ValueError(`invalid doubleValue: ${raw}`);
}

function encodeDouble(n) {
  if (Number.isNaN(n)) return 'NaN';
  if (n === Infinity) return 'Infinity';
  if (n === -Infinity) return '-Infinity';
  return n;
}

// Validates a value received from a client and returns its normalised copy.
function normalize(value) {
  const kind = kindOf(value);
  const raw = value[kind];
  switch (kind) {
    case 'nullValue':
      if (raw !== null && raw !== 'NULL_VALUE') throw new ValueError('invalid nullValue');
      return { nullValue: null };
    case 'booleanValue':
      if (typeof raw !== 'boolean') throw new ValueError('invalid booleanValue');
      return { booleanValue: raw };
    case 'integerValue':
      return { integerValue: parseInteger(raw).toString() };
    case 'doubleValue':
      return { doubleValue: encodeDouble(parseDouble(raw)) };
    case 'timestampValue':
      return { timestampValue: formatTimestamp(parseTimestamp(raw)) };
    case 'stringValue':
      if (typeof raw !== 'string') throw new ValueError('invalid stringValue');
      return { stringValue: raw };
    case 'bytesValue':
    case 'referenceValue':
      if (typeof raw !== 'string') throw new ValueError(`invalid ${kind}`);
      return { [kind]: raw };
    case 'geoPointValue':
      return { geoPointValue: { latitude: Number(raw.latitude ?? 0), longitude: Number(raw.longitude ?? 0) } };
    case 'arrayValue': {
      const values = (raw && raw.values) || [];
      if (!Array.isArray(values)) throw new ValueError('invalid arrayValue');
      return values.length ? { arrayValue: { values: values.map(normalize) } } : { arrayValue: {} };
    }
    case 'mapValue':
      return { mapValue: normalizeFields(raw && raw.fields) };
    default:
      throw new ValueError(`unknown value kind ${kind}`);
  }
}

function normalizeFields(fields) {
  if (fields === undefined || fields === null) return {};
  if (typeof fields !== 'object' || Array.isArray(fields)) throw new ValueError('fields must be a map');
  const out = {};
  for (const [name, v] of Object.entries(fields)) out[name] = normalize(v);
  return Object.keys(out).length ? { fields: out } : {};
}

// Plain JavaScript to a value: whole numbers become integers, Date and {timestamp: text}
// become timestamps, BigInt stays an integer.
function toValue(js) {
  if (js === null || js === undefined) return { nullValue: null };
  if (typeof js === 'boolean') return { booleanValue: js };
  if (typeof js === 'bigint') return { integerValue: js.toString() };
  if (typeof js === 'number') {
    return Number.isInteger(js) ? { integerValue: String(js) } : { doubleValue: encodeDouble(js) };
  }
  if (typeof js === 'string') return { stringValue: js };
  if (js instanceof Date) return { timestampValue: timestampFromDate(js) };
  if (Array.isArray(js)) return js.length ? { arrayValue: { values: js.map(toValue) } } : { arrayValue: {} };
  if (typeof js === 'object') {
    if (typeof js.timestamp === 'string' && Object.keys(js).length === 1) {
      return { timestampValue: formatTimestamp(parseTimestamp(js.timestamp)) };
    }
    if ('double' in js && Object.keys(js).length === 1) return { doubleValue: encodeDouble(Number(js.double)) };
    return { mapValue: toFields(js) };
  }
  throw new ValueError(`cannot encode ${typeof js}`);
}

function toFields(obj) {
  const fields = {};
  for (const [k, v] of Object.entries(obj)) fields[k] = toValue(v);
  return Object.keys(fields).length ? { fields } : {};
}

// A value to plain JavaScript: integers as Number when safe (else BigInt), timestamps as
// {timestamp: text} so they stay apart from texts.
function fromValue(value) {
  const kind = kindOf(value);
  const raw = value[kind];
  switch (kind) {
    case 'nullValue': return null;
    case 'integerValue': {
      const n = BigInt(raw);
      return n >= BigInt(Number.MIN_SAFE_INTEGER) && n <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(n) : n;
    }
    case 'doubleValue': return parseDouble(raw);
    case 'timestampValue': return { timestamp: raw };
    case 'arrayValue': return ((raw && raw.values) || []).map(fromValue);
    case 'mapValue': return fromFields(raw && raw.fields);
    default: return raw;
  }
}

function fromFields(fields) {
  const out = {};
  for (const [k, v] of Object.entries(fields || {})) out[k] = fromValue(v);
  return out;
}

// Type order of the service: null < bool < number < timestamp < string < bytes < reference
// < geo point < array < map.
const TYPE_ORDER = {
  nullValue: 0, booleanValue: 1, integerValue: 2, doubleValue: 2, timestampValue: 3, stringValue: 4,
  bytesValue: 5, referenceValue: 6, geoPointValue: 7, arrayValue: 8, mapValue: 9,
};

function typeOrder(value) { return TYPE_ORDER[kindOf(value)]; }

function compareNumbers(a, b) {
  const ka = kindOf(a);
  const kb = kindOf(b);
  if (ka === 'integerValue' && kb === 'integerValue') {
    const x = BigInt(a.integerValue);
    const y = BigInt(b.integerValue);
    return x === y ? 0 : x < y ? -1 : 1;
  }
  const x = ka === 'integerValue' ? Number(a.integerValue) : parseDouble(a.doubleValue);
  const y = kb === 'integerValue' ? Number(b.integerValue) : parseDouble(b.doubleValue);
  if (Number.isNaN(x)) return Number.isNaN(y) ? 0 : -1;  // NaN sorts first among numbers
  if (Number.isNaN(y)) return 1;
  return x === y ? 0 : x < y ? -1 : 1;
}

function compareStrings(a, b) {
  const x = Buffer.from(a, 'utf8');
  const y = Buffer.from(b, 'utf8');
  return Buffer.compare(x, y);
}

function compareValues(a, b) {
  const ta = typeOrder(a);
  const tb = typeOrder(b);
  if (ta !== tb) return ta < tb ? -1 : 1;
  switch (ta) {
    case 0: return 0;
    case 1: return Number(a.booleanValue) - Number(b.booleanValue);
    case 2: return compareNumbers(a, b);
    case 3: return compareTimestamps(a.timestampValue, b.timestampValue);
    case 4: return compareStrings(a.stringValue, b.stringValue);
    case 5: return Buffer.compare(Buffer.from(a.bytesValue, 'base64'), Buffer.from(b.bytesValue, 'base64'));
    case 6: return compareStrings(a.referenceValue, b.referenceValue);
    case 7: {
      const d = a.geoPointValue.latitude - b.geoPointValue.latitude;
      return Math.sign(d || a.geoPointValue.longitude - b.geoPointValue.longitude);
    }
    case 8: {
      const x = (a.arrayValue && a.arrayValue.values) || [];
      const y = (b.arrayValue && b.arrayValue.values) || [];
      for (let i = 0; i < Math.min(x.length, y.length); i++) {
        const c = compareValues(x[i], y[i]);
        if (c) return c;
      }
      return Math.sign(x.length - y.length);
    }
    default: {
      const x = (a.mapValue && a.mapValue.fields) || {};
      const y = (b.mapValue && b.mapValue.fields) || {};
      const kx = Object.keys(x).sort(compareStrings);
      const ky = Object.keys(y).sort(compareStrings);
      for (let i = 0; i < Math.min(kx.length, ky.length); i++) {
        const c = compareStrings(kx[i], ky[i]) || compareValues(x[kx[i]], y[ky[i]]);
        if (c) return c;
      }
      return Math.sign(kx.length - ky.length);
    }
  }
}

// ---- what a stored document may hold ----

const MAX_DOCUMENT_BYTES = 1024 * 1024;
const RESERVED_NAME = /^__.*__$/;

// Refuses what the service refuses to store: reserved field names (__.*__) at any depth,
// and an array directly inside an array. `fields` are normalised wire fields.
function checkStorable(fields) {
  for (const [name, value] of Object.entries(fields || {})) {
    if (RESERVED_NAME.test(name)) throw new ValueError(`Field name "${name}" is reserved.`);
    checkStorableValue(value);
  }
}

function checkStorableValue(value, inArray = false) {
  if (value.arrayValue) {
    if (inArray) throw new ValueError('Cannot convert an array value in an array value.');
    for (const v of value.arrayValue.values || []) checkStorableValue(v, true);
  } else if (value.mapValue) {
    checkStorable(value.mapValue.fields);
  }
}

const textSize = (s) => Buffer.byteLength(s, 'utf8') + 1;

// The storage size of a document name: each collection and document id as text, plus 16.
function nameSize(relPath) {
  return relPath.split('/').reduce((sum, id) => sum + textSize(id), 16);
}

function valueSize(value) {
  const kind = kindOf(value);
  const raw = value[kind];
  switch (kind) {
    case 'nullValue': case 'booleanValue': return 1;
    case 'integerValue': case 'doubleValue': case 'timestampValue': return 8;
    case 'geoPointValue': return 16;
    case 'stringValue': return textSize(raw);
    case 'bytesValue': return Buffer.from(raw, 'base64').length;
    case 'referenceValue': {
      const at = raw.indexOf('/documents/');
      return at < 0 ? textSize(raw) : nameSize(raw.slice(at + '/documents/'.length));
    }
    case 'arrayValue': return ((raw && raw.values) || []).reduce((sum, v) => sum + valueSize(v), 0);
    default: return fieldsSize(raw && raw.fields);
  }
}

function fieldsSize(fields) {
  return Object.entries(fields || {}).reduce((sum, [name, v]) => sum + textSize(name) + valueSize(v), 0);
}

// The size the service counts against its 1 MiB limit: name, fields and 32 bytes.
function documentSize(relPath, fields) {
  return nameSize(relPath) + fieldsSize(fields) + 32;
}

function isNumber(value) {
  const k = kindOf(value);
  return k === 'integerValue' || k === 'doubleValue';
}

// The increment transform: integers saturate at the int64 range, any double makes the
// sum a double, a non-number field is replaced by the operand.
function increment(current, operand) {
  if (!current || !isNumber(current)) return operand;
  if (current.integerValue !== undefined && operand.integerValue !== undefined) {
    let sum = BigInt(current.integerValue) + BigInt(operand.integerValue);
    if (sum > INT64_MAX) sum = INT64_MAX;
    if (sum < INT64_MIN) sum = INT64_MIN;
    return { integerValue: sum.toString() };
  }
  const x = current.integerValue !== undefined ? Number(current.integerValue) : parseDouble(current.doubleValue);
  const y = operand.integerValue !== undefined ? Number(operand.integerValue) : parseDouble(operand.doubleValue);
  return { doubleValue: encodeDouble(x + y) };
}

module.exports = {
  ValueError, kindOf, normalize, normalizeFields, toValue, toFields, fromValue, fromFields,
  compareValues, typeOrder, isNumber, increment, parseTimestamp, formatTimestamp,
  timestampFromDate, compareTimestamps, compareStrings, INT64_MAX, INT64_MIN,
  checkStorable, documentSize, MAX_DOCUMENT_BYTES, RESERVED_NAME,
};

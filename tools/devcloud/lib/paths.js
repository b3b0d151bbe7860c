'use strict';
// Document paths ("users/u1/purchases/p1") and field paths ("a.b.`c.d`").

const { ValueError } = require('./values');

// Splits a relative resource path into segments; refuses empty, "." and ".." segments.
function splitPath(path) {
  if (typeof path !== 'string' || path === '') return [];
  const segments = path.split('/');
  for (const s of segments) {
    if (s === '' || s === '.' || s === '..' || s.includes('\0') || Buffer.byteLength(s) > 1500) {
      throw new ValueError(`invalid resource path: ${path}`);
    }
    if (/^__.*__$/.test(s)) throw new ValueError(`reserved id in resource path: ${path}`);
  }
  return segments;
}

const isDocumentPath = (segments) => segments.length > 0 && segments.length % 2 === 0;
const isCollectionPath = (segments) => segments.length % 2 === 1;

const SIMPLE_FIELD = /^[A-Za-z_][A-Za-z_0-9]*$/;

function parseFieldPath(text) {
  if (typeof text !== 'string' || text === '') throw new ValueError('empty field path');
  const segments = [];
  let i = 0;
  while (i < text.length) {
    let segment = '';
    if (text[i] === '`') {
      i++;
      while (i < text.length && text[i] !== '`') {
        if (text[i] === '\\' && i + 1 < text.length) i++;
        segment += text[i++];
      }
      if (text[i] !== '`') throw new ValueError(`unterminated field path: ${text}`);
      i++;
    } else {
      while (i < text.length && text[i] !== '.') segment += text[i++];
      if (!SIMPLE_FIELD.test(segment)) throw new ValueError(`invalid field path: ${text}`);
    }
    if (segment === '') throw new ValueError(`invalid field path: ${text}`);
    segments.push(segment);
    if (i < text.length) {
      if (text[i] !== '.' || i === text.length - 1) throw new ValueError(`invalid field path: ${text}`);
      i++;
    }
  }
  return segments;
}

function getField(fields, segments) {
  let current = { mapValue: { fields } };
  for (const s of segments) {
    const map = current && current.mapValue && current.mapValue.fields;
    if (!map || !(s in map)) return undefined;
    current = map[s];
  }
  return current;
}

// Sets a value, creating (or replacing non-map) parents on the way.
function setField(fields, segments, value) {
  let map = fields;
  for (const s of segments.slice(0, -1)) {
    if (!map[s] || !map[s].mapValue) map[s] = { mapValue: {} };
    if (!map[s].mapValue.fields) map[s].mapValue.fields = {};
    map = map[s].mapValue.fields;
  }
  map[segments[segments.length - 1]] = value;
}

function deleteField(fields, segments) {
  let map = fields;
  for (const s of segments.slice(0, -1)) {
    if (!map[s] || !map[s].mapValue || !map[s].mapValue.fields) return;
    map = map[s].mapValue.fields;
  }
  delete map[segments[segments.length - 1]];
}

// Keeps only the given field paths (a read mask).
function projectFields(fields, fieldPaths) {
  const out = {};
  for (const p of fieldPaths) {
    const segments = parseFieldPath(p);
    const v = getField(fields, segments);
    if (v !== undefined) setField(out, segments, structuredClone(v));
  }
  return out;
}

module.exports = {
  splitPath, isDocumentPath, isCollectionPath, parseFieldPath, getField, setField, deleteField,
  projectFields,
};

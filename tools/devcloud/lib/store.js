'use strict';
// In-memory documents of one namespace, optionally saved to a JSON file.

const fs = require('fs');
const path = require('path');
const { formatTimestamp } = require('./values');
const { Clock } = require('./clock');

class DocumentStore {
  constructor({ file = null, clock = new Clock() } = {}) {
    this.file = file;
    this.clock = clock;
    this.docs = new Map();        // relative path -> {fields, createTime, updateTime, version}
    this.tombstones = new Map();  // relative path -> version at deletion
    this.version = 0;
    this.lastMicros = 0n;
    this.saveTimer = null;
    if (file) this.load();
  }

  // A strictly increasing server time with microsecond precision, for commits and reads.
  now() {
    let micros = this.clock.micros();
    if (micros <= this.lastMicros) micros = this.lastMicros + 1n;
    this.lastMicros = micros;
    return formatTimestamp({ seconds: micros / 1000000n, nanos: Number(micros % 1000000n) * 1000 });
  }

  // After the clock was set back on purpose, times follow it instead of creeping on from
  // the last one given.
  clockChanged() { this.lastMicros = 0n; }

  get(relPath) { return this.docs.get(relPath) || null; }

  // The version a transaction compares: it changes on every write or delete of the path.
  versionOf(relPath) {
    const doc = this.docs.get(relPath);
    return doc ? doc.version : (this.tombstones.get(relPath) || 0);
  }

  // Applies a set of writes: [{path, fields|null}] at one commit time.
  apply(writes, commitTime) {
    for (const { path: p, fields } of writes) {
      this.version++;
      if (fields === null) {
        if (this.docs.delete(p)) this.tombstones.set(p, this.version);
        continue;
      }
      const old = this.docs.get(p);
      this.docs.set(p, {
        fields, createTime: old ? old.createTime : commitTime, updateTime: commitTime, version: this.version,
      });
      this.tombstones.delete(p);
    }
    this.scheduleSave();
  }

  // Documents directly in the collection, ordered by id.
  list(collectionPath) {
    const prefix = collectionPath === '' ? '' : `${collectionPath}/`;
    const out = [];
    for (const [p, doc] of this.docs) {
      if (!p.startsWith(prefix)) continue;
      const rest = p.slice(prefix.length);
      if (rest.includes('/')) continue;
      out.push({ path: p, id: rest, doc });
    }
    return out.sort((a, b) => Buffer.compare(Buffer.from(a.id), Buffer.from(b.id)));
  }

  // Documents of every collection named `collectionId` under `parentPath`.
  listGroup(parentPath, collectionId) {
    const prefix = parentPath === '' ? '' : `${parentPath}/`;
    const out = [];
    for (const [p, doc] of this.docs) {
      if (!p.startsWith(prefix)) continue;
      const segments = p.slice(prefix.length).split('/');
      if (segments[segments.length - 2] !== collectionId) continue;
      out.push({ path: p, id: segments[segments.length - 1], doc });
    }
    return out.sort((a, b) => Buffer.compare(Buffer.from(a.path), Buffer.from(b.path)));
  }

  clear() {
    this.docs.clear();
    this.tombstones.clear();
    this.scheduleSave();
  }

  load() {
    let data;
    try {
      data = JSON.parse(fs.readFileSync(this.file, 'utf8'));
    } catch (e) {
      if (e.code !== 'ENOENT') console.error(`devcloud: cannot read ${this.file}: ${e.message}`);
      return;
    }
    for (const [p, d] of Object.entries(data.documents || {})) {
      this.version++;
      this.docs.set(p, { fields: d.fields || {}, createTime: d.createTime, updateTime: d.updateTime, version: this.version });
    }
  }

  scheduleSave() {
    if (!this.file || this.saveTimer) return;
    this.saveTimer = setTimeout(() => { this.saveTimer = null; this.saveNow(); }, 200);
    this.saveTimer.unref();
  }

  // Writes a temporary file and renames it over the old one, so a crash never leaves half a file.
  saveNow() {
    if (!this.file) return;
    if (this.saveTimer) { clearTimeout(this.saveTimer); this.saveTimer = null; }
    const documents = {};
    for (const [p, d] of this.docs) documents[p] = { fields: d.fields, createTime: d.createTime, updateTime: d.updateTime };
    const tmp = `${this.file}.${process.pid}.tmp`;
    fs.mkdirSync(path.dirname(this.file), { recursive: true });
    fs.writeFileSync(tmp, JSON.stringify({ documents }));
    fs.renameSync(tmp, this.file);
  }
}

module.exports = { DocumentStore };

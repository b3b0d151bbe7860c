'use strict';
// One namespace of devcloud: its documents, objects, backend state, faults and settings.
// The default namespace answers at the root; others under /ns/<name>/, so tests that run
// side by side against one server never see each other's data.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { DocumentStore } = require('./store');
const { Firestore } = require('./firestore');
const { ObjectStore } = require('./objects');
const { Backend } = require('./backend');
const { Clock } = require('./clock');

// Transactions live 270 s at most and expire after 60 s without a request, as the
// service's do; tests shorten both.
const DEFAULT_SETTINGS = {
  paymentDelayMs: 1500, signTtlSeconds: 86400, clockOffsetMs: 0, transactionLifetimeMs: 270000,
  transactionIdleMs: 60000, uploadBytesPerSecond: 0,
};
// Settings that may be negative.
const SIGNED_SETTINGS = new Set(['clockOffsetMs']);

class Tenant {
  constructor({ name, dataDir, stateFile, verifier, projectId, baseUrl, settings }) {
    this.name = name;
    this.objectsDir = name ? path.join(dataDir, 'ns', name, 'objects') : path.join(dataDir, 'objects');
    fs.mkdirSync(this.objectsDir, { recursive: true });
    this.verifier = verifier;
    this.baseUrlOf = baseUrl;
    this.secret = crypto.randomBytes(32);
    this.initialSettings = { ...DEFAULT_SETTINGS, ...settings };
    this.settings = { ...this.initialSettings };
    // Every server time of the namespace comes from here: commit, read and update times,
    // REQUEST_TIME, the backend's stamps and the HTTP Date header.
    this.clock = new Clock(() => this.settings.clockOffsetMs);
    this.store = new DocumentStore({ file: stateFile, clock: this.clock });
    this.firestore = new Firestore(this, { projectId });
    this.objects = new ObjectStore(this);
    this.backend = new Backend(this);
    this.faults = [];
    this.requests = [];
  }

  // The URL prefix of this namespace, e.g. http://127.0.0.1:8090/ns/t1.
  get baseUrl() { return this.baseUrlOf() + (this.name ? `/ns/${this.name}` : ''); }

  // Checks and applies settings from the test controls; nothing changes when one is bad.
  updateSettings(changes) {
    for (const [k, v] of Object.entries(changes)) {
      if (!(k in this.settings) || !Number.isSafeInteger(v) || (v < 0 && !SIGNED_SETTINGS.has(k))) {
        throw new Error(`bad setting ${k}`);
      }
    }
    const offset = this.settings.clockOffsetMs;
    Object.assign(this.settings, changes);
    if (this.settings.clockOffsetMs !== offset) this.store.clockChanged();
  }

  logRequest(entry) {
    this.requests.push(entry);
    if (this.requests.length > 5000) this.requests.splice(0, this.requests.length - 5000);
  }

  // The first armed fault due for a request, used up by one. A fault still waiting out its
  // `after` counts the request only when no fault applies to it, since it was let through.
  takeFault(method, pathname) {
    const matching = this.faults.filter((f) => (!f.method || f.method === method)
      && (f.path.endsWith('*') ? pathname.startsWith(f.path.slice(0, -1)) : pathname === f.path));
    const fault = matching.find((f) => f.after <= 0);
    if (!fault) {
      for (const f of matching) f.after -= 1;
      return null;
    }
    if (--fault.count <= 0) this.faults.splice(this.faults.indexOf(fault), 1);
    return fault;
  }

  reset() {
    this.store.clear();
    this.firestore.transactions.clear();
    this.objects.reset();
    this.backend.reset();
    this.faults = [];
    this.requests = [];
    this.settings = { ...this.initialSettings };
    this.store.clockChanged();
    fs.rmSync(this.objectsDir, { recursive: true, force: true });
    fs.mkdirSync(this.objectsDir, { recursive: true });
  }

  close() {
    this.backend.reset();
    this.store.saveNow();
  }
}

module.exports = { Tenant, DEFAULT_SETTINGS };

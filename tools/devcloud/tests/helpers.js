'use strict';
// Test helpers: an in-process devcloud pointed at the Authentication emulator that the
// CTest fixture started (its addresses are in the file named by KORVANE_CLOUD_ENV).

const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { createDevcloud } = require('../lib/app');

const PROJECT = 'demo-korvane';
const DOCS = `/v1/projects/${PROJECT}/databases/(default)/documents`;
const NAME_ROOT = `projects/${PROJECT}/databases/(default)/documents`;

function readCloudEnv() {
  const file = process.env.KORVANE_CLOUD_ENV;
  if (!file) return null;
  // Named but missing means the fixture failed: fail loudly rather than skip.
  if (!fs.existsSync(file)) throw new Error(`KORVANE_CLOUD_ENV names ${file}, which does not exist`);
  const env = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^([A-Z_]+)=(.*)$/.exec(line);
    if (m) env[m[1]] = m[2];
  }
  return env;
}

const cloudEnv = readCloudEnv();
// For test(..., {skip}) when the emulator is not running.
const needsEmulator = cloudEnv ? false : 'no Authentication emulator (run through ctest, or set KORVANE_CLOUD_ENV)';

async function request(base, method, urlPath, { body, token, headers = {}, raw = false } = {}) {
  const h = { ...headers };
  if (token) h.Authorization = `Bearer ${token}`;
  let payload;
  if (body !== undefined) {
    payload = Buffer.isBuffer(body) ? body : JSON.stringify(body);
    if (!Buffer.isBuffer(body)) h['Content-Type'] = h['Content-Type'] || 'application/json';
  }
  const res = await fetch(base + urlPath, { method, headers: h, body: payload });
  const bytes = Buffer.from(await res.arrayBuffer());
  let json = null;
  if (!raw) { try { json = JSON.parse(bytes.toString('utf8')); } catch { /* not JSON */ } }
  return { status: res.status, headers: res.headers, json, bytes };
}

// Starts devcloud on a free port with its own data folder; `t.after` closes it.
async function startDevcloud(t, options = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'devcloud-test-'));
  const cloud = createDevcloud({ authHost: cloudEnv.FIREBASE_AUTH_EMULATOR_HOST, projectId: PROJECT, dataDir, ...options });
  const url = await cloud.listen(0);
  t.after(async () => {
    await cloud.close();
    fs.rmSync(dataDir, { recursive: true, force: true });
  });
  const call = (method, p, opts) => request(url, method, p, opts);
  return {
    cloud, url, dataDir, call,
    admin: (method, p, body) => call(method, `/__admin${p}`, { body }),
    doc: (rel, token) => call('GET', `${DOCS}/${rel}`, { token }),
    commit: (writes, token, transaction) => call('POST', `${DOCS}:commit`, { token, body: { writes, transaction } }),
  };
}

// Signs a fresh account up with the emulator; answers {uid, idToken, email}.
async function signUp(prefix = 'user') {
  const email = `${prefix}-${crypto.randomBytes(6).toString('hex')}@korvane.test`;
  const r = await request(`http://${cloudEnv.FIREBASE_AUTH_EMULATOR_HOST}`, 'POST',
    '/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test', { body: { email, password: 'secret-123', returnSecureToken: true } });
  if (r.status !== 200) throw new Error(`signUp failed: ${r.status} ${r.bytes}`);
  return { uid: r.json.localId, idToken: r.json.idToken, email };
}

const name = (rel) => `${NAME_ROOT}/${rel}`;

module.exports = { DOCS, NAME_ROOT, PROJECT, cloudEnv, needsEmulator, request, startDevcloud, signUp, name };

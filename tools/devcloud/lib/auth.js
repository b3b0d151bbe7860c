'use strict';
// Checks bearer ID tokens with the Authentication emulator (accounts:lookup). Answers are
// cached briefly, never past the token's own expiry.

const http = require('http');

const CACHE_MS = 30000;

function decodeJwtPayload(token) {
  const parts = token.split('.');
  if (parts.length < 2) return null;
  try {
    return JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    return null;
  }
}

function postJson(host, path, body) {
  return new Promise((resolve, reject) => {
    const [hostname, port] = host.split(':');
    const text = JSON.stringify(body);
    const req = http.request({
      hostname, port: Number(port), path, method: 'POST',
      headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) },
      timeout: 10000,
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        let json = null;
        try { json = JSON.parse(Buffer.concat(chunks).toString('utf8')); } catch { /* not JSON */ }
        resolve({ status: res.statusCode, json });
      });
    });
    req.on('timeout', () => req.destroy(new Error('authentication emulator timed out')));
    req.on('error', reject);
    req.end(text);
  });
}

class TokenVerifier {
  constructor({ authHost, projectId }) {
    this.authHost = authHost;
    this.projectId = projectId;
    this.cache = new Map();  // token -> {uid, until}
  }

  // The uid of a valid token, or null. Throws when the emulator cannot be reached.
  async verify(token) {
    if (!token) return null;
    const hit = this.cache.get(token);
    if (hit && hit.until > Date.now()) return hit.uid;
    const payload = decodeJwtPayload(token);
    if (!payload || payload.aud !== this.projectId) return null;
    if (typeof payload.exp === 'number' && payload.exp * 1000 <= Date.now()) return null;
    const reply = await postJson(this.authHost, '/identitytoolkit.googleapis.com/v1/accounts:lookup?key=devcloud',
      { idToken: token });
    const user = reply.status === 200 && reply.json && Array.isArray(reply.json.users) ? reply.json.users[0] : null;
    if (!user || user.localId !== payload.user_id) return null;
    const until = Math.min(Date.now() + CACHE_MS, typeof payload.exp === 'number' ? payload.exp * 1000 : Infinity);
    if (this.cache.size > 10000) this.cache.clear();
    this.cache.set(token, { uid: user.localId, until });
    return user.localId;
  }

  forget() { this.cache.clear(); }
}

module.exports = { TokenVerifier, postJson, decodeJwtPayload };

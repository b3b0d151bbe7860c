'use strict';
// Test controls under /__admin (loopback callers only), per namespace.

const values = require('./values');
const paths = require('./paths');
const { HttpError, readJson, sendJson } = require('./http');
const { postJson } = require('./auth');
const { generate } = require('../generate');

const bad = (message) => new HttpError(400, { error: message });
const ROLES = new Set(['viewer', 'dj', 'admin', 'owner', 'dev']);

// Signs an account up with the emulator, or signs it in when the e-mail is taken.
async function ensureAccount(authHost, { email, password, displayName }) {
  const base = '/identitytoolkit.googleapis.com/v1';
  let reply = await postJson(authHost, `${base}/accounts:signUp?key=devcloud`, { email, password, returnSecureToken: true });
  if (reply.status !== 200 && reply.json && reply.json.error && reply.json.error.message === 'EMAIL_EXISTS') {
    reply = await postJson(authHost, `${base}/accounts:signInWithPassword?key=devcloud`,
      { email, password, returnSecureToken: true });
  }
  if (reply.status !== 200) throw new HttpError(502, { error: `account ${email}: ${JSON.stringify(reply.json)}` });
  if (displayName) {
    await postJson(authHost, `${base}/accounts:update?key=devcloud`, { idToken: reply.json.idToken, displayName });
  }
  return reply.json;
}

// Writes fields into a document as the server (no rules), merging into what is there.
function serverMerge(tenant, relPath, data) {
  const store = tenant.store;
  const now = store.now();
  const old = store.get(relPath);
  const fields = structuredClone(old ? old.fields : {});
  Object.assign(fields, values.toFields(data).fields || {});
  store.apply([{ path: relPath, fields }], now);
  return store.get(relPath);
}

function signUpDocument(email, displayName, role, now) {
  return {
    email, displayName: displayName || '', phone: '', role, profileUrl: 'Profile_r2_c2.webp', isPremium: false,
    premiumExpiry: null, isBanned: false, isActive: true, createdAt: now, lastLogin: now, lastActive: now,
  };
}

class Admin {
  constructor({ authHost }) {
    this.authHost = authHost;
  }

  async seed(tenant, body) {
    const out = { users: [] };
    if (body.catalogue) {
      const opts = { ...body.catalogue };
      if (typeof opts.titles === 'number') Object.assign(opts, require('./catalogue').splitTitles(opts.titles));
      out.catalogue = await generate(tenant.objectsDir, opts);
    }
    for (const user of body.users || []) {
      if (typeof user.email !== 'string' || typeof user.password !== 'string') throw bad('users need email and password');
      const role = user.role || 'viewer';
      if (!ROLES.has(role)) throw bad(`unknown role ${role}`);
      const account = await ensureAccount(this.authHost, user);
      const relPath = `users/${account.localId}`;
      if (!tenant.store.get(relPath)) serverMerge(tenant, relPath, signUpDocument(user.email, user.displayName, role, tenant.clock.date()));
      else serverMerge(tenant, relPath, { role });
      out.users.push({
        uid: account.localId, email: user.email, role, idToken: account.idToken, refreshToken: account.refreshToken,
      });
    }
    return out;
  }

  document(tenant, method, relPath, body) {
    const segments = paths.splitPath(relPath);
    if (!paths.isDocumentPath(segments)) throw bad('not a document path');
    const store = tenant.store;
    if (method === 'GET') {
      const doc = store.get(relPath);
      if (!doc) throw new HttpError(404, { error: 'not found' });
      return { ...tenant.firestore.render(relPath, doc), data: values.fromFields(doc.fields) };
    }
    if (method === 'DELETE') {
      store.apply([{ path: relPath, fields: null }], store.now());
      return {};
    }
    let fields;
    if (body.fields) fields = values.normalizeFields(body.fields).fields || {};
    else if (body.data) fields = values.toFields(body.data).fields || {};
    else throw bad('give "fields" (wire values) or "data" (plain JSON)');
    if (method === 'PATCH') {
      const old = store.get(relPath);
      fields = { ...(old ? old.fields : {}), ...fields };
    }
    store.apply([{ path: relPath, fields }], store.now());
    return tenant.firestore.render(relPath, store.get(relPath));
  }

  async handle(req, res, url, tenant) {
    const route = url.pathname.slice('/__admin'.length) || '/';
    const body = ['POST', 'PUT', 'PATCH'].includes(req.method) ? await readJson(req) : {};
    const send = (value) => { sendJson(res, 200, value); return true; };
    const post = req.method === 'POST';
    try {
      if (route === '/health' || route === '/') return send({ ok: true, namespace: tenant.name });
      if (route === '/reset' && post) { tenant.reset(); return send({ ok: true }); }
      if (route === '/seed' && post) return send(await this.seed(tenant, body));
      if (route === '/settings') {
        if (post) {
          try {
            tenant.updateSettings(body);
          } catch (e) {
            throw bad(e.message);
          }
        }
        return send(tenant.settings);
      }
      let m = /^\/users\/([^/]+)$/.exec(route);
      if (m && post) {
        const patch = {};
        if (body.role !== undefined) {
          if (!ROLES.has(body.role)) throw bad(`unknown role ${body.role}`);
          patch.role = body.role;
        }
        for (const flag of ['isBanned', 'isActive']) {
          if (body[flag] !== undefined) {
            if (typeof body[flag] !== 'boolean') throw bad(`${flag} must be a bool`);
            patch[flag] = body[flag];
          }
        }
        const doc = serverMerge(tenant, `users/${decodeURIComponent(m[1])}`, patch);
        return send({ data: values.fromFields(doc.fields) });
      }
      if (route === '/faults') {
        if (req.method === 'DELETE') { tenant.faults = []; return send({ ok: true }); }
        if (post) {
          if (typeof body.path !== 'string' || !body.path.startsWith('/')) throw bad('path must start with /');
          const fault = {
            path: body.path, method: body.method ? String(body.method).toUpperCase() : null,
            status: body.status === undefined ? null : Number(body.status), body: body.body,
            stallMs: body.stallMs === undefined ? null : Number(body.stallMs), hang: Boolean(body.hang),
            dropAfterBytes: body.dropAfterBytes === undefined ? null : Number(body.dropAfterBytes),
            count: body.count === undefined ? 1 : Number(body.count),
            after: body.after === undefined ? 0 : body.after,
          };
          if (!Number.isSafeInteger(fault.after) || fault.after < 0) throw bad('after must be a whole number, 0 or more');
          if (fault.dropAfterBytes !== null && !(fault.dropAfterBytes > 0)) throw bad('dropAfterBytes must be positive');
          if (fault.status === null && fault.stallMs === null && !fault.hang && fault.dropAfterBytes === null) {
            throw bad('give status, stallMs, hang or dropAfterBytes');
          }
          tenant.faults.push(fault);
        }
        return send({ faults: tenant.faults });
      }
      if (route === '/signatures/expire' && post) {
        tenant.objects.expireSignatures(body.url);
        return send({ ok: true });
      }
      if (route === '/payments' && post) {
        const { uid, checkoutRequestId, status } = body;
        if (typeof uid !== 'string' || typeof checkoutRequestId !== 'string' || typeof status !== 'string') {
          throw bad('uid, checkoutRequestId and status are required');
        }
        const data = { ...(body.fields || {}), status, checkoutRequestId };
        if (body.errorCode !== undefined) data.errorCode = body.errorCode;
        tenant.backend.writePayment(uid, checkoutRequestId, data);
        return send({ ok: true });
      }
      if (route === '/uploads') return send({ uploads: tenant.objects.uploads });
      if (route === '/objects') return send({ objects: await tenant.objects.list() });
      if (route === '/requests') {
        if (req.method === 'DELETE') { tenant.requests = []; return send({ ok: true }); }
        const prefix = url.searchParams.get('path');
        return send({ requests: prefix ? tenant.requests.filter((r) => r.path.startsWith(prefix)) : tenant.requests });
      }
      m = /^\/documents\/(.+)$/.exec(route);
      if (m) return send(this.document(tenant, req.method, m[1].split('/').map(decodeURIComponent).join('/'), body));
    } catch (e) {
      if (e instanceof values.ValueError) throw bad(e.message);
      throw e;
    }
    throw new HttpError(404, { error: `no admin route ${req.method} ${route}` });
  }
}

module.exports = { Admin, ensureAccount };

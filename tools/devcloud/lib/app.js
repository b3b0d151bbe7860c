'use strict';
// devcloud's HTTP server: routes each request to its namespace and service.

const http = require('http');
const path = require('path');
const { Tenant } = require('./tenant');
const { TokenVerifier } = require('./auth');
const { Admin } = require('./admin');
const { parseOffset } = require('./clock');
const { HttpError, firestoreError, sendJson, sendError, bearerToken, isLoopback } = require('./http');

const NAMESPACE = /^\/ns\/([A-Za-z0-9_-]{1,64})(\/.*)?$/;

// `options.env` (default process.env) may hold DEVCLOUD_CLOCK_OFFSET_MS, the clock offset of
// every namespace unless options.settings gives one.
function createDevcloud(options) {
  const projectId = options.projectId || 'demo-korvane';
  const env = options.env || process.env;
  const settings = { ...options.settings };
  if (settings.clockOffsetMs === undefined && env.DEVCLOUD_CLOCK_OFFSET_MS) {
    settings.clockOffsetMs = parseOffset(env.DEVCLOUD_CLOCK_OFFSET_MS, 'DEVCLOUD_CLOCK_OFFSET_MS');
  }
  const verifier = options.verifier || new TokenVerifier({ authHost: options.authHost, projectId });
  const admin = new Admin({ authHost: options.authHost });
  const tenants = new Map();
  const server = http.createServer();
  let baseUrl = '';
  let onActivity = options.onActivity || (() => {});

  const tenantFor = (name) => {
    let t = tenants.get(name);
    if (!t) {
      t = new Tenant({
        name, dataDir: options.dataDir, verifier, projectId, baseUrl: () => baseUrl, settings,
        stateFile: name === '' && options.stateFile ? path.resolve(options.stateFile) : null,
      });
      tenants.set(name, t);
    }
    return t;
  };

  async function serve(req, res, url, tenant) {
    if (url.pathname.startsWith('/__admin')) {
      if (!isLoopback(req.socket.remoteAddress)) throw new HttpError(403, { error: 'admin calls are loopback only' });
      return admin.handle(req, res, url, tenant);
    }
    const entry = { method: req.method, path: url.pathname, query: url.search, at: Date.now(), status: null };
    tenant.logRequest(entry);
    res.on('finish', () => { entry.status = res.statusCode; });

    const fault = tenant.takeFault(req.method, url.pathname);
    if (fault) {
      const gone = new Promise((resolve) => res.on('close', resolve));
      if (fault.hang) { await gone; return true; }
      if (fault.stallMs) await Promise.race([gone, new Promise((r) => setTimeout(r, fault.stallMs))]);
      if (res.destroyed || res.writableEnded) return true;
      // A download that breaks off: served as usual, but the connection closes after this
      // many bytes of the body.
      if (fault.dropAfterBytes) res.dropAfterBytes = fault.dropAfterBytes;
      if (fault.status) {
        req.resume();
        sendJson(res, fault.status, fault.body !== undefined ? fault.body
          : { error: { code: fault.status, message: 'injected failure', status: 'UNAVAILABLE' } });
        return true;
      }
    }

    if (url.pathname.startsWith('/v1/projects/')) {
      const token = bearerToken(req);
      const uid = token ? await verifier.verify(token) : null;
      if (token && !uid) {
        throw firestoreError(401, 'Request had invalid authentication credentials.', 'UNAUTHENTICATED');
      }
      if (await tenant.firestore.handle(req, res, url, uid)) return true;
    }
    if (await tenant.backend.handle(req, res, url)) return true;
    if (await tenant.objects.upload(req, res, url)) return true;
    if (await tenant.objects.download(req, res, url)) return true;
    if (url.pathname === '/' && req.method === 'GET') {
      sendJson(res, 200, { service: 'devcloud', namespace: tenant.name });
      return true;
    }
    throw new HttpError(404, { error: `no route ${req.method} ${url.pathname}` });
  }

  server.on('request', async (req, res) => {
    onActivity();
    try {
      const url = new URL(req.url, 'http://devcloud');
      let name = '';
      const m = NAMESPACE.exec(url.pathname);
      if (m) {
        name = m[1];
        url.pathname = m[2] || '/';
      }
      const tenant = tenantFor(name);
      res.setHeader('Date', tenant.clock.date().toUTCString());
      await serve(req, res, url, tenant);
    } catch (e) {
      if (!(e instanceof HttpError)) console.error(`devcloud: ${req.method} ${req.url}: ${e.stack || e}`);
      if (!res.headersSent && !res.destroyed) {
        req.resume();
        sendError(res, e);
      } else {
        res.destroy();
      }
    }
  });

  return {
    server,
    tenants,
    tenant: tenantFor,
    get url() { return baseUrl; },
    set onActivity(fn) { onActivity = fn; },
    listen(port = 0, host = '127.0.0.1') {
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
          baseUrl = `http://${host}:${server.address().port}`;
          tenantFor('');
          resolve(baseUrl);
        });
      });
    },
    close() {
      for (const t of tenants.values()) t.close();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

module.exports = { createDevcloud };

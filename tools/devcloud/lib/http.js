'use strict';
// Small HTTP helpers shared by the route handlers.

class HttpError extends Error {
  // `body` is sent as JSON; `status` is the HTTP status.
  constructor(status, body) {
    super(typeof body === 'string' ? body : JSON.stringify(body));
    this.status = status;
    this.body = body;
  }
}

const GRPC_STATUS = {
  400: 'INVALID_ARGUMENT', 401: 'UNAUTHENTICATED', 403: 'PERMISSION_DENIED', 404: 'NOT_FOUND',
  409: 'ALREADY_EXISTS', 500: 'INTERNAL', 503: 'UNAVAILABLE',
};

// An error in the form the document service answers with.
function firestoreError(code, message, status = GRPC_STATUS[code] || 'UNKNOWN') {
  return new HttpError(code, { error: { code, message, status } });
}

const MAX_JSON_BODY = 32 * 1024 * 1024;

function readBody(req, limit = MAX_JSON_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new HttpError(413, { error: 'request body too large' }));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// Parses a JSON request body; an empty body is {}. `makeError` shapes the 400 answer.
async function readJson(req, makeError = (m) => new HttpError(400, { error: m })) {
  const raw = await readBody(req);
  if (raw.length === 0) return {};
  try {
    return JSON.parse(raw.toString('utf8'));
  } catch (e) {
    throw makeError(`Invalid JSON payload received. ${e.message}`);
  }
}

function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    ...headers,
  });
  res.end(text);
}

function sendError(res, err) {
  if (err instanceof HttpError) {
    sendJson(res, err.status, typeof err.body === 'string' ? { error: err.body } : err.body);
  } else {
    sendJson(res, 500, { error: { code: 500, message: String(err && err.message), status: 'INTERNAL' } });
  }
}

// The bearer token of a request, or null.
function bearerToken(req) {
  const header = req.headers.authorization || '';
  const m = /^Bearer\s+(\S+)\s*$/i.exec(header);
  return m ? m[1] : null;
}

function isLoopback(address) {
  return address === '127.0.0.1' || address === '::1' || address === '::ffff:127.0.0.1';
}

module.exports = { HttpError, firestoreError, readBody, readJson, sendJson, sendError, bearerToken, isLoopback };

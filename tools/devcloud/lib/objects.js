'use strict';
// The object store: public downloads, signed downloads of private objects, and the
// native upload call. Objects are files under <objects>/<bucket>/<key>.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { HttpError, sendJson } = require('./http');

const PUBLIC_BUCKET = 'korvane-public';
const PRIVATE_BUCKET = 'korvane-private';
const BUCKETS = new Set([PUBLIC_BUCKET, PRIVATE_BUCKET]);

const CONTENT_TYPES = {
  '.json': 'application/json', '.gz': 'application/gzip', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg',
  '.png': 'image/png', '.webp': 'image/webp', '.mp4': 'video/mp4', '.mov': 'video/quicktime',
  '.txt': 'text/plain',
};

const b2Error = (status, code, message) => new HttpError(status, { status, code, message });

// Object keys are relative paths of plain segments: no "..", no backslash, no NUL.
function checkKey(key) {
  if (typeof key !== 'string' || key === '' || key.startsWith('/') || key.includes('\\') || key.includes('\0')) {
    return false;
  }
  return key.split('/').every((s) => s !== '' && s !== '.' && s !== '..') && Buffer.byteLength(key) <= 1024;
}

// Keys of videos live in the private bucket; everything else is public.
const bucketForKey = (key) => (key.startsWith('videos/') ? PRIVATE_BUCKET : PUBLIC_BUCKET);

class ObjectStore {
  constructor(tenant) {
    this.tenant = tenant;
    this.uploadTokens = new Map();  // upload id -> {token, fileName, bucket, used}
    this.uploads = [];              // what each upload carried, for tests
    this.revokedBefore = 0;         // signatures issued at or before this ms are refused
    this.revokedUrls = new Set();
  }

  get dir() { return this.tenant.objectsDir; }

  filePath(bucket, key) { return path.join(this.dir, bucket, ...key.split('/')); }
  metaPath(bucket, key) { return path.join(this.dir, '.meta', bucket, ...key.split('/')) + '.json'; }

  // ---- signing ----

  sign(key, ttlSeconds) {
    const bucket = PRIVATE_BUCKET;
    const iat = this.tenant.clock.ms();
    const exp = Math.floor(iat / 1000) + ttlSeconds;
    const sig = this.signature(bucket, key, exp, iat);
    const encodedKey = key.split('/').map(encodeURIComponent).join('/');
    return `${this.tenant.baseUrl}/file/${bucket}/${encodedKey}?exp=${exp}&iat=${iat}&sig=${sig}`;
  }

  signature(bucket, key, exp, iat) {
    return crypto.createHmac('sha256', this.tenant.secret).update(`${bucket}/${key}\n${exp}\n${iat}`).digest('hex');
  }

  checkSignature(bucket, key, q) {
    const exp = Number(q.get('exp'));
    const iat = Number(q.get('iat'));
    const sig = q.get('sig') || '';
    const expected = this.signature(bucket, key, exp, iat);
    const valid = sig.length === expected.length && crypto.timingSafeEqual(Buffer.from(sig), Buffer.from(expected));
    if (!valid) throw b2Error(401, 'unauthorized', 'invalid or missing signature');
    if (exp * 1000 <= this.tenant.clock.ms() || iat <= this.revokedBefore || this.revokedUrls.has(sig)) {
      throw b2Error(403, 'access_denied', 'the signed URL has expired');
    }
  }

  expireSignatures(url) {
    if (url) {
      const sig = new URL(url).searchParams.get('sig');
      if (sig) this.revokedUrls.add(sig);
    } else {
      this.revokedBefore = this.tenant.clock.ms();
    }
  }

  // ---- downloads ----

  async download(req, res, url) {
    const m = /^\/file\/([^/]+)\/(.+)$/.exec(url.pathname);
    if (!m) return false;
    if (req.method !== 'GET' && req.method !== 'HEAD') throw b2Error(405, 'method_not_allowed', 'GET or HEAD only');
    const bucket = m[1];
    let key;
    try {
      key = m[2].split('/').map(decodeURIComponent).join('/');
    } catch {
      throw b2Error(400, 'bad_request', 'malformed key');
    }
    if (!BUCKETS.has(bucket) || !checkKey(key)) throw b2Error(404, 'not_found', `File not present: ${m[2]}`);
    if (bucket === PRIVATE_BUCKET) this.checkSignature(bucket, key, url.searchParams);
    const file = this.filePath(bucket, key);
    let stat;
    try {
      stat = await fs.promises.stat(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) throw b2Error(404, 'not_found', `File not present: ${key}`);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = {
      'Content-Type': this.contentType(bucket, key), ETag: etag, 'Accept-Ranges': 'bytes',
      'Last-Modified': stat.mtime.toUTCString(), 'Cache-Control': 'max-age=0',
    };
    const inm = req.headers['if-none-match'];
    if (inm && inm.split(',').map((s) => s.trim()).some((t) => t === etag || t === `W/${etag}` || t === '*')) {
      res.writeHead(304, headers);
      res.end();
      return true;
    }
    let start = 0;
    let end = stat.size - 1;
    let status = 200;
    const range = req.headers.range;
    const ifRange = req.headers['if-range'];
    if (range && (!ifRange || ifRange === etag)) {
      const r = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
      if (r && (r[1] !== '' || r[2] !== '')) {
        if (r[1] === '') {
          start = Math.max(0, stat.size - Number(r[2]));
        } else {
          start = Number(r[1]);
          if (r[2] !== '') end = Math.min(end, Number(r[2]));
        }
        if (start >= stat.size || start > end) {
          res.writeHead(416, { 'Content-Range': `bytes */${stat.size}`, ETag: etag });
          res.end();
          return true;
        }
        status = 206;
        headers['Content-Range'] = `bytes ${start}-${end}/${stat.size}`;
      }
    }
    headers['Content-Length'] = stat.size === 0 ? 0 : end - start + 1;
    res.writeHead(status, headers);
    if (req.method === 'HEAD' || stat.size === 0) {
      res.end();
      return true;
    }
    const dropAt = res.dropAfterBytes ? Math.min(end, start + res.dropAfterBytes - 1) : null;
    await new Promise((resolve) => {
      const stream = fs.createReadStream(file, { start, end: dropAt ?? end });
      stream.on('error', () => { res.destroy(); resolve(); });
      res.on('close', () => { stream.destroy(); resolve(); });
      if (dropAt === null || dropAt === end) {
        stream.pipe(res);
        return;
      }
      // The body is cut short: what was written goes out, then the connection closes.
      stream.pipe(res, { end: false });
      stream.on('end', () => res.socket?.end());
    });
    return true;
  }

  contentType(bucket, key) {
    try {
      return JSON.parse(fs.readFileSync(this.metaPath(bucket, key), 'utf8')).contentType;
    } catch {
      return CONTENT_TYPES[path.extname(key).toLowerCase()] || 'application/octet-stream';
    }
  }

  // ---- uploads ----

  issueUploadToken(fileName, uid) {
    const id = crypto.randomBytes(12).toString('hex');
    const token = `4_${crypto.randomBytes(24).toString('base64url')}`;
    this.uploadTokens.set(id, { token, fileName, bucket: bucketForKey(fileName), uid, used: false });
    return { uploadUrl: `${this.tenant.baseUrl}/b2api/v2/b2_upload_file/${id}`, uploadAuthToken: token };
  }

  async upload(req, res, url) {
    const m = /^\/b2api\/v2\/b2_upload_file\/([0-9a-f]+)$/.exec(url.pathname);
    if (!m) return false;
    if (req.method !== 'POST') throw b2Error(405, 'method_not_allowed', 'POST only');
    const entry = this.uploadTokens.get(m[1]);
    const auth = req.headers.authorization;
    if (!entry || !auth || auth !== entry.token) {
      req.resume();
      throw b2Error(401, 'bad_auth_token', 'the Authorization header must hold the upload token itself');
    }
    if (entry.used) {
      req.resume();
      throw b2Error(401, 'expired_auth_token', 'the upload token was already used');
    }
    entry.used = true;
    const rawName = req.headers['x-bz-file-name'];
    const declared = req.headers['content-length'];
    const sha1Header = req.headers['x-bz-content-sha1'];
    const contentType = req.headers['content-type'];
    const refuse = (message) => { req.resume(); return b2Error(400, 'bad_request', message); };
    if (!rawName) throw refuse('X-Bz-File-Name is required');
    let fileName;
    try {
      fileName = decodeURIComponent(rawName);
    } catch {
      throw refuse('X-Bz-File-Name is not valid percent-encoding');
    }
    if (fileName !== entry.fileName) throw refuse('X-Bz-File-Name does not match the upload token');
    if (!contentType) throw refuse('Content-Type is required');
    if (declared === undefined || !/^\d+$/.test(declared)) throw refuse('Content-Length is required');
    if (!sha1Header || !(sha1Header === 'do_not_verify' || /^[0-9a-fA-F]{40}$/.test(sha1Header))) {
      throw refuse('X-Bz-Content-Sha1 must be a SHA-1 or do_not_verify');
    }
    const file = this.filePath(entry.bucket, fileName);
    await fs.promises.mkdir(path.dirname(file), { recursive: true });
    const tmp = `${file}.${crypto.randomBytes(6).toString('hex')}.part`;
    const hash = crypto.createHash('sha1');
    let received = 0;
    await new Promise((resolve, reject) => {
      const out = fs.createWriteStream(tmp, { flags: 'wx' });
      req.on('data', (chunk) => { received += chunk.length; hash.update(chunk); });
      req.on('error', reject);
      out.on('error', reject);
      out.on('finish', resolve);
      req.pipe(out);
    });
    const sha1 = hash.digest('hex');
    if (received !== Number(declared)) {
      await fs.promises.rm(tmp, { force: true });
      throw b2Error(400, 'bad_request', 'the body length does not match Content-Length');
    }
    if (sha1Header !== 'do_not_verify' && sha1Header.toLowerCase() !== sha1) {
      await fs.promises.rm(tmp, { force: true });
      throw b2Error(400, 'bad_request', 'sha1 did not match data received');
    }
    await fs.promises.rename(tmp, file);
    const meta = this.metaPath(entry.bucket, fileName);
    await fs.promises.mkdir(path.dirname(meta), { recursive: true });
    await fs.promises.writeFile(meta, JSON.stringify({ contentType }));
    const record = {
      accountId: 'devcloud', action: 'upload', bucketId: entry.bucket, bucketName: entry.bucket,
      contentLength: received, contentSha1: sha1, contentType, fileId: `4_z${crypto.randomBytes(12).toString('hex')}`,
      fileInfo: {}, fileName, uploadTimestamp: this.tenant.clock.ms(),
    };
    this.uploads.push({
      fileName, rawFileName: rawName, contentType, contentLength: received, sha1Header, sha1, uid: entry.uid,
      fileId: record.fileId, bucket: entry.bucket,
    });
    sendJson(res, 200, record);
    return true;
  }

  // Deletes the file version an upload made: only its uploader's, and only once. The
  // upload's record stays in the log, marked deleted.
  deleteUpload(fileName, fileId, uid) {
    const record = this.uploads.find((u) => u.fileName === fileName && u.fileId === fileId && !u.deleted);
    if (!record) throw b2Error(404, 'file_not_present', `File not present: ${fileName} ${fileId}`);
    if (record.uid !== uid) throw b2Error(403, 'access_denied', 'only the uploader may delete the file');
    fs.rmSync(this.filePath(record.bucket, fileName), { force: true });
    fs.rmSync(this.metaPath(record.bucket, fileName), { force: true });
    record.deleted = true;
    return { fileId, fileName };
  }

  reset() {
    this.uploadTokens.clear();
    this.uploads = [];
    this.revokedBefore = 0;
    this.revokedUrls.clear();
  }
}

module.exports = { ObjectStore, checkKey, bucketForKey, PUBLIC_BUCKET, PRIVATE_BUCKET, b2Error };
